/*
 * Turns one state of an explored store into text and shows it as a tree under a heading.
 * SummarizeState needs no widgets: it builds the heading, the non-zero marking, the clock ages of
 * timed places and the outgoing steps with their target states. StateWindow redraws from it when
 * the store or the shared Selection changes. Activating a step line emits stateActivated and moves
 * the selection to the step's target, which redraws this window through currentStateChanged.
 */
#include "views/StateWindow.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "explorer/evolution.h"

namespace quvo::views {

namespace {
// Numbers are 1-based. A missing or empty name falls back to kind plus the number, so an unnamed
// place 3 becomes "p3".
std::string NameOf(const std::vector<std::string>& names, std::size_t number, const char* kind) {
  return number >= 1 && number <= names.size() && !names[number - 1].empty() ? names[number - 1]
                                                                              : kind + std::to_string(number);
}
}  // namespace

StateSummary SummarizeState(const TStateList* store, std::uint32_t n, const std::vector<std::string>& placeNames,
                            const std::vector<std::string>& transitionNames) {
  StateSummary s;
  const TStateInfo* st = store ? store->State(n) : nullptr;
  if (!st) {
    // With no store, or with state 0, the heading reads "No state selected"; otherwise it says the
    // state is not in the graph.
    s.Heading = store && n != 0 ? "State " + std::to_string(n) + " is not in the reachability graph" : "No state selected";
    return s;
  }
  s.Heading = "State " + std::to_string(n) + " (delay " + std::to_string(st->TimeInc) + ")";
  // Marking index p belongs to place p + 1; places with no tokens are left out.
  for (std::size_t p = 0; p < st->M.size(); ++p)
    if (st->M[p] != 0) s.Marking.push_back(NameOf(placeNames, p + 1, "p") + " = " + std::to_string(st->M[p]));
  // Clocks are listed only when the store's model is a TEvolutionLite. TimerHash maps a place
  // index to a slot in Ages, where 0 means the place has no clock. Slots beyond Ages are skipped.
  if (auto* model = dynamic_cast<const explorer::TEvolutionLite*>(store->Model))
    for (std::size_t p = 0; p < model->TimerHash.size(); ++p) {
      std::uint16_t slot = model->TimerHash[p];
      if (slot != 0 && slot < st->Ages.size())
        s.Clocks.push_back(NameOf(placeNames, p + 1, "p") + ": " + std::to_string(st->Ages[slot]));
    }
  if (st->Links)
    for (const auto& l : *st->Links) {
      std::string step;
      // The transitions fired together are joined with ", "; an empty list means a step where only
      // time passes.
      for (std::uint16_t t : l->TrList) step += (step.empty() ? "" : ", ") + NameOf(transitionNames, t, "t");
      if (step.empty()) step = "(time passes)";
      // Uses the linked state's ID when Dest is set, otherwise DestNum clamped at 0. A target of 0
      // is ignored by activated.
      std::uint32_t target = l->Dest ? l->Dest->ID : static_cast<std::uint32_t>(std::max(l->DestNum, 0));
      s.Steps.emplace_back(step + " -> S" + std::to_string(target), target);
    }
  return s;
}

StateWindow::StateWindow(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("Selected State"));
  auto* layout = new QVBoxLayout(this);
  heading_ = new QLabel(this);
  tree_ = new QTreeWidget(this);
  tree_->setHeaderHidden(true);
  tree_->setRootIsDecorated(true);
  layout->addWidget(heading_);
  layout->addWidget(tree_);
  connect(tree_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item, int) { activated(item); });
  connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) { activated(item); });
  // Starts with the "No state selected" heading and an empty tree.
  showState(0);
}

void StateWindow::setStore(const TStateList* store, std::vector<std::string> placeNames,
                           std::vector<std::string> transitionNames) {
  store_ = store;
  places_ = std::move(placeNames);
  transitions_ = std::move(transitionNames);
  // Shows the selection's state if there is a selection, otherwise redraws the last shown state
  // against the new store and names.
  showState(selection_ ? selection_->currentState() : shown_);
}

void StateWindow::setSelection(Selection* selection) {
  // Drops the old selection's connections so it no longer redraws this window.
  if (selection_) disconnect(selection_, nullptr, this, nullptr);
  selection_ = selection;
  if (selection_) {
    connect(selection_, &Selection::currentStateChanged, this, &StateWindow::showState);
    showState(selection_->currentState());
  }
}

void StateWindow::showState(std::uint32_t n) {
  // Remembered even when the state is absent, so setStore can redraw it later.
  shown_ = n;
  StateSummary s = SummarizeState(store_, n, places_, transitions_);
  heading_->setText(QString::fromStdString(s.Heading));
  tree_->clear();
  auto section = [&](const QString& title, const std::vector<std::string>& lines) {
    auto* top = new QTreeWidgetItem(tree_, QStringList(title + QStringLiteral(" (%1)").arg(lines.size())));
    for (const auto& l : lines) new QTreeWidgetItem(top, QStringList(QString::fromStdString(l)));
    top->setExpanded(true);
  };
  // For a missing state only the heading is shown; the tree has already been cleared.
  if (!store_ || !store_->State(n)) return;
  section(QStringLiteral("Marking"), s.Marking);
  section(QStringLiteral("Clocks"), s.Clocks);
  auto* steps = new QTreeWidgetItem(tree_, QStringList(QStringLiteral("Steps (%1)").arg(s.Steps.size())));
  for (const auto& [text, target] : s.Steps) {
    auto* item = new QTreeWidgetItem(steps, QStringList(QString::fromStdString(text)));
    // Only step lines carry a target, which is how activated tells them apart from headers and
    // marking lines.
    item->setData(0, Qt::UserRole, QVariant::fromValue<quint32>(target));
    item->setToolTip(0, tr("Double-click to select state %1").arg(target));
  }
  steps->setExpanded(true);
}

void StateWindow::activated(QTreeWidgetItem* item) {
  // Section headers and marking or clock lines carry no data and are ignored.
  if (!item || !item->data(0, Qt::UserRole).isValid()) return;
  const std::uint32_t target = item->data(0, Qt::UserRole).value<quint32>();
  if (target == 0) return;
  emit stateActivated(target);
  // With a shared selection, the redraw comes from currentStateChanged, which is emitted only when
  // the target differs from the current state; without a selection the window redraws itself.
  if (selection_) selection_->setCurrentState(target);
  else showState(target);
}

}  // namespace quvo::views
