/*
 * Turns a module instance into a ModelScene: plain lists of boxes, ports, places, transitions and
 * arcs in scene coordinates. LayoutNet draws a basic instance's net from its stored positions,
 * with its interface in columns either side. LayoutNetwork draws a composite instance's children
 * as boxes with ports and routes the connections between them. LayoutModel does one instance;
 * Assembled recurses, laying out each child's scene first and then embedding it in the child's
 * box, so sizes pass from the bottom up. Normalise moves each scene to start at the margin and
 * sets its size, and StepInto finds the transitions that fired into a state, preferring the step
 * given by a path.
 */
#include "views/ModelLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "explorer/statelist.h"
#include "model/block.h"
#include "model/elements.h"
#include "model/nces.h"

namespace quvo::views {

using model::kind::CondArc;
using model::kind::EvArc;

namespace {

using TBlockPtr = model::TBlock*;

constexpr double kPlaceR = 12, kTransW = 28, kTransH = 8;
constexpr double kCharW = 6.5;     // average width of a label character in the view's font
constexpr double kPortRow = 16;    // distance between two ports of a box
constexpr double kHeader = 22;     // room for the type name at the top of a box
constexpr double kNeck = 14;       // height of a function block's neck
constexpr double kMargin = 30;
constexpr double kTitle = 30;      // room for the title above the scene

// Rounds to the nearest multiple of kGrid.
double Snap(double v) { return std::round(v / kGrid) * kGrid; }

// The symbolic name is used when the option is on and the name is non-empty; otherwise the prefix
// and ID, so 'p' with ID 7 gives "p7".
std::string Label(const model::TVisualObject& o, const ModelDrawOptions& opt, char prefix) {
  if (opt.ShowSymbolicNames && !o.SymbName.empty()) return o.SymbName;
  return std::string(1, prefix) + std::to_string(o.ID);
}

// The point where the line from `inside` towards `to` leaves a circle or a rectangle around `inside`.
ModelPoint ClipCircle(ModelPoint c, double r, ModelPoint to) {
  // The point lies r along the direction to `to`: c = (0,0), r = 12, to = (30,40) gives len 50 and
  // (7.2, 9.6). A target at the centre returns the centre.
  double dx = to.X - c.X, dy = to.Y - c.Y, len = std::hypot(dx, dy);
  if (len < 1e-9) return c;
  return {c.X + dx / len * r, c.Y + dy / len * r};
}
// w and h are full sizes and are halved here; t is the fraction of the way to `to` where the
// half-width or half-height is reached, and the smaller wins. With w 28, h 8 and to = (0,100), tx
// is infinite and ty 0.04, giving (0,4).
ModelPoint ClipRect(ModelPoint c, double w, double h, ModelPoint to) {
  double dx = to.X - c.X, dy = to.Y - c.Y;
  if (std::abs(dx) < 1e-9 && std::abs(dy) < 1e-9) return c;
  double tx = std::abs(dx) > 1e-9 ? (w / 2) / std::abs(dx) : std::numeric_limits<double>::infinity();
  double ty = std::abs(dy) > 1e-9 ? (h / 2) / std::abs(dy) : std::numeric_limits<double>::infinity();
  double t = std::min(tx, ty);
  return {c.X + dx * t, c.Y + dy * t};
}

// Where an element of a net is drawn and how its border clips arcs.
struct Anchor {
  // For a Circle, w holds the radius.
  ModelPoint c;
  enum { Point, Circle, Rect } shape = Point;
  double w = 0, h = 0;
  ModelPoint Clip(ModelPoint to) const {
    if (shape == Circle) return ClipCircle(c, w, to);
    if (shape == Rect) return ClipRect(c, w, h, to);
    return c;
  }
};

ModelPoint Mid(const std::vector<ModelPoint>& pts) {
  if (pts.empty()) return {};
  // The middle of the middle segment.
  std::size_t i = (pts.size() - 1) / 2;
  const ModelPoint& a = pts[i];
  const ModelPoint& b = pts[std::min(i + 1, pts.size() - 1)];
  return {(a.X + b.X) / 2, (a.Y + b.Y) / 2};
}

// Ports of an instance: event inputs, condition inputs (left); event outputs, condition outputs (right).
struct PortLists {
  std::vector<model::TInputOutput*> in, out;
  std::size_t eventIn = 0, eventOut = 0;
};
PortLists PortsOf(const model::TBlock& b) {
  // eventIn and eventOut count the event ports at the front of each list, so entries from those
  // indices on are condition ports.
  PortLists p;
  for (auto* io : b.IOs(model::kind::InstEventIn)) p.in.push_back(io);
  p.eventIn = p.in.size();
  for (auto* io : b.IOs(model::kind::InstCondIn)) p.in.push_back(io);
  for (auto* io : b.IOs(model::kind::InstEventOut)) p.out.push_back(io);
  p.eventOut = p.out.size();
  for (auto* io : b.IOs(model::kind::InstCondOut)) p.out.push_back(io);
  return p;
}

std::size_t LongestName(const std::vector<model::TInputOutput*>& l) {
  std::size_t m = 0;
  // The length is in characters; callers multiply by kCharW to get a width.
  for (auto* io : l) m = std::max(m, io->Label().size());
  return m;
}

// Every coordinate moves, label positions and box outlines included, so the scene stays
// consistent.
void Shift(ModelScene& s, double dx, double dy) {
  auto mv = [&](ModelPoint& p) {
    p.X += dx;
    p.Y += dy;
  };
  for (auto& b : s.Boxes) {
    b.X += dx;
    b.Y += dy;
    for (auto& p : b.Outline) mv(p);
    for (auto& p : b.Ports) mv(p.At);
  }
  for (auto& p : s.Interface) mv(p.At);
  for (auto& p : s.Places) mv(p.At);
  for (auto& t : s.Transitions) mv(t.At);
  for (auto& a : s.Arcs) {
    for (auto& p : a.Points) mv(p);
    mv(a.LabelAt);
  }
}

// Moves everything so that it starts at the margin (below the title, `title` high) and sets the scene's
// size.
void Normalise(ModelScene& s, double title = kTitle) {
  // Each element widens the bounds by its extent, labels included; a box also counts the room for
  // its name above it.
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  auto see = [&](double x, double y, double rx = 0, double ry = 0) {
    x0 = std::min(x0, x - rx);
    y0 = std::min(y0, y - ry);
    x1 = std::max(x1, x + rx);
    y1 = std::max(y1, y + ry);
  };
  for (const auto& b : s.Boxes) {
    see(b.X, b.Y - 16);  // the instance name above the box
    see(b.X + b.W, b.Y + b.H);
    // Ports count only as a point: both extents are zero.
    for (const auto& p : b.Ports) see(p.At.X, p.At.Y, p.Input ? 0 : 0, 0);
  }
  for (const auto& p : s.Interface) see(p.At.X, p.At.Y, kCharW * static_cast<double>(p.Name.size()) + 10, 10);
  for (const auto& p : s.Places) see(p.At.X, p.At.Y, std::max(p.R, kCharW * static_cast<double>(p.Label.size()) / 2), p.R + 16);
  for (const auto& t : s.Transitions)
    see(t.At.X, t.At.Y, std::max(t.W / 2, kCharW * static_cast<double>(t.Label.size()) / 2), t.H / 2 + 16);
  for (const auto& a : s.Arcs) {
    for (const auto& p : a.Points) see(p.X, p.Y);
    if (!a.Label.empty()) see(a.LabelAt.X, a.LabelAt.Y, kCharW * static_cast<double>(a.Label.size()) / 2 + 4, 8);
  }
  // Nothing was seen, so the bounds are still infinite and inverted; a fixed small size is used.
  if (x0 > x1) {
    s.Width = 2 * kMargin + 200;
    s.Height = title + 2 * kMargin;
    return;
  }
  // The top-left of everything lands at (kMargin, title + kMargin); the width is at least that of
  // the title text.
  Shift(s, kMargin - x0, title + kMargin - y0);
  s.Width = std::max(x1 - x0 + 2 * kMargin, kCharW * static_cast<double>(s.Title.size()) + 2 * kMargin);
  s.Height = y1 - y0 + title + 2 * kMargin;
}

// A column of interface ports at x, spread over [top, bottom].
void PlaceColumn(std::vector<ModelScene::Port>& out, const std::vector<model::TInputOutput*>& l, bool input, double x,
                 double top, double bottom, std::map<const model::TVisualObject*, ModelPoint>& at) {
  if (l.empty()) return;
  // Ports are spread over the range but at least 30 apart: three ports over 0 to 100 sit at 0, 50
  // and 100, over 0 to 20 at 0, 30 and 60, past the bottom. A single port is centred.
  double step = l.size() > 1 ? std::max(30.0, (bottom - top) / static_cast<double>(l.size() - 1)) : 0;
  double y = l.size() > 1 ? top : (top + bottom) / 2;
  for (auto* io : l) {
    out.push_back({{x, y}, io->Label(), io->Event, input});
    // Each port's position is recorded so that arcs and connections can end on it.
    at[io] = {x, y};
    y += step;
  }
}

void LayoutNet(const model::TBlock& inst, const ModelDrawOptions& opt, ModelScene& s) {
  // An instance without a net draws nothing.
  const model::TNCES* net = inst.Modul.get();
  if (!net) return;
  std::map<const model::TVisualObject*, Anchor> anchor;
  // Nets written without coordinates (all at one point) get a simple grid: places above, transitions below.
  bool noGeometry = true;
  double fx = 0, fy = 0;
  bool first = true;
  for (int k : {model::kind::Place, model::kind::Trans})
    for (const auto* o : net->Elem[k]) {
      if (first) {
        fx = o->X;
        fy = o->Y;
        first = false;
      } else if (o->X != fx || o->Y != fy) {
        noGeometry = false;
      }
    }
  // With at most one element there is nothing to spread, so its own position is kept.
  if (net->Elem[model::kind::Place].size() + net->Elem[model::kind::Trans].size() <= 1) noGeometry = false;
  auto pos = [&](const model::TVisualObject& o, std::size_t index, double row) {
    // Without geometry, elements go 80 apart by index: places in row 0, transitions in row 100.
    ModelPoint p = noGeometry ? ModelPoint{80.0 * static_cast<double>(index), row} : ModelPoint{o.X, o.Y};
    if (opt.AlignToGrid) p = {Snap(p.X), Snap(p.Y)};
    return p;
  };
  std::size_t i = 0;
  for (const model::TPlace* p : net->Places()) {
    ModelScene::Place d;
    d.Number = p->ID;
    d.At = pos(*p, i++, 0);
    d.R = kPlaceR;
    d.Label = Label(*p, opt, 'p');
    d.Initial = p->Mark;
    // For a place, w carries the radius for ClipCircle.
    anchor[p] = {d.At, Anchor::Circle, kPlaceR, kPlaceR};
    s.Places.push_back(std::move(d));
  }
  i = 0;
  for (const model::TTransition* t : net->Transitions()) {
    ModelScene::Transition d;
    d.Number = t->ID;
    d.At = pos(*t, i++, 100);
    d.W = kTransW;
    d.H = kTransH;
    d.Label = Label(*t, opt, 't');
    anchor[t] = {d.At, Anchor::Rect, kTransW, kTransH};
    s.Transitions.push_back(std::move(d));
  }
  // The interface around the net: inputs on the left, outputs on the right.
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  first = true;
  for (const auto& [o, a] : anchor) {
    if (first) {
      x0 = x1 = a.c.X;
      y0 = y1 = a.c.Y;
      first = false;
    }
    x0 = std::min(x0, a.c.X);
    x1 = std::max(x1, a.c.X);
    y0 = std::min(y0, a.c.Y);
    y1 = std::max(y1, a.c.Y);
  }
  std::vector<model::TInputOutput*> in, out;
  for (auto* io : net->IOs(model::kind::EventIn)) in.push_back(io);
  for (auto* io : net->IOs(model::kind::CondIn)) in.push_back(io);
  for (auto* io : net->IOs(model::kind::EventOut)) out.push_back(io);
  for (auto* io : net->IOs(model::kind::CondOut)) out.push_back(io);
  std::map<const model::TVisualObject*, ModelPoint> ioAt;
  // Each column sits 60 plus half its longest name outside the elements, so the labels do not
  // reach them.
  PlaceColumn(s.Interface, in, true, x0 - 60 - kCharW * static_cast<double>(LongestName(in)) / 2, y0, y1, ioAt);
  PlaceColumn(s.Interface, out, false, x1 + 60 + kCharW * static_cast<double>(LongestName(out)) / 2, y0, y1, ioAt);
  // Interface ports become Point anchors, so arcs end exactly on them and can later be matched to
  // a box's ports.
  for (const auto& [o, p] : ioAt) anchor[o] = {p, Anchor::Point, 0, 0};

  auto addArcs = [&](int k, ModelScene::ArcKind kind) {
    // Arcs whose source or destination has no anchor are skipped.
    for (const model::TSNSArc* a : model::ListOf<model::TSNSArc>(net->Elem[k])) {
      auto src = anchor.find(a->Source), dst = anchor.find(a->Dest);
      if (src == anchor.end() || dst == anchor.end()) continue;
      ModelScene::Arc arc;
      arc.Kind = kind;
      std::vector<ModelPoint> bends;
      if (!opt.StraightenArcs)
        for (const auto& [x, y] : a->Points) bends.push_back(opt.AlignToGrid ? ModelPoint{Snap(x), Snap(y)} : ModelPoint{double(x), double(y)});
      // Each end is clipped toward its nearest neighbouring point, the first or last bend or the
      // other end, so the line meets the border where it actually enters.
      ModelPoint firstTo = bends.empty() ? dst->second.c : bends.front();
      ModelPoint lastFrom = bends.empty() ? src->second.c : bends.back();
      arc.Points.push_back(src->second.Clip(firstTo));
      arc.Points.insert(arc.Points.end(), bends.begin(), bends.end());
      arc.Points.push_back(dst->second.Clip(lastFrom));
      std::string label;
      // The label joins the weight (only above 1) and the interval: weight 2 with [1;5] gives "2
      // [1;5]".
      if (a->Weight > 1) label = std::to_string(a->Weight);
      if (opt.ShowTimeIntervals) {
        std::string iv = IntervalText(a->LoTime, a->HiTime);
        if (!iv.empty()) label += (label.empty() ? "" : " ") + iv;
      }
      arc.Label = label;
      arc.LabelAt = Mid(arc.Points);
      s.Arcs.push_back(std::move(arc));
    }
  };
  // Flow arcs are always drawn; event and condition arcs only when their options are on.
  addArcs(model::kind::Arc, ModelScene::ArcKind::Flow);
  if (opt.ShowEventArcs) addArcs(EvArc, ModelScene::ArcKind::Event);
  if (opt.ShowCondArcs) addArcs(CondArc, ModelScene::ArcKind::Condition);
}

// The factor by which the module file's positions are spread so that no two boxes overlap (for each
// pair, the smaller of the factors that part them side by side or one above the other); boxes at the
// same position cannot be parted so.
double SpreadFactor(const std::vector<TBlockPtr>& children, const std::vector<ModelScene::Box>& boxes) {
  double f = 1;
  for (std::size_t a = 0; a < boxes.size(); ++a)
    for (std::size_t b = a + 1; b < boxes.size(); ++b) {
      const double ax = children[a]->X, ay = children[a]->Y, bx = children[b]->X, by = children[b]->Y;
      const double inf = std::numeric_limits<double>::infinity();
      // A pair is parted horizontally once their distance times the factor reaches the left box's
      // width plus kMargin: x 0 and 50 with the left box 90 wide give (90 + 30) / 50 = 2.4. The
      // result is never below 1.
      const double fx = ax == bx ? inf : ((ax < bx ? boxes[a].W : boxes[b].W) + kMargin) / std::abs(bx - ax);
      const double fy = ay == by ? inf : ((ay < by ? boxes[a].H : boxes[b].H) + kMargin) / std::abs(by - ay);
      const double pair = std::min(fx, fy);
      if (pair != inf) f = std::max(f, pair);
    }
  return f;
}

bool Overlap(const ModelScene::Box& A, const ModelScene::Box& B) {
  // Boxes closer than kMargin count as overlapping, so a gap is kept between them.
  return A.X < B.X + B.W + kMargin && B.X < A.X + A.W + kMargin && A.Y < B.Y + B.H + kMargin && B.Y < A.Y + A.H + kMargin;
}

// A box per module instance at its position from the module file; positions are spread out (the same
// factor for all) until no two boxes overlap. With `contents` (the assembled model), each box is made
// large enough for its instance's own scene, which is drawn inside it below its ports.
void LayoutNetwork(const model::TBlock& inst, const ModelDrawOptions& opt, ModelScene& s,
                   std::vector<ModelScene>* contents = nullptr) {
  const auto& children = inst.Instances();
  std::vector<PortLists> ports;
  for (const model::TBlock* b : children) {
    ports.push_back(PortsOf(*b));
    const PortLists& p = ports.back();
    ModelScene::Box box;
    box.Instance = b;
    box.Name = b->Name;
    box.Type = b->TypeN;
    box.Composite = b->Composite;
    // The width is the largest of 90, both longest port names plus 30, and the type name plus 20.
    double inW = kCharW * static_cast<double>(LongestName(p.in)), outW = kCharW * static_cast<double>(LongestName(p.out));
    box.W = std::max({90.0, inW + outW + 30, kCharW * static_cast<double>(box.Type.size()) + 20});
    std::size_t evRows = std::max(p.eventIn, p.eventOut);
    std::size_t dataRows = std::max(p.in.size() - p.eventIn, p.out.size() - p.eventOut);
    // A function block has a head with event rows, a neck and a body with data rows, each at least
    // one row; a plain box with three inputs and two outputs is 22 + 16·3 + 6 = 76 high.
    box.H = opt.FBShape ? kHeader + kPortRow * static_cast<double>(std::max<std::size_t>(evRows, 1)) + kNeck +
                              kPortRow * static_cast<double>(std::max<std::size_t>(dataRows, 1)) + 6
                        : kHeader + kPortRow * static_cast<double>(std::max<std::size_t>(std::max(p.in.size(), p.out.size()), 1)) + 6;
    box.X = b->X;
    box.Y = b->Y;
    if (contents) {
      // s.Boxes.size() is the index of the current child, so contents must be in the order of
      // Instances(); the box grows to hold that child's scene below its ports.
      const ModelScene& c = (*contents)[s.Boxes.size()];
      box.W = std::max(box.W, c.Width);
      box.H += c.Height;
    }
    s.Boxes.push_back(std::move(box));
  }
  if (contents) {
    // All boxes share one factor; a box still overlapping an earlier one is moved below the lowest
    // earlier box plus kMargin + 20.
    const double factor = SpreadFactor(children, s.Boxes);
    for (std::size_t a = 0; a < s.Boxes.size(); ++a) {
      s.Boxes[a].X = children[a]->X * factor;
      s.Boxes[a].Y = children[a]->Y * factor;
      // Boxes that no factor parts (the same position in the file) go below the others.
      for (std::size_t b = 0; b < a; ++b)
        if (Overlap(s.Boxes[a], s.Boxes[b])) {
          double bottom = 0;
          for (std::size_t k = 0; k < a; ++k) bottom = std::max(bottom, s.Boxes[k].Y + s.Boxes[k].H);
          s.Boxes[a].Y = bottom + kMargin + 20;
          break;
        }
    }
  }
  // In the one-instance view factors from 1 to 8 are tried in steps of 0.25 and the first without
  // overlap is kept; if none fits, the positions from factor 8 remain.
  for (double factor = 1.0; factor <= 8.0 && !contents; factor += 0.25) {
    bool overlap = false;
    for (std::size_t a = 0; a < s.Boxes.size() && !overlap; ++a)
      for (std::size_t b = a + 1; b < s.Boxes.size() && !overlap; ++b) {
        const auto& A = s.Boxes[a];
        const auto& B = s.Boxes[b];
        double ax = children[a]->X * factor, ay = children[a]->Y * factor;
        double bx = children[b]->X * factor, by = children[b]->Y * factor;
        overlap = ax < bx + B.W + kMargin && bx < ax + A.W + kMargin && ay < by + B.H + kMargin && by < ay + A.H + kMargin;
      }
    for (std::size_t a = 0; a < s.Boxes.size(); ++a) {
      s.Boxes[a].X = children[a]->X * factor;
      s.Boxes[a].Y = children[a]->Y * factor;
    }
    if (!overlap) break;
  }
  std::map<const model::TVisualObject*, ModelPoint> at;
  // The extent of all boxes after snapping places the instance's interface columns and the routing
  // below the boxes.
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  for (std::size_t k = 0; k < children.size(); ++k) {
    auto& box = s.Boxes[k];
    if (opt.AlignToGrid) {
      box.X = Snap(box.X);
      box.Y = Snap(box.Y);
    }
    const PortLists& p = ports[k];
    const double x = box.X, y = box.Y, w = box.W, h = box.H;
    if (k == 0 || x < x0) x0 = x;
    if (k == 0 || x + w > x1) x1 = x + w;
    if (k == 0 || y < y0) y0 = y;
    if (k == 0 || y + h > y1) y1 = y + h;
    if (opt.FBShape) {
      double head = kHeader + kPortRow * static_cast<double>(std::max<std::size_t>(std::max(p.eventIn, p.eventOut), 1));
      double ind = 8;
      // The outline notches both sides by 8 at the neck, between the event head and the data body.
      box.Outline = {{x, y},           {x + w, y},          {x + w, y + head},          {x + w - ind, y + head},
                     {x + w - ind, y + head + kNeck}, {x + w, y + head + kNeck}, {x + w, y + h}, {x, y + h},
                     {x, y + head + kNeck}, {x + ind, y + head + kNeck}, {x + ind, y + head}, {x, y + head}};
      auto column = [&](const std::vector<model::TInputOutput*>& l, std::size_t events, bool input) {
        double px = input ? x : x + w;
        for (std::size_t j = 0; j < l.size(); ++j) {
          // Event ports sit in the head and data ports below the neck, each centred in its 16-high
          // row.
          double py = j < events ? y + kHeader + kPortRow * (static_cast<double>(j) + 0.5)
                                 : y + head + kNeck + kPortRow * (static_cast<double>(j - events) + 0.5);
          box.Ports.push_back({{px, py}, l[j]->Label(), l[j]->Event, input});
          at[l[j]] = {px, py};
        }
      };
      column(p.in, p.eventIn, true);
      column(p.out, p.eventOut, false);
    } else {
      box.Outline = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
      auto column = [&](const std::vector<model::TInputOutput*>& l, bool input) {
        double px = input ? x : x + w;
        for (std::size_t j = 0; j < l.size(); ++j) {
          double py = y + kHeader + kPortRow * (static_cast<double>(j) + 0.5);
          box.Ports.push_back({{px, py}, l[j]->Label(), l[j]->Event, input});
          at[l[j]] = {px, py};
        }
      };
      column(p.in, true);
      column(p.out, false);
    }
  }
  // The instances' own scenes inside their boxes, below the ports; their interfaces are the boxes' ports,
  // so the arcs that end there are drawn to the ports.
  if (contents) {
    // The count is taken before the loop because the contents' boxes are appended to s.Boxes here.
    const std::size_t boxes = s.Boxes.size();
    for (std::size_t k = 0; k < boxes; ++k) {
      ModelScene& c = (*contents)[k];
      // The box is copied, since appending to s.Boxes in this loop can move its elements.
      const ModelScene::Box box = s.Boxes[k];
      // The child's scene is centred horizontally and sits at the bottom of the box.
      Shift(c, box.X + (box.W - c.Width) / 2, box.Y + box.H - c.Height);
      for (const auto& q : c.Interface)
        for (const auto& port : box.Ports)
          if (port.Name == q.Name && port.Input == q.Input && port.Event == q.Event) {
            for (auto& a : c.Arcs) {
              if (a.Points.front().X == q.At.X && a.Points.front().Y == q.At.Y) a.Points.front() = port.At;
              if (a.Points.back().X == q.At.X && a.Points.back().Y == q.At.Y) a.Points.back() = port.At;
              a.LabelAt = Mid(a.Points);
            }
            break;
          }
      // The child's items join the parent scene; its interface ports do not, since the box's ports
      // replace them.
      for (auto& b : c.Boxes) s.Boxes.push_back(std::move(b));
      for (auto& p : c.Places) s.Places.push_back(std::move(p));
      for (auto& t : c.Transitions) s.Transitions.push_back(std::move(t));
      for (auto& a : c.Arcs) s.Arcs.push_back(std::move(a));
    }
  }
  // The instance's own interface: its inputs left of the boxes, its outputs right of them.
  PortLists own = PortsOf(inst);
  PlaceColumn(s.Interface, own.in, true, x0 - 60 - kCharW * static_cast<double>(LongestName(own.in)) / 2, y0, y1, at);
  PlaceColumn(s.Interface, own.out, false, x1 + 60 + kCharW * static_cast<double>(LongestName(own.out)) / 2, y0, y1, at);

  // Without a net inside the instance no connections are drawn.
  if (!inst.Net) return;
  std::size_t route = 0;  // spreads the vertical parts of connections that run side by side
  for (int k : {model::kind::EventConnection, model::kind::DataConnection}) {
    bool event = k == model::kind::EventConnection;
    for (const model::TConnection* c : inst.Net->Connections(k)) {
      auto a = at.find(c->Source), b = at.find(c->Dest);
      if (a == at.end() || b == at.end()) continue;
      ModelScene::Arc arc;
      arc.Kind = event ? ModelScene::ArcKind::EventConnection : ModelScene::ArcKind::DataConnection;
      ModelPoint p = a->second, q = b->second;
      if (opt.StraightenArcs) {
        arc.Points = {p, q};
      } else {
        // The lane cycles through six offsets from 0 to 30 in steps of 6, so parallel vertical
        // runs do not coincide.
        double lane = 6.0 * static_cast<double>(route++ % 6);
        if (q.X > p.X + 30) {
          // A forward connection gets one vertical run near the middle: p.X 100, q.X 300 and lane
          // 12 give mx 197.
          double mx = (p.X + q.X) / 2 + lane - 15;
          arc.Points = {p, {mx, p.Y}, {mx, q.Y}, q};
        } else {
          // Back to the left: around below everything.
          double below = y1 + 20 + lane;
          arc.Points = {p, {p.X + 12 + lane, p.Y}, {p.X + 12 + lane, below}, {q.X - 12 - lane, below}, {q.X - 12 - lane, q.Y}, q};
        }
      }
      arc.LabelAt = Mid(arc.Points);
      s.Arcs.push_back(std::move(arc));
    }
  }
}

}  // namespace

std::string IntervalText(std::uint32_t lo, std::uint32_t hi) {
  // The default interval [0; infinite] gives no text; lo 2 with an infinite hi gives "[2;oo]".
  if (lo == 0 && hi == model::kInfinite) return "";
  return "[" + std::to_string(lo) + ";" + (hi == model::kInfinite ? std::string("oo") : std::to_string(hi)) + "]";
}

ModelScene LayoutModel(const model::TBlock& instance, const ModelDrawOptions& options) {
  ModelScene s;
  std::string path = instance.Path();
  // The title uses the instance's path, or its name when the path is empty, followed by its type.
  std::string name = path.empty() ? instance.Name : path;
  s.Title = name.empty() ? instance.TypeN : name + " : " + instance.TypeN;
  if (instance.Composite)
    LayoutNetwork(instance, options, s);
  else
    LayoutNet(instance, options, s);
  // Normalise reserves room for the title above the scene.
  Normalise(s);
  return s;
}

namespace {
// An instance's scene with everything inside it drawn, placed from the margin without a title.
ModelScene Assembled(const model::TBlock& instance, const ModelDrawOptions& options) {
  ModelScene s;
  if (instance.Composite) {
    std::vector<ModelScene> contents;
    // Children are laid out first, so each box can be sized to hold its child's whole scene.
    for (const model::TBlock* c : instance.Instances()) contents.push_back(Assembled(*c, options));
    LayoutNetwork(instance, options, s, &contents);
  } else {
    LayoutNet(instance, options, s);
  }
  // No title room is left here, so an embedded scene carries no empty band.
  Normalise(s, 0);
  return s;
}
}  // namespace

ModelScene LayoutAssembled(const model::TBlock& root, const ModelDrawOptions& options) {
  ModelScene s = Assembled(root, options);
  std::string name = root.Path().empty() ? root.Name : root.Path();
  s.Title = name.empty() ? root.TypeN : name + " : " + root.TypeN;
  // The title room is added only at the top level, by shifting everything down and growing the
  // height.
  Shift(s, 0, kTitle);
  s.Height += kTitle;
  s.Width = std::max(s.Width, kCharW * static_cast<double>(s.Title.size()) + 2 * kMargin);
  return s;
}

explorer::SmallList StepInto(const explorer::TStateList& store, const explorer::SmallListLong* path,
                             std::uint32_t state) {
  const explorer::TStateInfo* target = store.State(state);
  if (!target) return explorer::SmallList();
  auto arcTo = [&](const explorer::TStateInfo* from) -> const explorer::TRGLinkInfo* {
    if (!from || !from->Links) return nullptr;
    for (const auto& l : *from->Links)
      if (l->Dest == target) return l.get();
    return nullptr;
  };
  // The path is preferred: the first position after its start that holds the state, with a link
  // from the path's previous state, gives the step.
  if (path)
    for (std::size_t i = 1; i < path->Count; ++i)
      if ((*path)[i] == state)
        if (const auto* l = arcTo(store.State((*path)[i - 1]))) return l->TrList;
  // Otherwise the first arc of the store into the state is used; a state that no arc reaches, or
  // an unknown state, gives an empty list.
  for (const explorer::TRGLinkInfo* a : store.Arcs)
    if (a->Dest == target) return a->TrList;
  return explorer::SmallList();
}

}  // namespace quvo::views
