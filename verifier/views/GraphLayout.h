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

// A layered layout taller than this many times its width (a long chain of states is one node wide and
// hundreds of ranks high) is cut into bands of ranks set side by side, like the columns of a newspaper,
// so that the picture stays readable at a zoom that shows more than a few states.
inline constexpr double kMaxLayeredAspect = 3.0;

// Lays the picture out: "dot" up to `layeredNodes` nodes, "sfdp" beyond. Graphviz is not reentrant:
// layouts of several threads run one after the other.
GraphGeometry LayoutGraph(const explorer::GraphPicture& picture, std::size_t layeredNodes = kLayeredLayoutNodes);

// Cuts a layout taller than kMaxLayeredAspect times its width into columns of whole ranks, set side by
// side so that the whole is about as wide as it is high. Arcs within a column keep their curves; an arc
// between two columns becomes a straight line to its target's border. Nothing changes for a layout that
// is not too tall.
void WrapTallLayout(GraphGeometry& geo);

}  // namespace quvo::views
