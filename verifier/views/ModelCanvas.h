// ModelCanvas: the model view ("Model" page). It draws the built model from the module files' geometry:
// module instances as boxes or function blocks with their connections, a basic instance's net with the
// tokens of the selected state and the transitions that fired into it highlighted. Either one module
// instance at a time (the root at first), or the assembled model: every instance as a box inside the box
// of the instance that contains it, with the shown instance outlined and zoomed to. Zoom with the wheel,
// pan by dragging; a double click on a module box shows that instance, a right click (or Backspace) the
// instance above.
#pragma once

#include <QGraphicsView>
#include <QPointer>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "explorer/lists.h"
#include "views/ModelLayout.h"

class QGraphicsEllipseItem;
class QGraphicsRectItem;
class QGraphicsItemGroup;
class QGraphicsPolygonItem;

namespace quvo::explorer {
class TStateList;
}

namespace quvo::views {

class Selection;

class ModelCanvas : public QGraphicsView {
  Q_OBJECT

 public:
  explicit ModelCanvas(QWidget* parent = nullptr);

  // The built model (its root instance; nil: nothing to show). The root is shown.
  void setModel(const model::TBlock* root);
  // Draws the assembled model (TRUE) or one instance at a time (FALSE, the default).
  void setAssembled(bool on);
  bool assembled() const { return assembled_; }
  void setOptions(const ModelDrawOptions& options);
  const ModelDrawOptions& options() const { return options_; }
  // The store whose selected state is shown (nil: the initial marking), and the path whose steps tell
  // which transitions fired into a state. The store must stay unchanged while shown.
  void setStore(const explorer::TStateList* store);
  void setPath(const explorer::SmallListLong* path);
  // Linked selection: the view shows the marking of the selection's state (may be nil).
  void setSelection(Selection* selection);
  void setCurrentState(std::uint32_t state);

  const model::TBlock* shownInstance() const { return shown_; }
  const ModelScene& scene2d() const { return scene_; }
  // Tokens shown on a place (by its model-wide number) and the transitions highlighted.
  std::uint32_t tokens(std::uint32_t place) const;
  const std::set<std::uint32_t>& firedTransitions() const { return fired_; }

  bool savePng(const QString& file, QString* error = nullptr);
  bool saveSvg(const QString& file, QString* error = nullptr);

 public slots:
  // Shows a module instance of the model (the project tree window asks for it).
  void showInstance(const quvo::model::TBlock* instance);

 signals:
  void instanceShown(const quvo::model::TBlock* instance);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void rebuild();
  void restyle();
  // Assembled model: outlines the shown instance's box and fits the view to it (the root: to all).
  void zoomToShown();
  void updateState();

  const model::TBlock* root_ = nullptr;
  const model::TBlock* shown_ = nullptr;
  ModelDrawOptions options_;
  const explorer::TStateList* store_ = nullptr;
  explorer::SmallListLong path_;
  QPointer<Selection> selection_;
  std::uint32_t current_ = 0;
  std::vector<std::uint32_t> marking_;  // tokens per place (0-based); empty: the initial marking
  std::set<std::uint32_t> fired_;
  ModelScene scene_;
  std::map<std::uint32_t, QGraphicsEllipseItem*> placeItems_;
  std::map<std::uint32_t, QGraphicsItemGroup*> tokenItems_;
  std::map<std::uint32_t, QGraphicsRectItem*> transItems_;
  bool assembled_ = false;
  std::vector<QGraphicsPolygonItem*> boxItems_;  // by index into scene_.Boxes
};

}  // namespace quvo::views
