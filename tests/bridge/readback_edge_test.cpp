// Reading arcs files and witness paths back into the graph store: the forms the analyzer writes, their
// edge cases, and hostile input. The fixture net, worked out by hand:
//   places p1 (1 token), p2, p3; transitions a = t1: p1 -> p2, b = t2: p2 -> p1, c = t3: p1 -> p3,
//   d = t4: p2 -> p3. States: s1 = (1,0,0), s2 = (0,1,0), s3 = (0,0,1) (dead).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "bridge/readback.h"
#include "../explorer/helpers.h"

namespace quvo::bridge {
namespace {

using explorer::TEvolution;
using explorer::TStateInfo;
using explorer::TStateList;
using Marking = std::vector<std::uint32_t>;

std::string FixtureNet() {
    return explorer::test::Net()
        .P("p1", 1).P("p2").P("p3")
        .T("a").T("b").T("c").T("d")
        .Arc("p1", "a").Arc("a", "p2").Arc("p2", "b").Arc("b", "p1")
        .Arc("p1", "c").Arc("c", "p3").Arc("p2", "d").Arc("d", "p3")
        .Xml();
}

const Marking kS1{1, 0, 0}, kS2{0, 1, 0}, kS3{0, 0, 1};

struct Model {
    explorer::test::Explored x{FixtureNet(), false};
    std::vector<std::string> status;
    StatusLine Status() {
        return [this](std::string_view s) { status.emplace_back(s); };
    }
    TEvolution& Gen() { return *x.ex.Generator(); }
    // A fresh store that holds the initial state, as "Read reachability graph" makes it.
    TStateList& Fresh(bool timed = false) {
        TStateList& s = Gen().NewStore(1);
        Gen().Init(timed);
        return s;
    }
    ReadBackResult Arcs(const std::string& text, bool timed = false) {
        return ReadArcsText(Gen(), Fresh(timed), text, "T.arc", Status());
    }
    ReadBackResult Paths(const std::string& text, bool timed = false) {
        return ReadWitnessText(Gen(), 1, timed, text, "net.sna", Status());
    }
    TStateList& Store() { return *Gen().RG; }
};

// Arcs of a state as "step->target" ("step->-" without a target).
std::vector<std::string> ArcsOf(const TStateInfo& s) {
    std::vector<std::string> out;
    if (s.Links)
        for (const auto& l : *s.Links)
            out.push_back(l->TrList.Line() + "->" + (l->Dest ? std::to_string(l->Dest->ID) : std::string("-")));
    return out;
}

std::string StepText(std::initializer_list<int> ts) {
    explorer::SmallList l(4);
    for (int t : ts) l.Add(static_cast<std::uint16_t>(t));
    return l.Line();
}

TEST(ReadArcs, WholeGraphWithDeadState) {
    Model m;
    ASSERT_TRUE(m.x.built);
    auto r = m.Arcs("State nr.    1\r\n=={t1}=> s2\r\n=={t3}=> s3\r\nState nr.    2\r\n=={t2}=> s1\r\n=={t4}=> s3\r\n"
                    "State nr.    3\r\ndead state\r\n");
    EXPECT_TRUE(r.Complete) << r.Error;
    EXPECT_EQ(r.States, 3u);
    EXPECT_EQ(r.Arcs, 4u);
    EXPECT_EQ(r.Unmarked, 0u);
    TStateList& g = m.Store();
    EXPECT_EQ(explorer::test::Markings(g), (std::vector<Marking>{kS1, kS2, kS3}));
    EXPECT_EQ(ArcsOf(*g.State(1)), (std::vector<std::string>{StepText({1}) + "->2", StepText({3}) + "->3"}));
    EXPECT_EQ(ArcsOf(*g.State(2)), (std::vector<std::string>{StepText({2}) + "->1", StepText({4}) + "->3"}));
    EXPECT_TRUE(ArcsOf(*g.State(3)).empty());  // "dead state" adds no arc
    EXPECT_FALSE(g.Incomplete);
    // The post-check reports the dead state as a deadlock.
    g.SetDeadlocks();
    EXPECT_EQ(std::vector<std::uint32_t>(g.Deadlocks.begin(), g.Deadlocks.end()), (std::vector<std::uint32_t>{3}));
    // Every line was shown, then the closing text.
    EXPECT_EQ(m.status.size(), 9u);
    EXPECT_EQ(m.status.front(), "State nr.    1");
    EXPECT_EQ(m.status.back(), kMarkingAssigned);
    // Paths over the read graph work on the store's numbers.
    std::unique_ptr<explorer::SmallListLong> path;
    g.PathBuild(1, 3, path);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->Line(), "{1,3}");
}

TEST(ReadArcs, NotComputedArcThenAComputedOne) {
    Model m;
    auto r = m.Arcs("State nr.    1\n=={t1}=> s2\nState nr.    2\n=={t2}=> not computed\n=={t4}=> s3\n"
                    "State nr.    3\nno outgoing arcs found.\n");
    EXPECT_TRUE(r.Complete) << r.Error;
    TStateList& g = m.Store();
    EXPECT_EQ(ArcsOf(*g.State(2)), (std::vector<std::string>{StepText({2}) + "->-", StepText({4}) + "->3"}));
    EXPECT_EQ(g.State(3)->M, kS3);
    EXPECT_TRUE(g.Incomplete);  // an arc leads nowhere
    // A graph that the analyzer cut: a state it did not expand makes the store incomplete too.
    for (const char* end : {"no outgoing arcs found.", "bad state"}) {
        Model c;
        auto rc = c.Arcs(std::string("State nr.    1\n=={t1}=> s2\nState nr.    2\n") + end + "\n");
        EXPECT_TRUE(rc.Complete) << rc.Error;
        EXPECT_TRUE(c.Store().Incomplete) << end;
    }
}

TEST(ReadArcs, TimedStateLinesGiveTheDelays) {
    // The delay of a state line is the time spent in that state before its steps fire; the states its
    // arcs reach carry it as the time of the arc into them (TimeInc). The one in front of a step is not
    // used. The initial state has no arc into it: 0.
    Model m;
    auto r = m.Arcs("State nr.    1     Marking nr.    1     Clocks nr.    1     Delay =    4\n==0:{t1}=> s2\n"
                    "State nr.    2     Marking nr.    2     Clocks nr.    1     Delay =  123456\n==9:{t4}=> s3\n"
                    "State nr.    3     Marking nr.    3     Clocks nr.    1     Delay =    7\ndead state\n",
                    true);
    EXPECT_TRUE(r.Complete) << r.Error;
    TStateList& g = m.Store();
    EXPECT_EQ(g.State(1)->TimeInc, 0u);
    EXPECT_EQ(g.State(2)->TimeInc, 4u);
    EXPECT_EQ(g.State(3)->TimeInc, 123456u);
    EXPECT_EQ(explorer::test::Markings(g), (std::vector<Marking>{kS1, kS2, kS3}));
}

TEST(ReadArcs, BadInputStopsWithFileAndLineAndKeepsWhatWasRead) {
    const std::string s1 = "State nr.    1\n=={t1}=> s2\n";
    struct Case {
        const char* what;
        std::string text;
        std::string error;          // expected end of the message after "T.arc, line "
        std::uint32_t keptStates;   // states in the store afterwards
    } cases[] = {
        {"out of order", s1 + "State nr.    3\n", "3: state 3 where state 2 was expected", 1},
        {"state 1 twice", s1 + "State nr.    1\n", "3: state 1 where state 2 was expected", 1},
        {"first state not 1", "State nr.    2\n", "1: state 2 where state 1 was expected", 1},
        {"letters", "State nr.   x1\n", "1: \"x1\" is not a state number", 1},
        {"no number", "State\n", "1: the state line has no state number", 1},
        {"huge state", "State nr. 99999999999\n", "1: \"99999999999\" is too large for a state number", 1},
        {"huge target", s1 + "State nr.    2\n=={t2}=> s4294967296\n", "4: \"4294967296\" is too large", 2},
        {"malformed delay", s1 + "State nr.    2     Delay = 1x\n", "3: \"1x\" is not a delay", 1},
        {"target 0", "State nr.    1\n=={t1}=> s0\n", "2: the arc leads to state 0", 1},
        {"no target", "State nr.    1\n=={t1}=> nowhere\n", "2: the arc has no target state", 1},
        {"unknown transition", "State nr.    1\n=={t9}=> s2\n", "2: the model has no transition t9 (it has 4)", 1},
        {"transition 0", "State nr.    1\n=={t0}=> s2\n", "2: the model has no transition t0", 1},
        {"coloured", "State nr.    1\n=={t1;c2}=> s2\n", "2: the step item \"t1;c2\" has a colour", 1},
        {"twice in a step", "State nr.    1\n=={t1,t1}=> s2\n", "2: transition t1 appears twice in a step", 1},
        {"no step", "State nr.    1\n==t1=> s2\n", "2: the arc has no step", 1},
        {"arc first", "=={t1}=> s2\nState nr.    1\n", "1: an arc before the first state line", 1},
        {"binary", s1 + std::string("\x00\x01\xff=> {t\x02}", 10), "3: \"?\" is not a transition number", 1},
        {"over-long line", s1 + std::string(kMaxReadBackLine + 10, 'x') + "\n", "3: the line is longer than", 1},
    };
    for (const auto& c : cases) {
        Model m;
        auto r = m.Arcs(c.text);
        EXPECT_FALSE(r.Complete) << c.what;
        EXPECT_EQ(r.Error.rfind("T.arc, line " + c.error, 0), 0u) << c.what << ": " << r.Error;
        EXPECT_EQ(m.Store().Count(), c.keptStates) << c.what;
        EXPECT_TRUE(m.Store().Incomplete) << c.what;
        // What was read is connected and marked: the initial state always.
        EXPECT_EQ(m.Store().Head->M, kS1) << c.what;
        EXPECT_EQ(m.status.back(), kMarkingAssigned) << c.what;
    }
}

TEST(ReadArcs, KeptPartIsConnectedAndMarked) {
    // The fault is in state 3's line; states 1 and 2 and their arcs stay, with markings.
    Model m;
    auto r = m.Arcs("State nr.    1\n=={t1}=> s2\nState nr.    2\n=={t4}=> s3\nState nr.    3 Delay = -1\n");
    EXPECT_EQ(r.Error, "T.arc, line 5: \"-1\" is not a delay");
    TStateList& g = m.Store();
    ASSERT_EQ(g.Count(), 2u);
    EXPECT_EQ(ArcsOf(*g.State(1)), (std::vector<std::string>{StepText({1}) + "->2"}));
    EXPECT_EQ(ArcsOf(*g.State(2)), (std::vector<std::string>{StepText({4}) + "->-"}));  // state 3 was not read
    EXPECT_EQ(g.State(2)->M, kS2);
}

TEST(ReadArcs, FilesThatCannotBeRead) {
    Model m;
    auto r = ReadArcsFile(m.Gen(), m.Fresh(), "/dev/null", m.Status());
    EXPECT_EQ(r.Error, "/dev/null: is not a regular file");
    r = ReadArcsFile(m.Gen(), m.Fresh(), m.x.dir.path() + "/missing.arc", m.Status());
    EXPECT_NE(r.Error.find("missing.arc: cannot be opened"), std::string::npos) << r.Error;
    // A store that is not fresh is refused: its states would be mixed with the file's.
    TStateList& g = m.Fresh();
    ASSERT_TRUE(ReadArcsText(m.Gen(), g, "State nr.    1\n=={t1}=> s2\nState nr.    2\n", "T.arc", {}).Complete);
    r = ReadArcsText(m.Gen(), g, "State nr.    1\n", "T.arc", {});
    EXPECT_EQ(r.Error, "T.arc: the graph store to read into is not a fresh store of the model");
    EXPECT_EQ(g.Count(), 2u);
}

TEST(ReadArcs, FromAFileWithLongAndBinaryLinesElsewhere) {
    // Lines that are not state or arc lines are ignored, also when they hold binary bytes.
    Model m;
    std::string text = "Arcs of net\n" + std::string("\x01\x02\xfe\x00junk", 9) + "\nState nr.    1\n=={t3}=> s2\n"
                       "State nr.    2\ndead state\n";
    const std::string file = m.x.dir.path() + "/T.arc";
    std::ofstream(file, std::ios::binary) << text;
    auto r = ReadArcsFile(m.Gen(), m.Fresh(), file, m.Status());
    EXPECT_TRUE(r.Complete) << r.Error;
    EXPECT_EQ(explorer::test::Markings(m.Store()), (std::vector<Marking>{kS1, kS3}));
}

TEST(ReadBack, TenMegabyteLinesInFiles) {
    // Read from files in chunks: a 10 MB line stops the arcs file at its line, and is skipped in a
    // session report outside a proof; the lines after it are read in full.
    Model m;
    const std::string big(10u << 20, 'x');
    const std::string arc = m.x.dir.path() + "/big.arc", sna = m.x.dir.path() + "/big.sna";
    std::ofstream(arc, std::ios::binary) << "State nr.    1\r\n=={t1}=> s2\r\n" << big << "\r\nState nr.    2\r\n";
    std::ofstream(sna, std::ios::binary) << big << "\r\nPath: witness for top level formula EF p3\r\n"
                                         << "s1 =={t1}==> s2\r\ns2 =={t4}==> s3\r\n\r\n" << big;
    auto r = ReadArcsFile(m.Gen(), m.Fresh(), arc, {});
    EXPECT_EQ(r.Error.rfind(arc + ", line 3: the line is longer than", 0), 0u) << r.Error;
    EXPECT_EQ(m.Store().Count(), 1u);
    r = ReadWitnessPaths(m.Gen(), 2, false, sna, {});
    EXPECT_TRUE(r.Complete) << r.Error;
    EXPECT_EQ(explorer::test::Markings(m.Store()), (std::vector<Marking>{kS1, kS2, kS3}));
}

// ---- Witness and counterexample paths ----

TEST(ReadPaths, OnlyTheLastPathRemains) {
    Model m;
    auto r = m.Paths("Torv session report:\n\nPath: witness for top level formula EF p3\ns1 =={t3}==> s3\n\n"
                     "The formula is TRUE.\n\n\nPath: witness for top level formula EF p2\ns1 =={t1}==> s2\n\n"
                     "The formula is TRUE.\n");
    EXPECT_TRUE(r.Complete) << r.Error;
    EXPECT_TRUE(r.PathRead);
    TStateList& g = m.Store();
    EXPECT_EQ(explorer::test::Markings(g), (std::vector<Marking>{kS1, kS2}));
    EXPECT_EQ(ArcsOf(*g.Head), (std::vector<std::string>{StepText({1}) + "->2"}));
    EXPECT_EQ(r.LastState, 2u);
    EXPECT_EQ(r.AnalyzerNumbers, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_TRUE(g.Incomplete);
    EXPECT_EQ(m.status.back(), kPathStoreBuilt);
}

TEST(ReadPaths, PathLineForms) {
    // Each case: the proof lines after a heading; the expected arcs of the store's states (store numbers
    // in order of first appearance) and the analyzer's numbers.
    struct Case {
        const char* what;
        std::string lines;
        std::vector<std::vector<std::string>> arcs;
        std::vector<std::uint32_t> analyzer;
        std::vector<Marking> markings;
    } cases[] = {
        {"sparse numbers", "s1 =={t1}==> s7\ns7 =={t4}==> s12\n",
         {{StepText({1}) + "->2"}, {StepText({4}) + "->3"}, {}}, {1, 7, 12}, {kS1, kS2, kS3}},
        {"single state", "s1\n", {{}}, {1}, {kS1}},
        {"selfloop alone", "s1 <==> selfloop on terminal state\n", {{}}, {1}, {kS1}},
        {"selfloop of a successor", "s5 <==> selfloop due to transition formula\n", {{}, {}}, {1, 5}, {kS1, {}}},
        {"step into a selfloop state", "s1 =={t3}==> s4s4<==> selfloop on terminal state\n",
         {{StepText({3}) + "->2"}, {}}, {1, 4}, {kS1, kS3}},
        {"selfloop back to itself", "s1 =={t1}==> s1s1<==> selfloop due to transition formula\n",
         {{StepText({1}) + "->1"}}, {1}, {kS1}},
        // A loop closing at the second state: both marked lines keep their arcs.
        {"loop marks", "s1 =={t1}==> s2 <== loop\ns2 =={t2}==> s3\ns3 =={t1}==> s2 ==> loop\n",
         {{StepText({1}) + "->2"}, {StepText({2}) + "->3"}, {StepText({1}) + "->2"}}, {1, 2, 3},
         {kS1, kS2, kS1}},
        {"timed", "s1 ==0:{t1}==> s2\ns2 ==4:{t4}==> s3\n", {{StepText({1}) + "->2"}, {StepText({4}) + "->3"}, {}},
         {1, 2, 3}, {kS1, kS2, kS3}},
        {"line read twice", "s1 =={t1}==> s2\ns1 =={t1}==> s2\n", {{StepText({1}) + "->2"}, {}}, {1, 2}, {kS1, kS2}},
    };
    for (const auto& c : cases) {
        Model m;
        auto r = m.Paths("Path: witness for top level formula EF p3\n" + c.lines + "\nThe formula is TRUE.\n");
        EXPECT_TRUE(r.Complete) << c.what << ": " << r.Error;
        TStateList& g = m.Store();
        std::vector<std::vector<std::string>> arcs;
        std::vector<Marking> marks;
        for (const auto& s : g.States) {
            arcs.push_back(ArcsOf(*s));
            marks.push_back(s->MarkingAssigned ? s->M : Marking{});
        }
        EXPECT_EQ(arcs, c.arcs) << c.what;
        EXPECT_EQ(r.AnalyzerNumbers, c.analyzer) << c.what;
        EXPECT_EQ(marks, c.markings) << c.what;
        EXPECT_EQ(r.LastState, g.Count()) << c.what;
    }
}

TEST(ReadPaths, TimesBecomeDelaysAndAnExistingTargetKeepsItsArcsAndDelay) {
    // The time in front of a step is when it fires, counted from the start: s2 is entered at 2 (delay 2),
    // s3 at 5 (delay 3); the loop back into s2 at 9 leaves s2's delay and arcs as they were.
    Model m;
    auto r = m.Paths("Path: infinite witness for top level formula EG TRUE\ns1 ==2:{t1}==> s2\ns2 ==5:{t2}==> s3\n"
                     "s3 ==9:{t1}==> s2 ==> loop\n\n",
                     true);
    EXPECT_TRUE(r.Complete) << r.Error;
    TStateList& g = m.Store();
    ASSERT_EQ(g.Count(), 3u);
    EXPECT_EQ(g.Head->TimeInc, 0u);
    EXPECT_EQ(g.State(2)->TimeInc, 2u);
    EXPECT_EQ(g.State(3)->TimeInc, 3u);
    EXPECT_EQ(ArcsOf(*g.State(2)), (std::vector<std::string>{StepText({2}) + "->3"}));
    EXPECT_EQ(ArcsOf(*g.State(3)), (std::vector<std::string>{StepText({1}) + "->2"}));
    EXPECT_EQ(explorer::test::Markings(g), (std::vector<Marking>{kS1, kS2, kS1}));
}

TEST(ReadPaths, NoPathInTheReport) {
    Model m;
    auto r = m.Paths("Torv session report:\nThe formula is TRUE.\n");
    EXPECT_TRUE(r.Complete);
    EXPECT_FALSE(r.PathRead);
    EXPECT_EQ(r.LastState, 0u);
    EXPECT_EQ(m.Store().Count(), 1u);
    EXPECT_EQ(m.status.back(), kPathStoreBuilt);
    // A report that cannot be opened leaves the store alone.
    TStateList* before = m.Gen().RG;
    r = ReadWitnessPaths(m.Gen(), 1, false, m.x.dir.path() + "/none.sna", {});
    EXPECT_FALSE(r.Complete);
    EXPECT_NE(r.Error.find("none.sna: cannot be opened"), std::string::npos);
    EXPECT_EQ(m.Gen().RG, before);
}

TEST(ReadPaths, BadInputStopsWithFileAndLine) {
    const std::string head = "Path: witness for top level formula EF p3\n";
    struct Case {
        const char* what;
        std::string text;
        std::string error;
        std::uint32_t keptStates;
    } cases[] = {
        {"malformed time", head + "s1 ==2:{t1}==> s2\ns2 ==x:{t4}==> s3\n", "3: \"x\" is not a time", 2},
        {"time going back", head + "s1 ==5:{t1}==> s2\ns2 ==3:{t4}==> s3\n",
         "3: the step fires at time 3, before the path entered s2 (at 5)", 2},
        {"malformed state", head + "sx =={t1}==> s2\n", "2: \"x\" is not a state number", 1},
        {"huge state", head + "s1 =={t1}==> s99999999999\n", "2: \"99999999999\" is too large", 1},
        {"state 0", head + "s0 =={t1}==> s2\n", "2: state 0 in a path", 1},
        {"unknown transition", head + "s1 =={t5}==> s2\n", "2: the model has no transition t5", 1},
        {"not a path line", head + "s1 =={t1}==> s2\nThe formula is TRUE.\n", "3: \"The formula is TRUE.\" is not", 2},
        {"binary", head + std::string("s1 =={t1}==> s2\ns\x00\x01 ==", 22), "3: \"??\" is not a state number", 2},
        {"over-long line in a block", head + "s" + std::string(kMaxReadBackLine, '1') + "\n", "2: the line is longer", 1},
    };
    for (const auto& c : cases) {
        Model m;
        auto r = m.Paths(c.text);
        EXPECT_FALSE(r.Complete) << c.what;
        EXPECT_EQ(r.Error.rfind("net.sna, line " + c.error, 0), 0u) << c.what << ": " << r.Error;
        EXPECT_EQ(m.Store().Count(), c.keptStates) << c.what;
        EXPECT_EQ(m.Store().Head->M, kS1) << c.what;
    }
    // An over-long line outside a proof is skipped.
    Model m;
    auto r = m.Paths(std::string(kMaxReadBackLine + 5, 'x') + "\n" + head + "s1 =={t3}==> s2\n\n");
    EXPECT_TRUE(r.Complete) << r.Error;
    EXPECT_EQ(m.Store().Count(), 2u);
}

}  // namespace
}  // namespace quvo::bridge
