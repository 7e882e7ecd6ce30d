// Predicates: reverse Polish conversion, compilation and its messages, evaluation, search in a
// complete store, the search on the fly with resumption, and the search thread's messages.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "explorer/predicate.h"
#include "helpers.h"

namespace quvo::explorer {
namespace {

using test::Explored;
using test::Net;

TEST(PredicateTest, InfixToReversePolish) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"p1 * ~p2", "p1 ~p2 *"},
      {"p1 + p2 + p3", "p1 p2 p3 + +"},
      {"p1 * p2 + p3", "p1 p2 * p3 +"},
      {"p1 * (p2 + p3)", "p1 p2 p3 + *"},
      {"((p1))", "p1"},
      {"  p4 ", "p4"},
      {"~(p1 * p2)", "~(p1 * p2)"},  // a negated group stays one operand
      {"p1 *", "p1  *"},
  };
  for (const auto& c : cases) EXPECT_EQ(InfixToRPN(c.in), c.out) << c.in;
  EXPECT_LE(InfixToRPN(std::string(200, 'p')).size(), 80u);
}

TEST(PredicateTest, CompileAndEvaluate) {
  TOPZStack z;
  bool ok = false;
  std::string msg;
  ASSERT_TRUE(z.Make("p1 ~p2 * t3 +", ok, 3, 2, msg));
  EXPECT_TRUE(ok);
  ASSERT_EQ(z.Count, 5u);
  EXPECT_EQ(z[0], 0u);
  EXPECT_EQ(z[1], 1u | kNegatedOperand);
  EXPECT_EQ(z[2], kOpAnd);
  EXPECT_EQ(z[3], 2u | kTransitionOperand);
  EXPECT_EQ(z[4], kOpOr);
  TStateInfo s(2, 1);
  s.M = {1, 0};
  bool r = false;
  ASSERT_TRUE(z.Compute(s, r));
  EXPECT_TRUE(r);
  s.M = {1, 1};
  ASSERT_TRUE(z.Compute(s, r));
  EXPECT_FALSE(r);
  // t3 holds only once the state has an arc that fires transition 3.
  s.Links = std::make_unique<LinkList>();
  s.Links->push_back(std::make_unique<TRGLinkInfo>());
  (*s.Links)[0]->TrList.Add(3);
  ASSERT_TRUE(z.Compute(s, r));
  EXPECT_TRUE(r);
  // An operator with one operand fails.
  ASSERT_TRUE(z.Make("p1  *", ok, 3, 2, msg));
  EXPECT_FALSE(z.Compute(s, r));
  struct Bad {
    const char* text;
    const char* message;
  } bad[] = {{"p3", "Too big number of operand:p3"},
             {"~t4", "Too big number of operand:~t4"},
             {"p0", "Range check error: operand p0"},
             {"px", "'x' is not a valid integer value"},
             {"~", "'' is not a valid integer value"}};
  for (const auto& b : bad) {
    EXPECT_FALSE(z.Make(b.text, ok, 3, 2, msg)) << b.text;
    EXPECT_FALSE(ok);
    EXPECT_EQ(msg, b.message);
  }
}

// p1 (1 token) -> t1 -> p2 -> t2 -> p3 -> t3 -> p1: three states in a cycle.
std::string Ring() {
  return Net().P("p1", 1).P("p2").P("p3").T("t1").T("t2").T("t3")
      .Arc("p1", "t1").Arc("t1", "p2").Arc("p2", "t2").Arc("t2", "p3").Arc("p3", "t3").Arc("t3", "p1").Xml();
}

TEST(SearchTest, FindInACompleteStore) {
  Explored e(Ring(), false);
  ExploreOptions o;
  o.ModelTimed = false;
  e.Generate(o);
  struct Case {
    const char* formula;
    std::vector<std::uint32_t> found;
  } cases[] = {{"p1 AND NOT p2", {1}}, {"p1 ! p3", {1, 3}}, {"t2", {2}}, {"p2 OR (p3 & p1)", {2}}};
  for (const auto& c : cases) {
    e.view.boxList.clear();
    ASSERT_TRUE(e.ex.StartSearch(c.formula, SearchCommand::FindInRG));
    e.ex.Wait();
    EXPECT_EQ(e.view.boxList, c.found) << c.formula;
    EXPECT_EQ(e.view.boxText, "Found states:") << c.formula;
    EXPECT_TRUE(e.view.Said("Project tree:"));
  }
  e.ex.StartSearch("P1", SearchCommand::FindInRG);
  e.ex.Wait();
  EXPECT_TRUE(e.view.Said("Illegal variable used"));
  e.ex.StartSearch("p9", SearchCommand::FindInRG);
  e.ex.Wait();
  EXPECT_TRUE(e.view.Said("Too big number of operand:p9"));
  EXPECT_TRUE(e.view.Said("No state found"));
  // "p1 AND" yields an operator with one operand: the search ends at the first state.
  e.view.status.clear();
  e.ex.StartSearch("p1 AND", SearchCommand::FindInRG);
  e.ex.Wait();
  EXPECT_TRUE(e.view.Said("No state found"));
}

