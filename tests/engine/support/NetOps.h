#pragma once
// Small nets built directly through the net operations, for fixtures that own an engine.
#include <cstdint>

#include "bench/engine/stategraph/Families.h"
#include "engine/Engine.h"

namespace torv::test {

// Nodes are named by number; a place or transition made here means the engine has a net.
class NetOps {
public:
    virtual ~NetOps() = default;

    // Empties the net; the others add to it.
    void fresh() { bench::NetBuilder b(netEngine()); }
    NDREC* place(uint32_t nr, uint32_t tokens = 0, uint32_t clock = 0) {
        NDREC* p = netEngine().PN.CREATE(nr, true);
        p->MARK = tokens;
        p->Clock = clock;
        netEngine().TORVSTATE.hasNet = true;
        return p;
    }
    NDREC* trans(uint32_t nr) {
        netEngine().TORVSTATE.hasNet = true;
        return netEngine().PN.CREATE(nr, false);
    }
    NDREC* P(uint32_t nr) { return netEngine().PN.SEARCH(nr, true); }
    NDREC* T(uint32_t nr) { return netEngine().PN.SEARCH(nr, false); }
    void in(uint32_t p, uint32_t t, uint32_t m = 1) { netEngine().PN.CNNCT(P(p), T(t), m); }
    void out(uint32_t t, uint32_t p, uint32_t m = 1) { netEngine().PN.CNNCT(T(t), P(p), m); }
    void arc(NDREC* from, NDREC* to, uint32_t m = 1) { netEngine().PN.CNNCT(from, to, m); }
    void cond(uint32_t p, uint32_t t, uint32_t m = 1) { NBagINEXCL(p, m, true, T(t)->COND); }
    void signal(uint32_t from, uint32_t to) { StepInsert(from, T(to)->SIG); }

protected:
    virtual Engine& netEngine() = 0;
};

} // namespace torv::test
