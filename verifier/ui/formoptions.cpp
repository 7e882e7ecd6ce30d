/*
 * The Options dialog: six tab pages whose widgets live in the Controls struct behind c_. The
 * switches are read by Settings(); on every change StoreModelOptions copies them into
 * project_.ctx.Options and settingsChanged is emitted. The per-model lists (places, transitions,
 * folders, combinations) live in project_.Opt. FillLists copies them into the widgets when the
 * dialog is shown, and StoreMarks reads the marks back on edits and on hide. TakeMarks re-reads
 * them when the dialog is activated and after PlusIOs. filling_ is set while the code itself
 * changes check states, so the itemChanged handlers do not store partly filled lists. The search
 * path goes two ways: ComposeSearchPath turns folder marks into text, and StoreSearchPath turns
 * the text back into the project on a non-spontaneous hide.
 */
#include "ui/formoptions.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "model/project.h"

namespace quvo::ui {

namespace {

QCheckBox* Box(const char* name, const char* caption, bool on, QWidget* parent) {
  auto* b = new QCheckBox(QString::fromUtf8(caption), parent);
  b->setObjectName(name);
  b->setChecked(on);
  return b;
}

QPushButton* Button(const char* name, const char* caption, QWidget* parent) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(name);
  // With autoDefault off, a focused button does not become the dialog's default, so Return in the
  // combination box's edit reaches returnPressed (AddCombination).
  b->setAutoDefault(false);
  return b;
}

// A radio group: a titled box of choices, the choice `initial` set. Buttons are named `name`_0, _1, ...
QGroupBox* Radios(const char* name, const char* caption, std::initializer_list<const char*> items, int initial,
                  QButtonGroup*& group, QWidget* parent) {
  auto* box = new QGroupBox(QString::fromUtf8(caption), parent);
  box->setObjectName(name);
  auto* lay = new QVBoxLayout(box);
  group = new QButtonGroup(box);
  int i = 0;
  for (const char* item : items) {
    auto* r = new QRadioButton(QString::fromUtf8(item), box);
    // Buttons are named like "GreedyMode_0"; the id equals the position, so checkedId() is the
    // index of the choice.
    r->setObjectName(QString("%1_%2").arg(name).arg(i));
    r->setChecked(i == initial);
    group->addButton(r, i);
    lay->addWidget(r);
    ++i;
  }
  return box;
}

QListWidget* CheckList(const char* name, QWidget* parent) {
  auto* l = new QListWidget(parent);
  l->setObjectName(name);
  l->setSelectionMode(QAbstractItemView::SingleSelection);
  return l;
}

// A mark is set only where marks has an entry at that index and it is true: fewer marks than items
// leaves the rest unchecked, and extra marks are ignored.
void FillCheckList(QListWidget* list, const std::vector<std::string>& items, const std::vector<bool>& marks) {
  list->clear();
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto* it = new QListWidgetItem(QString::fromStdString(items[i]), list);
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    it->setCheckState(i < marks.size() && marks[i] ? Qt::Checked : Qt::Unchecked);
  }
}

// Only check states change; the items stay. Rows beyond marks.size() are unchecked.
void SetMarks(QListWidget* list, const std::vector<bool>& marks) {
  for (int i = 0; i < list->count(); ++i) {
    const auto k = static_cast<std::size_t>(i);
    list->item(i)->setCheckState(k < marks.size() && marks[k] ? Qt::Checked : Qt::Unchecked);
  }
}

// The list's marks into `marks` (sized to the list).
void GetMarks(const QListWidget* list, std::vector<bool>& marks) {
  // marks is resized to the list's row count before it is filled.
  marks.assign(static_cast<std::size_t>(list->count()), false);
  for (int i = 0; i < list->count(); ++i) marks[static_cast<std::size_t>(i)] = list->item(i)->checkState() == Qt::Checked;
}

// Each state change emits itemChanged, so callers that must not store per item set filling_ first.
void CheckEvery(QListWidget* list, bool on) {
  for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

}  // namespace

