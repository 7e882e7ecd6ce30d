#include "views/GraphLayout.h"

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

#include <charconv>
#include <cmath>
#include <mutex>

namespace quvo::views {

namespace {

// Graphviz keeps global state (its error channel, the current graph of a layout): one layout at a time.
std::mutex& GraphvizMutex() {
  static std::mutex m;
  return m;
}

// One Graphviz context for the program, made at the first layout and kept: its text-size plugin holds on
// to the font names of the context that measured last, so a context freed after one layout would leave
// the next layout reading freed memory. Used only under GraphvizMutex.
GVC_t* GraphvizContext() {
  static GVC_t* gvc = gvContext();
  return gvc;
}

std::uint32_t StateOf(Agnode_t* n) {
  const char* name = agnameof(n);
  std::uint32_t v = 0;
  if (name && name[0] == 's') std::from_chars(name + 1, name + std::char_traits<char>::length(name), v);
  return v;
}

}  // namespace

GraphGeometry LayoutGraph(const explorer::GraphPicture& picture, std::size_t layeredNodes) {
  GraphGeometry geo;
  geo.TotalStates = picture.TotalStates;
  geo.Centre = picture.Centre;
  geo.Whole = picture.Whole;
  geo.Message = picture.Message;
  if (picture.Nodes.empty()) return geo;
  explorer::GraphPicture bare = picture;
  bare.Message.clear();  // the message is the view's, not a graph label
  std::string dot = explorer::DotText(bare, nullptr, 0, true);
  geo.Engine = picture.Nodes.size() > layeredNodes ? "sfdp" : "dot";

  std::lock_guard<std::mutex> lock(GraphvizMutex());
  GVC_t* gvc = GraphvizContext();
  if (!gvc) {
    geo.Error = "Graphviz could not be started";
    return geo;
  }
  Agraph_t* g = agmemread(dot.c_str());
  if (!g) {
    geo.Error = "Graphviz could not read the graph";
    return geo;
  }
  auto set = [&](const char* name, const char* value) {
    agattr(g, AGRAPH, const_cast<char*>(name), const_cast<char*>(value));
  };
  if (geo.Engine == "sfdp") {
    // Arcs straight (spline routing around thousands of nodes costs more than the layout itself); nodes
    // kept apart by scaling the layout, several times faster than removing overlaps one by one.
    set("splines", "false");
    set("overlap", "scale");
  } else {
    // Fewer network-simplex rounds for ranking and positions: half the time, hardly another picture.
    set("nslimit", "2");
    set("nslimit1", "2");
  }
  if (gvLayout(gvc, g, geo.Engine.c_str()) != 0) {
    agclose(g);
    geo.Error = "Graphviz could not lay the graph out (" + geo.Engine + ")";
    return geo;
  }
  const boxf bb = GD_bb(g);
  const double top = bb.UR.y;
  auto pt = [&](pointf p) { return GraphPoint{p.x - bb.LL.x, top - p.y}; };
  geo.Width = bb.UR.x - bb.LL.x;
  geo.Height = bb.UR.y - bb.LL.y;

  // The picture's attributes by state, in the order of the picture.
  std::vector<const explorer::GraphPicture::Node*> byState;
  for (const auto& n : picture.Nodes) {
    if (n.State >= byState.size()) byState.resize(n.State + 1, nullptr);
    byState[n.State] = &n;
  }
  for (Agnode_t* n = agfstnode(g); n; n = agnxtnode(g, n)) {
    GraphGeometry::Node node;
    node.State = StateOf(n);
    GraphPoint c = pt(ND_coord(n));
    node.X = c.X;
    node.Y = c.Y;
    node.W = ND_width(n) * 72.0;
    node.H = ND_height(n) * 72.0;
    if (node.State < byState.size() && byState[node.State]) {
      const auto& src = *byState[node.State];
      node.Label = src.Label;
      node.Deadlock = src.Deadlock;
      node.Unexpanded = src.Unexpanded;
      node.Cut = src.Cut;
    }
    geo.Nodes.push_back(std::move(node));
    for (Agedge_t* e = agfstout(g, n); e; e = agnxtout(g, e)) {
      GraphGeometry::Edge edge;
      edge.From = StateOf(agtail(e));
      edge.To = StateOf(aghead(e));
      if (const char* l = agget(e, const_cast<char*>("xlabel"))) edge.Label = l;
      bool placed = ED_xlabel(e) && ED_xlabel(e)->set;
      if (placed) edge.LabelPos = pt(ED_xlabel(e)->pos);
      if (ED_spl(e) && ED_spl(e)->size > 0) {
        const bezier& bz = ED_spl(e)->list[0];
        for (int i = 0; i < bz.size; ++i) edge.Spline.push_back(pt(bz.list[i]));
        edge.ArrowTip = bz.eflag ? pt(bz.ep) : edge.Spline.back();
        // A label Graphviz found no room for: beside the middle of the curve.
        if (!placed) edge.LabelPos = edge.Spline[edge.Spline.size() / 2];
      } else {
        // No route (straight lines of a force-directed layout): from centre to centre, ending at the
        // target's border.
        const GraphPoint a = pt(ND_coord(agtail(e))), b = pt(ND_coord(aghead(e)));
        double dx = b.X - a.X, dy = b.Y - a.Y, len = std::hypot(dx, dy);
        double r = ND_width(aghead(e)) * 36.0;
        GraphPoint tip = len > r ? GraphPoint{b.X - dx / len * r, b.Y - dy / len * r} : b;
        edge.Spline = {a, a, tip, tip};
        edge.ArrowTip = tip;
        if (!placed) edge.LabelPos = {(a.X + b.X) / 2, (a.Y + b.Y) / 2};
      }
      geo.Edges.push_back(std::move(edge));
    }
  }
  gvFreeLayout(gvc, g);
  agclose(g);
  return geo;
}

}  // namespace quvo::views
