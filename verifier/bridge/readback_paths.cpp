// Reading witness and counterexample paths of a session report into a fresh graph store.
#include "bridge/readback.h"

namespace quvo::bridge {

ReadBackResult ReadWitnessPaths(explorer::TEvolution&, int, bool, const std::string& file, const StatusLine&) {
    ReadBackResult r;
    r.Error = file + ": reading witness paths is not available yet";
    return r;
}

ReadBackResult ReadWitnessText(explorer::TEvolution&, int, bool, std::string_view, const std::string& name,
                               const StatusLine&) {
    ReadBackResult r;
    r.Error = name + ": reading witness paths is not available yet";
    return r;
}

}  // namespace quvo::bridge
