// Reading the arcs file of a state graph into the graph store.
#include "bridge/readback.h"

namespace quvo::bridge {

ReadBackResult ReadArcsFile(explorer::TEvolution&, explorer::TStateList&, const std::string& file, const StatusLine&) {
    ReadBackResult r;
    r.Error = file + ": reading arcs files is not available yet";
    return r;
}

ReadBackResult ReadArcsText(explorer::TEvolution&, explorer::TStateList&, std::string_view, const std::string& name,
                            const StatusLine&) {
    ReadBackResult r;
    r.Error = name + ": reading arcs files is not available yet";
    return r;
}

}  // namespace quvo::bridge
