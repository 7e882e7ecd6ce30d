// The graph view's picture and geometry without a display: which states are drawn and how they are
// labelled, the neighbourhood of a large store, the DOT file read back by Graphviz, and the layout.
#include <gtest/gtest.h>

#include <graphviz/cgraph.h>

#include <cmath>
#include <cstdio>
#include <set>

#include "explorer/graphdot.h"
#include "fixtures.h"
#include "views/GraphLayout.h"

namespace quvo::views {
namespace {

using explorer::GraphDrawOptions;
using explorer::GraphPicture;
using explorer::SmallListLong;
using test::HandGraph;

// 1 -> 2 by t1, 1 -> 3 by {t2,t4}, 2 -> 1 by t3; 3 is a deadlock. State 2 was reached after a delay of 3.
HandGraph Small() { return HandGraph({{{2, {1}}, {3, {2, 4}}}, {{1, {3}}}, {}}, {0, 3, 0}); }

std::vector<std::uint32_t> States(const GraphPicture& p) {
  std::vector<std::uint32_t> v;
  for (const auto& n : p.Nodes) v.push_back(n.State);
  return v;
}

TEST(GraphPictureTest, SmallStoreIsDrawnWholeWithTheChosenLabels) {
  HandGraph g = Small();
  GraphPicture p = explorer::MakeGraphPicture(g.store, {}, 0);
  EXPECT_TRUE(p.Whole);
  EXPECT_TRUE(p.Message.empty());
  EXPECT_EQ(States(p), (std::vector<std::uint32_t>{1, 2, 3}));
  ASSERT_EQ(p.Arcs.size(), 3u);
  EXPECT_EQ(p.Arcs[0].Label, "t1");
  EXPECT_EQ(p.Arcs[1].Label, "t2,t4");
  EXPECT_EQ(p.Arcs[2].From, 2u);
  EXPECT_EQ(p.Arcs[2].To, 1u);
  EXPECT_EQ(p.Nodes[1].Label, "2");
  EXPECT_FALSE(p.Nodes[0].Deadlock);
  EXPECT_TRUE(p.Nodes[2].Deadlock);

  // "Show state delays" set, "Show transition steps" cleared.
  GraphDrawOptions o;
  o.ShowStateDelays = true;
  o.ShowTransitionSteps = false;
  p = explorer::MakeGraphPicture(g.store, o, 0);
  EXPECT_EQ(p.Nodes[1].Label, "2\nd=3");
  EXPECT_EQ(p.Nodes[0].Label, "1\nd=0");
  for (const auto& a : p.Arcs) EXPECT_EQ(a.Label, "");

  // An incomplete store: a state without arcs that was never expanded is no deadlock.
  g.store.Incomplete = true;
  p = explorer::MakeGraphPicture(g.store, {}, 0);
  EXPECT_FALSE(p.Nodes[2].Deadlock);
  EXPECT_TRUE(p.Nodes[2].Unexpanded);
  g.store.MarkExpanded(g.store.State(3));
  p = explorer::MakeGraphPicture(g.store, {}, 0);
  EXPECT_TRUE(p.Nodes[2].Deadlock);
}

// A chain 1 -> 2 -> ... -> n.
HandGraph Chain(std::uint32_t n) {
  std::vector<std::vector<test::HandArc>> succ(n);
  for (std::uint32_t i = 1; i < n; ++i) succ[i - 1].push_back({i + 1, {1}});
  return HandGraph(succ);
}

TEST(GraphPictureTest, LargeStoreShowsTheNeighbourhoodOfTheSelectedState) {
  HandGraph at = Chain(5000);
  EXPECT_TRUE(explorer::MakeGraphPicture(at.store, {}, 0).Whole);  // the bound itself is drawn whole

  HandGraph g = Chain(6000);
  GraphPicture p = explorer::MakeGraphPicture(g.store, {}, 3000);
  EXPECT_FALSE(p.Whole);
  EXPECT_EQ(p.Centre, 3000u);
  EXPECT_EQ(p.TotalStates, 6000u);
  // Breadth-first in both directions, successors first: 200 after the centre, 199 before it.
  ASSERT_EQ(p.Nodes.size(), 400u);
  EXPECT_EQ(p.Nodes.front().State, 2801u);
  EXPECT_EQ(p.Nodes.back().State, 3200u);
  EXPECT_EQ(p.Arcs.size(), 399u);
  // The two ends have arcs to states left out.
  EXPECT_TRUE(p.Nodes.front().Cut);
  EXPECT_TRUE(p.Nodes.back().Cut);
  EXPECT_FALSE(p.Nodes[200].Cut);
  EXPECT_EQ(p.Message,
            "The graph has 6000 states, too many to draw (at most 5000): shown are the 400 states nearest to state 3000.");
  // Nothing selected (or a number beyond the store): around the initial state.
  for (std::uint32_t sel : {0u, 7000u}) {
    p = explorer::MakeGraphPicture(g.store, {}, sel);
    EXPECT_EQ(p.Centre, 1u);
    EXPECT_EQ(p.Nodes.back().State, 400u);
  }
}

TEST(GraphDotTest, DotFileIsReadBackByGraphviz) {
  HandGraph g = Small();
  test::Scratch dir;
  std::string file = dir.File("g.dot");
  SmallListLong path;
  path.Add(1);
  path.Add(3);
  explorer::SaveDot(file, explorer::MakeGraphPicture(g.store, {}, 0), &path, 3);
  std::string text = dir.Read("g.dot");
  EXPECT_NE(text.find("\r\n"), std::string::npos);  // written with CR LF as every file of the program

  FILE* f = std::fopen(file.c_str(), "r");
  ASSERT_NE(f, nullptr);
  Agraph_t* dot = agread(f, nullptr);
  std::fclose(f);
  ASSERT_NE(dot, nullptr);
  EXPECT_EQ(agnnodes(dot), 3);
  EXPECT_EQ(agnedges(dot), 3);
  Agnode_t* s1 = agnode(dot, const_cast<char*>("s1"), 0);
  Agnode_t* s3 = agnode(dot, const_cast<char*>("s3"), 0);
  ASSERT_TRUE(s1 && s3);
  EXPECT_STREQ(agget(s3, const_cast<char*>("shape")), "doublecircle");  // the deadlock
  EXPECT_STREQ(agget(s3, const_cast<char*>("fillcolor")), "gold");      // the selected state
  Agedge_t* onPath = agedge(dot, s1, s3, nullptr, 0);
  ASSERT_NE(onPath, nullptr);
  EXPECT_STREQ(agget(onPath, const_cast<char*>("color")), "red");
  EXPECT_STREQ(agget(onPath, const_cast<char*>("label")), "t2,t4");
  Agedge_t* offPath = agedge(dot, s1, agnode(dot, const_cast<char*>("s2"), 0), nullptr, 0);
  ASSERT_NE(offPath, nullptr);
  EXPECT_STRNE(agget(offPath, const_cast<char*>("color")), "red");
  agclose(dot);
}

// Every node inside the bounding box, no two nodes on top of each other, every arc a Bézier curve from
// near its source to an arrow tip on its target's border.
void ExpectSoundGeometry(const GraphGeometry& geo, const GraphPicture& p) {
  ASSERT_TRUE(geo.Error.empty()) << geo.Error;
  ASSERT_EQ(geo.Nodes.size(), p.Nodes.size());
  ASSERT_EQ(geo.Edges.size(), p.Arcs.size());
  std::map<std::uint32_t, const GraphGeometry::Node*> at;
  for (const auto& n : geo.Nodes) {
    EXPECT_GE(n.X - n.W / 2, -1);
    EXPECT_LE(n.X + n.W / 2, geo.Width + 1);
    EXPECT_GE(n.Y - n.H / 2, -1);
    EXPECT_LE(n.Y + n.H / 2, geo.Height + 1);
    at[n.State] = &n;
  }
  EXPECT_EQ(at.size(), p.Nodes.size());
  for (auto a = at.begin(); a != at.end(); ++a)
    for (auto b = std::next(a); b != at.end(); ++b) {
      EXPECT_GT(std::hypot(a->second->X - b->second->X, a->second->Y - b->second->Y), a->second->W / 2)
          << a->first << " " << b->first;
    }
  for (const auto& e : geo.Edges) {
    ASSERT_GE(e.Spline.size(), 2u);
    if (e.Spline.size() > 2) {
      EXPECT_EQ((e.Spline.size() - 1) % 3, 0u);
    }
    const auto* to = at.at(e.To);
    double r = std::hypot(e.ArrowTip.X - to->X, e.ArrowTip.Y - to->Y);
    EXPECT_NEAR(r, to->W / 2, 3.0) << e.From << "->" << e.To;
  }
}

TEST(GraphLayoutTest, LayeredLayoutPlacesEveryStateAndArc) {
  HandGraph g = Small();
  GraphPicture p = explorer::MakeGraphPicture(g.store, {}, 0);
  GraphGeometry geo = LayoutGraph(p);
  EXPECT_EQ(geo.Engine, "dot");
  ExpectSoundGeometry(geo, p);
  // The labels come along, the arc labels with a position.
  EXPECT_EQ(geo.Edges[1].Label, "t2,t4");
  std::set<std::string> labels;
  for (const auto& n : geo.Nodes) labels.insert(n.Label);
  EXPECT_EQ(labels, (std::set<std::string>{"1", "2", "3"}));
  for (const auto& n : geo.Nodes) EXPECT_EQ(n.Deadlock, n.State == 3);
  // Layered from the initial state: the state after it lies lower.
  std::map<std::uint32_t, double> y;
  for (const auto& n : geo.Nodes) y[n.State] = n.Y;
  EXPECT_LT(y[1], y[3]);
}

TEST(GraphLayoutTest, LongChainIsSetInColumnsThatKeepThePictureAboutSquare) {
  // 200 states in a row: layered, one node wide and 200 ranks high (about 1:100) before the wrapping.
  HandGraph g = Chain(200);
  GraphPicture p = explorer::MakeGraphPicture(g.store, {}, 0);
  GraphGeometry geo = LayoutGraph(p);
  EXPECT_EQ(geo.Engine, "dot");
  ExpectSoundGeometry(geo, p);
  ASSERT_GT(geo.Height, 0);
  const double aspect = geo.Width / geo.Height;
  EXPECT_GT(aspect, 1.0 / 3) << geo.Width << " x " << geo.Height;
  EXPECT_LT(aspect, 3.0) << geo.Width << " x " << geo.Height;
  // Read column by column, top to bottom, the states come in chain order: the next state is lower in the
  // same column or starts a column further right.
  std::map<std::uint32_t, const GraphGeometry::Node*> at;
  for (const auto& n : geo.Nodes) at[n.State] = &n;
  std::size_t columns = 1;
  for (std::uint32_t s = 1; s < 200; ++s) {
    const auto *a = at.at(s), *b = at.at(s + 1);
    if (std::abs(a->X - b->X) < a->W) {
      EXPECT_GT(b->Y, a->Y) << s;
    } else {
      EXPECT_GT(b->X, a->X + a->W) << s;
      ++columns;
    }
  }
  EXPECT_GE(columns, 3u);
}

TEST(GraphLayoutTest, LargePicturesAreLaidOutForceDirected) {
  // A ring just above the layered bound (a small bound here, for a quick test).
  const std::size_t bound = 80;
  std::uint32_t n = bound + 1;
  std::vector<std::vector<test::HandArc>> succ(n);
  for (std::uint32_t i = 1; i <= n; ++i) succ[i - 1].push_back({i % n + 1, {1}});
  HandGraph g(succ);
  GraphPicture p = explorer::MakeGraphPicture(g.store, {}, 0);
  EXPECT_EQ(LayoutGraph(p).Engine, "dot");  // the program's bound
  GraphGeometry geo = LayoutGraph(p, bound);
  EXPECT_EQ(geo.Engine, "sfdp");
  ExpectSoundGeometry(geo, p);
}

TEST(GraphLayoutTest, EmptyStoreHasNothingToLayOut) {
  explorer::TStateList empty;
  GraphGeometry geo = LayoutGraph(explorer::MakeGraphPicture(empty, {}, 0));
  EXPECT_TRUE(geo.Nodes.empty());
  EXPECT_TRUE(geo.Error.empty());
}

}  // namespace
}  // namespace quvo::views
