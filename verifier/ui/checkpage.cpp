/*
 * Builds the controls of the Check page and lays them out; it connects nothing, since the main
 * window wires the public pointers. The top row holds the predicate group, the store switch and
 * the CTL group. Below it come the paths row and the status label, then the terminal and path
 * lists side by side. Each control gets an object name for lookup. Every radio group starts on its
 * first choice, "Timed" starts checked, and "STOP" and "Next step" start disabled.
 */
#include "ui/checkpage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quvo::ui {

namespace {
// A tooltip is set only when a hint is given; the button is owned by `parent`.
QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& hint = {}) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  if (!hint.isEmpty()) b->setToolTip(hint);
  return b;
}

// A titled group of radio buttons; the first is checked.
QButtonGroup* Choices(QGroupBox* box, const char* name, const QStringList& captions) {
  // The button group is a child of the box and is destroyed with it.
  auto* group = new QButtonGroup(box);
  group->setObjectName(name);
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(6, 2, 6, 2);
  l->setSpacing(0);
  for (int i = 0; i < captions.size(); ++i) {
    auto* r = new QRadioButton(captions[i], box);
    // Buttons are named after the group plus their index, for example "SpontRule0".
    r->setObjectName(QString(name) + QString::number(i));
    // The id equals the caption's position, so checkedId() gives the index listed beside the
    // member in the header.
    group->addButton(r, i);
    l->addWidget(r);
  }
  // captions must not be empty, since button(0) is dereferenced; every call here passes two or
  // three.
  group->button(0)->setChecked(true);
  return group;
}
}  // namespace

