// The terminal components: the list and its layout, the connectivity verdict and property 11, the
// repeated report, refusals, time deadlocks, stops and memory exhaustion. Expected texts are worked
// out by hand from each fixture's graph.
#include "ComponentsFixture.h"

namespace torv::test {
namespace {

using Components = ComponentsFixture;

TEST_F(Components, OneStateWithASelfLoop) {
    bench::NetBuilder b(e);
    b.place(1, 1);
    arcs(b, {{{1, 1, 1}}});
    graph();
    ASSERT_TRUE(AutoComputeSZK(e, true, true));
    // Reversible with no dead transitions gives live, and the rules derive the rest from it.
    EXPECT_EQ(report(), "The computed graph is strongly connected.\n"
                        "The net is reversible (resetable).\n"
                        "The net is live.\n"
                        "The net is live, if dead transitions are ignored.\n"
                        "The net is live and bounded at the same state.\n"
                        "The net is covered by semipositive T-invariants.\n"
                        "All terminal strongly connected components:\n"
                        "   Nr: Nodes\n"
                        "    1:    1\n"
                        "\n");
    EXPECT_EQ(console(), "Computing the terminal strongly connected components\nready\n"
                         "The computed graph is strongly connected.\n"
                         "The net is reversible (resetable).\n"
                         "The net is live.\n"
                         "The net is live, if dead transitions are ignored.\n"
                         "The net is live and bounded at the same state.\n"
                         "The net is covered by semipositive T-invariants.\n");
    EXPECT_EQ(intervals(), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}}));
    EXPECT_EQ(GetProp(e, prop::Reversible), 'Y');
    // Live is known now: the standalone analyzer's liveness test succeeds without a word.
    mark();
    EXPECT_TRUE(AutoLiveness(e));
    EXPECT_EQ(report(), "");
    EXPECT_EQ(console(), "");
}

TEST_F(Components, TwoAbsorbingCyclesLaterFoundFirst) {
    bench::NetBuilder b(e);
    for (uint32_t p = 1; p <= 5; ++p) b.place(p, p == 1 ? 1 : 0);
    arcs(b, {{{1, 1, 2}}, {{2, 2, 3}}, {{3, 3, 2}}, {{4, 1, 4}}, {{5, 4, 5}}, {{6, 5, 4}}});
    graph();
    ASSERT_TRUE(AutoComputeSZK(e, true, true));
    const std::string listed = "All terminal strongly connected components:\n"
                             "   Nr: Nodes\n"
                             "    1:    4 .. 5\n"
                             "    2:    2 .. 3\n"
                             "\n";
    EXPECT_EQ(report(), "The computed graph is not strongly connected.\n"
                        "The net is not reversible (resetable).\n" + listed);
    EXPECT_EQ(announced, (std::vector<std::pair<uint32_t, char>>{{prop::Reversible, 'N'}}));

    // A second call reports the list again without searching.
    mark();
    ASSERT_TRUE(AutoComputeSZK(e, true, true));
    EXPECT_EQ(report(), listed);
    EXPECT_EQ(console(), "");
    mark();
    ASSERT_TRUE(AutoComputeSZK(e, false, true));
    EXPECT_EQ(report(), "");

    // Releasing forgets the list; the next call searches again.
    ReturnSZK(e);
    EXPECT_TRUE(list().empty());
    EXPECT_FALSE(Graf(e).hasSZKs);
    EXPECT_FALSE(AutoLiveness(e));
    mark();
    ASSERT_TRUE(AutoComputeSZK(e, true, false));
    EXPECT_EQ(report(), "The computed graph is not strongly connected.\n" + listed);
}

TEST_F(Components, DeadStateIsATerminalComponentAndLivenessIsRefused) {
    bench::NetBuilder b(e);
    b.place(1, 1);
    b.place(2);
    arcs(b, {{{1, 1, 2}}});
    graph();
    ASSERT_TRUE(AutoComputeSZK(e, true, true));
    // Dead states already made the net not reversible: no second sentence.
    EXPECT_EQ(report(), "The computed graph is not strongly connected.\n"
                        "All terminal strongly connected components:\n"
                        "   Nr: Nodes\n"
                        "    1:    2\n"
                        "\n");
    mark();
    EXPECT_FALSE(AutoLiveness(e));
    EXPECT_EQ(report(), "");
    EXPECT_EQ(console(), "");
}

