// The model view's geometry without a display, on the pick-and-place model: a basic instance's net at the
// module file's coordinates with its interface, the composite root's boxes and connections, each switch
// of the "NCES" page, and the step that led into a state.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "fixtures.h"
#include "model/block.h"
#include "model/nces.h"
#include "views/ModelLayout.h"

namespace quvo::views {
namespace {

using Kind = ModelScene::ArcKind;

std::size_t Count(const ModelScene& s, Kind k) {
  std::size_t n = 0;
  for (const auto& a : s.Arcs) n += a.Kind == k;
  return n;
}

class ModelLayoutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { pp_ = new test::PickPlace; }
  static void TearDownTestSuite() {
    delete pp_;
    pp_ = nullptr;
  }
  const model::TBlock& Cylinder() const {
    const model::TBlock* c = pp_->Instance("cylinder");
    EXPECT_NE(c, nullptr);
    return *c;
  }
  static test::PickPlace* pp_;
};
test::PickPlace* ModelLayoutTest::pp_ = nullptr;

TEST_F(ModelLayoutTest, BasicInstanceKeepsTheModuleFilesGeometry) {
  ModelScene s = LayoutModel(Cylinder(), {});
  // cylinder.xml: four places in a row at y=60, x=80..320 step 80; four transitions below them at y=180.
  ASSERT_EQ(s.Places.size(), 4u);
  ASSERT_EQ(s.Transitions.size(), 4u);
  std::map<std::string, ModelPoint> at;
  for (const auto& p : s.Places) at[p.Label] = p.At;
  for (const auto& t : s.Transitions) at[t.Label] = t.At;
  EXPECT_DOUBLE_EQ(at["moving_out"].X - at["home"].X, 80);
  EXPECT_DOUBLE_EQ(at["moving_in"].X - at["home"].X, 240);
  EXPECT_DOUBLE_EQ(at["moving_out"].Y, at["home"].Y);
  EXPECT_DOUBLE_EQ(at["start_out"].Y - at["home"].Y, 120);
  EXPECT_DOUBLE_EQ(at["start_out"].X, at["home"].X);
  // The places carry model-wide numbers and the initial marking (home holds the token).
  for (const auto& p : s.Places) {
    EXPECT_GE(p.Number, Cylinder().FirstNum.P);
    EXPECT_EQ(p.Initial, p.Label == "home" ? 1u : 0u) << p.Label;
  }
  // 8 flow arcs, 4 event arcs, 2 condition arcs; the two timed arcs labelled with their interval.
  EXPECT_EQ(Count(s, Kind::Flow), 8u);
  EXPECT_EQ(Count(s, Kind::Event), 4u);
  EXPECT_EQ(Count(s, Kind::Condition), 2u);
  std::size_t intervals = 0;
  for (const auto& a : s.Arcs) intervals += a.Label == "[2;4]";
  EXPECT_EQ(intervals, 2u);
  // home -> start_out leaves the place's circle and ends on the transition's bar (straight down).
  const ModelScene::Arc& first = s.Arcs[0];
  ASSERT_EQ(first.Points.size(), 2u);
  EXPECT_NEAR(std::hypot(first.Points[0].X - at["home"].X, first.Points[0].Y - at["home"].Y), 12, 1e-9);
  EXPECT_NEAR(first.Points[1].Y, at["start_out"].Y - 4, 1e-9);
  // Interface: inputs left of the net (extend, retract), outputs right (2 events, 2 conditions).
  std::size_t in = 0, out = 0;
  for (const auto& p : s.Interface) {
    if (p.Input) {
      ++in;
      EXPECT_LT(p.At.X, at["home"].X);
    } else {
      ++out;
      EXPECT_GT(p.At.X, at["moving_in"].X);
    }
  }
  EXPECT_EQ(in, 2u);
  EXPECT_EQ(out, 4u);
  // Everything lies inside the scene.
  for (const auto& p : s.Places) {
    EXPECT_GT(p.At.X - p.R, 0);
    EXPECT_LT(p.At.X + p.R, s.Width);
    EXPECT_GT(p.At.Y - p.R, 0);
    EXPECT_LT(p.At.Y + p.R, s.Height);
  }
}

TEST_F(ModelLayoutTest, EachSwitchOfTheNcesPageIsHonoured) {
  const ModelScene plain = LayoutModel(Cylinder(), {});
  struct Case {
    const char* name;
    void (*set)(ModelDrawOptions&);
    void (*check)(const ModelScene& plain, const ModelScene& s);
  };
  const Case cases[] = {
      {"Show Event Arcs", [](ModelDrawOptions& o) { o.ShowEventArcs = false; },
       [](const ModelScene&, const ModelScene& s) {
         EXPECT_EQ(Count(s, Kind::Event), 0u);
         EXPECT_EQ(Count(s, Kind::Condition), 2u);
       }},
      {"Show Cond Arcs", [](ModelDrawOptions& o) { o.ShowCondArcs = false; },
       [](const ModelScene&, const ModelScene& s) {
         EXPECT_EQ(Count(s, Kind::Condition), 0u);
         EXPECT_EQ(Count(s, Kind::Event), 4u);
       }},
      {"Show Time Intervals", [](ModelDrawOptions& o) { o.ShowTimeIntervals = false; },
       [](const ModelScene&, const ModelScene& s) {
         for (const auto& a : s.Arcs) EXPECT_EQ(a.Label, "");
       }},
      {"Show Symbolic Names", [](ModelDrawOptions& o) { o.ShowSymbolicNames = false; },
       [](const ModelScene&, const ModelScene& s) {
         for (const auto& p : s.Places) EXPECT_EQ(p.Label, "p" + std::to_string(p.Number));
         for (const auto& t : s.Transitions) EXPECT_EQ(t.Label, "t" + std::to_string(t.Number));
       }},
      {"Straighten Arcs to Next", [](ModelDrawOptions& o) { o.StraightenArcs = true; },
       [](const ModelScene&, const ModelScene& s) {
         for (const auto& a : s.Arcs) EXPECT_EQ(a.Points.size(), 2u);
       }},
      {"Align to grid", [](ModelDrawOptions& o) { o.AlignToGrid = true; },
       [](const ModelScene&, const ModelScene& s) {
         // The file's coordinates are on the grid already: relative positions stay multiples of it.
         for (const auto& p : s.Places) {
           EXPECT_NEAR(std::fmod(p.At.X - s.Places[0].At.X, kGrid), 0, 1e-9);
           EXPECT_NEAR(std::fmod(p.At.Y - s.Places[0].At.Y, kGrid), 0, 1e-9);
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelDrawOptions o;
    c.set(o);
    c.check(plain, LayoutModel(Cylinder(), o));
  }
}

TEST_F(ModelLayoutTest, CompositeShowsInstancesAsBoxesWithTheirConnections) {
  const model::TBlock& root = *pp_->root();
  for (bool fb : {false, true}) {
    SCOPED_TRACE(fb ? "Shape of FB" : "boxes");
    ModelDrawOptions o;
    o.FBShape = fb;
    ModelScene s = LayoutModel(root, o);
    ASSERT_EQ(s.Boxes.size(), 2u);
    EXPECT_EQ(s.Boxes[0].Name, "plant");
    EXPECT_EQ(s.Boxes[1].Name, "controller");
    EXPECT_EQ(s.Boxes[0].Outline.size(), fb ? 12u : 4u);
    const auto &a = s.Boxes[0], &b = s.Boxes[1];
    EXPECT_TRUE(a.X + a.W <= b.X || b.X + b.W <= a.X || a.Y + a.H <= b.Y || b.Y + b.H <= a.Y) << "boxes overlap";
    // pickplace.xml: 6 event connections controller -> plant, 7 data connections plant -> controller.
    EXPECT_EQ(Count(s, Kind::EventConnection), 6u);
    EXPECT_EQ(Count(s, Kind::DataConnection), 7u);
    // Every connection runs from an output port on a box's right side to an input port on a left side.
    for (const auto& arc : s.Arcs) {
      bool fromRight = false, toLeft = false;
      for (const auto& box : s.Boxes)
        for (const auto& p : box.Ports) {
          fromRight |= !p.Input && p.At.X == arc.Points.front().X && p.At.Y == arc.Points.front().Y && p.At.X == box.X + box.W;
          toLeft |= p.Input && p.At.X == arc.Points.back().X && p.At.Y == arc.Points.back().Y && p.At.X == box.X;
        }
      EXPECT_TRUE(fromRight && toLeft);
    }
  }
}

// Every module instance below `b`, depth first.
void Below(const model::TBlock& b, std::vector<const model::TBlock*>& out) {
  for (const model::TBlock* c : b.Instances()) {
    out.push_back(c);
    Below(*c, out);
  }
}

bool Inside(const ModelScene::Box& in, const ModelScene::Box& out) {
  return in.X >= out.X && in.Y >= out.Y && in.X + in.W <= out.X + out.W && in.Y + in.H <= out.Y + out.H;
}

TEST_F(ModelLayoutTest, AssembledModelNestsEveryInstanceInTheBoxOfItsContainer) {
  const model::TBlock& root = *pp_->root();
  std::vector<const model::TBlock*> all;
  Below(root, all);
  // The module files: plant (handling with xcyl, zcyl, vac; feeder) and controller (mode, seq).
  ASSERT_EQ(all.size(), 9u);
  for (bool fb : {false, true}) {
    SCOPED_TRACE(fb ? "Shape of FB" : "boxes");
    ModelDrawOptions o;
    o.FBShape = fb;
    ModelScene s = LayoutAssembled(root, o);
    ASSERT_EQ(s.Boxes.size(), all.size());
    std::map<const model::TBlock*, std::size_t> boxOf;
    for (std::size_t i = 0; i < s.Boxes.size(); ++i) boxOf[s.Boxes[i].Instance] = i;
    std::size_t places = 0;
    for (const model::TBlock* b : all) {
      ASSERT_TRUE(boxOf.count(b)) << b->Path();
      const ModelScene::Box& box = s.Boxes[boxOf[b]];
      EXPECT_EQ(box.Name, b->Name);
      // Inside the box of the instance that contains it, and drawn after it.
      if (b->ParentBlock != &root) {
        ASSERT_TRUE(boxOf.count(b->ParentBlock)) << b->Path();
        EXPECT_TRUE(Inside(box, s.Boxes[boxOf[b->ParentBlock]])) << b->Path();
        EXPECT_LT(boxOf[b->ParentBlock], boxOf[b]) << b->Path();
      }
      // Apart from its siblings.
      for (const model::TBlock* c : all)
        if (c != b && c->ParentBlock == b->ParentBlock) {
          const ModelScene::Box& other = s.Boxes[boxOf[c]];
          EXPECT_TRUE(box.X + box.W <= other.X || other.X + other.W <= box.X || box.Y + box.H <= other.Y ||
                      other.Y + other.H <= box.Y)
              << b->Path() << " overlaps " << c->Path();
        }
      if (b->Composite) continue;
      // A basic instance's places lie in its box (its numbers from FirstNum.P on).
      const std::size_t own = b->Modul->Places().size();
      places += own;
      std::size_t inBox = 0;
      const auto first = static_cast<std::size_t>(b->FirstNum.P);
      for (const auto& p : s.Places)
        if (p.Number >= first && p.Number < first + own) {
          ++inBox;
          EXPECT_GT(p.At.X, box.X);
          EXPECT_LT(p.At.X, box.X + box.W);
          EXPECT_GT(p.At.Y, box.Y);
          EXPECT_LT(p.At.Y, box.Y + box.H);
        }
      EXPECT_EQ(inBox, own) << b->Path();
    }
    EXPECT_EQ(s.Places.size(), places);
    // The x cylinder's net: its four event arcs and two condition arcs end at its box's ports, as the
    // handling network's connections do, not at a second copy of the interface inside the box.
    const model::TBlock* xcyl = pp_->Instance("cylinder");
    const ModelScene::Box& box = s.Boxes[boxOf[xcyl]];
    std::size_t atPorts = 0;
    for (const auto& a : s.Arcs) {
      if (a.Kind != Kind::Event && a.Kind != Kind::Condition) continue;
      for (const auto& port : box.Ports)
        for (const ModelPoint& end : {a.Points.front(), a.Points.back()})
          atPorts += end.X == port.At.X && end.Y == port.At.Y;
    }
    EXPECT_EQ(atPorts, 6u);
    // Everything inside the scene.
    for (const auto& b : s.Boxes) {
      EXPECT_GT(b.X, 0);
      EXPECT_LT(b.X + b.W, s.Width);
      EXPECT_GT(b.Y, 0);
      EXPECT_LT(b.Y + b.H, s.Height);
    }
  }
}

TEST(StepIntoTest, StepFromThePathOrTheFirstArcIntoTheState) {
  // 1 -> 2 by t1, 1 -> 3 by t2, 2 -> 3 by t3 and t4.
  test::HandGraph g({{{2, {1}}, {3, {2}}}, {{3, {3, 4}}}, {}});
  explorer::SmallListLong path;
  for (std::uint32_t s : {1u, 2u, 3u}) path.Add(s);
  EXPECT_EQ(StepInto(g.store, &path, 3).Line(), "{3,4}");
  EXPECT_EQ(StepInto(g.store, nullptr, 3).Line(), "{2}");
  EXPECT_EQ(StepInto(g.store, &path, 1).Line(), "{}");  // the initial state: nothing fired into it
  EXPECT_EQ(StepInto(g.store, &path, 9).Line(), "{}");
  EXPECT_EQ(IntervalText(2, 4), "[2;4]");
  EXPECT_EQ(IntervalText(3, model::kInfinite), "[3;oo]");
  EXPECT_EQ(IntervalText(0, model::kInfinite), "");
}

}  // namespace
}  // namespace quvo::views