TEST(SearchTest, OnTheFlyAndResume) {
  Explored e(Ring(), false);
  e.ex.Options.ModelTimed = false;
  // Holds in the initial state: found after expanding it.
  ASSERT_TRUE(e.ex.StartSearch("p1", SearchCommand::CheckOnTheFly));
  e.ex.Wait();
  EXPECT_EQ(e.view.boxList, std::vector<std::uint32_t>{1});
  EXPECT_TRUE(e.ex.Store(1)->Incomplete);
  EXPECT_EQ(e.ex.Store(1)->Count(), 2u);
  // Resuming starts at the first successor of the state found last and finds p3's state.
  ASSERT_TRUE(e.ex.StartSearch("p3", SearchCommand::Resume));
  e.ex.Wait();
  EXPECT_EQ(e.view.boxList, std::vector<std::uint32_t>{3});
  // A predicate that never holds: the whole graph is generated and the store is complete.
  ASSERT_TRUE(e.ex.StartSearch("p1 AND p2", SearchCommand::CheckOnTheFly));
  e.ex.Wait();
  EXPECT_TRUE(e.view.Said("No state found"));
  EXPECT_EQ(e.ex.Store(1)->Count(), 3u);
  EXPECT_FALSE(e.ex.Store(1)->Incomplete);
  // The complete store is now searched directly.
  ASSERT_TRUE(e.ex.StartSearch("p2", SearchCommand::CheckOnTheFly));
  e.ex.Wait();
  EXPECT_EQ(e.view.boxList, std::vector<std::uint32_t>{2});
}

TEST(SearchTest, ResumesGoOnWhereTheSearchStopped) {
  // a -> t1 -> b, a -> t2 -> c, c -> t3 -> d with one token on a.
  std::string xml = Net().P("a", 1).P("b").P("c").P("d").T("t1").T("t2").T("t3")
                        .Arc("a", "t1").Arc("t1", "b").Arc("a", "t2").Arc("t2", "c").Arc("c", "t3").Arc("t3", "d").Xml();
  {
    // p1 holds in state 1; the resume must still reach d (state 4) through c.
    Explored e(xml, false);
    ASSERT_TRUE(e.ex.StartSearch("p1 ! p4", SearchCommand::CheckOnTheFly));
    e.ex.Wait();
    EXPECT_EQ(e.view.boxList, std::vector<std::uint32_t>{1});
    EXPECT_TRUE(e.ex.Store(1)->Incomplete);
    ASSERT_TRUE(e.ex.StartSearch("p1 ! p4", SearchCommand::Resume));
    e.ex.Wait();
    EXPECT_EQ(e.view.boxList, std::vector<std::uint32_t>{4});
    EXPECT_FALSE(e.ex.Store(1)->Incomplete);
    EXPECT_EQ(e.ex.Store(1)->Count(), 4u);
    ASSERT_TRUE(e.ex.StartSearch("p4", SearchCommand::FindInRG));
    e.ex.Wait();
    EXPECT_EQ(e.view.boxList, std::vector<std::uint32_t>{4});
  }
  {
    // The first resume finds b (state 2) with c (state 3) not expanded yet: still incomplete. The
    // second goes on with c, finds nothing more, and only then is the store complete.
    Explored e(xml, false);
    e.ex.StartSearch("p1 ! p2", SearchCommand::CheckOnTheFly);
    e.ex.Wait();
    e.ex.StartSearch("p1 ! p2", SearchCommand::Resume);
    e.ex.Wait();
    EXPECT_EQ(e.view.boxList, std::vector<std::uint32_t>{2});
    EXPECT_TRUE(e.ex.Store(1)->Incomplete);
    e.view.status.clear();
    e.ex.StartSearch("p1 ! p2", SearchCommand::Resume);
    e.ex.Wait();
    EXPECT_TRUE(e.view.Said("No state found"));
    EXPECT_FALSE(e.ex.Store(1)->Incomplete);
    ASSERT_EQ(e.ex.Store(1)->Count(), 4u);
    EXPECT_EQ(test::Steps(*e.ex.Store(1)->State(3)), std::vector<std::string>{"{3}"});
  }
}

