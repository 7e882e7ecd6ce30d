// The time diagram widget ("Signal diagram of trajectory"): paints the layout that LayoutTimeDiagram
// computes — the row names in a fixed label column, the state line in a fixed band on top, the rows
// scrolled under them — and selects a column on a click. It follows the shared selection: a state of
// the path selected elsewhere becomes its current column.
#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>

#include "views/Selection.h"
#include "views/timediagram.h"

namespace quvo::views {

class TimeDiagramView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TimeDiagramView(QWidget* parent = nullptr);

  // Prepare: shows the path of the store with the rows (copied); the first state becomes current.
  // Returns the refusal ("Path of length 1 ...", "No variables to show.", ...) or an empty text; a
  // refused or empty path clears the diagram.
  QString showPath(const TStateList* store, const SmallListLong& path, std::vector<VarRec> rows);
  // Clear: no path.
  void clear();
  // "Gannt chart style".
  void setGantt(bool on);
  void setSelection(Selection* selection);

  // TDCurrent: 1-based position of the current state in the path (0 without a path).
  std::size_t currentPosition() const { return current_; }
  // The state at the current position (PointedState's number), 0 without a path.
  std::uint32_t currentState() const;
  // Makes a 1-based path position current, as a click on its column does.
  void selectPosition(std::size_t position);
  const TimeDiagramLayout& layout() const { return lay_; }
  const std::vector<VarRec>& rows() const { return rows_; }
  const SmallListLong& path() const { return path_; }
  // The text form of the current state for the state views.
  QString currentStateValues() const;

  // CurStateDrawer: called with the current state and the transitions fired from it along the path
  // after every click (the main window installs its own).
  std::function<void(const TStateInfo& state, const SmallList& fired)> CurStateDrawer;

  // The whole diagram as a picture at its nominal unit width (not only what is visible, and not shrunk
  // to the window). Empty text on success, else the reason.
  QString savePng(const QString& file) const;
  QString saveSvg(const QString& file) const;
  // The whole diagram painted into an image; a null image when it cannot be allocated.
  QImage renderImage() const;

 signals:
  // The user selected the state at a path position (1-based) by a click.
  void stateClicked(std::uint32_t state, std::size_t position);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void relayout();
  void updateScrollBars();
  // Paints the part of the diagram seen through a window of the given size whose diagram-area origin
  // is scrolled to (left, top).
  void paint(QPainter& p, const TimeDiagramLayout& lay, int width, int height, int left, int top) const;
  TimeDiagramLayout wholeLayout() const;
  void follow(std::uint32_t state);
  int textWidth(std::string_view s) const;

  const TStateList* store_ = nullptr;
  SmallListLong path_;
  std::vector<VarRec> rows_;
  TimeDiagramLayout lay_;
  bool gantt_ = false;
  std::size_t current_ = 0;
  QPointer<Selection> selection_;
};

}  // namespace quvo::views
