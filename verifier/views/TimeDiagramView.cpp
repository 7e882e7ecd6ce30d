/*
 * Draws a path's time diagram inside a scroll area and lets the user pick a column. showPath
 * copies the store, path and rows, asks LayoutTimeDiagram for a layout fitted to the viewport
 * width, and either keeps it with the first column current or resets everything and returns the
 * refusal. relayout runs again on every resize and Gantt toggle because the unit width depends on
 * the visible width. One paint routine draws a layout at a scroll offset, both for the viewport
 * and for a full-size image. Clicks and shared-selection changes move the 1-based current_, and
 * selectPosition passes a click on to stateClicked, the Selection and CurStateDrawer.
 */
#include "views/TimeDiagramView.h"

#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "views/pathexport.h"

namespace quvo::views {

namespace {
// The colours come from the same strings the SVG writer uses, so the picture and the widget match.
const QColor kPlace(kPlaceColour);
const QColor kTransition(kTransitionColour);
// Background of the current column and colour of the thin column-boundary guides.
const QColor kCurrentColumn(255, 250, 205);
const QColor kGuide(216, 216, 216);
}  // namespace

TimeDiagramView::TimeDiagramView(QWidget* parent) : QAbstractScrollArea(parent) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  setMinimumSize(200, 80);
}

// The layout measures every label with this, in the widget's own font, so texts it places fit
// where they are painted.
int TimeDiagramView::textWidth(std::string_view s) const {
  return QFontMetrics(font()).horizontalAdvance(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())));
}

// store_ and path_ must be set before relayout, which lays out only when a store and a non-empty
// path are present.
QString TimeDiagramView::showPath(const TStateList* store, const SmallListLong& path, std::vector<VarRec> rows) {
  store_ = store;
  path_ = path;
  rows_ = std::move(rows);
  current_ = 0;
  relayout();
  // A refused or empty layout leaves nothing drawable, so all state is dropped and the diagram
  // paints blank; an empty path returns an empty text.
  if (!lay_.Refusal.empty() || lay_.Empty) {
    QString refusal = QString::fromStdString(lay_.Refusal);
    store_ = nullptr;
    path_ = SmallListLong();
    rows_.clear();
    lay_ = TimeDiagramLayout();
    updateScrollBars();
    viewport()->update();
    return refusal;
  }
  // The first state is current and the view starts at the origin, unless the shared selection
  // already names a state on the path.
  current_ = 1;
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
  if (selection_) follow(selection_->currentState());
  viewport()->update();
  return {};
}

void TimeDiagramView::clear() {
  store_ = nullptr;
  path_ = SmallListLong();
  rows_.clear();
  lay_ = TimeDiagramLayout();
  current_ = 0;
  updateScrollBars();
  viewport()->update();
}

// Only a real change re-lays out; the Gantt flag only adds or removes bars under high place
// signals.
void TimeDiagramView::setGantt(bool on) {
  if (gantt_ == on) return;
  gantt_ = on;
  relayout();
}

// The previous selection is disconnected first so it no longer moves this view; the QPointer turns
// null if the selection is destroyed.
void TimeDiagramView::setSelection(Selection* selection) {
  if (selection_) disconnect(selection_, nullptr, this, nullptr);
  selection_ = selection;
  if (selection_) connect(selection_, &Selection::currentStateChanged, this, &TimeDiagramView::follow);
}

// Example: on path 4,7,4 with position 3 current, selecting 4 keeps position 3; from position 2 it
// jumps to 1. A state not on the path leaves the current column as it is.
void TimeDiagramView::follow(std::uint32_t state) {
  // The selected state becomes the current column when it lies on the path (its first visit).
  if (path_.Count == 0 || (current_ >= 1 && path_[current_ - 1] == state)) return;
  for (std::size_t i = 0; i < path_.Count; ++i)
    if (path_[i] == state) {
      current_ = i + 1;
      viewport()->update();
      return;
    }
}

std::uint32_t TimeDiagramView::currentState() const {
  // Positions outside 1..path length, including 0 without a path, yield state 0.
  return current_ >= 1 && current_ <= path_.Count ? path_[current_ - 1] : 0;
}

QString TimeDiagramView::currentStateValues() const {
  return store_ ? QString::fromStdString(StateValues(*store_, rows_, currentState())) : QString();
}

// Out-of-range positions and a view without a store are ignored. Setting the shared selection
// calls follow back, which returns at once because the state is already current. The drawer gets
// the transitions fired from this state to the next, an empty list for the last position.
void TimeDiagramView::selectPosition(std::size_t position) {
  if (!store_ || position < 1 || position > path_.Count) return;
  current_ = position;
  viewport()->update();
  const std::uint32_t n = path_[position - 1];
  emit stateClicked(n, position);
  if (selection_) selection_->setCurrentState(n);
  if (CurStateDrawer)
    if (const TStateInfo* s = store_->State(n)) CurStateDrawer(*s, Step2NextState(*store_, path_, position - 1));
}

