/*
 * Builds the Tree View's instance tree. Each item stores its instance path in a data role, and
 * every item goes through add, which also appends it to nodes_ so the numbered tree calls can
 * address it by index. showModel walks a built model recursively. treeAddRoot and treeAddChild
 * build the same shape one node at a time, deriving each path from the parent's path. Choosing an
 * item emits instanceSelected with its stored path, and itemOf finds an item by a linear scan of
 * nodes_.
 */
#include "views/ProjectTreeWindow.h"

#include <QApplication>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

#include "model/block.h"

namespace quvo::views {

namespace {
// The role under which each item keeps its instance path; the root keeps an empty path.
constexpr int kPathRole = Qt::UserRole;

// Depth-first: each instance is added under parentItem and its own instances under its new item,
// so a child always follows its parent in nodes_.
void AddInstances(QTreeWidgetItem* parentItem, const model::TBlock& block,
                  const std::function<QTreeWidgetItem*(QTreeWidgetItem*, const model::TBlock&)>& add) {
  for (const model::TBlock* inst : block.Instances()) {
    // Skips null entries, instances marked TestEnv, and the context's system module.
    if (!inst || inst->TestEnv || inst == block.Ctx().SystemModule) continue;
    QTreeWidgetItem* item = add(parentItem, *inst);
    AddInstances(item, *inst, add);
  }
}
}  // namespace

ProjectTreeWindow::ProjectTreeWindow(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("Tree View"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  tree_ = new QTreeWidget(this);
  tree_->setHeaderHidden(true);
  layout->addWidget(tree_);
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
    if (item) emit instanceSelected(item->data(0, kPathRole).toString());
  });
}

QTreeWidgetItem* ProjectTreeWindow::add(QTreeWidgetItem* parent, const QString& label, const QString& path, int image) {
  // Without a parent the item becomes a top-level item of the tree.
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
  item->setText(0, label);
  item->setData(0, kPathRole, path);
  // Image 1 gets a file icon; any other value gets a folder icon.
  item->setIcon(0, QApplication::style()->standardIcon(image == 1 ? QStyle::SP_FileIcon : QStyle::SP_DirIcon));
  // The item's index in nodes_ is the node number that the tree calls return and accept.
  nodes_.push_back(item);
  return item;
}

void ProjectTreeWindow::showModel(const model::TBlock* root, const QString& rootLabel) {
  treeClear();
  if (!root) return;
  // The root's empty path makes the paths of top-level instances start with their own names.
  QTreeWidgetItem* top = add(nullptr, rootLabel, QString(), 0);
  AddInstances(top, *root, [this](QTreeWidgetItem* parent, const model::TBlock& inst) {
    return add(parent, QString::fromStdString(inst.Name + "::" + inst.TypeN), QString::fromStdString(inst.Path()),
               inst.Composite ? 0 : 1);
  });
  tree_->expandAll();
}

void ProjectTreeWindow::treeClear() {
  tree_->clear();
  // tree_->clear() deletes the items, so nodes_ must be emptied with it, or old numbers would
  // point at deleted items.
  nodes_.clear();
}

int ProjectTreeWindow::treeAddRoot(std::string_view label) {
  add(nullptr, QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())), QString(), 0);
  // The new node's number is the last index of nodes_.
  return static_cast<int>(nodes_.size()) - 1;
}

int ProjectTreeWindow::treeAddChild(int parent, std::string_view label, int image) {
  // A parent number out of range adds nothing and returns -1.
  if (parent < 0 || static_cast<std::size_t>(parent) >= nodes_.size()) return -1;
  QTreeWidgetItem* p = nodes_[static_cast<std::size_t>(parent)];
  const QString text = QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
  // The instance's name is the label up to "::"; its path continues the parent's.
  const QString name = text.section(QStringLiteral("::"), 0, 0);
  const QString parentPath = p->data(0, kPathRole).toString();
  add(p, text, parentPath.isEmpty() ? name : parentPath + QLatin1Char('.') + name, image);
  p->setExpanded(true);
  return static_cast<int>(nodes_.size()) - 1;
}

void ProjectTreeWindow::treeAppendText(int node, std::string_view text) {
  if (node < 0 || static_cast<std::size_t>(node) >= nodes_.size()) return;
  QTreeWidgetItem* item = nodes_[static_cast<std::size_t>(node)];
  // Appends to the existing label rather than replacing it.
  item->setText(0, item->text(0) + QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

QTreeWidgetItem* ProjectTreeWindow::itemOf(const QString& path) const {
  // Returns the first item whose path matches.
  for (QTreeWidgetItem* item : nodes_)
    if (item->data(0, kPathRole).toString() == path) return item;
  return nullptr;
}

}  // namespace quvo::views
