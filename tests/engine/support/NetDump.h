#pragma once
// Everything of a loaded net that a net file carries, one line per node, for comparing two nets.
#include <string>

#include "engine/Engine.h"

namespace torv::test {

inline std::string NetDump(const Engine& e) {
    std::string s = std::to_string(e.PN.NETNR) + "[" + e.PN.NETNAME + "]\n";
    auto bag = [&](const NBagRec& b) {
        for (const auto& x : b) s += " " + std::to_string(x.PL) + ":" + std::to_string(x.MLT);
    };
    for (bool place : {true, false})
        e.PN.forEachNode(place, [&](const NDREC* n) {
            s += std::string(place ? "p" : "t") + std::to_string(n->NR) + "[" + n->NAME + "]" +
                 std::to_string(n->MARK) + "/" + std::to_string(n->Clock) + "/" + std::to_string(n->PRIO) +
                 (n->GRDY ? "g" : "") + (n->KONJ ? "&" : "") + " <";
            bag(n->PRED);
            s += " >";
            bag(n->SUCC);
            s += " c";
            bag(n->COND);
            for (uint32_t t : n->SIG) s += " s" + std::to_string(t);
            s += "\n";
        });
    return s;
}

// The arc intervals of every arc from a place, in the order of the place's output bag.
inline std::string TimesDump(const Engine& e) {
    std::string s;
    e.PN.forEachPlace([&](const NDREC* p) {
        if (const auto* recs = e.ArcTim.exists() ? e.ArcTim.records(p->NR) : nullptr)
            for (const IntRec& r : *recs)
                s += std::to_string(p->NR) + "-" + std::to_string(r.trs) + ":" + std::to_string(r.eft) + "," +
                     std::to_string(r.lft) + "\n";
    });
    return s;
}

} // namespace torv::test
