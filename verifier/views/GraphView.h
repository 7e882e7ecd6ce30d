// GraphView: the reachability-graph view ("RG" page). It draws a graph store laid out by Graphviz:
// states by number (with their delays when shown), arcs by their steps, deadlocks double-circled, the
// selected path in red and the selected state filled. A store too large to draw whole is drawn as the
// neighbourhood of the selected state, with a message. The layout runs in a worker thread; the view
// stays usable meanwhile. Zoom with the wheel, pan by dragging; a click on a state selects it.
#pragma once

#include <QGraphicsView>
#include <QPointer>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "explorer/graphdot.h"
#include "explorer/lists.h"
#include "views/GraphLayout.h"

class QGraphicsEllipseItem;
class QGraphicsPathItem;
class QGraphicsPolygonItem;
class QGraphicsSimpleTextItem;

namespace quvo::explorer {
class TStateList;
}

namespace quvo::views {

class Selection;

class GraphView : public QGraphicsView {
  Q_OBJECT

 public:
  explicit GraphView(QWidget* parent = nullptr);
  ~GraphView() override;  // waits for a layout in progress

  // Linked selection: the view follows `selection` and sets it when a state is clicked (may be nil).
  void setSelection(Selection* selection);
  // The "Reachability" page's switches; a change lays the graph out again.
  void setOptions(const explorer::GraphDrawOptions& options);
  const explorer::GraphDrawOptions& options() const { return options_; }

  // "Geo" set: makes the geometry of `store` and shows it (the layout finishes later, see
  // layoutFinished). The store must stay unchanged while shown; call dropGeometry (or showStore again)
  // before it is reset or regenerated. A nil store is dropGeometry.
  void showStore(const explorer::TStateList* store);
  // "Geo" cleared: the geometry is dropped and the view emptied.
  void dropGeometry();
  // The highlighted path (consecutive state numbers); nil or empty: none.
  void setPath(const explorer::SmallListLong* path);
  // Marked states (found states, the unique states of a comparison): outlined in blue; empty: none.
  void setMarkedStates(const std::vector<std::uint32_t>& states);
  void setCurrentState(std::uint32_t state);
  std::uint32_t currentState() const { return current_; }

  bool layoutRunning() const { return worker_.joinable(); }
  // The geometry shown (empty before the first layout has finished).
  const GraphGeometry& geometry() const { return geo_; }
  const explorer::GraphPicture& picture() const { return picture_; }
  // The picture's message ("too many states ...") or the layout's error; empty when the whole graph shows.
  QString message() const { return message_; }
  // The centre of a drawn state in scene coordinates; nothing when the state is not drawn.
  std::optional<QPointF> statePosition(std::uint32_t state) const;

  // Exports of what is shown. FALSE with the reason in `error`.
  bool savePng(const QString& file, QString* error = nullptr);
  bool saveSvg(const QString& file, QString* error = nullptr);
  bool saveDot(const QString& file, QString* error = nullptr);

 signals:
  // The user clicked a state.
  void stateClicked(std::uint32_t state);
  // A layout has finished and is shown.
  void layoutFinished();
  // The message changed (for the status bar).
  void messageChanged(const QString& message);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  struct NodeItems {
    QGraphicsEllipseItem* outer = nullptr;
    QGraphicsEllipseItem* inner = nullptr;  // the second circle of a deadlock
  };
  struct EdgeItems {
    std::uint32_t from = 0, to = 0;
    QGraphicsPathItem* line = nullptr;
    QGraphicsPolygonItem* arrow = nullptr;
  };
  void relayout(std::uint32_t centre);
  void startLayout();
  void layoutDone(std::uint64_t generation, GraphGeometry geo);
  void rebuildScene();
  void restyle();
  void setMessage(const QString& m);

  explorer::GraphDrawOptions options_;
  QPointer<Selection> selection_;
  const explorer::TStateList* store_ = nullptr;
  explorer::SmallListLong path_;
  std::set<std::uint32_t> marked_;
  std::uint32_t current_ = 0;
  explorer::GraphPicture picture_;  // what is being laid out or shown
  GraphGeometry geo_;               // what is shown
  std::uint64_t generation_ = 0;    // of the latest picture; older layouts are dropped
  std::optional<explorer::GraphPicture> pending_;  // to lay out when the running layout ends
  std::thread worker_;
  QString message_;
  std::map<std::uint32_t, NodeItems> nodes_;
  std::vector<EdgeItems> edges_;
};

}  // namespace quvo::views
