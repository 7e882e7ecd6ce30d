/*
 * Tests of the pre-analysis pass on small nets, most built with the fixture's place, trans and arc
 * helpers and one read from a net file. Each test builds a net, calls PreAnalyse, then checks some
 * of four outputs: the result lines the fixture derives from property announcements, the session
 * report text, property values read through GetProp, and the analysis sets. The fixture's
 * announced and results lists and the report only grow within a test, so a test that reruns the
 * pass clears announced or compares only the report text written after a saved size. A second pass
 * in the same session announces nothing. After ReleaseNet the pass announces again, and what
 * ReleasePreAnalyse resets depends on the engine profile.
 */
#include <gtest/gtest.h>

#include "AnalysisFixture.h"
#include "engine/analyses/PreAnalysis.h"
#include "engine/analyses/Properties.h"
#include "engine/files/NetFile.h"

using namespace torv;
using namespace torv::test;

namespace {

// Fixture in the default standalone profile, with a helper for the two-place cycle several tests
// share.
struct PreAnalysis : AnalysisFixture {
    // p1 -> t1 -> p2 -> t2 -> p1 with one token on p1.
    void cycle() {
        NDREC *p1 = place(1, 1), *p2 = place(2), *t1 = trans(1), *t2 = trans(2);
        arc(p1, t1);
        arc(t1, p2);
        arc(p2, t2);
        arc(t2, p1);
    }
};

// Three notes that head the report of a plain net. A rerun in the same session writes only these,
// and a timed net gets no ULO note.
const char* const PlainNotes = "The net contains no condition arcs.\n"
                               "The net contains no signal arcs.\n"
                               "It should be analyzed by means of ULO more efficiently.\n";

// What the pre-analysis of the cycle writes to the session report.
const std::string CycleReport = std::string(PlainNotes) +
                                "Information on elementary structural properties:\n"
                                "The net is statically conflict-free.\n"
                                "The net is dynamically conflict-free.\n"
                                "The net is conservative.\n"
                                "The net is subconservative.\n"
                                "The net is structurally bounded.\n"
                                "The net is bounded.\n"
                                "The net is marked.\n"
                                "The net is marked with exactly one token.\n"
                                "The net has no spontaneous transitions without pre-place and pre-condition.\n"
                                "The net has no spontaneous transitions without post-place and signal arc.\n"
                                "The net has no places without pre-transition but with post-transition.\n"
                                "The net has no places without post-transition but with pre-transition.\n"
                                "Maximal in/out-degree:  1\n";

} // namespace

// Of the twelve announcements only numbers 15 and 9 have a label in the fixture, so the result
// lines are conflicts then bound, in announcement order.
TEST_F(PreAnalysis, CycleWithOneToken) {
    cycle();
    ASSERT_TRUE(PreAnalyse(e, false));
    EXPECT_TRUE(e.TORVSTATE.didPreAnalysis);
    EXPECT_EQ(results, (std::vector<std::string>{"conflicts=true", "bound=true"}));
    EXPECT_EQ(announced, (Announcements{{2, 'Y'}, {15, 'Y'}, {22, 'Y'}, {1, 'Y'}, {10, 'Y'}, {9, 'Y'}, {23, 'Y'},
                                        {24, 'Y'}, {3, 'N'}, {4, 'N'}, {5, 'N'}, {6, 'N'}}));
    const std::string expected = CycleReport;
    EXPECT_EQ(report(), expected);
    // Safe stays unknown: one token became known only after conservation had been derived.
    EXPECT_EQ(GetProp(e, prop::Safe), '?');
    EXPECT_EQ(GetProp(e, prop::PreAnalysisState), '+');
    EXPECT_EQ(GetProp(e, prop::PlainNet), 'Y');
    // Everything but the degree line is shown on the console as well.
    EXPECT_EQ(term.out + "Maximal in/out-degree:  1\n", expected);
    // The report is written with CR LF line ends.
    std::ifstream f("SESSION.sna", std::ios::binary);
    // The stream is binary, so getline stops at the LF and leaves the CR at the end of the line.
    std::string first;
    std::getline(f, first);
    EXPECT_EQ(first, "Torv session report:\r");

    // A second run in the same session settles nothing and states no property again.
    announced.clear();
    // The rerun appends PlainNotes and nothing else, which is why the expected report is the first
    // one plus those notes.
    ASSERT_TRUE(PreAnalyse(e, false));
    EXPECT_TRUE(announced.empty());
    EXPECT_EQ(report(), expected + PlainNotes);
}