// Without a path the old layout is kept; showPath and clear reset it themselves.
void TimeDiagramView::relayout() {
  if (store_ && path_.Count > 0) {
    TimeDiagramInput in{store_, &path_, &rows_, viewport()->width(), gantt_};
    lay_ = LayoutTimeDiagram(in, [this](std::string_view s) { return textWidth(s); });
  }
  updateScrollBars();
  viewport()->update();
}

void TimeDiagramView::updateScrollBars() {
  // The visible diagram area excludes the label column and the state band. Example: layout width
  // 1000, viewport 400, labels 100 give a visible width of 300 and a scroll range 0..700.
  const int visW = std::max(0, viewport()->width() - (lay_.Empty ? 0 : lay_.LabelWidth));
  const int visH = std::max(0, viewport()->height() - kStateLineHeight);
  horizontalScrollBar()->setRange(0, std::max(0, lay_.Width - visW));
  horizontalScrollBar()->setPageStep(std::max(1, visW));
  horizontalScrollBar()->setSingleStep(std::max(1, lay_.UnitWidth));
  verticalScrollBar()->setRange(0, std::max(0, lay_.Height - visH));
  verticalScrollBar()->setPageStep(std::max(1, visH));
  verticalScrollBar()->setSingleStep(25);
}

void TimeDiagramView::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  // The unit width depends on the visible width (a long path shrinks to fit it).
  relayout();
}

// Nothing is moved pixel-wise: paint reads the scroll bar values itself, so a repaint suffices.
void TimeDiagramView::scrollContentsBy(int, int) { viewport()->update(); }

void TimeDiagramView::mousePressEvent(QMouseEvent* e) {
  if (lay_.Empty || e->button() != Qt::LeftButton) return;
  // The click is converted to diagram coordinates; for instance a click at x 150 with labels 100
  // wide and scroll 40 lands at 90. ColumnAt gives -1 past the last boundary.
  const int x = static_cast<int>(e->position().x()) - lay_.LabelWidth + horizontalScrollBar()->value();
  if (static_cast<int>(e->position().x()) < lay_.LabelWidth) return;
  const int col = lay_.ColumnAt(x);
  if (col >= 0) selectPosition(static_cast<std::size_t>(col) + 1);
}

void TimeDiagramView::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  paint(p, lay_, viewport()->width(), viewport()->height(), horizontalScrollBar()->value(),
        verticalScrollBar()->value());
}