TEST_F(Components, Refusals) {
    transient();
    EXPECT_FALSE(AutoComputeSZK(e, true, true)); // no graph
    EXPECT_FALSE(AutoLiveness(e));
    graph();
    EXPECT_FALSE(AutoLiveness(e)); // no components yet

    // An incomplete graph has no components.
    e.opts.MXD = 1;
    ASSERT_TRUE(AutoSTATEGRAPH(e, true));
    mark();
    EXPECT_FALSE(AutoComputeSZK(e, true, true));
    EXPECT_EQ(report(), "");

    // The list goes with the graph it was computed on.
    e.opts.MXD = 4294901760u;
    ASSERT_TRUE(AutoSTATEGRAPH(e, true));
    ASSERT_TRUE(AutoComputeSZK(e, true, true));
    EXPECT_EQ(list().size(), 1u);
    ReleaseSTATEGRAPH(e);
    EXPECT_TRUE(list().empty());
    EXPECT_FALSE(Graf(e).hasSZKs);
    EXPECT_FALSE(AutoComputeSZK(e, true, true));
    ASSERT_TRUE(AutoSTATEGRAPH(e, true));
    ASSERT_TRUE(AutoComputeSZK(e, true, true));
    e.ReleaseNet();
    EXPECT_FALSE(AutoComputeSZK(e, true, true));
    EXPECT_FALSE(AutoLiveness(e));
}

TEST_F(Components, StubbornGraphSettlesNoReversibility) {
    // A graph reduced by stubborn sets may drop the paths back to the initial state.
    transient();
    graph();
    Space(e).builtWithStubborn = true;
    ASSERT_TRUE(AutoComputeSZK(e, true, true));
    EXPECT_EQ(report().rfind("The computed graph is not strongly connected.\nAll terminal", 0), 0u) << report();
    EXPECT_EQ(GetProp(e, prop::Reversible), '?');
    EXPECT_TRUE(announced.empty());
}

