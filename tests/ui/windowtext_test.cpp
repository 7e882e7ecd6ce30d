// The window's rules without widgets: "Include intermediate states", typed state numbers, the proposed
// formula list file and the lines of the state window.
#include <gtest/gtest.h>

#include "../explorer/helpers.h"
#include "ui/windowtext.h"

namespace quvo::ui {
namespace {

struct ViaCase {
  const char* typed;
  std::vector<std::uint32_t> after;
};

TEST(IntermediateStates, EnterKeepsAscendingListWithoutDuplicates) {
  // A store of 10 states; the list holds 3 and 7.
  const std::vector<ViaCase> cases = {
      {"0", {3, 7}},        // not a state number
      {"11", {3, 7}},       // beyond the store
      {"abc", {3, 7}},      // not a number
      {"7", {3, 7}},        // listed already
      {"-2", {3, 7}},       //
      {"1", {1, 3, 7}},     // before the first
      {"10", {3, 7, 10}},   // after the last
      {" 5 ", {3, 5, 7}},   // between its neighbours
  };
  for (const ViaCase& c : cases) {
    std::vector<std::uint32_t> list{3, 7};
    bool added = AddIntermediateState(list, c.typed, 10);
    EXPECT_EQ(list, c.after) << c.typed;
    EXPECT_EQ(added, c.after.size() == 3) << c.typed;
  }
  std::vector<std::uint32_t> empty;
  EXPECT_FALSE(AddIntermediateState(empty, "1", 0)) << "no store: nothing can be added";
}

TEST(WindowText, FormulaListFileProposesModelNameOrSpecInStartFolder) {
  EXPECT_EQ(FormulaListFile("", "/start"), "/start/spec.fla");
  EXPECT_EQ(FormulaListFile("/models/pick.place.xml", "/start"), "/models/pick.place.fla");
}

TEST(WindowText, StateStepLinesListArcsAndTargets) {
  using explorer::test::Net;
  // p1 -> t1 -> p2 -> t2 -> p3: states 1 {p1}, 2 {p2}, 3 {p3}.
  explorer::test::Explored e(Net().P("p1", 1).P("p2").P("p3").T("t1").T("t2")
                                 .Arc("p1", "t1").Arc("t1", "p2").Arc("p2", "t2").Arc("t2", "p3")
                                 .Xml(),
                             false);
  ASSERT_TRUE(e.built);
  explorer::TStateList& rg = e.Generate({});
  ASSERT_EQ(rg.Count(), 3u);
  EXPECT_EQ(StateStepLines(rg, 1), (std::vector<std::string>{"Transition steps from state 1:", "{1}->State 2"}));
  EXPECT_EQ(StateStepLines(rg, 3), (std::vector<std::string>{"Transition steps from state 3:"}));
  EXPECT_TRUE(StateStepLines(rg, 4).empty());
}

}  // namespace
}  // namespace quvo::ui