TEST_F(PreAnalysis, CycleReadFromANetFile) {
    // Binary output keeps the CR LF line ends as written; the file's records stand for the same
    // two-place cycle.
    std::ofstream("cycle.pnt", std::ios::binary) << "P   M   PRE,POST  NET 1:cycle           \r\n"
                                                    "  1 1    2 , 1 \r\n"
                                                    "  2 0    1 , 2 \r\n"
                                                    "@\r\n"
                                                    "pl-nr. name             icp\r\n"
                                                    "    1: p1                 0\r\n"
                                                    "    2: p2                 0\r\n"
                                                    "@\r\n"
                                                    "tr-nr. name             pri md conditions; signals;\r\n"
                                                    "    1: t1                 0 v  ;;\r\n"
                                                    "    2: t2                 0 v  ;;\r\n"
                                                    "@\r\n";
    ASSERT_TRUE(AutoREADNET(e, "cycle.pnt", 9));
    ASSERT_TRUE(PreAnalyse(e, false));
    EXPECT_EQ(results, (std::vector<std::string>{"conflicts=true", "bound=true"}));
    // Reading the file adds one line ahead of the pre-analysis text, which otherwise matches the
    // cycle built by hand.
    EXPECT_EQ(report(), "Net read from cycle.pnt\n" + CycleReport);
}

// A transition with no pre-place can always fire, so p1 grows without limit; the result lines
// follow the announcement order 15, 9, 16, 14, 12.
TEST_F(PreAnalysis, SourceTransition) {
    NDREC *t1 = trans(1), *p1 = place(1);
    arc(t1, p1);
    ASSERT_TRUE(PreAnalyse(e, false));
    EXPECT_EQ(results, (std::vector<std::string>{"conflicts=true", "bound=false", "live=true", "dead_trans=false",
                                                 "dead_states=false"}));
    EXPECT_EQ(report(), std::string(PlainNotes) +
                            "Information on elementary structural properties:\n"
                            "The net is statically conflict-free.\n"
                            "The net is dynamically conflict-free.\n"
                            "The net has spontaneous transitions without pre-place and pre-condition.\n"
                            "The net is not bounded.\n"
                            "The net is not structurally bounded.\n"
                            "The net is not live and bounded at the same state.\n"
                            "The net is not covered by semipositive P-invariants.\n"
                            "The net is not safe.\n"
                            "The following transitions have no pre-place:\n"
                            "       1,\n"
                            "The net is not conservative.\n"
                            "The net is not subconservative.\n"
                            "The net is live.\n"
                            "The net has no dead transitions at the initial marking.\n"
                            "The net has no dead reachable states.\n"
                            "The net is live, if dead transitions are ignored.\n"
                            "At least the following places are simultaneously unbounded:\n"
                            "       1,\n"
                            "The net has places without post-transition but with pre-transition.\n"
                            "The following places have no post-transition:\n"
                            "       1,\n"
                            "The net is not marked.\n"
                            "The net is not marked with exactly one token.\n"
                            "The net has no spontaneous transitions without post-place and signal arc.\n"
                            "The net has no places without pre-transition but with post-transition.\n"
                            "Maximal in/out-degree:  1\n");
}

// With TIMED set, the same source transition settles neither boundedness nor liveness, and neither
// the ULO note nor the unbounded list appears.
TEST_F(PreAnalysis, TimedSourceTransitionSettlesNoBoundedness) {
    e.opts.TIMED = true;
    NDREC *t1 = trans(1), *p1 = place(1);
    arc(t1, p1);
    ASSERT_TRUE(PreAnalyse(e, false));
    const std::string rep = report();
    EXPECT_EQ(rep.find("ULO"), std::string::npos);
    EXPECT_EQ(rep.find("unbounded"), std::string::npos);
    EXPECT_EQ(GetProp(e, prop::PlainNet), 'N');
    EXPECT_EQ(GetProp(e, prop::Bounded), '?');
    EXPECT_EQ(GetProp(e, prop::Live), '?');
    EXPECT_EQ(GetProp(e, prop::SourceTransitions), 'Y');
}