TCheckPage::TCheckPage(QWidget* parent) : QWidget(parent) {
  setObjectName("CheckPage");

  PredicateGroup = new QGroupBox("Checker of predicates", this);
  PredicateGroup->setObjectName("PredicateGroup");
  btCheckOnTheFly = Button(PredicateGroup, "btCheckOnTheFly", "Check on the &fly");
  btResume = Button(PredicateGroup, "btResume", "->", "Resume model checking from the stop point");
  btGenerateRG = Button(PredicateGroup, "btGenerateRG", "&Generate RG");
  btSaveRG = Button(PredicateGroup, "btSaveRG", "Save reachability graph");
  btFindDeadlock = Button(PredicateGroup, "btFindDeadlock", "Find ->|");
  RGSizeLimit = new QLineEdit(PredicateGroup);
  RGSizeLimit->setObjectName("RGSizeLimit");
  RGSizeLimit->setToolTip("RG size limit");
  cbRecursive = new QCheckBox("Recursive model-checking", PredicateGroup);
  cbRecursive->setObjectName("cbRecursive");
  SpontGroup = new QGroupBox("Firing rule for spontaneous", PredicateGroup);
  SpontRule = Choices(SpontGroup, "SpontRule", {"Single", "All combinations", "All synchronized"});
  GreedyGroup = new QGroupBox("Greedy transitions", PredicateGroup);
  GreedyRule = Choices(GreedyGroup, "GreedyRule", {"Fire together", "In combinations"});
  {
    // Columns 0 and 1 hold the buttons and the size limit; column 2 holds the two radio boxes,
    // spanning rows 0–2 and 3–4.
    auto* g = new QGridLayout(PredicateGroup);
    g->addWidget(btCheckOnTheFly, 0, 0);
    g->addWidget(btResume, 0, 1);
    g->addWidget(btGenerateRG, 1, 0);
    g->addWidget(btFindDeadlock, 1, 1);
    // "Save reachability graph" spans both button columns.
    g->addWidget(btSaveRG, 2, 0, 1, 2);
    auto* lim = new QLabel("RG size limit", PredicateGroup);
    lim->setBuddy(RGSizeLimit);
    g->addWidget(lim, 3, 0);
    g->addWidget(RGSizeLimit, 3, 1);
    g->addWidget(cbRecursive, 4, 0, 1, 2);
    g->addWidget(SpontGroup, 0, 2, 3, 1);
    g->addWidget(GreedyGroup, 3, 2, 2, 1);
  }

  ActiveStoreGroup = new QGroupBox("Current reachability graph", this);
  // ActiveStore index 0 is "#1" and index 1 is "#2".
  ActiveStore = Choices(ActiveStoreGroup, "ActiveStore", {"#1", "#2"});

  CTLGroup = new QGroupBox("Checker of CTL formulae", this);
  CTLGroup->setObjectName("CTLGroup");
  btCheckZorik = Button(CTLGroup, "btCheckZorik", "Check with &Zorik");
  btCheckAll = Button(CTLGroup, "btCheckAll", "Check &all");
  btGenerateRead = Button(CTLGroup, "btGenerateRead", "Generate graph and read it ->", "Generate RG and save it to a file");
  btReadRG = Button(CTLGroup, "btReadRG", "Read reachability graph ->", "Open reachability graph");
  cbTimed = new QCheckBox("&Timed", CTLGroup);
  cbTimed->setObjectName("cbTimed");
  // "Timed" starts checked.
  cbTimed->setChecked(true);
  EngineRuleGroup = new QGroupBox("Firing rule", CTLGroup);
  EngineRule = Choices(EngineRuleGroup, "EngineRule", {"Single spontaneous", "Maximal steps"});
  btStop = Button(CTLGroup, "btStop", "STOP");
  // STOP and Next step start disabled; EngineRelay's SetStopButton and SetOKButton enable them
  // while the engine runs, and its UnSet calls disable them again.
  btStop->setEnabled(false);
  btNext = Button(CTLGroup, "btNext", "Next step");
  btNext->setEnabled(false);
  {
    auto* g = new QGridLayout(CTLGroup);
    g->addWidget(btCheckZorik, 0, 0);
    g->addWidget(btCheckAll, 1, 0);
    g->addWidget(btGenerateRead, 2, 0);
    g->addWidget(btReadRG, 3, 0);
    g->addWidget(EngineRuleGroup, 0, 1, 2, 1);
    g->addWidget(cbTimed, 2, 1);
    g->addWidget(btStop, 0, 2);
    g->addWidget(btNext, 1, 2);
  }

  btResetRG = Button(this, "btResetRG", "Reset RG");
  btTulip = Button(this, "btTulip", "RG->tlp");
  btPaths = Button(this, "btPaths", "&paths");
  MaxPaths = new QLineEdit(this);
  MaxPaths->setObjectName("MaxPaths");
  LimitKind = new QComboBox(this);
  LimitKind->setObjectName("LimitKind");
  // LimitKind index 0 is "states" and index 1 is "time".
  LimitKind->addItems({"states", "time"});
  PathLimit = new QLineEdit(this);
  PathLimit->setObjectName("PathLimit");
  PathsView = new QTreeWidget(this);
  PathsView->setObjectName("PathsView");
  PathsView->setHeaderLabels({"#", "Length", "Duration", "Path"});
  // The result list is flat: no expand decoration on the rows.
  PathsView->setRootIsDecorated(false);
  PathsView->header()->setStretchLastSection(true);

  StatusLabel = new QLabel(this);
  StatusLabel->setObjectName("CheckStatus");
  Terminal = new QListWidget(this);
  Terminal->setObjectName("Terminal");

  auto* pathsRow = new QHBoxLayout;
  pathsRow->addWidget(btResetRG);
  pathsRow->addWidget(btTulip);
  pathsRow->addWidget(btPaths);
  auto* findLe = new QLabel("Find<=", this);
  findLe->setBuddy(MaxPaths);
  pathsRow->addWidget(findLe);
  pathsRow->addWidget(MaxPaths);
  pathsRow->addWidget(new QLabel("with #", this));
  pathsRow->addWidget(LimitKind);
  pathsRow->addWidget(new QLabel("<", this));
  pathsRow->addWidget(PathLimit);
  // The stretch keeps the paths row's controls packed to the left.
  pathsRow->addStretch(1);

  auto* top = new QHBoxLayout;
  top->addWidget(PredicateGroup);
  // AlignTop keeps the store switch at its natural height instead of stretching it to the row.
  top->addWidget(ActiveStoreGroup, 0, Qt::AlignTop);
  top->addWidget(CTLGroup);
  // The trailing stretch takes the spare width, so the three groups keep their natural widths.
  top->addStretch(1);

  auto* lists = new QHBoxLayout;
  // The terminal and the path list share the width 3 to 2.
  lists->addWidget(Terminal, 3);
  lists->addWidget(PathsView, 2);

  auto* v = new QVBoxLayout(this);
  v->addLayout(top);
  v->addLayout(pathsRow);
  v->addWidget(StatusLabel);
  // Only the row of lists takes extra height; the controls above keep their natural sizes.
  v->addLayout(lists, 1);
}

}  // namespace quvo::ui
