// The project tree window ("Tree View"): the module instances of the loaded model as a tree, the root
// labelled by the model file, each instance "name::type". Selecting an instance asks the model view to
// show it (instanceSelected with the instance's path, the instance names from the root joined by ".").
// It is filled either from a built model's blocks or through the model library's tree calls.
#pragma once

#include <QString>
#include <QWidget>

#include <string_view>

class QTreeWidget;
class QTreeWidgetItem;

namespace quvo::model {
class TBlock;
}

namespace quvo::views {

class ProjectTreeWindow : public QWidget {
  Q_OBJECT

 public:
  explicit ProjectTreeWindow(QWidget* parent = nullptr);

  // The instance tree of a model: rootLabel names the root (the model's file name).
  void showModel(const model::TBlock* root, const QString& rootLabel);

  // The model library's tree calls (ModelView), for a window that forwards them. Nodes are numbered
  // from 0 in the order added; -1 is "none".
  void treeClear();
  int treeAddRoot(std::string_view label);
  // image: 0 composite instance, 1 basic instance.
  int treeAddChild(int parent, std::string_view label, int image);
  void treeAppendText(int node, std::string_view text);

  QTreeWidget* tree() const { return tree_; }
  // The item of an instance path ("" is the root), or nullptr.
  QTreeWidgetItem* itemOf(const QString& path) const;

 signals:
  void instanceSelected(const QString& path);

 private:
  QTreeWidgetItem* add(QTreeWidgetItem* parent, const QString& label, const QString& path, int image);
  QTreeWidget* tree_;
  std::vector<QTreeWidgetItem*> nodes_;
};

}  // namespace quvo::views
