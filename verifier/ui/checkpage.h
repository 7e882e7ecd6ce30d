// The "Check" page of the main window: the checkers of predicates and of CTL formulae, the firing-rule
// choices, the store switch, the "paths" search with its result list and the terminal list of result
// lines. The page only holds the controls; the main window connects them to its commands.
#pragma once

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace quvo::ui {

class TCheckPage : public QWidget {
  Q_OBJECT
 public:
  explicit TCheckPage(QWidget* parent = nullptr);

  // "Checker of predicates"
  QGroupBox* PredicateGroup;
  QPushButton* btCheckOnTheFly;  // "Check on the fly"
  QPushButton* btResume;         // "->" ("Resume model checking from the stop point")
  QPushButton* btGenerateRG;     // "Generate RG"
  QPushButton* btSaveRG;         // "Save reachability graph"
  QPushButton* btFindDeadlock;   // "Find ->|"
  // "Firing rule for spontaneous": 0 "Single", 1 "All combinations", 2 "All synchronized"
  QGroupBox* SpontGroup;
  QButtonGroup* SpontRule;
  // "Greedy transitions": 0 "Fire together", 1 "In combinations"
  QGroupBox* GreedyGroup;
  QButtonGroup* GreedyRule;
  QLineEdit* RGSizeLimit;  // "RG size limit"
  // "Current reachability graph": 0 "#1", 1 "#2"
  QGroupBox* ActiveStoreGroup;
  QButtonGroup* ActiveStore;
  QCheckBox* cbRecursive;  // "Recursive model-checking"

  // "Checker of CTL formulae"
  QGroupBox* CTLGroup;
  QPushButton* btCheckZorik;     // "Check with Zorik"
  QPushButton* btCheckAll;       // "Check all"
  QPushButton* btGenerateRead;   // "Generate graph and read it ->" ("Generate RG and save it to a file")
  QGroupBox* EngineRuleGroup;    // "Firing rule": 0 "Single spontaneous", 1 "Maximal steps"
  QButtonGroup* EngineRule;
  QPushButton* btReadRG;  // "Read reachability graph ->" ("Open reachability graph")
  QCheckBox* cbTimed;     // "Timed"
  QPushButton* btStop;    // "STOP"
  QPushButton* btNext;    // "Next step"

  QPushButton* btResetRG;  // "Reset RG"
  QPushButton* btTulip;    // "RG->tlp"
  QPushButton* btPaths;    // "paths"
  QLineEdit* MaxPaths;     // after "Find<="
  QComboBox* LimitKind;    // "with #": "states", "time"
  QLineEdit* PathLimit;    // after "<"
  QTreeWidget* PathsView;  // "#", "Length", "Duration", "Path"

  QLabel* StatusLabel;    // the page's status label
  QListWidget* Terminal;  // result lines of the engine runs
};

}  // namespace quvo::ui