// Each case rebuilds the net after ReleaseNet and inspects only the report written after `before`,
// so text from the previous case cannot match.
TEST_F(PreAnalysis, SourceTransitionClosure) {
    // t1 -> p1 -> t2 -> p2: t2 is fed by a source alone and fires at will too, unless a signal
    // forces it.
    struct Case {
        bool forced;
        const char* live;
        const char* unbounded;
        char liveProp;
    } cases[] = {
        {false, nullptr, "At least the following places are simultaneously unbounded:\n       1,  2,\n", 'Y'},
        {true, "At least the following transitions are live:\n       1,\n", nullptr, '?'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.forced);
        e.ReleaseNet();
        NDREC *t1 = trans(1), *t2 = trans(2), *p1 = place(1), *p2 = place(2);
        arc(t1, p1);
        arc(p1, t2);
        arc(t2, p2);
        // Adding an entry to t2's signal set turns the second case into the forced one.
        if (c.forced) StepInsert(1, t2->SIG);
        const size_t before = report().size();
        ASSERT_TRUE(PreAnalyse(e, false));
        const std::string rep = report().substr(before);
        // The live list must appear exactly when the case expects one, and the same holds for the
        // unbounded list below.
        EXPECT_EQ(rep.find("are live:") != std::string::npos, c.live != nullptr) << rep;
        if (c.live) {
            EXPECT_NE(rep.find(c.live), std::string::npos) << rep;
        }
        EXPECT_EQ(rep.find("simultaneously unbounded") != std::string::npos, c.unbounded != nullptr) << rep;
        if (c.unbounded) {
            EXPECT_NE(rep.find(c.unbounded), std::string::npos) << rep;
        }
        // The unforced case settles the net as live (Y); the forced case leaves it unknown (?).
        EXPECT_EQ(GetProp(e, prop::Live), c.liveProp);
    }
}

// p1 has no pre-transition and holds one token, so t1 fires at most once and is reported as not
// live.
TEST_F(PreAnalysis, PlaceWithoutInput) {
    // p1 (one token) -> t1 -> p2, and p3 -> t2 -> p3 + p4: p1 and p2 are bounded, t1 fires at most
    // once, p4 grows.
    NDREC *p1 = place(1, 1), *p2 = place(2), *p3 = place(3, 1), *p4 = place(4);
    NDREC *t1 = trans(1), *t2 = trans(2);
    arc(p1, t1);
    arc(t1, p2);
    arc(p3, t2);
    arc(t2, p3);
    arc(t2, p4);
    ASSERT_TRUE(PreAnalyse(e, false));
    const std::string rep = report();
    // The parts are checked by search rather than by whole text, so their order in the report is
    // not tested here.
    for (const char* part : {
             "The net has places without pre-transition but with post-transition.\n",
             "The net is not live.\n",
             "The net is not covered by semipositive T-invariants.\n",
             "The following places have no pre-transition:\n       1,\n",
             "The following places have no post-transition:\n       2,  4,\n",
             "At least the following places are bounded:\n       1,  2,\n",
             "At least the following transitions are not live:\n       1,\n",
         })
        EXPECT_NE(rep.find(part), std::string::npos) << part << "\n" << rep;
    // Bounded places are listed, but p4 grows, so structural boundedness and safeness stay
    // unknown.
    EXPECT_EQ(GetProp(e, prop::StructurallyBounded), '?');
    EXPECT_EQ(GetProp(e, prop::Safe), '?');
    EXPECT_EQ(GetProp(e, prop::Marked), 'Y');
    EXPECT_EQ(GetProp(e, prop::OneToken), 'N');
}

// t1 consumes one token and produces two. Three firings give 0 on p1 and 6 on p2, so every place
// stays bounded although the net is not subconservative.
TEST_F(PreAnalysis, AllPlacesBoundedMakesTheNetStructurallyBounded) {
    // p1 (three tokens) -> t1 -> 2 p2: not subconservative, yet every place is bounded.
    NDREC *p1 = place(1, 3), *p2 = place(2), *t1 = trans(1);
    arc(p1, t1);
    arc(t1, p2, 2);
    ASSERT_TRUE(PreAnalyse(e, false));
    const std::string rep = report();
    // Once all places are bounded, the per-place bounded list is not written and the net-wide
    // lines take its place.
    EXPECT_EQ(rep.find("are bounded:"), std::string::npos);
    EXPECT_NE(rep.find("The net is not subconservative.\n"), std::string::npos);
    EXPECT_NE(rep.find("The net is structurally bounded.\nThe net is bounded.\n"
                       "At least the following transitions are not live:\n       1,\n"),
              std::string::npos)
        << rep;
    EXPECT_EQ(GetProp(e, prop::Safe), 'N'); // three tokens on one place
}