// Plain pointers to widgets owned by their Qt parents; the destructor deletes only this struct.
struct TFormOptions::Controls {
  QTabWidget* pages = nullptr;
  // "TORV settings"
  QLineEdit* TORVFileName = nullptr;
  QCheckBox* Make4TORVbox = nullptr;
  // "Firing Rules"
  QButtonGroup* greedy = nullptr;
  QButtonGroup* spont = nullptr;
  QCheckBox* ModelTimed = nullptr;
  QLineEdit* MaxRGSize = nullptr;
  QCheckBox* cbRecursiveMC = nullptr;
  // "View"
  QListWidget* VList = nullptr;
  QListWidget* TrList = nullptr;
  QComboBox* ListOfModules = nullptr;
  QComboBox* optVarCombList = nullptr;
  // "Reachability"
  QCheckBox* cbRGShowTrans = nullptr;
  QCheckBox* cbRGShowDelay = nullptr;
  QCheckBox* cbGanntChart = nullptr;
  // "NCES"
  QCheckBox* cbDirectLinesToNext = nullptr;
  QCheckBox* cbNormalize = nullptr;
  QCheckBox* cbShowEventArcs = nullptr;
  QCheckBox* cbShowCondArcs = nullptr;
  QCheckBox* cbShowTimeIntervals = nullptr;
  QCheckBox* cbShowSymbolicNames = nullptr;
  QCheckBox* cbFBShape = nullptr;
  QRadioButton* rbtMinCapacity = nullptr;
  QRadioButton* rbtMaxCapacity = nullptr;
  QButtonGroup* singleSourced = nullptr;
  // "System"
  QLineEdit* SearchPath = nullptr;
  QListWidget* FolderList = nullptr;
  QPushButton* OK = nullptr;
  // The tab indexes stay -1 until their pages are added, so PageChanged matches neither before
  // then.
  int viewPage = -1, systemPage = -1;
};

// Settings() reads the widgets, so BuildPages must run before the first StoreModelOptions.
TFormOptions::TFormOptions(model::Project& project, QWidget* parent)
    : QDialog(parent), project_(project), c_(new Controls) {
  setObjectName("FormOptions");
  setWindowTitle("Options");
  AskSaveFile = [](QWidget* p, const QString& folder, const QString& name, const QString& filter) {
    return QFileDialog::getSaveFileName(p, QString(), folder + name, filter);
  };
  ShowMessage = [](QWidget* p, const QString& text) { QMessageBox::information(p, "Options", text); };
  BuildPages();
  StoreModelOptions();
}

TFormOptions::~TFormOptions() { delete c_; }

