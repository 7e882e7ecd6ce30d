// Layout of the time diagram worked out by hand from its rules, with a text measure of six pixels a
// character: label column = widest name + 10; nominal unit = max(w("S") + w(number)·2/3,
// w("t=" + total delay)·2/3) + 2; a state with a delay that is not the last takes two units.
#include <gtest/gtest.h>

#include <algorithm>

#include "handstore.h"
#include "model/timoptions.h"
#include "views/timediagram.h"

namespace quvo::views::test {
namespace {

TimeDiagramLayout Lay(HandStore& h, const explorer::SmallListLong& path, const std::vector<VarRec>& rows,
                      int background = 500, bool gantt = false) {
  TimeDiagramInput in{&h.store, &path, &rows, background, gantt};
  return LayoutTimeDiagram(in, SixPx);
}

TEST(TimeDiagramLayout, NoDelaysEveryColumnOneUnitAndNoTimeLabels) {
  HandStore h;
  h.S({1}).S({0}).S({1}).A(1, 2, {1}).A(2, 3, {2});
  auto path = PathOf({1, 2, 3});
  std::vector<VarRec> rows{PlaceRow("p1", 1)};
  TimeDiagramLayout lay = Lay(h, path, rows);
  ASSERT_TRUE(lay.Refusal.empty()) << lay.Refusal;
  EXPECT_EQ(lay.LabelWidth, 22);   // "p1": 12 + 10
  EXPECT_EQ(lay.NominalUnit, 14);  // w("t=0")·2/3 = 12 beats 6 + 6·2/3 = 10; + 2
  EXPECT_EQ(lay.UnitWidth, 14);
  EXPECT_EQ(lay.Units, 3u);
  EXPECT_EQ(lay.Boundaries, (std::vector<int>{14, 28, 42}));
  EXPECT_EQ(lay.Width, 42);
  EXPECT_EQ(lay.Height, 39);  // 25·1 + 14
  ASSERT_EQ(lay.StateLine.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(lay.StateLine[k].Text, "S" + std::to_string(k + 1));
    EXPECT_TRUE(lay.StateLine[k].Centred);
    EXPECT_TRUE(lay.StateLine[k].Shown);
  }
  EXPECT_EQ(lay.StateLine[1].X, 21);
  // 1 -> 0 -> 1: a falling step at the first boundary and a rising one at the second.
  EXPECT_EQ(lay.Rows[0].Line, (std::vector<Point>{{0, 13}, {14, 13}, {14, 25}, {28, 25}, {28, 13}, {42, 13}}));
  EXPECT_TRUE(lay.Rows[0].Tokens.empty());
}

TEST(TimeDiagramLayout, DelaysTakeTwoUnitsAndCarryCumulativeTime) {
  HandStore h;
  h.S({0}, 0).S({0}, 3).S({0}, 4).S({0}, 5).A(1, 2, {}).A(2, 3, {}).A(3, 4, {});
  auto path = PathOf({1, 2, 3, 4});
  std::vector<VarRec> rows{PlaceRow("p1", 1)};
  TimeDiagramLayout lay = Lay(h, path, rows);
  EXPECT_EQ(lay.TotalDelay, 12u);
  EXPECT_EQ(lay.NominalUnit, 18);  // w("t=12")·2/3 = 16, + 2
  EXPECT_EQ(lay.Units, 6u);        // 1 + 2 + 2 + 1: the last state's delay takes no second unit
  EXPECT_EQ(lay.Boundaries, (std::vector<int>{18, 54, 90, 108}));
  std::vector<std::pair<std::string, int>> times;
  for (const auto& t : lay.StateLine)
    if (!t.Centred) times.emplace_back(t.Text, t.X);
  EXPECT_EQ(times, (std::vector<std::pair<std::string, int>>{{"t=3", 54}, {"t=7", 90}}));
}

TEST(TimeDiagramLayout, PlaceZeroTwoOneRisesOnceAndWritesTheTwo) {
  HandStore h;
  h.S({0}).S({2}).S({1}).A(1, 2, {1}).A(2, 3, {2});
  auto path = PathOf({1, 2, 3});
  std::vector<VarRec> rows{TransitionRow("t1", 1), PlaceRow("p1", 1)};
  TimeDiagramLayout lay = Lay(h, path, rows);
  ASSERT_EQ(lay.Rows.size(), 2u);
  // Row 1: low at 50, high at 38. One rising step at the first boundary, none between the last two.
  EXPECT_EQ(lay.Rows[1].Line, (std::vector<Point>{{0, 50}, {14, 50}, {14, 38}, {42, 38}}));
  ASSERT_EQ(lay.Rows[1].Tokens.size(), 1u);
  EXPECT_EQ(lay.Rows[1].Tokens[0].Text, "2");
  EXPECT_EQ(lay.Rows[1].Tokens[0].X, 21);  // the middle column [14, 28)
  // Row 0: t1 fires from the first state only: a pulse of 14/8 = 1 pixel each side of 14.
  EXPECT_EQ(lay.Rows[0].Line, (std::vector<Point>{{0, 25}, {13, 25}, {13, 13}, {15, 13}, {15, 25}, {42, 25}}));
}

TEST(TimeDiagramLayout, FirstMarkingAboveOneStartsHigh) {
  HandStore h;
  h.S({3}).S({3}).A(1, 2, {});
  auto path = PathOf({1, 2});
  std::vector<VarRec> rows{PlaceRow("p1", 1)};
  TimeDiagramLayout lay = Lay(h, path, rows);
  EXPECT_EQ(lay.Rows[0].Line, (std::vector<Point>{{0, 13}, {28, 13}}));
  EXPECT_EQ(lay.Rows[0].Tokens.size(), 2u);
}

TEST(TimeDiagramLayout, GanttBarsCoverTheHighStretches) {
  HandStore h;
  h.S({1}).S({0}).S({1}).A(1, 2, {}).A(2, 3, {});
  auto path = PathOf({1, 2, 3});
  std::vector<VarRec> rows{PlaceRow("p1", 1)};
  TimeDiagramLayout lay = Lay(h, path, rows, 500, true);
  ASSERT_EQ(lay.Rows[0].Bars.size(), 2u);
  EXPECT_EQ(lay.Rows[0].Bars[0].Left, 0);
  EXPECT_EQ(lay.Rows[0].Bars[0].Right, 14);
  EXPECT_EQ(lay.Rows[0].Bars[1].Left, 28);
  EXPECT_EQ(lay.Rows[0].Bars[1].Right, 42);
  EXPECT_EQ(lay.Rows[0].Bars[1].Top, 13);
  EXPECT_EQ(lay.Rows[0].Bars[1].Bottom, 25);
}

TEST(TimeDiagramLayout, ManyStatesShrinkToTheVisibleWidth) {
  HandStore h;
  explorer::SmallListLong path;
  for (std::uint32_t n = 1; n <= 100; ++n) {
    h.S({n % 2});
    if (n > 1) h.A(n - 1, n, {});
    path.Add(n);
  }
  std::vector<VarRec> rows{PlaceRow("p1", 1)};
  // Nominal: 6 + w("100")·2/3 = 18, + 2 = 20; 100 units of 20 exceed 522 - 22 = 500: 500 / 100 = 5.
  TimeDiagramLayout lay = Lay(h, path, rows, 522);
  EXPECT_EQ(lay.NominalUnit, 20);
  EXPECT_EQ(lay.UnitWidth, 5);
  EXPECT_EQ(lay.Width, 500);
  EXPECT_EQ(lay.LabelWidth + lay.Width, 522);
  // Five pixels a column cannot hold "S10" (18 pixels): labels that would overlap are left out.
  EXPECT_TRUE(lay.StateLine[0].Shown);
  EXPECT_FALSE(lay.StateLine[1].Shown);
  EXPECT_LT(std::count_if(lay.StateLine.begin(), lay.StateLine.end(), [](const auto& t) { return t.Shown; }), 30);
  // Narrower than one pixel a unit: columns keep a pixel and the diagram scrolls.
  lay = Lay(h, path, rows, 60);
  EXPECT_EQ(lay.UnitWidth, 1);
  EXPECT_EQ(lay.Width, 100);
}

TEST(TimeDiagramLayout, ColumnUnderAClick) {
  HandStore h;
  h.S({0}, 0).S({0}, 3).S({0}).A(1, 2, {}).A(2, 3, {});
  auto path = PathOf({1, 2, 3});
  std::vector<VarRec> rows{PlaceRow("p1", 1)};
  TimeDiagramLayout lay = Lay(h, path, rows);
  ASSERT_EQ(lay.Boundaries, (std::vector<int>{14, 42, 56}));
  const std::vector<std::pair<int, int>> cases{{-1, -1}, {0, 0}, {13, 0}, {14, 1}, {41, 1}, {42, 2}, {55, 2}, {56, -1}};
  for (auto [x, col] : cases) EXPECT_EQ(lay.ColumnAt(x), col) << "x = " << x;
}

TEST(TimeDiagramLayout, Refusals) {
  HandStore h;
  h.S({0}).S({1}).A(1, 2, {1});
  std::vector<VarRec> one{PlaceRow("p1", 1)};
  std::vector<VarRec> none;
  std::vector<VarRec> many(1300, PlaceRow("p1", 1));
  auto single = PathOf({1});
  auto two = PathOf({1, 2});
  auto stranger = PathOf({1, 7});
  EXPECT_EQ(Lay(h, single, one).Refusal, "Path of length 1 cannot be shown as a time diagram");
  EXPECT_EQ(Lay(h, two, none).Refusal, "No variables to show.");
  EXPECT_EQ(Lay(h, two, many).Refusal, "Too many variables to show.");
  EXPECT_EQ(Lay(h, stranger, one).Refusal, "State 7 of the path is not in the reachability graph");
  // An empty path or no graph: nothing drawn and nothing said.
  explorer::SmallListLong empty;
  TimeDiagramLayout lay = Lay(h, empty, one);
  EXPECT_TRUE(lay.Empty);
  EXPECT_TRUE(lay.Refusal.empty());
  TimeDiagramInput noGraph{nullptr, &two, &one, 500, false};
  EXPECT_TRUE(LayoutTimeDiagram(noGraph, SixPx).Empty);
}

TEST(TimeDiagramRows, CheckedTransitionsFirstThenPlaces) {
  model::TimOptions opt;
  opt.PlList = {"p1", "p2/ready", "p3"};
  opt.TrList = {"t1", "t2/go"};
  opt.PlChkInfo = {false, true, true};
  opt.TrChkInfo = {false, true};
  std::vector<VarRec> rows = BuildRows(opt);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Name, "t2/go");
  EXPECT_EQ(rows[0].Typ, EventData::Event_);
  ASSERT_EQ(rows[0].L.Count, 1);
  EXPECT_EQ(rows[0].L[0], 2);
  EXPECT_EQ(rows[0].Tag, "t2");
  EXPECT_EQ(rows[1].Name, "p2/ready");
  EXPECT_EQ(rows[1].Pl, 2u);
  EXPECT_EQ(rows[1].Tag, "p2");
  EXPECT_EQ(rows[2].Tag, "p3");
  opt.PlChkInfo.assign(3, false);
  opt.TrChkInfo.assign(2, false);
  EXPECT_TRUE(BuildRows(opt).empty());
}

TEST(TimeDiagramText, StateFormsOfThePlaceRows) {
  HandStore h;
  h.S({0, 1, 2}).S({1, 0, 2}).A(1, 2, {1, 3});
  std::vector<VarRec> rows{TransitionRow("blk.ECC.t1", 1), PlaceRow("p3", 3), PlaceRow("blk.ECC.p1", 1)};
  EXPECT_EQ(StateValues(h.store, rows, 1), "2 0");
  EXPECT_EQ(StateValues(h.store, rows, 2), "2 1");
  EXPECT_EQ(StateValues(h.store, rows, 9), "");
  EXPECT_EQ(StateGlobalPlaces(rows), "3 1");
  EXPECT_EQ(StateClocks(h.store, rows, 0, 1), "0 0");
  auto path = PathOf({1, 2});
  explorer::SmallList step = Step2NextState(h.store, path, 0);
  EXPECT_EQ(step.Count, 2);
  EXPECT_TRUE(step.Exists(1) && step.Exists(3));
  EXPECT_EQ(Step2NextState(h.store, path, 1).Count, 0);
  std::vector<StAct> act = StateActivity(h.store, rows, "blk", 1, step);
  ASSERT_EQ(act.size(), 2u);
  EXPECT_EQ(act[0].Name, "blk.ECC.t1");
  EXPECT_TRUE(act[0].Val);   // fires from state 1
  EXPECT_FALSE(act[1].Val);  // p1 is not marked in state 1
}

}  // namespace
}  // namespace quvo::views::test