TEST_F(Components, TimeDeadlocks) {
    // p1 --t1--> p2 --t2--> p1 with one token; the arc intervals decide the delays of the two states.
    const struct {
        const char* tmd;
        const char* expected;
    } cases[] = {
        {"   1-   1:   0,   0\n   2-   2:   0,   0\n@\n",
         "There are time deadlocks.\n"
         "At least the states in the following intervals are time deadlocks:\n"
         "  1:    1 .. 2,\n"},
        {"   1-   1:   1,   1\n   2-   2:   1,   1\n@\n", "There are no time deadlocks.\n"},
        {"   1-   1:   0,   0\n   2-   2:   1,   1\n@\n", "There are no time deadlocks.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tmd);
        bench::NetBuilder b(e);
        b.place(1, 1);
        b.place(2);
        arcs(b, {{{1, 1, 2}}, {{2, 2, 1}}});
        e.opts.TIMED = true;
        writeFile("net.tmd", c.tmd);
        graph();
        ASSERT_EQ(Space(e).store.NumSt, 2u);
        ASSERT_TRUE(AutoComputeSZK(e, true, true));
        const std::string r = report();
        const std::string tail = "All terminal strongly connected components:\n   Nr: Nodes\n    1:    1 .. 2\n\n" + std::string(c.expected);
        ASSERT_GE(r.size(), tail.size());
        EXPECT_EQ(r.substr(r.size() - tail.size()), tail) << r;
        // Without WrTD no search for them.
        mark();
        ASSERT_TRUE(AutoComputeSZK(e, true, false));
        EXPECT_EQ(report(), "All terminal strongly connected components:\n   Nr: Nodes\n    1:    1 .. 2\n\n");
        ReleaseSTATEGRAPH(e);
    }
}

TEST_F(Components, DeadStatesAreNoTimeDeadlocks) {
    // p1 (one token) either goes through t1 into the instantaneous cycle p2 <-> p3, or through t4
    // into p4, where nothing fires: two terminal components, only one a time deadlock.
    bench::NetBuilder b(e);
    for (uint32_t p = 1; p <= 4; ++p) b.place(p, p == 1 ? 1 : 0);
    arcs(b, {{{1, 1, 2}}, {{2, 2, 3}}, {{3, 3, 2}}, {{4, 1, 4}}});
    e.opts.TIMED = true;
    writeFile("net.tmd", "   1-   1:   0,   0\n   1-   4:   0,   0\n   2-   2:   0,   0\n   3-   3:   0,   0\n@\n");
    graph();
    ASSERT_EQ(Space(e).store.NumSt, 4u);
    ASSERT_TRUE(AutoComputeSZK(e, true, true));
    const std::string r = report();
    // Whichever of t1 and t4 is followed first, the dead state is a component of its own.
    const bool cycleFirst = intervals() == std::vector<std::pair<uint32_t, uint32_t>>{{4, 4}, {2, 3}};
    ASSERT_TRUE(cycleFirst || intervals() == (std::vector<std::pair<uint32_t, uint32_t>>{{3, 4}, {2, 2}})) << r;
    const std::string expected = cycleFirst ? "    1:    4\n    2:    2 .. 3\n\n"
                                              "There are time deadlocks.\n"
                                              "At least the states in the following intervals are time deadlocks:\n"
                                              "  1:    2 .. 3,\n"
                                            : "    1:    3 .. 4\n    2:    2\n\n"
                                              "There are time deadlocks.\n"
                                              "At least the states in the following intervals are time deadlocks:\n"
                                              "  1:    3 .. 4,\n";
    EXPECT_EQ(r.substr(r.size() - expected.size()), expected) << r;
}

TEST_F(Components, StopBeforeAnyComponent) {
    transient();
    graph();
    stopAtAsk = 1;
    ASSERT_TRUE(AutoComputeSZK(e, true, true));
    EXPECT_TRUE(list().empty());
    EXPECT_FALSE(Graf(e).CompleteScc);
    EXPECT_EQ(report(), "");
    EXPECT_TRUE(announced.empty()); // an interrupted search proves nothing about reversibility
    mark();
    EXPECT_FALSE(AutoLiveness(e));
    EXPECT_EQ(console(), "Can not compute all terminal scc's.\n");
    // No second search until the list is released.
    stopAtAsk = 0;
    ASSERT_TRUE(AutoComputeSZK(e, true, true));
    EXPECT_TRUE(list().empty());
    ReturnSZK(e);
    ASSERT_TRUE(AutoComputeSZK(e, true, true));
    EXPECT_EQ(intervals(), (std::vector<std::pair<uint32_t, uint32_t>>{{2, 3}}));
}

TEST_F(Components, MemoryExhaustionKeepsTheComponentsFound) {
    // State 1 branches into four absorbing cycles: four terminal components, found one after the
    // other. Every budget leaves either nothing, or the components found first, or all of them.
    bench::NetBuilder b(e);
    b.place(1, 1);
    for (uint32_t i = 0; i < 4; ++i) {
        b.place(2 + 2 * i);
        b.place(3 + 2 * i);
        arcs(b, {{{1 + 3 * i, 1, 2 + 2 * i}}, {{2 + 3 * i, 2 + 2 * i, 3 + 2 * i}}, {{3 + 3 * i, 3 + 2 * i, 2 + 2 * i}}});
    }
    arcs(b, {{{13, 1, 1}}}); // so that the pre-analysis leaves liveness open
    graph();
    ASSERT_EQ(GetProp(e, prop::Live), '?');
    ASSERT_TRUE(AutoComputeSZK(e, false, false));
    const auto full = intervals();
    ASSERT_EQ(full.size(), 4u);
    ReturnSZK(e);

    MemBudget& budget = Space(e).budget;
    const size_t used = budget.used();
    bool sawNone = false, sawPart = false, sawAll = false;
    for (size_t extra = 0; extra < 4096 && !sawAll; extra += 4) {
        SCOPED_TRACE(extra);
        budget.setLimit(used + extra);
        mark();
        ASSERT_TRUE(AutoComputeSZK(e, true, false));
        const auto got = intervals();
        ASSERT_LE(got.size(), full.size());
        // The list holds the latest first, so the components found before the failure are the tail.
        EXPECT_TRUE(std::equal(got.begin(), got.end(), full.end() - static_cast<std::ptrdiff_t>(got.size())));
        if (Graf(e).CompleteScc) {
            sawAll = true;
            EXPECT_EQ(got, full);
        } else {
            EXPECT_NE(console().find("Sorry, not enough memory.\n"), std::string::npos);
            if (got.empty()) {
                sawNone = true;
                EXPECT_EQ(report(), "");
            } else {
                sawPart = true;
                EXPECT_EQ(report().rfind("Terminal strongly connected components found:\n   Nr: Nodes\n", 0), 0u) << report();
            }
            mark();
            EXPECT_FALSE(AutoLiveness(e));
            EXPECT_EQ(console(), "Can not compute all terminal scc's.\n");
        }
        ReturnSZK(e);
        EXPECT_EQ(budget.used(), used); // the work structures are given back
    }
    budget.setLimit(0);
    EXPECT_TRUE(sawNone);
    EXPECT_TRUE(sawPart);
    EXPECT_TRUE(sawAll);
}

} // namespace
} // namespace torv::test