void TFormOptions::BuildPages() {
  Controls& c = *c_;
  auto* top = new QVBoxLayout(this);
  c.pages = new QTabWidget(this);
  c.pages->setObjectName("pages");
  top->addWidget(c.pages);

  // "TORV settings"
  {
    auto* page = new QWidget;
    auto* lay = new QGridLayout(page);
    auto* label = new QLabel("Location", page);
    // The location edit starts with the Location of a default OptionSettings.
    c.TORVFileName = new QLineEdit(QString::fromStdString(OptionSettings{}.Location), page);
    c.TORVFileName->setObjectName("TORVFileName");
    label->setBuddy(c.TORVFileName);
    c.Make4TORVbox = Box("Make4TORVbox", "Make for TORV", true, page);
    lay->addWidget(label, 0, 0);
    lay->addWidget(c.TORVFileName, 0, 1);
    lay->addWidget(c.Make4TORVbox, 1, 0, 1, 2);
    lay->setRowStretch(2, 1);
    c.pages->addTab(page, "TORV settings");
  }
  // "Firing Rules"
  {
    auto* page = new QWidget;
    auto* lay = new QGridLayout(page);
    lay->addWidget(Radios("GreedyMode", "Greedy Mode", {"All greedy", "Combinations"}, 0, c.greedy, page), 0, 0);
    lay->addWidget(Radios("SpontMode", "Spont Mode", {"Single", "Combinations", "Maximal"}, 0, c.spont, page), 0, 1);
    c.ModelTimed = Box("ModelTimed", "Model Timed", true, page);
    lay->addWidget(c.ModelTimed, 1, 0);
    auto* sizeRow = new QHBoxLayout;
    auto* label = new QLabel("Max.Size", page);
    c.MaxRGSize = new QLineEdit(page);
    c.MaxRGSize->setObjectName("MaxRGSize");
    label->setBuddy(c.MaxRGSize);
    sizeRow->addWidget(label);
    sizeRow->addWidget(c.MaxRGSize);
    lay->addLayout(sizeRow, 1, 1);
    c.cbRecursiveMC = Box("cbRecursiveMC", "Recursive Model Checking", false, page);
    lay->addWidget(c.cbRecursiveMC, 2, 0, 1, 2);
    lay->setRowStretch(3, 1);
    c.pages->addTab(page, "Firing Rules");
  }
  // "View"
  {
    auto* page = new QWidget;
    auto* lay = new QGridLayout(page);
    auto* modLabel = new QLabel("Select module:", page);
    c.ListOfModules = new QComboBox(page);
    c.ListOfModules->setObjectName("ListOfModules");
    modLabel->setBuddy(c.ListOfModules);
    auto* selectIOs = Button("SelectIOs", "Select IOs", page);
    // "Select IOs" is created disabled and has no connection.
    selectIOs->setEnabled(false);
    auto* combLabel = new QLabel("Name combination:", page);
    c.optVarCombList = new QComboBox(page);
    c.optVarCombList->setObjectName("optVarCombList");
    c.optVarCombList->setEditable(true);
    // NoInsert keeps typed names out of the combo; names join only through AddCombination, so the
    // combo's rows stay in step with VarCombs.
    c.optVarCombList->setInsertPolicy(QComboBox::NoInsert);
    combLabel->setBuddy(c.optVarCombList);
    auto* head = new QGridLayout;
    head->addWidget(modLabel, 0, 0);
    head->addWidget(c.ListOfModules, 0, 1);
    head->addWidget(selectIOs, 0, 2);
    head->addWidget(combLabel, 1, 0);
    head->addWidget(c.optVarCombList, 1, 1, 1, 2);
    lay->addLayout(head, 0, 0, 1, 2);

    // Builds one list column. `save` marks the places column, which gets a Save button; there +IOs
    // calls PlusIOs(false), which marks condition IOs. The transitions column calls PlusIOs(true),
    // which marks event IOs.
    auto column = [&](const char* caption, QListWidget*& list, const char* listName, const char* prefix, bool save) {
      auto* box = new QVBoxLayout;
      auto* label = new QLabel(caption, page);
      list = CheckList(listName, page);
      label->setBuddy(list);
      box->addWidget(label);
      box->addWidget(list, 1);
      auto* buttons = new QHBoxLayout;
      QString p(prefix);
      auto* all = Button((p + "CheckAll").toUtf8().constData(), "Check all", page);
      auto* none = Button((p + "Uncheck").toUtf8().constData(), "Uncheck", page);
      auto* ios = Button((p + "IOs").toUtf8().constData(), "+IOs", page);
      buttons->addWidget(all);
      buttons->addWidget(none);
      buttons->addWidget(ios);
      // The list pointer is copied, since `list` is a reference parameter that only lives during
      // the call.
      QListWidget* l = list;
      connect(all, &QPushButton::clicked, this, [this, l] { CheckEvery(l, true); StoreMarks(); });
      connect(none, &QPushButton::clicked, this, [this, l] { CheckEvery(l, false); StoreMarks(); });
      const bool events = !save;
      connect(ios, &QPushButton::clicked, this, [this, events] { PlusIOs(events); });
      if (save) {
        auto* saveButton = Button("VarSave", "Save", page);
        buttons->addWidget(saveButton);
        connect(saveButton, &QPushButton::clicked, this, &TFormOptions::SaveVariables);
      }
      box->addLayout(buttons);
      return box;
    };
    lay->addLayout(column("Variables/Places", c.VList, "VList", "Pl", true), 1, 0);
    lay->addLayout(column("Transitions/Events", c.TrList, "TrList", "Tr", false), 1, 1);
    // Hand edits of a mark are stored at once; changes made while filling_ is set are not.
    for (QListWidget* l : {c.VList, c.TrList})
      connect(l, &QListWidget::itemChanged, this, [this] {
        if (!filling_) StoreMarks();
      });
    connect(c.optVarCombList->lineEdit(), &QLineEdit::returnPressed, this, &TFormOptions::AddCombination);
    connect(c.optVarCombList, &QComboBox::activated, this, &TFormOptions::ChooseCombination);
    // The popup list is filtered so that Space there deletes the highlighted combination
    // (eventFilter).
    c.optVarCombList->view()->installEventFilter(this);
    c.viewPage = c.pages->addTab(page, "View");
  }
  // "Reachability"
  {
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);
    c.cbRGShowTrans = Box("cbRGShowTrans", "Show transition steps", true, page);
    c.cbRGShowDelay = Box("cbRGShowDelay", "Show state delays ", false, page);
    c.cbGanntChart = Box("cbGanntChart", "Gannt chart style", false, page);
    for (QWidget* w : {c.cbRGShowTrans, c.cbRGShowDelay, c.cbGanntChart}) lay->addWidget(w);
    lay->addStretch(1);
    c.pages->addTab(page, "Reachability");
  }
  // "NCES"
  {
    auto* page = new QWidget;
    auto* lay = new QGridLayout(page);
    c.cbDirectLinesToNext = Box("cbDirectLinesToNext", "Straighten Arcs to Next", false, page);
    c.cbNormalize = Box("cbNormalize", "Align to grid", false, page);
    c.cbShowEventArcs = Box("cbShowEventArcs", "Show Event Arcs", true, page);
    c.cbShowCondArcs = Box("cbShowCondArcs", "Show Cond Arcs", true, page);
    c.cbShowTimeIntervals = Box("cbShowTimeIntervals", "Show Time Intervals", true, page);
    c.cbShowSymbolicNames = Box("cbShowSymbolicNames", "Show Symbolic Names", true, page);
    c.cbFBShape = Box("cbFBShape", "Shape of FB", false, page);
    int row = 0;
    for (QWidget* w : {c.cbDirectLinesToNext, c.cbNormalize, c.cbShowEventArcs, c.cbShowCondArcs,
                       c.cbShowTimeIntervals, c.cbShowSymbolicNames, c.cbFBShape})
      lay->addWidget(w, row++, 0);
    auto* inter = new QGroupBox("Intermodule condition arcs", page);
    inter->setObjectName("IntermoduleCondArcs");
    auto* interLay = new QVBoxLayout(inter);
    c.rbtMinCapacity = new QRadioButton("Minimum capacity on the path", inter);
    c.rbtMinCapacity->setObjectName("rbtMinCapacity");
    c.rbtMaxCapacity = new QRadioButton("Maximum capacity on the path", inter);
    c.rbtMaxCapacity->setObjectName("rbtMaxCapacity");
    // The two capacity buttons share a parent and exclude each other, so the one toggled
    // connection on the minimum button sees every switch.
    c.rbtMinCapacity->setChecked(true);
    interLay->addWidget(c.rbtMinCapacity);
    interLay->addWidget(c.rbtMaxCapacity);
    lay->addWidget(inter, 0, 1, 3, 1);
    lay->addWidget(Radios("rgSIngleSourcedConds", "Single sourced  condition arcs ",
                          {"Maximum capacity of all paths", "Sum of capacities"}, 0, c.singleSourced, page),
                   3, 1, 3, 1);
    // row is 7 after the loop, so the free space goes below the last check box.
    lay->setRowStretch(row, 1);
    c.pages->addTab(page, "NCES");
  }
  // "System"
  {
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);
    auto* pathLabel = new QLabel("Search Path", page);
    c.SearchPath = new QLineEdit(page);
    c.SearchPath->setObjectName("SearchPath");
    pathLabel->setBuddy(c.SearchPath);
    auto* listLabel = new QLabel("Folders List", page);
    c.FolderList = CheckList("FolderList", page);
    listLabel->setBuddy(c.FolderList);
    auto* buttons = new QHBoxLayout;
    auto* all = Button("FlCheckAll", "Check All", page);
    auto* none = Button("FlUncheck", "Uncheck", page);
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch(1);
    lay->addWidget(pathLabel);
    lay->addWidget(c.SearchPath);
    lay->addWidget(listLabel);
    lay->addWidget(c.FolderList, 1);
    lay->addLayout(buttons);
    // filling_ stops the per-item itemChanged signals of CheckEvery; the marks are then stored and
    // the path composed once.
    auto folders = [this](bool on) {
      filling_ = true;
      CheckEvery(c_->FolderList, on);
      filling_ = false;
      StoreMarks();
      ComposeSearchPath();
    };
    connect(all, &QPushButton::clicked, this, [folders] { folders(true); });
    connect(none, &QPushButton::clicked, this, [folders] { folders(false); });
    // A hand change of one folder mark stores the marks and rebuilds the search path text right
    // away.
    connect(c.FolderList, &QListWidget::itemChanged, this, [this] {
      if (filling_) return;
      StoreMarks();
      ComposeSearchPath();
    });
    c.systemPage = c.pages->addTab(page, "System");
  }

  c.OK = Button("OK", "OK", this);
  // The OK button is filtered for FocusOut (eventFilter).
  c.OK->installEventFilter(this);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(c.OK);
  top->addLayout(bottom);
  // OK only hides the dialog; hideEvent does the storing.
  connect(c.OK, &QPushButton::clicked, this, &QDialog::hide);
  connect(c.pages, &QTabWidget::currentChanged, this, &TFormOptions::PageChanged);

  // Every change: the model's options follow, the views may redraw; two are mirrored on the main window.
  auto changed = [this] {
    StoreModelOptions();
    emit settingsChanged();
  };
  for (QCheckBox* b : {c.Make4TORVbox, c.ModelTimed, c.cbRecursiveMC, c.cbRGShowTrans, c.cbRGShowDelay,
                       c.cbGanntChart, c.cbDirectLinesToNext, c.cbNormalize, c.cbShowEventArcs, c.cbShowCondArcs,
                       c.cbShowTimeIntervals, c.cbShowSymbolicNames, c.cbFBShape})
    connect(b, &QCheckBox::toggled, this, changed);
  // idToggled fires for the button turned off and for the one turned on, so one switch runs
  // `changed` twice.
  for (QButtonGroup* g : {c.greedy, c.spont, c.singleSourced}) connect(g, &QButtonGroup::idToggled, this, changed);
  connect(c.rbtMinCapacity, &QRadioButton::toggled, this, changed);
  connect(c.TORVFileName, &QLineEdit::textChanged, this, changed);
  // These two are also mirrored on the main window's controls through their own signals.
  connect(c.ModelTimed, &QCheckBox::toggled, this, &TFormOptions::modelTimedChanged);
  connect(c.cbRecursiveMC, &QCheckBox::toggled, this, &TFormOptions::recursiveMCChanged);
  // The size text is passed on as it stands with maxSizeEdited.
  connect(c.MaxRGSize, &QLineEdit::textChanged, this, [this](const QString& t) {
    emit maxSizeEdited(t);
    emit settingsChanged();
  });
}

