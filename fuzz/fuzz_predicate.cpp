// Feeds arbitrary text to the predicate file reader, once for a net without time and once for a
// coloured, timed net, and evaluates whatever it accepts.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/Engine.h"
#include "engine/logic/Predicates.h"

namespace {

// The plain engine gets nodes 0, 1, 2 and 7 with marks nr % 3 (0, 1, 2, 1). The coloured one is
// coloured and timed and has a single condition over nodes 10 and 11.
struct Nets {
    torv::ScriptTerminal term;
    torv::Engine plain{term, torv::Profile::Standalone};
    torv::Engine coloured{term, torv::Profile::Standalone};

    Nets() {
        plain.PN.NETNR = 1;
        for (uint32_t nr : {0u, 1u, 2u, 7u}) plain.PN.CREATE(nr, true)->MARK = nr % 3;
        coloured.PN.NETNR = 1;
        coloured.opts.TOKTYP = 'C';
        coloured.opts.TIMED = true;
        auto cn = torv::COLNET::NEWCND(3, 2);
        cn->SONS = {coloured.PN.CREATE(10, true), coloured.PN.CREATE(11, true)};
        torv::CNDREC* father = coloured.CPN.INCLUDCND(true, std::move(cn));
        // Each son is pointed back at the condition that INCLUDCND returns, so lookups from a node
        // up to its condition find it.
        for (torv::NDREC* son : father->SONS) son->FATHER = father;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Nets nets;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // A fixed marking of 12 entries and 4 clocks, used by the overload that evaluates without an
    // engine's net.
    const std::vector<uint32_t> marking = {1, 0, 2, 5, 0, 0, 0, 1, 0, 0, 3, 1}, clocks = {0, 4, 9, 1};
    for (torv::Engine* e : {&nets.plain, &nets.coloured}) {
        torv::Predicate P;
        // Text the reader refuses skips only this engine. An accepted predicate is checked against
        // the engine, then against the fixed vectors, with the same nr passed to both.
        if (!torv::ParsePredicateText(*e, text, P)) continue;
        uint32_t nr = 0;
        torv::CheckPredicate(*e, P, nr);
        torv::CheckPredicate(P, marking, clocks, nr);
    }
    return 0;
}