void TimeDiagramView::paint(QPainter& p, const TimeDiagramLayout& lay, int width, int height, int left, int top) const {
  p.fillRect(0, 0, width, height, palette().color(QPalette::Base));
  if (lay.Empty) return;
  const int x0 = lay.LabelWidth - left;  // diagram-area origin on the painter
  const int y0 = kStateLineHeight - top;
  const int areaLeft = lay.LabelWidth;
  const QFontMetrics fm(font());

  // The visible columns: from the first whose right edge lies past the left border.
  const auto& b = lay.Boundaries;
  // Binary search on the ascending boundaries: first is the first column whose right edge exceeds
  // left, last the first reaching the right border, clamped to the last column. Example:
  // boundaries 40,60,80 and left 50 make column 1 the first.
  const std::size_t first = static_cast<std::size_t>(std::upper_bound(b.begin(), b.end(), left) - b.begin());
  const int right = left + width - areaLeft;
  std::size_t last = static_cast<std::size_t>(std::lower_bound(b.begin(), b.end(), right) - b.begin());
  last = std::min(last, b.size() - 1);

  p.save();
  p.setClipRect(areaLeft, kStateLineHeight, width - areaLeft, height - kStateLineHeight);
  // The highlight is drawn only when the current column is visible and spans the whole height
  // below the band.
  if (current_ >= 1 && current_ - 1 >= first && current_ - 1 <= last)
    p.fillRect(QRect(x0 + lay.Left(current_ - 1), kStateLineHeight, b[current_ - 1] - lay.Left(current_ - 1),
                     height - kStateLineHeight),
               kCurrentColumn);
  p.setPen(QPen(kGuide, 1));
  for (std::size_t k = first; k <= last && k < b.size(); ++k)
    p.drawLine(x0 + b[k], y0, x0 + b[k], y0 + lay.Height);
  for (std::size_t i = 0; i < lay.Rows.size(); ++i) {
    // Rows wholly above or below the window are skipped; the 2 px margin covers the pen width.
    const int rowTop = y0 + RowHigh(i) - 2, rowBottom = y0 + RowLow(i) + 2;
    if (rowBottom < kStateLineHeight || rowTop > height) continue;
    const RowGeometry& g = lay.Rows[i];
    const QColor colour = rows_[i].Typ == EventData::Data_ ? kPlace : kTransition;
    for (const Bar& bar : g.Bars)
      if (bar.Right >= left && bar.Left <= right)
        p.fillRect(QRect(x0 + bar.Left, y0 + bar.Top, bar.Right - bar.Left, bar.Bottom - bar.Top), colour);
    // Only the points around the visible stretch: a long path has many.
    auto lo = std::lower_bound(g.Line.begin(), g.Line.end(), left, [](const Point& pt, int x) { return pt.X < x; });
    auto hi = std::upper_bound(g.Line.begin(), g.Line.end(), right, [](int x, const Point& pt) { return x < pt.X; });
    // One extra point on each side keeps segments that cross the window edges drawn.
    if (lo != g.Line.begin()) --lo;
    if (hi != g.Line.end()) ++hi;
    QPolygon poly;
    for (auto it = lo; it != hi; ++it) poly << QPoint(x0 + it->X, y0 + it->Y);
    p.setPen(QPen(colour, kPenWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPolyline(poly);
    // Token counts are white over Gantt bars and black on plain lines.
    p.setPen(g.Bars.empty() ? Qt::black : Qt::white);
    for (const TokenNumber& t : g.Tokens) {
      if (t.X < left - 20 || t.X > right + 20) continue;
      const QString s = QString::fromStdString(t.Text);
      p.drawText(x0 + t.X - fm.horizontalAdvance(s) / 2, y0 + t.Y + fm.ascent() / 2 - 1, s);
    }
  }
  p.restore();

  // The state line, fixed on top, scrolled sideways with the diagram.
  p.save();
  p.setClipRect(areaLeft, 0, width - areaLeft, kStateLineHeight);
  p.fillRect(areaLeft, 0, width - areaLeft, kStateLineHeight, palette().color(QPalette::AlternateBase));
  for (const StateLineText& t : lay.StateLine) {
    // The 80 px margin keeps labels that start or end off-screen; state labels are centred on
    // their column, "t=" labels end 1 px before their boundary in grey.
    if (!t.Shown || t.X < left - 80 || t.X > right + 80) continue;
    const QString s = QString::fromStdString(t.Text);
    const int w = fm.horizontalAdvance(s);
    p.setPen(t.Centred ? palette().color(QPalette::Text) : QColor(96, 96, 96));
    p.drawText(t.Centred ? x0 + t.X - w / 2 : x0 + t.X - w - 1, t.Centred ? kStateLabelBaseline : kTimeLabelBaseline, s);
  }
  p.restore();

  // The label column, fixed on the left, scrolled up and down with the rows.
  p.save();
  p.setClipRect(0, kStateLineHeight, areaLeft, height - kStateLineHeight);
  // The fill starts at y 0 so the corner above the labels is covered too, though only the clipped
  // part shows.
  p.fillRect(0, 0, areaLeft, height, palette().color(QPalette::Window));
  p.setPen(palette().color(QPalette::WindowText));
  for (std::size_t i = 0; i < rows_.size(); ++i)
    p.drawText(4, y0 + RowLow(i) - 4, QString::fromStdString(rows_[i].Name));
  p.restore();
}

TimeDiagramLayout TimeDiagramView::wholeLayout() const {
  if (lay_.Empty) return {};
  // Unbounded width gives each unit its nominal size, and full labels keep every state label
  // whole.
  TimeDiagramInput in{store_, &path_, &rows_, kUnboundedWidth, gantt_, true};
  return LayoutTimeDiagram(in, [this](std::string_view s) { return textWidth(s); });
}

QImage TimeDiagramView::renderImage() const {
  TimeDiagramLayout whole = wholeLayout();
  if (whole.Empty) return {};
  // The 8 px margin leaves room for text past the last boundary.
  const std::int64_t w = std::int64_t{whole.LabelWidth} + whole.Width + 8, h = kStateLineHeight + whole.Height;
  // QImage refuses what it cannot allocate (a null image); keep far from int overflow first.
  if (w > 200000 || w * h > (std::int64_t{1} << 29)) return {};
  QImage img(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGB32);
  if (img.isNull()) return img;
  // The image's resolution is the widget's, so that its texts are as wide as the layout measured them.
  img.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
  img.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
  QPainter p(&img);
  p.setFont(font());
  // The image is the window and the offset is zero, so the whole diagram is drawn.
  paint(p, whole, static_cast<int>(w), static_cast<int>(h), 0, 0);
  return img;
}

// Checks the widget's layout first, then whether the full-size image could be made, then the
// write.
QString TimeDiagramView::savePng(const QString& file) const {
  if (lay_.Empty) return tr("There is no time diagram to save");
  QImage img = renderImage();
  if (img.isNull()) return tr("The picture is too large to save as PNG; save it as SVG");
  if (!img.save(file, "PNG")) return tr("Cannot write file %1").arg(file);
  return {};
}

QString TimeDiagramView::saveSvg(const QString& file) const {
  if (lay_.Empty) return tr("There is no time diagram to save");
  TimeDiagramLayout whole = wholeLayout();
  QFile f(file);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return tr("Cannot create file %1").arg(file);
  // The SVG names the widget font so its texts match what the layout measured; lines end in CRLF.
  for (const std::string& l : TimeDiagramSvg(whole, rows_, font().family().toStdString(), QFontInfo(font()).pixelSize())) {
    f.write(l.data(), static_cast<qint64>(l.size()));
    f.write("\r\n", 2);
  }
  f.close();
  // The error is read after close so failures while flushing are reported too.
  if (f.error() != QFileDevice::NoError) return tr("Cannot write file %1").arg(file);
  return {};
}

}  // namespace quvo::views
