// The state window ("Selected State"): the selected state's marking by place name, the clocks of its
// clocked places, its delay, and its outgoing steps with their targets. It follows the shared selection;
// activating a step selects its target.
#pragma once

#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

#include "views/Selection.h"
#include "views/timediagram.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace quvo::views {

// The window's content as text lines, computed without a display: a heading, then the sections
// "Marking" (marked places, "name = tokens"), "Clocks" ("name: value", clocked places only) and
// "Steps" ("transitions -> S<target>", "(time passes)" for an empty step).
struct StateSummary {
  std::string Heading;  // "State 3 (delay 2)", or why there is nothing to show
  std::vector<std::string> Marking, Clocks;
  std::vector<std::pair<std::string, std::uint32_t>> Steps;  // text and target state
};
// placeNames / transitionNames: indexed by 1-based number - 1 (missing names become "p"/"t" + number).
StateSummary SummarizeState(const TStateList* store, std::uint32_t n, const std::vector<std::string>& placeNames,
                            const std::vector<std::string>& transitionNames);

class StateWindow : public QWidget {
  Q_OBJECT

 public:
  explicit StateWindow(QWidget* parent = nullptr);

  // The store whose states are shown, and the names of the model's places and transitions (the
  // options' place and transition lists). Shows the selection's state again.
  void setStore(const TStateList* store, std::vector<std::string> placeNames, std::vector<std::string> transitionNames);
  void setSelection(Selection* selection);
  // Shows state n (0: none).
  void showState(std::uint32_t n);
  std::uint32_t shownState() const { return shown_; }
  QTreeWidget* tree() const { return tree_; }

 signals:
  // The user activated a step: its target state.
  void stateActivated(std::uint32_t state);

 private:
  void activated(QTreeWidgetItem* item);
  const TStateList* store_ = nullptr;
  std::vector<std::string> places_, transitions_;
  std::uint32_t shown_ = 0;
  QPointer<Selection> selection_;
  QLabel* heading_;
  QTreeWidget* tree_;
};

}  // namespace quvo::views