OptionSettings TFormOptions::Settings() const {
  const Controls& c = *c_;
  OptionSettings s;
  s.Location = c.TORVFileName->text().toStdString();
  s.Make4TORV = c.Make4TORVbox->isChecked();
  // checkedId() is -1 when no button is checked; that counts as choice 0.
  s.GreedyMode = std::max(0, c.greedy->checkedId());
  s.SpontMode = std::max(0, c.spont->checkedId());
  s.ModelTimed = c.ModelTimed->isChecked();
  s.MaxRGSize = c.MaxRGSize->text().toStdString();
  s.RecursiveMC = c.cbRecursiveMC->isChecked();
  s.RGShowTrans = c.cbRGShowTrans->isChecked();
  s.RGShowDelay = c.cbRGShowDelay->isChecked();
  s.GanntChart = c.cbGanntChart->isChecked();
  s.DirectLinesToNext = c.cbDirectLinesToNext->isChecked();
  s.Normalize = c.cbNormalize->isChecked();
  s.ShowEventArcs = c.cbShowEventArcs->isChecked();
  s.ShowCondArcs = c.cbShowCondArcs->isChecked();
  s.ShowTimeIntervals = c.cbShowTimeIntervals->isChecked();
  s.ShowSymbolicNames = c.cbShowSymbolicNames->isChecked();
  s.FBShape = c.cbFBShape->isChecked();
  s.MinCapacityOnPath = c.rbtMinCapacity->isChecked();
  // True only for the second choice, "Sum of capacities".
  s.SumOfCapacities = c.singleSourced->checkedId() == 1;
  return s;
}

