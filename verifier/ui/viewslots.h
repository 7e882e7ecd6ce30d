// The places of the main window where the drawn views go: the model view ("Model" page), the
// reachability-graph view ("RG" page), the time diagram ("State/Time" page), the state window
// ("Selected State") and the project-tree window ("Tree View"). Each slot is an empty widget with the
// calls the main window makes; the views library replaces the bodies of these calls (and of the paint
// code) with its drawing. Until then they draw nothing and keep only what they were given.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "explorer/lists.h"
#include "views/GraphView.h"
#include "views/ModelCanvas.h"
#include "views/ProjectTreeWindow.h"
#include "views/Selection.h"
#include "views/StateWindow.h"
#include "views/TimeDiagramView.h"

namespace quvo::model {
class TBlock;
class ModelView;
}  // namespace quvo::model
namespace quvo::explorer {
class TEvolution;
class TStateList;
}  // namespace quvo::explorer

namespace quvo::ui {

// "Model" page: the assembled model.
class TModelViewSlot : public QWidget {
  Q_OBJECT
 public:
  explicit TModelViewSlot(QWidget* parent = nullptr);
  // After Build (nullptr: no model, after Load or a failed Build).
  void ShowModel(const model::TBlock* root);
  // "Model 2 BMP": the whole picture into a bitmap file; FALSE when there is nothing to save.
  bool SaveWholePicture(const QString& file);
  const model::TBlock* Model() const { return root_; }
  // Shows the instance at `path` (instance names joined by "."; the root when empty or not found).
  void ShowInstance(const QString& path);
  // The marking of the selection's state in the store that `store` answers (nullptr while a run writes).
  void SetSelection(views::Selection* selection, std::function<const explorer::TStateList*()> store);
  // The path whose steps tell which transitions fired into a state.
  void MarkPath(const std::vector<std::uint32_t>& path);
  void SetOptions(const views::ModelDrawOptions& options) { view_->setOptions(options); }
  // A run replaces or fills the store: the marking shown is the initial one until the next selection.
  void ForgetStore() { view_->setStore(nullptr); }
  views::ModelCanvas* View() const { return view_; }

 private:
  const model::TBlock* root_ = nullptr;
  views::ModelCanvas* view_;
  std::function<const explorer::TStateList*()> store_;
};

// "RG" page: the graph of the active store ("Geo" makes and drops its geometry).
class TRGViewSlot : public QWidget {
  Q_OBJECT
 public:
  explicit TRGViewSlot(QWidget* parent = nullptr);
  // "Geo" set: makes the drawing geometry for the store and shows it; nullptr drops it.
  void ShowGraph(const explorer::TStateList* store);
  bool HasGeometry() const { return store_ != nullptr; }
  // Marks states (found states, unique states of a comparison) and a path; empty lists clear the marks.
  void MarkStates(const std::vector<std::uint32_t>& states);
  void MarkPath(const std::vector<std::uint32_t>& path);
  // "RG 2 BMP": the whole picture into a bitmap file; FALSE when there is nothing to save.
  bool SaveWholePicture(const QString& file);
  void SetOptions(const explorer::GraphDrawOptions& options) { view_->setOptions(options); }
  views::GraphView* View() const { return view_; }

 private:
  const explorer::TStateList* store_ = nullptr;
  views::GraphView* view_;
};

// "State/Time" page: the time diagram of a path with the rows chosen in the options dialog.
class TTimeDiagramSlot : public QWidget {
  Q_OBJECT
 public:
  explicit TTimeDiagramSlot(QWidget* parent = nullptr);
  // Shows `path` (state numbers of `gen`'s active store) with the given rows (names, and for each
  // whether it is a transition row, and its 1-based number).
  struct Row {
    std::string Name;
    bool Transition = false;
    std::uint32_t Number = 0;
  };
  // Returns the refusal ("Path of length 1 cannot be shown as a time diagram", ...) or an empty text.
  QString ShowPath(const std::vector<std::uint32_t>& path, const explorer::TEvolution* gen, const std::vector<Row>& rows);
  // Discards the diagram (Load, a new graph).
  void Clear();
  bool Shown() const { return !path_.empty(); }
  const std::vector<std::uint32_t>& Path() const { return path_; }
  // The drawn diagram (views library): the selection it follows and sets, "Gannt chart style", exports.
  views::TimeDiagramView* View() const { return view_; }

 private:
  std::vector<std::uint32_t> path_;
  views::TimeDiagramView* view_;
};

// "Selected State": a state of a store with its outgoing steps.
class TStateWindowSlot : public QWidget {
  Q_OBJECT
 public:
  explicit TStateWindowSlot(QWidget* parent = nullptr);
  // The state numbered `number` of `store` (its lines: StateStepLines).
  void ShowState(const explorer::TStateList* store, std::uint32_t number);
  const std::vector<std::string>& Lines() const { return lines_; }
  // Follows the selection: its state in the store that `store` names at the time (the active one).
  void SetSelection(views::Selection* selection, std::function<const explorer::TStateList*()> store);
  views::StateWindow* View() const { return view_; }

 private:
  std::vector<std::string> lines_;
  views::StateWindow* view_;
  const explorer::TStateList* store_ = nullptr;
};

// "Tree View": the module tree of the loaded model; the model library fills it through the ModelView
// tree calls, which the main window forwards here.
class TTreeWindowSlot : public QWidget {
  Q_OBJECT
 public:
  explicit TTreeWindowSlot(QWidget* parent = nullptr);
  void Clear();
  int AddRoot(const std::string& label);
  int AddChild(int parent, const std::string& label, int image);
  void AppendText(int node, const std::string& text);
  struct Node {
    int Parent = -1;
    std::string Label;
    int Image = 0;
  };
  const std::vector<Node>& Nodes() const { return nodes_; }
  views::ProjectTreeWindow* View() const { return view_; }

 signals:
  // The user selected a module instance (its path, the instance names joined by "."): the model view
  // shows it.
  void InstanceSelected(const QString& path);

 private:
  std::vector<Node> nodes_;
  views::ProjectTreeWindow* view_;
};

}  // namespace quvo::ui
