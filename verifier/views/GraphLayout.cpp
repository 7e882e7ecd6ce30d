#include "views/GraphLayout.h"

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

#include <algorithm>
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
  if (geo.Engine == "dot") WrapTallLayout(geo);
  return geo;
}

void WrapTallLayout(GraphGeometry& geo) {
  if (geo.Nodes.empty() || geo.Width <= 0 || geo.Height <= kMaxLayeredAspect * geo.Width) return;
  // Columns of equal height; k columns of width W + gap next to each other are about as wide as high
  // when k * (W + gap) = H / k.
  const double gap = 36;
  const double pitch = geo.Width + gap;
  const auto columns = static_cast<std::size_t>(std::max(2.0, std::ceil(std::sqrt(geo.Height / pitch))));
  const double band = geo.Height / static_cast<double>(columns);
  // A rank's nodes share their centre's height, so a band of centres holds whole ranks.
  auto columnOf = [&](double y) {
    auto c = static_cast<std::size_t>(std::max(0.0, y) / band);
    return std::min(c, columns - 1);
  };
  std::vector<std::size_t> column;  // by state number
  std::vector<const GraphGeometry::Node*> node;
  for (auto& n : geo.Nodes) {
    if (n.State >= column.size()) {
      column.resize(n.State + 1, 0);
      node.resize(n.State + 1, nullptr);
    }
    column[n.State] = columnOf(n.Y);
  }
  auto shift = [&](GraphPoint& p, std::size_t c) {
    p.X += static_cast<double>(c) * pitch;
    p.Y -= static_cast<double>(c) * band;
  };
  for (auto& n : geo.Nodes) {
    GraphPoint c{n.X, n.Y};
    shift(c, column[n.State]);
    n.X = c.X;
    n.Y = c.Y;
    node[n.State] = &n;
  }
  for (auto& e : geo.Edges) {
    const GraphGeometry::Node* from = e.From < node.size() ? node[e.From] : nullptr;
    const GraphGeometry::Node* to = e.To < node.size() ? node[e.To] : nullptr;
    if (!from || !to) continue;
    const std::size_t c = column[e.From];
    if (c == column[e.To]) {
      for (auto& p : e.Spline) shift(p, c);
      shift(e.ArrowTip, c);
      shift(e.LabelPos, c);
      continue;
    }
    // From one column to another: straight from the source's centre to the target's border.
    const GraphPoint a{from->X, from->Y}, b{to->X, to->Y};
    const double dx = b.X - a.X, dy = b.Y - a.Y, len = std::hypot(dx, dy), r = to->W / 2;
    const GraphPoint tip = len > r ? GraphPoint{b.X - dx / len * r, b.Y - dy / len * r} : b;
    e.Spline = {a, a, tip, tip};
    e.ArrowTip = tip;
    e.LabelPos = {(a.X + tip.X) / 2, (a.Y + tip.Y) / 2};
  }
  // The new bounding box, from the origin.
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool first = true;
  auto see = [&](double xa, double ya, double xb, double yb) {
    if (first) {
      x0 = xa, y0 = ya, x1 = xb, y1 = yb;
      first = false;
    }
    x0 = std::min(x0, xa);
    y0 = std::min(y0, ya);
    x1 = std::max(x1, xb);
    y1 = std::max(y1, yb);
  };
  for (const auto& n : geo.Nodes) see(n.X - n.W / 2, n.Y - n.H / 2, n.X + n.W / 2, n.Y + n.H / 2);
  for (const auto& e : geo.Edges) {
    for (const auto& p : e.Spline) see(p.X, p.Y, p.X, p.Y);
    if (!e.Label.empty()) {
      // About the label's size in the view's font.
      const double w = 3.5 * static_cast<double>(e.Label.size()) + 2;
      see(e.LabelPos.X - w, e.LabelPos.Y - 7, e.LabelPos.X + w, e.LabelPos.Y + 7);
    }
  }
  auto move = [&](GraphPoint& p) {
    p.X -= x0;
    p.Y -= y0;
  };
  for (auto& n : geo.Nodes) {
    n.X -= x0;
    n.Y -= y0;
  }
  for (auto& e : geo.Edges) {
    for (auto& p : e.Spline) move(p);
    move(e.ArrowTip);
    move(e.LabelPos);
  }
  geo.Width = x1 - x0;
  geo.Height = y1 - y0;
}

}  // namespace quvo::views
