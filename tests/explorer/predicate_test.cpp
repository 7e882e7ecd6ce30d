// Predicates: reverse Polish conversion, compilation and its messages, evaluation, search in a
// complete store, the search on the fly with resumption, and the search thread's messages.
#include <gtest/gtest.h>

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