void TFormOptions::SetModelTimed(bool on) { c_->ModelTimed->setChecked(on); }
void TFormOptions::SetRecursiveMC(bool on) { c_->cbRecursiveMC->setChecked(on); }
void TFormOptions::SetSpontMode(int index) {
  // An index with no button in the group leaves the choice unchanged.
  if (QAbstractButton* b = c_->spont->button(index)) b->setChecked(true);
}
void TFormOptions::SetGreedyMode(int index) {
  if (QAbstractButton* b = c_->greedy->button(index)) b->setChecked(true);
}

void TFormOptions::StoreModelOptions() { project_.ctx.Options = ModelOptionsOf(Settings()); }

void TFormOptions::FillLists() {
  const model::TimOptions& o = project_.Opt;
  // Clearing and refilling the lists emits itemChanged; filling_ keeps those from storing partly
  // filled lists over the project's marks.
  filling_ = true;
  FillCheckList(c_->VList, o.PlList, o.PlChkInfo);
  FillCheckList(c_->TrList, o.TrList, o.TrChkInfo);
  FillCheckList(c_->FolderList, o.FoldersList, o.FLChecked);
  c_->ListOfModules->clear();
  for (const std::string& m : o.ModulesList) c_->ListOfModules->addItem(QString::fromStdString(m));
  c_->optVarCombList->clear();
  for (const model::TCombRec& r : o.VarCombs) c_->optVarCombList->addItem(QString::fromStdString(r.Name));
  // The edit line starts empty after refilling.
  c_->optVarCombList->setEditText(QString());
  filling_ = false;
}

