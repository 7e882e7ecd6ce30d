/*
 * Shows a store's reachability graph as items of a QGraphicsScene and follows a shared Selection.
 * showStore, setOptions and setCurrentState (for a state outside a partial picture) all go through
 * relayout, which builds the picture and lays it out on a single worker thread. layoutDone runs
 * back on the GUI thread, keeps only the result whose generation matches the latest request and
 * rebuilds the scene items from it. restyle recolours the existing items for the path, the marked
 * states and the current state without a new layout. A left click selects a state and the wheel
 * zooms.
 */
#include "views/GraphView.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsPathItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QMouseEvent>
#include <QPainterPath>
#include <QWheelEvent>

#include <cmath>
#include <set>

#include "explorer/statelist.h"
#include "views/PictureExport.h"
#include "views/Selection.h"

namespace quvo::views {

namespace {
// The state number is set only on a node's outer ellipse; mousePressEvent walks up from the hit
// item, so a click on the label (a child item) still finds it.
constexpr int kStateKey = 0;  // item data: the state number of a node's outer circle
const QColor kPathColour(200, 0, 0);
const QColor kSelectedFill(255, 210, 60);
const QColor kDeadlockFill(255, 215, 215);
const QColor kMarkedColour(0, 90, 220);

QPointF Q(GraphPoint p) { return {p.X, p.Y}; }

QFont LabelFont(int px) {
  QFont f;
  f.setPixelSize(px);
  return f;
}

// A text item centred on `centre`.
QGraphicsSimpleTextItem* CentredText(const QString& text, QPointF centre, int px, QGraphicsItem* parent,
                                     QGraphicsScene* scene) {
  // A child item lives in its parent's coordinates, so the centre is mapped below; without a
  // parent the text is added to the scene at top level.
  auto* t = parent ? new QGraphicsSimpleTextItem(text, parent) : scene->addSimpleText(text);
  t->setFont(LabelFont(px));
  QRectF r = t->boundingRect();
  QPointF local = parent ? parent->mapFromScene(centre) : centre;
  t->setPos(local - QPointF(r.width() / 2, r.height() / 2));
  return t;
}
}  // namespace

GraphView::GraphView(QWidget* parent) : QGraphicsView(parent) {
  setScene(new QGraphicsScene(this));
  setRenderHint(QPainter::Antialiasing);
  setDragMode(QGraphicsView::ScrollHandDrag);
  setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
  setBackgroundBrush(Qt::white);
}

GraphView::~GraphView() {
  // Joining keeps `this`, which the worker captured, valid for the whole layout.
  if (worker_.joinable()) worker_.join();
}

void GraphView::setSelection(Selection* selection) {
  // Only the old selection's connections to this view are dropped, so two selections never drive
  // it at once.
  if (selection_) disconnect(selection_, nullptr, this, nullptr);
  selection_ = selection;
  if (!selection) return;
  connect(selection, &Selection::currentStateChanged, this, &GraphView::setCurrentState);
  setCurrentState(selection->currentState());
}

void GraphView::setOptions(const explorer::GraphDrawOptions& options) {
  options_ = options;
  // Without a store the options are only kept for the next showStore.
  if (store_) relayout(current_);
}

void GraphView::showStore(const explorer::TStateList* store) {
  if (!store) {
    dropGeometry();
    return;
  }
  store_ = store;
  relayout(current_);
}

void GraphView::dropGeometry() {
  store_ = nullptr;
  // The new generation makes layoutDone discard a layout still running, and clearing pending_
  // stops a queued one from starting.
  ++generation_;
  pending_.reset();
  picture_ = {};
  geo_ = {};
  rebuildScene();
  setMessage({});
}

void GraphView::setPath(const explorer::SmallListLong* path) {
  path_ = path ? *path : explorer::SmallListLong();
  restyle();
}

void GraphView::setMarkedStates(const std::vector<std::uint32_t>& states) {
  marked_ = std::set<std::uint32_t>(states.begin(), states.end());
  restyle();
}

void GraphView::setCurrentState(std::uint32_t state) {
  // This early return stops the echo: a click sets this state here and then on the Selection,
  // which signals it back.
  if (state == current_) return;
  current_ = state;
  // A part of a large graph: a state outside it becomes the centre of a new part.
  if (store_ && !picture_.Whole && state >= 1 && state <= store_->Count()) {
    bool drawn = false;
    for (const auto& n : picture_.Nodes) drawn = drawn || n.State == state;
    if (!drawn) {
      relayout(state);
      return;
    }
  }
  restyle();
  if (auto p = statePosition(state)) ensureVisible(QRectF(*p - QPointF(30, 30), QSizeF(60, 60)));
}

std::optional<QPointF> GraphView::statePosition(std::uint32_t state) const {
  for (const auto& n : geo_.Nodes)
    if (n.State == state) return QPointF(n.X, n.Y);
  return std::nullopt;
}

void GraphView::relayout(std::uint32_t centre) {
  if (!store_) return;
  // The picture is built here on the GUI thread; only the Graphviz layout runs on the worker.
  picture_ = explorer::MakeGraphPicture(*store_, options_, centre);
  ++generation_;
  setMessage(QString("Laying out %1 states ...").arg(picture_.Nodes.size()));
  // There is one worker at a time. While it runs, the newest picture waits in pending_, replacing
  // any earlier one, so three quick requests give at most two layouts.
  if (worker_.joinable()) {
    pending_ = picture_;
    return;
  }
  startLayout();
}

void GraphView::startLayout() {
  pending_.reset();
  // The picture and the generation are captured by value, so later changes to picture_ cannot
  // reach the running layout.
  worker_ = std::thread([this, picture = picture_, generation = generation_] {
    GraphGeometry geo = LayoutGraph(picture);
    // The view outlives the worker (its destructor joins), so `this` is valid here; the queued call is
    // dropped by Qt if the view is gone before it runs.
    QMetaObject::invokeMethod(
        this, [this, generation, geo = std::move(geo)]() mutable { layoutDone(generation, std::move(geo)); },
        Qt::QueuedConnection);
  });
}

void GraphView::layoutDone(std::uint64_t generation, GraphGeometry geo) {
  // The thread must be joined before startLayout assigns a new one to worker_, because assigning
  // to a joinable std::thread terminates the program.
  if (worker_.joinable()) worker_.join();
  // A stale result is dropped, but a pending picture is still laid out below.
  if (generation == generation_) {
    geo_ = std::move(geo);
    rebuildScene();
    setMessage(QString::fromStdString(geo_.Error.empty() ? geo_.Message : geo_.Error));
    emit layoutFinished();
  }
  if (pending_) startLayout();
}

void GraphView::setMessage(const QString& m) {
  // The same text is not signalled twice.
  if (m == message_) return;
  message_ = m;
  emit messageChanged(m);
}

void GraphView::rebuildScene() {
  QGraphicsScene* s = scene();
  s->clear();
  nodes_.clear();
  edges_.clear();
  // When there is a message, every item is shifted down 24 units below it.
  const double top = geo_.Message.empty() ? 0 : 24;  // room for the message above the graph
  if (!geo_.Message.empty()) {
    auto* t = s->addSimpleText(QString::fromStdString(geo_.Message));
    t->setFont(LabelFont(12));
    t->setBrush(kPathColour);
    t->setPos(0, 0);
  }
  const QPointF shift(0, top);
  for (const auto& e : geo_.Edges) {
    if (e.Spline.empty()) continue;
    QPainterPath path(Q(e.Spline[0]) + shift);
    // The spline is a start point followed by three points per cubic segment, read at i = 1, 4, 7
    // and so on. A spline of 4 points gives one cubicTo, and a trailing incomplete group is
    // ignored.
    for (std::size_t i = 1; i + 2 < e.Spline.size(); i += 3)
      path.cubicTo(Q(e.Spline[i]) + shift, Q(e.Spline[i + 1]) + shift, Q(e.Spline[i + 2]) + shift);
    EdgeItems items;
    items.from = e.From;
    items.to = e.To;
    items.line = s->addPath(path);
    // The arrow head from the spline's end to the tip.
    QPointF tip = Q(e.ArrowTip) + shift, base = Q(e.Spline.back()) + shift;
    QPointF d = tip - base;
    double len = std::hypot(d.x(), d.y());
    // When the tip coincides with the spline's end, the base is set 8 units back along the
    // direction from the point before the end. If that point coincides too, no arrow head is
    // drawn.
    if (len < 1e-6) {
      QPointF prev = Q(e.Spline[e.Spline.size() >= 2 ? e.Spline.size() - 2 : 0]) + shift;
      d = tip - prev;
      len = std::hypot(d.x(), d.y());
      if (len > 1e-6) base = tip - d / len * 8.0;
      d = tip - base;
      len = std::hypot(d.x(), d.y());
    }
    if (len > 1e-6) {
      // n is perpendicular to the arc with length 3.5: for d = (8, 0) it is (0, 3.5), giving a
      // head 7 units wide at its base.
      QPointF n(-d.y() / len * 3.5, d.x() / len * 3.5);
      items.arrow = s->addPolygon(QPolygonF({tip, base + n, base - n}));
    }
    if (!e.Label.empty()) {
      auto* t = CentredText(QString::fromStdString(e.Label), Q(e.LabelPos) + shift, 9, nullptr, s);
      t->setBrush(QColor(60, 60, 120));
    }
    edges_.push_back(items);
  }
  for (const auto& n : geo_.Nodes) {
    QRectF r(n.X - n.W / 2, n.Y - n.H / 2 + top, n.W, n.H);
    NodeItems items;
    items.outer = s->addEllipse(r);
    // Stored as uint so that toUInt in mousePressEvent reads it back unchanged.
    items.outer->setData(kStateKey, QVariant::fromValue<uint>(n.State));
    // Z value 1 keeps the circles above the arcs (0 or 0.5), so an arc's end lies under its
    // target's circle.
    items.outer->setZValue(1);
    items.outer->setToolTip(n.Deadlock     ? QString("State %1: deadlock").arg(n.State)
                            : n.Unexpanded ? QString("State %1: not expanded").arg(n.State)
                            : n.Cut        ? QString("State %1: has arcs to states not shown").arg(n.State)
                                           : QString("State %1").arg(n.State));
    // A deadlock state gets a second, inner circle. As a child of the outer circle it goes away
    // with it when the scene is cleared.
    if (n.Deadlock) items.inner = new QGraphicsEllipseItem(r.adjusted(4, 4, -4, -4), items.outer);
    CentredText(QString::fromStdString(n.Label), r.center(), 10, items.outer, s);
    // nodes_ is keyed by state number; restyle looks the items up here.
    nodes_[n.State] = items;
  }
  // The scene rectangle is padded by 20 on every side of all the items.
  s->setSceneRect(s->itemsBoundingRect().adjusted(-20, -20, 20, 20));
  restyle();
}

void GraphView::restyle() {
  std::set<std::uint32_t> onPath;
  for (std::size_t i = 0; i < path_.Count; ++i) onPath.insert(path_[i]);
  auto arcs = explorer::PathArcs(&path_);
  std::set<std::pair<std::uint32_t, std::uint32_t>> pathArcs(arcs.begin(), arcs.end());
  for (const auto& n : geo_.Nodes) {
    auto it = nodes_.find(n.State);
    if (it == nodes_.end()) continue;
    bool path = onPath.count(n.State) != 0;
    // A state on the path takes the path colour, and the marked colour only applies off the path.
    bool marked = !path && marked_.count(n.State) != 0;
    QPen pen(path ? kPathColour : marked ? kMarkedColour : QColor(Qt::black), path || marked ? 2.5 : 1.0);
    if (n.Unexpanded || n.Cut) pen.setStyle(Qt::DashLine);
    it->second.outer->setPen(pen);
    // Fill priority: the current state first, then a deadlock, otherwise white.
    it->second.outer->setBrush(n.State == current_ ? kSelectedFill : n.Deadlock ? kDeadlockFill : QColor(Qt::white));
    if (it->second.inner) it->second.inner->setPen(QPen(pen.color(), 1.0));
  }
  for (auto& e : edges_) {
    bool path = pathArcs.count({e.from, e.to}) != 0;
    QColor c = path ? kPathColour : QColor(70, 70, 70);
    e.line->setPen(QPen(c, path ? 2.0 : 1.0));
    // Path arcs are drawn above the other arcs but still below the nodes.
    e.line->setZValue(path ? 0.5 : 0);
    if (e.arrow) {
      e.arrow->setPen(QPen(c, 1.0));
      e.arrow->setBrush(c);
      e.arrow->setZValue(path ? 0.5 : 0);
    }
  }
}

void GraphView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    for (QGraphicsItem* it = itemAt(event->position().toPoint()); it; it = it->parentItem()) {
      QVariant v = it->data(kStateKey);
      if (!v.isValid()) continue;
      std::uint32_t state = v.toUInt();
      setCurrentState(state);
      if (selection_) selection_->setCurrentState(state);
      emit stateClicked(state);
      event->accept();
      return;
    }
  }
  // A press not on a node falls through to the default handling, which keeps hand-drag scrolling.
  QGraphicsView::mousePressEvent(event);
}

void GraphView::wheelEvent(QWheelEvent* event) {
  // One wheel notch is 120 units and scales by 1.15, so two notches give 1.3225.
  double steps = event->angleDelta().y() / 120.0;
  if (steps == 0) return;
  double factor = std::pow(1.15, steps);
  double now = transform().m11();
  // A zoom that would leave the range 0.02 to 20 is refused entirely rather than clamped.
  if (now * factor < 0.02 || now * factor > 20) return;
  scale(factor, factor);
  event->accept();
}

bool GraphView::savePng(const QString& file, QString* error) { return SaveScenePng(*scene(), file, error); }

bool GraphView::saveSvg(const QString& file, QString* error) {
  return SaveSceneSvg(*scene(), file, "Reachability graph", error);
}

bool GraphView::saveDot(const QString& file, QString* error) {
  try {
    // SaveDot reports failure by throwing; the message becomes the error text and the result
    // false.
    explorer::SaveDot(file.toStdString(), picture_, &path_, current_);
    return true;
  } catch (const std::exception& e) {
    if (error) *error = QString::fromStdString(e.what());
    return false;
  }
}

}  // namespace quvo::views
