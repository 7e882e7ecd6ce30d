// The geometry of the graph view: a reachability-graph picture laid out by Graphviz (libgvc). A plain
// function of the picture, without a display, so that it runs in a worker thread and in tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "explorer/graphdot.h"

namespace quvo::views {

struct GraphPoint {
  double X = 0, Y = 0;
};

// Coordinates in points (1/72 inch), the origin at the top left, y downwards.
struct GraphGeometry {
  struct Node {
    std::uint32_t State = 0;
    double X = 0, Y = 0;  // centre
    double W = 0, H = 0;
    std::string Label;
    bool Deadlock = false, Unexpanded = false, Cut = false;
  };
  struct Edge {
    std::uint32_t From = 0, To = 0;
    std::vector<GraphPoint> Spline;  // cubic Bézier: a start point, then three points per segment
    GraphPoint ArrowTip;             // the arrow's tip at the target
    std::string Label;
    GraphPoint LabelPos;  // centre of the label
  };
  std::vector<Node> Nodes;
  std::vector<Edge> Edges;
  double Width = 0, Height = 0;
  std::uint32_t TotalStates = 0, Centre = 0;
  bool Whole = true;
  std::string Message;  // the picture's message (a part of the graph drawn)
  std::string Error;    // the layout failed; nothing to draw
  std::string Engine;   // the Graphviz layout used
};

// Graphs with more nodes than this are laid out by "sfdp" (force-directed) rather than "dot" (layered),
// whose time grows much faster with the size of the graph (docs/performance.md: about a second for 500
// states, ten for 1,000; "sfdp" takes about two for 5,000).
inline constexpr std::size_t kLayeredLayoutNodes = 500;

// Lays the picture out: "dot" up to `layeredNodes` nodes, "sfdp" beyond. Graphviz is not reentrant:
// layouts of several threads run one after the other.
GraphGeometry LayoutGraph(const explorer::GraphPicture& picture, std::size_t layeredNodes = kLayeredLayoutNodes);

}  // namespace quvo::views