void TFormOptions::TakeMarks() {
  const model::TimOptions& o = project_.Opt;
  filling_ = true;
  SetMarks(c_->VList, o.PlChkInfo);
  SetMarks(c_->TrList, o.TrChkInfo);
  SetMarks(c_->FolderList, o.FLChecked);
  filling_ = false;
}

void TFormOptions::StoreMarks() {
  model::TimOptions& o = project_.Opt;
  // A list that does not show the per-model entries (the model changed since) is not stored over them.
  if (static_cast<std::size_t>(c_->VList->count()) == o.PlList.size()) GetMarks(c_->VList, o.PlChkInfo);
  if (static_cast<std::size_t>(c_->TrList->count()) == o.TrList.size()) GetMarks(c_->TrList, o.TrChkInfo);
  if (static_cast<std::size_t>(c_->FolderList->count()) == o.FoldersList.size()) GetMarks(c_->FolderList, o.FLChecked);
}

void TFormOptions::ComposeSearchPath() {
  model::TimOptions& o = project_.Opt;
  // With no folder list the search path text is left unchanged.
  if (o.FoldersList.empty()) return;
  o.ComposeSearchPath(project_.ctx);
  c_->SearchPath->setText(QString::fromStdString(o.SearchPathTxt));
}

void TFormOptions::StoreSearchPath() {
  // The edited text is set first and then converted using the project context.
  project_.Opt.SetSearchPath(c_->SearchPath->text().toStdString());
  project_.Opt.ConvertSearchPath(project_.ctx);
}

void TFormOptions::Refill() {
  FillLists();
  ComposeSearchPath();
}

void TFormOptions::showEvent(QShowEvent* e) {
  // The lists are refilled before the base handler, so the dialog appears with current data.
  Refill();
  QDialog::showEvent(e);
}

void TFormOptions::hideEvent(QHideEvent* e) {
  QDialog::hideEvent(e);
  // A hide of the window system (minimising the main window) is no "OK".
  if (e->spontaneous()) return;
  StoreSearchPath();
  StoreMarks();
  emit stored();
}

bool TFormOptions::event(QEvent* e) {
  // Marks can change while the dialog is inactive, so they are re-read each time it becomes the
  // active window.
  if (e->type() == QEvent::WindowActivate) TakeMarks();
  return QDialog::event(e);
}

bool TFormOptions::eventFilter(QObject* watched, QEvent* e) {
  if (watched == c_->OK && e->type() == QEvent::FocusOut && isVisible()) {
    const auto reason = static_cast<QFocusEvent*>(e)->reason();
    // Leaving "OK" for another control of the dialog; not the dialog losing focus as a whole.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) ComposeSearchPath();
  }
  if (watched == c_->optVarCombList->view() && e->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space) {
    DeleteCombination();
    // Returning true consumes the Space key, so the popup does not act on it.
    return true;
  }
  return QDialog::eventFilter(watched, e);
}