// Two transitions share one pre-place; the pass settles static conflict as N, leaves dynamic
// conflict unknown and marks its state C instead of the + of the cycle.
TEST_F(PreAnalysis, SharedPrePlaceIsAStaticConflict) {
    // t1 and t2 both take from p1; t3 returns the token.
    NDREC *p1 = place(1, 1), *p2 = place(2), *t1 = trans(1), *t2 = trans(2), *t3 = trans(3);
    arc(p1, t1);
    arc(p1, t2);
    arc(t1, p2);
    arc(t2, p2);
    arc(p2, t3);
    arc(t3, p1);
    ASSERT_TRUE(PreAnalyse(e, false));
    EXPECT_EQ(GetProp(e, prop::StaticallyConflictFree), 'N');
    EXPECT_EQ(GetProp(e, prop::DynamicallyConflictFree), '?');
    EXPECT_EQ(GetProp(e, prop::PreAnalysisState), 'C');
    const std::string first = report();
    EXPECT_NE(first.find("The net is not statically conflict-free.\n"), std::string::npos);
    // p1 has two post-transitions, which raises the maximal degree to 2.
    EXPECT_NE(first.find("Maximal in/out-degree:  2\n"), std::string::npos);
    announced.clear();
    // A rerun also announces nothing when the first pass stopped in state C.
    ASSERT_TRUE(PreAnalyse(e, false));
    EXPECT_TRUE(announced.empty());
    EXPECT_EQ(report(), first + PlainNotes);
}

// Four transitions: t1 signals itself, t2 has no arcs at all, t3 has only a condition arc, and t4
// loops through p1.
TEST_F(PreAnalysis, Warnings) {
    NDREC* t1 = trans(1); // sends a signal to itself
    StepInsert(1, t1->SIG);
    trans(2); // no arcs of any kind
    NDREC* t3 = trans(3); // no ordinary arcs but a condition arc
    NBagINEXCL(1, 1, true, t3->COND);
    NDREC *t4 = trans(4), *p1 = place(1, 1);
    arc(p1, t4);
    arc(t4, p1);
    ASSERT_TRUE(PreAnalyse(e, false));
    const std::string rep = report();
    // Both warnings and the isolated list come before the structural information; only t2 counts
    // as completely isolated.
    EXPECT_EQ(rep.substr(0, rep.find("Information")),
              "Warning: There are self-forced transitions.\n"
              "Warning: There are completely isolated transitions.\n"
              "The following transitions are completely isolated:\n"
              "       2,\n");
    // rfind from position 0 tests that the console output starts with the two warnings.
    EXPECT_EQ(term.out.rfind("Warning: There are self-forced transitions.\n"
                             "Warning: There are completely isolated transitions.\n", 0),
              0u);
    const TorvAnal& a = Anal(e);
    EXPECT_EQ(a.Forced, [] { PTREC s; INEXCL(s, 1, true); return s; }());
    EXPECT_TRUE(EL(1, a.SigTr));
    EXPECT_TRUE(EL(1, a.CondSet));
    // IsoTr holds three transitions while the report lists only t2, so its membership is wider
    // than complete isolation.
    EXPECT_EQ(a.IsoTr.count(), 3u);
    EXPECT_EQ(a.Spontan.count(), 3u);
    EXPECT_EQ(a.ALLPL.count(), 1u);
}

