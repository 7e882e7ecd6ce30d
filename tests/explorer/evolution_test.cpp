// Evolution: enabledness, candidates, step composition in every mode, the forced part, conflicts, the
// delay search, subset rules and withdrawal, the drivers and the equal-state index.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "explorer/statelist.h"
#include "helpers.h"

namespace quvo::explorer {
namespace {

using test::Explored;
using test::Net;
using test::Steps;
using test::Targets;

ExploreOptions Mode(int spont, int greedy = 0, bool timed = false) {
  ExploreOptions o;
  o.SpontMode = spont;
  o.GreedyMode = greedy;
  o.ModelTimed = timed;
  return o;
}

// Two independent spontaneous transitions a (p1 -> p3) and b (p2 -> p4).
std::string TwoIndependent() {
  return Net().P("p1", 1).P("p2", 1).P("p3").P("p4").T("a").T("b").Arc("p1", "a").Arc("a", "p3").Arc("p2", "b").Arc("b", "p4").Xml();
}

TEST(EvolutionTest, SpontaneousModes) {
  struct Case {
    int mode;
    std::vector<std::string> steps;
  } cases[] = {{0, {"{1}", "{2}"}}, {2, {"{1,2}"}}, {1, {"{1,2}", "{2}", "{1}"}}};
  for (const auto& c : cases) {
    Explored e(TwoIndependent(), false);
    ASSERT_TRUE(e.built);
    TStateList& g = e.Generate(Mode(c.mode));
    EXPECT_EQ(Steps(*g.Head), c.steps) << "mode " << c.mode;
  }
}

TEST(EvolutionTest, NoClocksAndDeadStates) {
  Explored e(Net().P("p1", 1).P("p2").T("a").Arc("p1", "a").Arc("a", "p2").Xml(), true);
  TStateList& g = e.Generate(Mode(0, 0, true));
  EXPECT_FALSE(e.ex.Generator()->HasTimedArcs());
  ASSERT_EQ(g.Count(), 2u);
  EXPECT_EQ(g.State(2)->ArcCount(), 0u);
  EXPECT_EQ(g.State(2)->Links, nullptr);  // a state without successors has no arc list
  EXPECT_EQ(g.Deadlocks.Line(), "{2}");
  EXPECT_TRUE(e.view.Said("The model checking ended. Maximum marking =1 is in state1 place 1"));
  EXPECT_EQ(e.view.boxText, "Deadlocks");
  EXPECT_EQ(e.view.boxList, std::vector<std::uint32_t>{2});
}

TEST(EvolutionTest, DelayBeforeATimedStep) {
  // Interval 2..3 on the only arc: CSP 4; the initial state gets one arc; its target has delay 2.
  Explored e(Net().P("p1", 1).P("p2").T("a").Arc("p1", "a", 1, "[2;3]").Arc("a", "p2").Xml(), true);
  TStateList& g = e.Generate(Mode(0, 0, true));
  EXPECT_EQ(e.ex.Generator()->Csp[0], 4u);
  EXPECT_TRUE(e.ex.Generator()->HasTimedArcs());
  ASSERT_EQ(Steps(*g.Head), std::vector<std::string>{"{1}"});
  EXPECT_EQ(g.State(2)->TimeInc, 2u);
  // The clocks after the delay and before the resets are on the arc.
  EXPECT_EQ((*g.Head->Links)[0]->ClkChg.GetItem(1), 2u);
  EXPECT_EQ(g.State(2)->Ages[1], 0u);
}

TEST(EvolutionTest, DelaySearchJumpsOverLongIntervals) {
  // A bound of four billion time units is reached at once, not unit by unit; a clock that reaches its
  // bound without anything enabled leaves the state without successors.
  Explored e(Net().P("p1", 1).P("p2").P("q", 1).P("r").T("a").T("b")
                 .Arc("p1", "a", 1, "[4000000000;4000000001]").Arc("a", "p2")
                 .Arc("q", "b", 1, "[0;0]").Arc("b", "r").Xml(), true);
  TStateList& g = e.Generate(Mode(0, 0, true));
  ASSERT_EQ(g.Count(), 3u);
  EXPECT_EQ(Steps(*g.Head), std::vector<std::string>{"{2}"});
  EXPECT_EQ(g.State(2)->TimeInc, 0u);
  EXPECT_EQ(Steps(*g.State(2)), std::vector<std::string>{"{1}"});
  EXPECT_EQ(g.State(3)->TimeInc, 4000000000u);
}

TEST(EvolutionTest, CompetingForOneToken) {
  // Maximal mode: a and b both take the single token of p: two successors, each with one of them.
  Explored e(Net().P("p", 1).P("x").P("y").T("a").T("b").Arc("p", "a").Arc("a", "x").Arc("p", "b").Arc("b", "y").Xml(), false);
  TStateList& g = e.Generate(Mode(2));
  EXPECT_EQ(Steps(*g.Head), (std::vector<std::string>{"{2}", "{1}"}));
  EXPECT_EQ(g.Count(), 3u);
}

TEST(EvolutionTest, WeightedConflictIsResolved) {
  // p holds 2 tokens; a and b take 2 each. Both are enabled alone; together they are in conflict.
  // Dropping a consumer lowers the deficit by what it takes, so each alone fires.
  Explored e(Net().P("p", 2).P("x").P("y").T("a").T("b").Arc("p", "a", 2).Arc("a", "x").Arc("p", "b", 2).Arc("b", "y").Xml(), false);
  TStateList& g = e.Generate(Mode(2));
  EXPECT_EQ(Steps(*g.Head), (std::vector<std::string>{"{2}", "{1}"}));
  EXPECT_EQ(g.State(2)->M, (std::vector<std::uint32_t>{0, 0, 1}));
}

TEST(EvolutionTest, SubsetStepsInMaximalMode) {
  // p (1 token) feeds a and b, q (1 token) feeds a and c. {a,b,c} resolves to {b,c}, {b} and {a}:
  // {b} is a proper subset of {b,c} already added and adds no arc.
  Explored e(Net().P("p", 1).P("q", 1).P("o").T("a").T("b").T("c")
                 .Arc("p", "a").Arc("q", "a").Arc("p", "b").Arc("q", "c").Arc("a", "o").Arc("b", "o").Arc("c", "o").Xml(), false);
  TStateList& g = e.Generate(Mode(2));
  EXPECT_EQ(Steps(*g.Head), (std::vector<std::string>{"{2,3}", "{1}"}));
}

TEST(EvolutionTest, SubsetStepInSingleModeAddsNoArc) {
  // Greedy g1, g2 with spontaneous a: {g1,g2,a} resolves to {g2,a}, {a}, {g1}; {a} adds no arc.
  Explored e(Net().P("p", 1).P("q", 1).P("o").T("g1", "SwitchMode=\"g\"").T("g2", "SwitchMode=\"g\"").T("a")
                 .Arc("p", "g1").Arc("q", "g1").Arc("q", "g2").Arc("p", "a").Arc("g1", "o").Arc("g2", "o").Arc("a", "o").Xml(), false);
  TStateList& g = e.Generate(Mode(0));
  EXPECT_EQ(Steps(*g.Head), (std::vector<std::string>{"{2,3}", "{1}"}));
}

TEST(EvolutionTest, WithdrawnArcRemovesOnlyItsNewTarget) {
  // Greedy combinations: {} then {g}. With {g}, the earlier arc {a} is a proper subset of {g,a} and is
  // withdrawn; its target was made by this expansion and goes, the later states renumber.
  Explored e(Net().P("p", 1).P("q", 1).P("x").P("y").T("g", "SwitchMode=\"g\"").T("a")
                 .Arc("q", "g").Arc("g", "y").Arc("p", "a").Arc("a", "x").Xml(), false);
  TStateList& g = e.Generate(Mode(0, 1));
  EXPECT_EQ(Steps(*g.Head), (std::vector<std::string>{"{1,2}"}));
  ASSERT_EQ(g.Count(), 2u);
  EXPECT_EQ(g.State(2)->M, (std::vector<std::uint32_t>{0, 0, 1, 1}));
  EXPECT_EQ(g.Arcs.size(), 1u);
  // a is a self-loop: the withdrawn arc led back to state 1, which stays.
  Explored loop(Net().P("p", 1).P("q", 1).P("y").T("g", "SwitchMode=\"g\"").T("a")
                    .Arc("q", "g").Arc("g", "y").Arc("p", "a").Arc("a", "p").Xml(), false);
  TStateList& h = loop.Generate(Mode(0, 1));
  EXPECT_EQ(Steps(*h.Head), (std::vector<std::string>{"{1,2}"}));
  EXPECT_EQ(h.Count(), 2u);
  EXPECT_EQ(h.State(1), h.Head);
}

TEST(EvolutionTest, GreedySyncroAndPriorities) {
  // s is greedy and SYNC with an event arc to f. f disabled: s is no candidate, a fires alone.
  // f enabled: s is a candidate but never fires itself; its event does not reach f.
  for (unsigned fMark : {0u, 1u}) {
    Explored e(Net().P("p", 1).P("q", 1).P("r", fMark).P("x").T("s", "Type=\"SYNC\" SwitchMode=\"g\"").T("f", "Type=\"AND\"").T("a")
                   .Arc("p", "s").Arc("s", "x").Arc("r", "f").Arc("f", "x").Arc("q", "a").Arc("a", "x").Ev("s", "f").Xml(), false);
    TStateList& g = e.Generate(Mode(0));
    EXPECT_EQ(Steps(*g.Head), std::vector<std::string>{"{3}"}) << fMark;
  }
  // Priorities 1 and 2: only the priority-2 transition is a candidate.
  Explored pr(Net().P("p", 1).P("q", 1).P("x").T("lo", "Priority=\"1\"").T("hi", "Priority=\"2\"")
                  .Arc("p", "lo").Arc("lo", "x").Arc("q", "hi").Arc("hi", "x").Xml(), false);
  TStateList& g = pr.Generate(Mode(0));
  EXPECT_EQ(Steps(*g.Head), std::vector<std::string>{"{2}"});
}

TEST(EvolutionTest, ForcedTransitionsAndOrAndJustification) {
  // a sends to f (OR) and to h (AND, also waiting for b). Single mode: {a} brings f, not h.
  Explored e(Net().P("p", 1).P("q", 1).P("r", 1).P("s", 1).P("x")
                 .T("a").T("b").T("f").T("h", "Type=\"AND\"")
                 .Arc("p", "a").Arc("q", "b").Arc("r", "f").Arc("s", "h").Arc("a", "x").Arc("b", "x").Arc("f", "x").Arc("h", "x")
                 .Ev("a", "f").Ev("a", "h").Ev("b", "h").Xml(), false);
  TStateList& g = e.Generate(Mode(0));
  EXPECT_EQ(Steps(*g.Head), (std::vector<std::string>{"{1,3}", "{2}"}));
  // Maximal: {a,b} brings both.
  Explored m(Net().P("p", 1).P("q", 1).P("r", 1).P("s", 1).P("x")
                 .T("a").T("b").T("f").T("h", "Type=\"AND\"")
                 .Arc("p", "a").Arc("q", "b").Arc("r", "f").Arc("s", "h").Arc("a", "x").Arc("b", "x").Arc("f", "x").Arc("h", "x")
                 .Ev("a", "f").Ev("a", "h").Ev("b", "h").Xml(), false);
  TStateList& h = m.Generate(Mode(2));
  EXPECT_EQ(Steps(*h.Head), (std::vector<std::string>{"{1,2,3,4}"}));
}

TEST(EvolutionTest, CyclesOfEventArcsEnd) {
  // f and g (OR) send to each other; a sends to f, which lists g as its first event source. The
  // justification and the dependency walk meet the cycle; both must end.
  Net n;
  n.P("p", 1).P("r", 1).P("s", 1).P("x").T("a").T("f").T("g")
      .Arc("p", "a").Arc("r", "f").Arc("s", "g").Arc("a", "x").Arc("f", "x").Arc("g", "x")
      .Ev("g", "f").Ev("a", "f").Ev("f", "g");
  Explored e(n.Xml(), false);
  TStateList& g = e.Generate(Mode(0));
  EXPECT_EQ(Steps(*g.Head), std::vector<std::string>{"{1,2,3}"});
  // Now f and g compete with a for a's token: the walk from a dropped a runs round the cycle.
  Net c;
  c.P("p", 1).P("x").T("a").T("f").T("g").Arc("p", "a").Arc("p", "f").Arc("p", "g").Arc("a", "x").Arc("f", "x").Arc("g", "x")
      .Ev("a", "f").Ev("f", "g").Ev("g", "f");
  Explored e2(c.Xml(), false);
  TStateList& g2 = e2.Generate(Mode(0));
  EXPECT_EQ(Steps(*g2.Head), std::vector<std::string>{"{1}"});
}

TEST(EvolutionTest, UntimedStatesDifferInTokenCounts) {
  // t moves tokens from a into b one at a time: b holds 1, then 2; with only the marked places
  // compared these states would merge.
  Explored e(Net().P("a", 2).P("b").T("t").Arc("a", "t").Arc("t", "b").Xml(), false);
  TStateList& g = e.Generate(Mode(0));
  EXPECT_EQ(test::Markings(g), (std::vector<std::vector<std::uint32_t>>{{2, 0}, {1, 1}, {0, 2}}));
}

// A cycle p1 -> t1 -> p2 -> t2 -> p1 beside a chain q1 -> u1 -> q2.
std::string CycleAndChain() {
  return Net().P("p1", 1).P("p2").P("q1", 1).P("q2").T("t1").T("t2").T("u1")
      .Arc("p1", "t1").Arc("t1", "p2").Arc("p2", "t2").Arc("t2", "p1").Arc("q1", "u1").Arc("u1", "q2").Xml();
}

TEST(EvolutionTest, DriversAgree) {
  Explored a(CycleAndChain(), false), b(CycleAndChain(), false);
  TStateList& bfs = a.Generate(Mode(0));
  ExploreOptions rec = Mode(0);
  rec.RecursiveMC = true;
  TStateList& dfs = b.Generate(rec);
  EXPECT_EQ(bfs.Count(), 4u);
  EXPECT_EQ(dfs.Count(), 4u);
  EXPECT_FALSE(bfs.Incomplete);
  EXPECT_FALSE(dfs.Incomplete);
  auto mb = test::Markings(bfs);
  std::set<std::vector<std::uint32_t>> x(mb.begin(), mb.end());
  auto mk = test::Markings(dfs);
  EXPECT_EQ(x, std::set<std::vector<std::uint32_t>>(mk.begin(), mk.end()));
  // Breadth-first numbers by levels: state 1, then its two successors.
  EXPECT_EQ(Targets(*bfs.Head), (std::vector<std::uint32_t>{2, 3}));
}

TEST(EvolutionTest, DeadlockSearchStopsAtFirstRepeatedState) {
  Explored e(Net().P("p1", 1).P("p2").T("t1").T("t2").Arc("p1", "t1").Arc("t1", "p2").Arc("p2", "t2").Arc("t2", "p1").Xml(), false);
  TStateList& g = e.Generate(Mode(0), GenerationModes::FindDeadlock);
  EXPECT_EQ(g.Count(), 2u);
  EXPECT_TRUE(g.Incomplete);
  EXPECT_TRUE(e.ex.Flags.StopGeneration);
}

TEST(EvolutionTest, SizeLimitCutsBetweenLevelsAndMarksTheGraphIncomplete) {
  Explored e(Net().P("a", 5).P("b").T("t").Arc("a", "t").Arc("t", "b").Xml(), false);
  TStateList& g = e.Generate(Mode(0), GenerationModes::WholeGraph, 3);
  EXPECT_EQ(g.Count(), 3u);
  EXPECT_TRUE(g.Incomplete);
  EXPECT_EQ(g.Deadlocks.Line(), "{3}");  // the unexpanded state
  // With room for the last state's expansion the same kind of graph is complete.
  Explored f(Net().P("a", 2).P("b").T("t").Arc("a", "t").Arc("t", "b").Xml(), false);
  TStateList& h = f.Generate(Mode(0), GenerationModes::WholeGraph, 4);
  EXPECT_EQ(h.Count(), 3u);
  EXPECT_FALSE(h.Incomplete);
}

TEST(EvolutionTest, IndexFindsTheFirstEqualState) {
  Explored e(CycleAndChain(), false);
  TStateList& g = e.Generate(Mode(1));
  for (const auto& s : g.States) {
    // A scan in order finds the state itself first: the states are unique.
    TStateInfo* first = nullptr;
    for (const auto& t : g.States)
      if (s->EQ(*t, false)) {
        first = t.get();
        break;
      }
    EXPECT_EQ(first, s.get());
    EXPECT_EQ(g.FindEqual(*s), s.get());
  }
  // Removing and re-adding keeps lookups right (backward-shift deletion).
  TStateInfo* last = g.States.back().get();
  auto copy = last->Copy();
  g.RemoveState(last);
  EXPECT_EQ(g.FindEqual(*copy), nullptr);
  for (const auto& s : g.States) EXPECT_EQ(g.FindEqual(*s), s.get());
}

TEST(EvolutionTest, ManyPlacesClocksAndArcs) {
  // p0 (one token) feeds 70 transitions a_i ([2;3]) into d_i; each b_i ([1;1]) moves d_i into z.
  // 72 places (packed bits beyond the record), 71 clocked places (clock slots in a block), 70 arcs from
  // the initial state. Worked out: after a delay of 2 the head has one arc {i} per a_i to state i + 1
  // (d_i marked, delay 2, all clocks 0); each of those after a delay of 1 has the arc {70 + i} to one
  // common state 72 (z marked, delay 1), the only deadlock.
  constexpr int n = 70;
  Net net;
  net.P("p0", 1);
  for (int i = 1; i <= n; ++i) net.P("d" + std::to_string(i));
  net.P("z");
  for (int i = 1; i <= n; ++i) net.T("a" + std::to_string(i));
  for (int i = 1; i <= n; ++i) net.T("b" + std::to_string(i));
  for (int i = 1; i <= n; ++i) {
    std::string d = "d" + std::to_string(i), a = "a" + std::to_string(i), b = "b" + std::to_string(i);
    net.Arc("p0", a, 1, "[2;3]").Arc(a, d).Arc(d, b, 1, "[1;1]").Arc(b, "z");
  }
  Explored e(net.Xml(), true);
  ASSERT_TRUE(e.built);
  TStateList& g = e.Generate(Mode(0, 0, true));
  ASSERT_EQ(g.Count(), 72u);
  EXPECT_EQ(g.Arcs.size(), 140u);
  ASSERT_EQ(g.Head->ArcCount(), 70u);
  EXPECT_EQ(g.Head->Ages.size(), 72u);  // slot 0 and 71 clocked places
  EXPECT_EQ(g.Head->PA.Num32, 3);
  std::vector<std::uint32_t> zero(72, 0);
  for (std::uint32_t i = 1; i <= n; ++i) {
    const TRGLinkInfo& a = *(*g.Head->Links)[i - 1];
    EXPECT_EQ(a.TrList.Line(), "{" + std::to_string(i) + "}");
    EXPECT_EQ(a.ClkChg.GetItem(1), 2u) << i;  // the clock of p0 after the delay
    ASSERT_EQ(a.Dest, g.State(i + 1));
    const TStateInfo& s = *a.Dest;
    std::vector<std::uint32_t> m(72, 0);
    m[i] = 1;
    EXPECT_EQ(s.M, m) << i;
    EXPECT_EQ(s.Ages, zero) << i;
    EXPECT_EQ(s.TimeInc, 2u);
    EXPECT_EQ(s.MI1, static_cast<std::int64_t>(i));
    EXPECT_EQ(s.PA.GetPL(i), 1u);
    ASSERT_EQ(Steps(s), std::vector<std::string>{"{" + std::to_string(n + i) + "}"}) << i;
    EXPECT_EQ((*s.Links)[0]->ClkChg.GetItem(i + 1), 1u) << i;  // the clock of d_i
    EXPECT_EQ(Targets(s), std::vector<std::uint32_t>{72});
  }
  std::vector<std::uint32_t> last(72, 0);
  last[71] = 1;
  EXPECT_EQ(g.State(72)->M, last);
  EXPECT_EQ(g.State(72)->TimeInc, 1u);
  EXPECT_EQ(g.Deadlocks.Line(), "{72}");
  EXPECT_EQ(g.Head->Desc.Count, 70u);
  for (const auto& s : g.States) EXPECT_EQ(g.FindEqual(*s), s.get());
}

TEST(EvolutionTest, AssignMarkingFollowsTheArcs) {
  // A store built from arcs only (as read from an analyzer file) gets the generator's markings.
  Explored e(CycleAndChain(), false);
  TStateList& g = e.Generate(Mode(0));
  auto expected = test::Markings(g);
  for (std::size_t i = 1; i < g.States.size(); ++i) {
    g.States[i]->MarkingAssigned = false;
    std::fill(g.States[i]->M.begin(), g.States[i]->M.end(), 7u);
  }
  e.ex.Generator()->AssignMarking(g.Head);
  EXPECT_EQ(test::Markings(g), expected);
}

}  // namespace
}  // namespace quvo::explorer