TEST(SearchTest, RandomResumesFindEveryStateAndCompleteTheStore) {
  // Reference: the breadth-first whole graph of the same net. Searching on the fly and resuming until
  // nothing more is found must report every marking that satisfies the predicate, report no other, and
  // leave a store that calls itself complete only when it holds every marking of the whole graph.
  std::mt19937 rng(11);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int n = 0; n < 60; ++n) {
    int places = pick(3, 5), trans = pick(2, 5);
    Net net;
    std::vector<int> mark(places, 0);
    for (int k = pick(1, 2); k > 0; --k) ++mark[pick(0, places - 1)];
    for (int i = 0; i < places; ++i) net.P("p" + std::to_string(i + 1), mark[i]);
    for (int i = 0; i < trans; ++i) net.T("t" + std::to_string(i + 1));
    for (int i = 0; i < trans; ++i) {
      std::string t = "t" + std::to_string(i + 1);
      net.Arc("p" + std::to_string(pick(1, places)), t).Arc(t, "p" + std::to_string(pick(1, places)));
    }
    int a = pick(1, places), b = pick(1, places);
    std::string pred = "p" + std::to_string(a) + (pick(0, 1) ? " ! " : " & ~") + "p" + std::to_string(b);
    auto holds = [&](const std::vector<std::uint32_t>& m) {
      bool x = m[a - 1] != 0, y = m[b - 1] != 0;
      return pred.find('!') != std::string::npos ? (x || y) : (x && !y);
    };
    std::string what = "net " + std::to_string(n) + " " + pred;
    Explored whole(net.Xml(), false);
    ExploreOptions o;
    o.ModelTimed = false;
    auto all = test::Markings(whole.Generate(o));
    std::set<std::vector<std::uint32_t>> reachable(all.begin(), all.end()), satisfying;
    for (const auto& m : reachable)
      if (holds(m)) satisfying.insert(m);

    Explored e(net.Xml(), false);
    std::set<std::vector<std::uint32_t>> found;
    SearchCommand cmd = SearchCommand::CheckOnTheFly;
    for (int round = 0; round < 200; ++round) {
      e.view.boxList.clear();
      e.view.status.clear();
      ASSERT_TRUE(e.ex.StartSearch(pred, cmd)) << what;
      e.ex.Wait();
      cmd = SearchCommand::Resume;
      TStateList& s = *e.ex.Store(1);
      if (!e.view.Said("No state found")) {
        ASSERT_EQ(e.view.boxList.size(), 1u) << what;
        const TStateInfo* f = s.State(e.view.boxList[0]);
        ASSERT_NE(f, nullptr) << what;
        EXPECT_TRUE(holds(f->M)) << what;
        found.insert(f->M);
      }
      if (!s.Incomplete) {
        // Complete: the next search would look through the store instead of resuming.
        auto got = test::Markings(s);
        EXPECT_EQ(std::set<std::vector<std::uint32_t>>(got.begin(), got.end()), reachable) << what;
        break;
      }
      ASSERT_FALSE(e.view.Said("No state found")) << what << ": nothing more found, yet incomplete";
    }
    EXPECT_FALSE(e.ex.Store(1)->Incomplete) << what;
    EXPECT_EQ(found, satisfying) << what;
  }
}

TEST(SearchTest, OneStateStoreAndNoStore) {
  Explored e(Net().P("p1", 1).T("t").Arc("p1", "t").Arc("t", "p1").Xml(), false);
  ExploreOptions o;
  o.ModelTimed = false;
  e.Generate(o);
  ASSERT_EQ(e.ex.Store(1)->Count(), 1u);
  e.ex.StartSearch("p1", SearchCommand::FindInRG);
  e.ex.Wait();
  EXPECT_EQ(e.view.boxList, std::vector<std::uint32_t>{1});  // the list made with room for 0 grows
  Explored f(Ring(), false);
  f.ex.StartSearch("p1", SearchCommand::FindInRG);
  f.ex.Wait();
  EXPECT_TRUE(f.view.Said("There is no reachability graph built yet"));
  EXPECT_FALSE(f.ex.StartSearch("  ", SearchCommand::FindInRG));
}

TEST(SearchTest, QualifiedNamesOnTheBundledModel) {
  Explored e("pickplace", "pickplace.xml", true);
  ASSERT_TRUE(e.built);
  e.ex.StartSearch("plant.handling.xcyl.extended & controller.seq.idle", SearchCommand::CheckOnTheFly);
  e.ex.Wait();
  EXPECT_TRUE(e.view.Said("No state found") || e.view.boxText == "Found states:");
  for (std::uint32_t n : e.view.boxList) {
    const TStateInfo* s = e.ex.Store(1)->State(n);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->M[2] != 0 && s->M[15] != 0);  // p3 and p16
  }
}

}  // namespace
}  // namespace quvo::explorer
