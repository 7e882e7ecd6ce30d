#pragma once
// An engine of either profile in a fresh temporary folder, nets built through the net operations,
// and the state graph read back as sets of markings: all states and the dead ones.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/firing/StateGraph.h"
#include "engine/firing/StateSpace.h"
#include "engine/firing/Stubborn.h"
#include "engine/firing/StubbornModule.h"
#include "tests/engine/support/NetOps.h"
#include "tests/engine/support/TempDir.h"

namespace torv::test {

using Marking = std::vector<uint32_t>;

struct Graph {
    bool ok = false;
    uint32_t states = 0;
    std::set<Marking> markings, dead;
    bool complete = false;
};

class StubTest : public InTempDir, public NetOps {
  protected:
    void SetUp() override {
        InTempDir::SetUp();
        make(Profile::Standalone);
    }
    void TearDown() override {
        e->io.CloseAll();
        e.reset();
        InTempDir::TearDown();
    }
    // A fresh engine; keys answer the questions on the terminal.
    void make(Profile p, const std::string &keys = {}) {
        e.reset();
        term = std::make_unique<ScriptTerminal>(keys);
        e = std::make_unique<Engine>(*term, p);
        e->io.AutoFile = true;
        e->io.SetDefault("net.pnt");
        e->opts.FMOD = 'S';
    }

    Engine &netEngine() override { return *e; }

    // The steps of the initial state under the reduction, as transition lists in list order.
    std::vector<Step> reducedInitialSteps() {
        TorvFire &f = Space(*e).fire;
        EXPECT_TRUE(f.INITFIRE());
        SetStubbornRequest(*e, true);
        StepList l;
        EXPECT_TRUE(Stub(*e).StubbornFireList(f, l));
        return l;
    }

    // Generates the state graph with or without the reduction and reads it back.
    Graph graph(bool stubborn) {
        SetStubbornRequest(*e, stubborn);
        e->TORVSTATE.didPreAnalysis = true;
        Graph g;
        g.ok = AutoSTATEGRAPH(*e, false);
        if (!g.ok)
            return g;
        const StateSpace &S = Space(*e);
        const StateStore &st = S.store;
        g.states = st.NumSt;
        g.complete = !st.EndOfMemory && !S.cut && !S.covered;
        Marking m(static_cast<size_t>(e->PN.MaxPlaceNr()) + 1, 0);
        for (uint32_t n = 1; n <= st.NumSt; ++n) {
            std::fill(m.begin(), m.end(), 0);
            st.ReSetState(n, m, nullptr);
            g.markings.insert(m);
            if (EL(n, st.DeadSt))
                g.dead.insert(m);
        }
        return g;
    }

    std::unique_ptr<ScriptTerminal> term;
    std::unique_ptr<Engine> e;
};

} // namespace torv::test
