/*
 * Draws a ModelScene from the layout functions onto its own QGraphicsScene and keeps the
 * state-dependent parts apart from the geometry. rebuild() clears the scene and every item map,
 * lays out either the shown instance alone or the whole root (assembled), and creates the boxes,
 * ports, interface, arcs, places and transitions before calling restyle() and zoomToShown().
 * restyle() only redraws token groups and transition colours from marking_ and fired_, which
 * updateState() fills from the store's current state and the step into it. A change of state,
 * store or path therefore never lays the model out again; the mouse and key handlers move between
 * instances through showInstance().
 */
#include "views/ModelCanvas.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsItemGroup>
#include <QGraphicsPathItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainterPath>
#include <QWheelEvent>

#include <cmath>

#include "explorer/statelist.h"
#include "model/block.h"
#include "views/PictureExport.h"
#include "views/Selection.h"

namespace quvo::views {

namespace {
// mouseDoubleClickEvent subtracts the one again; an item without this data gives an invalid
// QVariant and is passed over.
constexpr int kBoxKey = 0;  // item data: index of a module box + 1
const QColor kEventColour(0, 80, 200);
const QColor kCondColour(0, 130, 0);
const QColor kFiredColour(210, 0, 0);
const QColor kMarkedFill(255, 244, 180);
const QColor kShownColour(230, 120, 0);

QPointF Q(ModelPoint p) { return {p.X, p.Y}; }

QFont Font(int px, bool bold = false) {
  QFont f;
  f.setPixelSize(px);
  f.setBold(bold);
  return f;
}

// The alignment picks which edge of the text sits at `at`: with AlignHCenter and a text 40 wide at
// x = 100 the text starts at x = 80. Z value 3 keeps text above arcs (1) and shapes (2).
QGraphicsSimpleTextItem* Text(QGraphicsScene* s, const QString& text, QPointF at, int px, Qt::Alignment align,
                              QColor colour = Qt::black, bool bold = false) {
  auto* t = s->addSimpleText(text);
  t->setFont(Font(px, bold));
  t->setBrush(colour);
  QRectF r = t->boundingRect();
  double x = align & Qt::AlignRight ? at.x() - r.width() : align & Qt::AlignHCenter ? at.x() - r.width() / 2 : at.x();
  double y = align & Qt::AlignBottom ? at.y() - r.height() : align & Qt::AlignVCenter ? at.y() - r.height() / 2 : at.y();
  t->setPos(x, y);
  t->setZValue(3);
  return t;
}

struct ArcStyle {
  QPen pen;
  bool arrow = true;   // a filled arrow head at the target
  bool circle = false; // a small circle at the target (condition arcs)
};

// A kind outside the switch gets the default style: a default pen and an arrow head.
ArcStyle StyleOf(ModelScene::ArcKind k) {
  switch (k) {
    case ModelScene::ArcKind::Flow:
      return {QPen(Qt::black, 1.3), true, false};
    case ModelScene::ArcKind::Event:
      return {QPen(kEventColour, 1.3, Qt::DashLine), true, false};
    case ModelScene::ArcKind::Condition:
      return {QPen(kCondColour, 1.3, Qt::DotLine), false, true};
    case ModelScene::ArcKind::EventConnection:
      return {QPen(kEventColour, 1.6), true, false};
    case ModelScene::ArcKind::DataConnection:
      return {QPen(kCondColour, 1.6), true, false};
  }
  return {};
}
}  // namespace

// The scene is parented to the view, so the view owns it; AnchorUnderMouse keeps the point under
// the cursor fixed while the wheel zooms.
ModelCanvas::ModelCanvas(QWidget* parent) : QGraphicsView(parent) {
  setScene(new QGraphicsScene(this));
  setRenderHint(QPainter::Antialiasing);
  setDragMode(QGraphicsView::ScrollHandDrag);
  setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
  setBackgroundBrush(Qt::white);
}

// shown_ is cleared first so that showInstance() cannot take the zoom-only path and always
// rebuilds for the new model.
void ModelCanvas::setModel(const model::TBlock* root) {
  root_ = root;
  shown_ = nullptr;
  showInstance(root);
}

void ModelCanvas::setAssembled(bool on) {
  // An unchanged switch returns early, so no rebuild happens.
  if (on == assembled_) return;
  assembled_ = on;
  rebuild();
}

void ModelCanvas::showInstance(const model::TBlock* instance) {
  // Only an assembled scene that is already built with boxes for the same root can be reused; in
  // every other case the scene is rebuilt. The signal is emitted for every call, including a nil
  // instance.
  const bool sameScene = assembled_ && shown_ && instance && root_ && !scene_.Boxes.empty();
  shown_ = instance;
  // The assembled model's scene does not depend on the shown instance: only the outline and zoom move.
  if (sameScene)
    zoomToShown();
  else
    rebuild();
  emit instanceShown(instance);
}

// When no box belongs to shown_ (the root is shown) the target stays the whole scene rect; the
// margins leave room for the instance name above the box.
void ModelCanvas::zoomToShown() {
  if (!assembled_) return;
  QRectF target = scene()->sceneRect();
  // The loop stops at the shorter of the two lists, since boxItems_ is indexed like scene_.Boxes.
  for (std::size_t i = 0; i < boxItems_.size() && i < scene_.Boxes.size(); ++i) {
    const bool shown = scene_.Boxes[i].Instance == shown_;
    boxItems_[i]->setPen(shown ? QPen(kShownColour, 3) : QPen(Qt::black, 1.2));
    if (shown) target = boxItems_[i]->boundingRect().adjusted(-20, -30, 20, 20);
  }
  resetTransform();
  fitInView(target, Qt::KeepAspectRatio);
  // A small box is not blown up beyond a readable size.
  if (transform().m11() > 2.5) {
    resetTransform();
    scale(2.5, 2.5);
    centerOn(target.center());
  }
}

void ModelCanvas::setOptions(const ModelDrawOptions& options) {
  options_ = options;
  rebuild();
}

// Only the state-dependent styling follows; the geometry is not laid out again.
void ModelCanvas::setStore(const explorer::TStateList* store) {
  store_ = store;
  updateState();
}

void ModelCanvas::setPath(const explorer::SmallListLong* path) {
  // The path is copied, so the caller's list may change afterwards; nil gives an empty path.
  path_ = path ? *path : explorer::SmallListLong();
  updateState();
}

void ModelCanvas::setSelection(Selection* selection) {
  // The old selection's signals to this view are dropped first, so only one selection drives the
  // view.
  if (selection_) disconnect(selection_, nullptr, this, nullptr);
  selection_ = selection;
  if (!selection) return;
  connect(selection, &Selection::currentStateChanged, this, &ModelCanvas::setCurrentState);
  // The view takes the selection's state at once rather than waiting for the next change.
  setCurrentState(selection->currentState());
}

void ModelCanvas::setCurrentState(std::uint32_t state) {
  current_ = state;
  updateState();
}

// If the current state is not in the store, marking_ stays empty, so tokens() falls back to the
// initial marking and no transition is highlighted.
void ModelCanvas::updateState() {
  marking_.clear();
  fired_.clear();
  if (store_) {
    if (const explorer::TStateInfo* s = store_->State(current_)) {
      marking_ = s->M;
      explorer::SmallList step = StepInto(*store_, &path_, current_);
      for (std::size_t i = 0; i < step.Count; ++i) fired_.insert(step[i]);
    }
  }
  restyle();
}

std::uint32_t ModelCanvas::tokens(std::uint32_t place) const {
  // marking_ is 0-based while place numbers start at 1: place 3 reads marking_[2]; place 0 or a
  // number past the end gives 0.
  if (!marking_.empty()) return place >= 1 && place <= marking_.size() ? marking_[place - 1] : 0;
  // Without a marking the initial tokens come from the laid-out scene; a place not in the scene
  // gives 0.
  for (const auto& p : scene_.Places)
    if (p.Number == place) return p.Initial;
  return 0;
}

void ModelCanvas::rebuild() {
  QGraphicsScene* s = scene();
  // clear() destroys every item, so each map of item pointers is emptied too; tokenItems_ in
  // particular must be, because restyle() deletes whatever it still holds.
  s->clear();
  placeItems_.clear();
  tokenItems_.clear();
  transItems_.clear();
  boxItems_.clear();
  // In assembled mode the root is drawn only while some instance is shown; otherwise only the
  // shown instance.
  const model::TBlock* drawn = assembled_ ? (shown_ ? root_ : nullptr) : shown_;
  scene_ = !drawn ? ModelScene{} : assembled_ ? LayoutAssembled(*drawn, options_) : LayoutModel(*drawn, options_);
  if (!drawn) {
    // An empty view still gets a small scene rect so that fitting and exporting have a size to
    // use.
    s->setSceneRect(QRectF(0, 0, 10, 10));
    return;
  }
  Text(s, QString::fromStdString(scene_.Title), {8, 6}, 13, Qt::AlignLeft | Qt::AlignTop, Qt::black, true);

  for (std::size_t i = 0; i < scene_.Boxes.size(); ++i) {
    const auto& b = scene_.Boxes[i];
    QPolygonF poly;
    for (const auto& p : b.Outline) poly << Q(p);
    auto* item = s->addPolygon(poly, QPen(Qt::black, 1.2), b.Composite ? QColor(225, 235, 250) : QColor(238, 238, 238));
    // The stored index lets a double click find the box's instance.
    item->setData(kBoxKey, static_cast<int>(i + 1));
    boxItems_.push_back(item);
    item->setToolTip(QString::fromStdString(b.Name + " : " + b.Type + (b.Composite ? " (composite)" : "") +
                                            " - double click to open"));
    Text(s, QString::fromStdString(b.Name), {b.X + b.W / 2, b.Y - 2}, 12, Qt::AlignHCenter | Qt::AlignBottom, Qt::black,
         true);
    Text(s, QString::fromStdString(b.Type), {b.X + b.W / 2, b.Y + 4}, 11, Qt::AlignHCenter | Qt::AlignTop,
         QColor(60, 60, 60));
    for (const auto& p : b.Ports) {
      QColor c = p.Event ? kEventColour : kCondColour;
      QPointF at = Q(p.At);
      // Each port triangle points into the box: right for an input on the left edge, left for an
      // output on the right edge, and the label sits inside the box next to it.
      double dx = p.Input ? 5 : -5;
      s->addPolygon(QPolygonF({at + QPointF(0, -4), at + QPointF(dx, 0), at + QPointF(0, 4)}), QPen(c), c)->setZValue(2);
      Text(s, QString::fromStdString(p.Name), at + QPointF(p.Input ? 7 : -7, 0), 10,
           (p.Input ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, c);
    }
  }
  for (const auto& p : scene_.Interface) {
    QColor c = p.Event ? kEventColour : kCondColour;
    QPointF at = Q(p.At);
    // The instance's own interface ports are squares with their labels outside the boxes: inputs
    // labelled on the left, outputs on the right.
    s->addRect(QRectF(at - QPointF(4, 4), QSizeF(8, 8)), QPen(c), c)->setZValue(2);
    Text(s, QString::fromStdString(p.Name), at + QPointF(p.Input ? -7 : 7, 0), 11,
         (p.Input ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, c);
  }
  for (const auto& a : scene_.Arcs) {
    // An arc with fewer than two points cannot be drawn and is skipped.
    if (a.Points.size() < 2) continue;
    ArcStyle st = StyleOf(a.Kind);
    QPainterPath path(Q(a.Points[0]));
    for (std::size_t i = 1; i < a.Points.size(); ++i) path.lineTo(Q(a.Points[i]));
    s->addPath(path, st.pen)->setZValue(1);
    // The head follows the last segment: 8 long and 7 wide. A zero-length last segment has no
    // direction and gets no head.
    QPointF tip = Q(a.Points.back()), from = Q(a.Points[a.Points.size() - 2]);
    QPointF d = tip - from;
    double len = std::hypot(d.x(), d.y());
    if (len > 1e-6) {
      QPointF u = d / len, n(-u.y(), u.x());
      if (st.arrow) {
        s->addPolygon(QPolygonF({tip, tip - u * 8 + n * 3.5, tip - u * 8 - n * 3.5}), QPen(st.pen.color()),
                      st.pen.color())
            ->setZValue(1);
      } else if (st.circle) {
        // The circle of diameter 7 is centred 3.5 back from the tip, so it touches the target's
        // border.
        s->addEllipse(QRectF(tip - u * 3.5 - QPointF(3.5, 3.5), QSizeF(7, 7)), QPen(st.pen.color(), 1.2), Qt::white)
            ->setZValue(1);
      }
    }
    if (!a.Label.empty())
      Text(s, QString::fromStdString(a.Label), Q(a.LabelAt) + QPointF(4, 0), 10, Qt::AlignLeft | Qt::AlignVCenter,
           QColor(120, 60, 0));
  }
  for (const auto& p : scene_.Places) {
    auto* c = s->addEllipse(QRectF(Q(p.At) - QPointF(p.R, p.R), QSizeF(2 * p.R, 2 * p.R)), QPen(Qt::black, 1.3), Qt::white);
    c->setZValue(2);
    c->setToolTip(QString("p%1 %2").arg(p.Number).arg(QString::fromStdString(p.Label)));
    // Places and transitions are keyed by their model-wide number, which restyle() and tokens()
    // use to find them.
    placeItems_[p.Number] = c;
    Text(s, QString::fromStdString(p.Label), Q(p.At) - QPointF(0, p.R + 2), 10, Qt::AlignHCenter | Qt::AlignBottom);
  }
  for (const auto& t : scene_.Transitions) {
    auto* r = s->addRect(QRectF(Q(t.At) - QPointF(t.W / 2, t.H / 2), QSizeF(t.W, t.H)), QPen(Qt::black), Qt::black);
    r->setZValue(2);
    r->setToolTip(QString("t%1 %2").arg(t.Number).arg(QString::fromStdString(t.Label)));
    transItems_[t.Number] = r;
    Text(s, QString::fromStdString(t.Label), Q(t.At) + QPointF(0, t.H / 2 + 2), 10, Qt::AlignHCenter | Qt::AlignTop);
  }
  // The scene rect comes from the layout's size, which already includes margins and the title.
  s->setSceneRect(QRectF(0, 0, scene_.Width, scene_.Height));
  restyle();
  zoomToShown();
}

// The previous token groups are removed and deleted first, so each call draws exactly the current
// marking.
void ModelCanvas::restyle() {
  QGraphicsScene* s = scene();
  for (auto& [n, g] : tokenItems_) {
    s->removeItem(g);
    delete g;
  }
  tokenItems_.clear();
  for (const auto& p : scene_.Places) {
    auto it = placeItems_.find(p.Number);
    if (it == placeItems_.end()) continue;
    std::uint32_t k = tokens(p.Number);
    it->second->setBrush(k ? kMarkedFill : QColor(Qt::white));
    if (!k) continue;
    auto* g = new QGraphicsItemGroup;
    g->setZValue(3);
    QPointF c = Q(p.At);
    // Up to four tokens are drawn as dots using row k-1 of the offset table, for example three
    // tokens at (-4,3), (4,3) and (0,-4) around the centre; five or more are shown as a bold
    // number.
    if (k <= 4) {
      static const QPointF kOffsets[4][4] = {{{0, 0}},
                                             {{-4, 0}, {4, 0}},
                                             {{-4, 3}, {4, 3}, {0, -4}},
                                             {{-4, -4}, {4, -4}, {-4, 4}, {4, 4}}};
      for (std::uint32_t i = 0; i < k; ++i) {
        auto* dot = new QGraphicsEllipseItem(QRectF(c + kOffsets[k - 1][i] - QPointF(2.5, 2.5), QSizeF(5, 5)));
        dot->setBrush(Qt::black);
        dot->setPen(Qt::NoPen);
        g->addToGroup(dot);
      }
    } else {
      auto* t = new QGraphicsSimpleTextItem(QString::number(k));
      t->setFont(Font(11, true));
      QRectF r = t->boundingRect();
      t->setPos(c - QPointF(r.width() / 2, r.height() / 2));
      g->addToGroup(t);
    }
    s->addItem(g);
    tokenItems_[p.Number] = g;
  }
  // Transitions that fired into the current state are filled red with a wider pen; all others
  // return to black.
  for (auto& [n, r] : transItems_) {
    bool f = fired_.count(n) != 0;
    r->setBrush(f ? kFiredColour : QColor(Qt::black));
    r->setPen(QPen(f ? kFiredColour : QColor(Qt::black), f ? 3 : 1));
  }
}

void ModelCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
  // items() takes view coordinates and lists the topmost item first; the first item carrying a box
  // index decides.
  for (QGraphicsItem* it : items(event->position().toPoint())) {
    QVariant v = it->data(kBoxKey);
    if (!v.isValid()) continue;
    std::size_t i = static_cast<std::size_t>(v.toInt() - 1);
    // The index is checked against the current boxes, since the scene may hold fewer boxes than
    // the stored value expects.
    if (i < scene_.Boxes.size()) {
      showInstance(scene_.Boxes[i].Instance);
      event->accept();
      return;
    }
  }
  QGraphicsView::mouseDoubleClickEvent(event);
}

void ModelCanvas::mousePressEvent(QMouseEvent* event) {
  // A right click moves up to the containing instance; at the root it falls through to the normal
  // drag handling.
  if (event->button() == Qt::RightButton && shown_ && shown_->ParentBlock) {
    showInstance(shown_->ParentBlock);
    event->accept();
    return;
  }
  QGraphicsView::mousePressEvent(event);
}

void ModelCanvas::keyPressEvent(QKeyEvent* event) {
  // Backspace does the same as a right click.
  if (event->key() == Qt::Key_Backspace && shown_ && shown_->ParentBlock) {
    showInstance(shown_->ParentBlock);
    return;
  }
  QGraphicsView::keyPressEvent(event);
}

void ModelCanvas::wheelEvent(QWheelEvent* event) {
  // A wheel notch is 120 units and each notch scales by 1.15, so two notches give 1.3225.
  double steps = event->angleDelta().y() / 120.0;
  if (steps == 0) return;
  double factor = std::pow(1.15, steps);
  double now = transform().m11();
  // Limits on the zoom; a view fitted to a large assembled model may start below the lower one, and
  // zooming in from there is still allowed.
  if ((factor < 1 && now * factor < 0.05) || (factor > 1 && now * factor > 20)) return;
  scale(factor, factor);
  event->accept();
}

// Exports the whole scene as it is currently drawn.
bool ModelCanvas::savePng(const QString& file, QString* error) { return SaveScenePng(*scene(), file, error); }

bool ModelCanvas::saveSvg(const QString& file, QString* error) {
  return SaveSceneSvg(*scene(), file, "Model " + QString::fromStdString(scene_.Title), error);
}

}  // namespace quvo::views