// A net with a place but no transition still counts as pre-analysed and gets a single report line.
TEST_F(PreAnalysis, NetsWithoutTransitionsOrSpontaneousOnes) {
    place(1, 1);
    ASSERT_TRUE(PreAnalyse(e, false));
    EXPECT_TRUE(e.TORVSTATE.didPreAnalysis);
    EXPECT_EQ(report(), "The net contains no transitions!\n");

    e.ReleaseNet();
    NDREC *t1 = trans(1), *t2 = trans(2);
    // Each transition is given an entry in the other's signal set, so neither fires spontaneously.
    // The pass then writes one line, announces nothing and leaves the state unknown.
    StepInsert(2, t1->SIG);
    StepInsert(1, t2->SIG);
    const size_t before = report().size();
    ASSERT_TRUE(PreAnalyse(e, false));
    EXPECT_EQ(report().substr(before), "The net contains no spontaneous transitions!\n");
    EXPECT_TRUE(announced.empty());
    EXPECT_EQ(GetProp(e, prop::PreAnalysisState), '?');
}

// Without a net the pass fails, sets no flag and writes nothing to the report.
TEST_F(PreAnalysis, NeedsANet) {
    EXPECT_FALSE(PreAnalyse(e, false));
    EXPECT_FALSE(e.TORVSTATE.didPreAnalysis);
    EXPECT_EQ(report(), "");
}

// Coloured tokens with TNA set: transition 1 and place 1 get parents 7 and 8 through INCLUDCND.
// The report then lists colour numbers, with the name after the dot where one is set, instead of
// plain numbers.
TEST_F(PreAnalysis, ColouredHeadings) {
    e.opts.TOKTYP = 'C';
    e.opts.TNA = true;
    NDREC *t1 = trans(1), *p1 = place(1);
    t1->NAME = PadName("go");
    arc(t1, p1);
    auto ct = COLNET::NEWCND(7, 1);
    ct->NAME = PadName("Src");
    ct->SONS[0] = t1;
    t1->FATHER = e.CPN.INCLUDCND(false, std::move(ct));
    auto cp = COLNET::NEWCND(8, 1);
    cp->SONS[0] = p1;
    p1->FATHER = e.CPN.INCLUDCND(true, std::move(cp));
    ASSERT_TRUE(PreAnalyse(e, false));
    const std::string rep = report();
    for (const char* part : {
             "The following transition colours have no pre-place:\n       7.Src;1,\n",
             "At least the following place colours are simultaneously unbounded:\n       8;1,\n",
             "The following place colours have no post-transition:\n",
             "The net is weakly live.\n",
         })
        EXPECT_NE(rep.find(part), std::string::npos) << part << "\n" << rep;
}

// In the standalone profile the release clears the flag, but the next pass announces nothing, so
// the settled properties are kept.
TEST_F(PreAnalysis, ReleasingKeepsTheResultInTheStandaloneAnalyzer) {
    cycle();
    ASSERT_TRUE(PreAnalyse(e, false));
    ReleasePreAnalyse(e);
    EXPECT_FALSE(e.TORVSTATE.didPreAnalysis);
    announced.clear();
    ASSERT_TRUE(PreAnalyse(e, false));
    EXPECT_TRUE(announced.empty());
}

// A new net after ReleaseNet gets the full twelve announcements again, as in the first cycle test.
TEST_F(PreAnalysis, ANewNetGetsAFreshPreAnalysis) {
    cycle();
    ASSERT_TRUE(PreAnalyse(e, false));
    e.ReleaseNet();
    cycle();
    announced.clear();
    ASSERT_TRUE(PreAnalyse(e, false));
    EXPECT_EQ(announced.size(), 12u);
    EXPECT_EQ(GetProp(e, prop::Bounded), 'Y');
}

namespace {
// The same fixture in the in-process profile, where a release does reset the properties.
struct InProcess : AnalysisFixture {
    InProcess() : AnalysisFixture(Profile::InProcess) {}
};
} // namespace

// After the release the state reads ? again, and the next pass announces from the start, with
// number 2 first as in the cycle test.
TEST_F(InProcess, ReleaseLetsTheNextPreAnalysisStartAfresh) {
    NDREC *p1 = place(1, 1), *t1 = trans(1);
    arc(p1, t1);
    arc(t1, p1);
    ASSERT_TRUE(PreAnalyse(e, false));
    ReleasePreAnalyse(e);
    EXPECT_EQ(GetProp(e, prop::PreAnalysisState), '?');
    announced.clear();
    ASSERT_TRUE(PreAnalyse(e, false));
    EXPECT_FALSE(announced.empty());
    EXPECT_EQ(announced.front(), std::make_pair(2u, 'Y'));
}