void TFormOptions::PageChanged(int index) {
  // Opening the View page selects the first module again.
  if (index == c_->viewPage && c_->ListOfModules->count() > 0) c_->ListOfModules->setCurrentIndex(0);
  if (index == c_->systemPage) ComposeSearchPath();
}

void TFormOptions::PlusIOs(bool events) {
  const model::TBlock* root = project_.Root.get();
  // Nothing is marked before a successful build.
  if (!root || !root->Built) return;
  const std::string chosen = c_->ListOfModules->currentText().toStdString();
  const model::TBlock* instance = nullptr;
  // Any name containing "-root" selects the root itself. Otherwise only the root's direct
  // instances are searched, and without a break the last one with that name wins.
  if (chosen.find("-root") != std::string::npos) {
    instance = root;
  } else {
    for (const model::TBlock* b : root->Instances())
      if (b->Name == chosen) instance = b;
  }
  if (!instance) return;
  if (events)
    project_.Opt.MarkEventIOs(*instance);
  else
    project_.Opt.MarkCondIOs(*instance);
  // TakeMarks shows the marks that the Mark call just set in the project.
  TakeMarks();
}

void TFormOptions::SaveVariables() {
  // Storing first means the saved list carries the marks as they are on screen.
  StoreMarks();
  const bool built = project_.IsBuilt();
  const QString folder = QString::fromStdString(
      project_.Loaded() && !project_.ModelFile.empty() ? model::FolderOf(project_.ModelFile) : project_.ctx.AppFolder + "/");
  const QString name = built ? QString::fromStdString(project_.Root->TypeN) + ".var" : QString("list.var");
  // An empty name means the file dialog was cancelled.
  const QString file = AskSaveFile(this, folder, name, "List of variables (*.var)");
  if (file.isEmpty()) return;
  // The file is asked for before the built check, so an unbuilt model shows the message only after
  // a name was chosen.
  if (!built) {
    // Hierarchical names exist only in a built model: nothing true could be written.
    ShowMessage(this, "The model is not built or not loaded!");
    return;
  }
  try {
    model::SaveVariableList(*project_.Root, project_.Opt, file.toStdString());
  } catch (const model::ModelException& e) {
    ShowMessage(this, QString::fromStdString(e.what()));
  }
}

void TFormOptions::AddCombination() {
  const QString name = c_->optVarCombList->currentText().trimmed();
  if (name.isEmpty()) return;
  StoreMarks();
  model::TimOptions& o = project_.Opt;
  // Combo rows and VarCombs share indexes, so a found row also addresses the stored combination.
  const int at = c_->optVarCombList->findText(name, Qt::MatchExactly);
  if (at >= 0 && static_cast<std::size_t>(at) < o.VarCombs.size()) {
    // A known name takes the current marks.
    o.VarCombs[static_cast<std::size_t>(at)].Vars = o.PlChkInfo;
    o.VarCombs[static_cast<std::size_t>(at)].Trans = o.TrChkInfo;
    return;
  }
  const std::size_t before = o.VarCombs.size();
  // AddNewCombination may store nothing; the size comparison below tells whether it did.
  o.AddNewCombination(name.toStdString());
  // Names stay in step with the stored combinations: none is listed when nothing could be stored.
  if (o.VarCombs.size() > before) {
    c_->optVarCombList->addItem(name);
    c_->optVarCombList->setCurrentIndex(c_->optVarCombList->count() - 1);
  }
}

void TFormOptions::ChooseCombination(int index) {
  // The activated row is passed on as the combination index.
  project_.Opt.SwitchToCombination(index);
  TakeMarks();
}

void TFormOptions::DeleteCombination() {
  // The row is the one highlighted in the popup, not the combo's current item.
  const int row = c_->optVarCombList->view()->currentIndex().row();
  model::TimOptions& o = project_.Opt;
  // A row outside the stored combinations, or none (-1), deletes nothing.
  if (row < 0 || static_cast<std::size_t>(row) >= o.VarCombs.size()) return;
  o.VarCombs.erase(o.VarCombs.begin() + row);
  c_->optVarCombList->removeItem(row);
}

}  // namespace quvo::ui
