/*
 * Builds and drives the program's main window: a two-row tool panel, the view pages above the
 * information tabs, the menu, and the tree, state and options forms. The constructor creates the
 * model context, the project over it, the explorer reporting into relay_ and the engine bridge,
 * with one run guard shared by explorer and bridge. Explorer reports arrive through relay_'s
 * signals and end in the On* slots, which check that they run on the window's thread; model
 * reports come straight in through ModelRelay. Changes in the options dialog are pushed into the
 * explorer, the model and the views through its signals. Window geometry, splitter state and the
 * recent-model list are kept in QSettings and restored last in the constructor.
 */
#include "ui/tavrixface.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>

#include "explorer/view.h"
#include "ui/checkpage.h"
#include "ui/enginerelay.h"
#include "ui/formoptions.h"
#include "ui/viewslots.h"

namespace quvo::ui {

// Aborts the program through qFatal instead of returning, so an update called directly from the
// explorer's worker stops at once rather than touching widgets off their thread.
void RequireGuiThread(const QObject* window, const char* where) {
  if (QThread::currentThread() != window->thread())
    qFatal("quvo: %s was called from a worker thread; window updates must be queued", where);
}

// The model library's reports: Load and Build run on the window's thread, so these update at once.
class TTavrixFace::ModelRelay : public model::ModelView {
 public:
  explicit ModelRelay(TTavrixFace& w) : w_(w) {}
  void Status(std::string_view m) override {
    w_.StatusMsg(QString::fromStdString(std::string(m)));
    // The status line is repainted after each message of a long Build.
    if (w_.StatusText) w_.StatusText->repaint();
  }
  void ClearStatus() override { w_.StatusMsg(QString()); }
  // Both error lists passed in are ignored here; ShowErrorList is called without them.
  void ShowErrors(const model::EList&, const model::EList&) override { w_.ShowErrorList(); }
  void TreeClear() override { w_.TreeWindow->Clear(); }
  NodeId TreeAddRoot(std::string_view label) override { return w_.TreeWindow->AddRoot(std::string(label)); }
  NodeId TreeAddChild(NodeId parent, std::string_view label, int image) override {
    return w_.TreeWindow->AddChild(parent, std::string(label), image);
  }
  void TreeAppendText(NodeId node, std::string_view text) override { w_.TreeWindow->AppendText(node, std::string(text)); }
  // Rejoins the lines with a newline after each, so a file with lines always shows ending in a
  // newline, and an empty line list leaves the editor empty.
  void ShowFile(const std::string& path) override {
    std::string text;
    for (const std::string& l : model::ReadLines(path)) text += l + "\n";
    w_.TextEdit->setPlainText(QString::fromStdString(text));
  }
  void SetFormulas(const std::vector<std::string>& lines) override { w_.SetFormulaList(lines); }

 private:
  TTavrixFace& w_;
};

namespace {
// SP_CustomBase serves as the "no icon" marker: only another standard pixmap sets an icon. An
// empty hint leaves both the tooltip and the accessible name unset.
QPushButton* ToolButton(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                        QStyle::StandardPixmap icon = QStyle::SP_CustomBase) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  if (!hint.isEmpty()) {
    b->setToolTip(hint);
    b->setAccessibleName(hint);
  }
  if (icon != QStyle::SP_CustomBase) b->setIcon(parent->style()->standardIcon(icon));
  return b;
}

// A plain-text editor as the pages want them: no word wrap, both scroll bars, tabs accepted.
QPlainTextEdit* PlainEditor(QWidget* parent, const char* name) {
  auto* e = new QPlainTextEdit(parent);
  e->setObjectName(name);
  e->setLineWrapMode(QPlainTextEdit::NoWrap);
  e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  e->setTabChangesFocus(false);
  QFont f("monospace");
  // The TypeWriter hint lets Qt fall back to a fixed-pitch font when no family named monospace is
  // found.
  f.setStyleHint(QFont::TypeWriter);
  e->setFont(f);
  return e;
}
}  // namespace

TTavrixFace::TTavrixFace(const std::string& startFolder, const std::string& installedSysmod, QWidget* parent)
    : TTavrixGeneric(parent), ctx_(startFolder) {
  setObjectName("TavrixFace");
  setWindowTitle("Quarvel v. 0.39 alpha Model-checker Test");
  ctx_.InstalledSysmodFolder = installedSysmod;
  // The model relay is set on the context before the Project is made from that context, so the
  // project is created over a context that already reports to this window.
  modelRelay_ = std::make_unique<ModelRelay>(*this);
  ctx_.SetView(modelRelay_.get());
  project_ = std::make_unique<model::Project>(ctx_);
  // The explorer reports into relay_, whose signals ConnectCommands connects to this window's
  // slots.
  explorer_ = std::make_unique<explorer::Explorer>(&relay_);
  engineRelay_ = std::make_unique<EngineRelay>(*this);
  // The engine bridge and the explorer share guard_, one run guard for both kinds of run.
  zorik_ = std::make_unique<bridge::TZorik>(*engineRelay_, guard_);
  explorer_->SetRunGuard(&guard_);

  // The forms in the order of the program's start: the tree window (top left), the options dialog,
  // this window, the state window (below the tree window).
  TreeWindow = new TTreeWindowSlot(nullptr);
  TreeWindow->move(0, 0);
  // The options dialog is a child of this window, so Qt deletes it with the window; the tree and
  // state windows are made without a parent and the destructor deletes them.
  options_ = new TFormOptions(*project_, this);
  StateWindow = new TStateWindowSlot(nullptr);
  StateWindow->move(0, 320);

  // BuildToolBar must come before BuildPages, which puts MenuPanel into the central layout, and
  // ConnectCommands needs the widgets made by all three calls before it.
  BuildToolBar();
  BuildPages();
  BuildMenu();
  ConnectCommands();
  // One selected state for all views: a click in one moves the others. The store is read only while no
  // run is writing it.
  Selected = new views::Selection(this);
  TimeDiagram->View()->setSelection(Selected);
  // A getter is passed instead of a store pointer, because the active store and whether a run is
  // going change after this point.
  StateWindow->SetSelection(Selected, [this]() -> const explorer::TStateList* {
    return explorer_->Running() ? nullptr : explorer_->ActiveStore();
  });
  RGView->View()->setSelection(Selected);
  ModelView->SetSelection(Selected, [this]() -> const explorer::TStateList* {
    return explorer_->Running() ? nullptr : explorer_->ActiveStore();
  });
  // Choosing an instance in the tree window shows it in the model view and switches to the Model
  // page.
  connect(TreeWindow, &TTreeWindowSlot::InstanceSelected, this, [this](const QString& path) {
    ModelView->ShowInstance(path);
    ViewerPage->setCurrentWidget(ModelSheet);
  });
  connect(RGView->View(), &views::GraphView::messageChanged, this, [this](const QString& m) {
    // Empty messages are dropped, so they do not blank the status line.
    if (!m.isEmpty()) StatusMsg(m);
  });
  // The Check page's "Timed" is the options dialog's "Model Timed"; "Recursive model-checking" is its
  // "Recursive Model Checking"; "Max.Size" sets the size limit as "RG size limit" does.
  connect(options_, &TFormOptions::modelTimedChanged, this, [this](bool on) {
    // setChecked emits no clicked signal, so TimedClicked, which is connected to clicked, is not
    // run again from here.
    cbTimed->setChecked(on);
    OptionsToExplorer();
    ApplyOptionsToModel();
  });
  connect(options_, &TFormOptions::recursiveMCChanged, this, [this](bool on) {
    // The blocker keeps toggled from reaching TakeOverFiringRules, which would otherwise run in
    // addition to OptionsToExplorer below.
    QSignalBlocker b(CheckPage->cbRecursive);
    CheckPage->cbRecursive->setChecked(on);
    OptionsToExplorer();
  });
  connect(options_, &TFormOptions::maxSizeEdited, this,
          [this](const QString& text) { explorer_->SetSizeLimit(text.toStdString()); });
  connect(options_, &TFormOptions::settingsChanged, this, [this] {
    OptionsToExplorer();
    ViewOptionsToViews();
  });
  connect(options_, &TFormOptions::stored, this, [this] { ReDraw(); });
  // No change signal has fired yet, so the dialog's starting settings are pushed once to the Check
  // page, the explorer, the model and the views.
  cbTimed->setChecked(options_->Settings().ModelTimed);
  OptionsToExplorer();
  ApplyOptionsToModel();
  ViewOptionsToViews();

  // Start: no views and no diagram; the per-model options and the search path from the start folder;
  // both error lists empty; the first view page shown.
  model::InitSearchPath(ctx_, project_->Opt);
  ViewerPage->setCurrentIndex(0);
  // Both counters start at zero states and zero arcs; store 2 writes labNumStates2 and any other
  // number writes labNumStates.
  SetStateNumber(1, 0, 0);
  SetStateNumber(2, 0, 0);

  // Starts in the request's folder with the name appended, e.g. folder "/m" and name "a.xml" give
  // "/m/a.xml", or at the bare name when no folder is given. Cancelling, or accepting with no file
  // selected, returns an empty string.
  ChooseFile = [this](const FileRequest& r) {
    QString start = r.Folder.isEmpty() ? r.Name : r.Folder + "/" + r.Name;
    QFileDialog d(this, r.Caption, start, r.Filter);
    // Saving allows a new file name, opening accepts only an existing file.
    d.setAcceptMode(r.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(r.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!r.DefaultSuffix.isEmpty()) d.setDefaultSuffix(r.DefaultSuffix);
    if (!r.Name.isEmpty()) d.selectFile(r.Name);
    return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first() : QString();
  };
  ShowMessage = [this](const QString& title, const QString& text) { QMessageBox::critical(this, title, text); };

  // Last, because it restores the splitter built in BuildPages and fills the recent menu that
  // BuildMenu created.
  RestoreGeometry();
}

TTavrixFace::~TTavrixFace() {
  // The worker must end before the stores, the flat net and the relay it reports to go away.
  explorer_->Stop();
  explorer_->Wait();
  explorer_.reset();
  // An interrupt goes only to an active engine run; Wait follows either way, so the reset below
  // comes after the engine's run has ended.
  if (zorik_->Active()) zorik_->Interrupt();
  zorik_->Wait();
  zorik_.reset();
  // These two windows have no parent, so nothing else deletes them.
  delete TreeWindow;
  delete StateWindow;
}

// Lays out the tool panel in two rows: model, build and generation commands, the path fields and
// both state counts on the first; the RG comparison buttons and the formula field on the second.
void TTavrixFace::BuildToolBar() {
  MenuPanel = new QWidget(this);
  MenuPanel->setObjectName("MenuPanel");
  auto* grid = new QGridLayout(MenuPanel);
  grid->setContentsMargins(4, 2, 4, 2);
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(2);

  btModel = ToolButton(MenuPanel, "btModel", "&Open model", "Open model", QStyle::SP_DialogOpenButton);
  btBuild = ToolButton(MenuPanel, "btBuild", "&Build ", "");
  // Buttons with an empty caption show only their icon; their hint is both the tooltip and the
  // accessible name.
  btCreateRG = ToolButton(MenuPanel, "btCreateRG", "", "Create reachability graph", QStyle::SP_MediaPlay);
  btStopGeneration =
      ToolButton(MenuPanel, "btStopGeneration", "", "Stop generation of reachability space", QStyle::SP_MediaStop);
  ShowRGbox = new QCheckBox("&Geo", MenuPanel);
  ShowRGbox->setObjectName("ShowRGbox");
  ShowRGbox->setToolTip("Create geometry for the reachability graph");

  // The path start field opens with 1 in it.
  Edit1 = new QLineEdit("1", MenuPanel);
  Edit1->setObjectName("Edit1");
  Edit1->setToolTip("Start path from");
  Edit1->setMaximumWidth(60);
  PassVia = new QComboBox(MenuPanel);
  PassVia->setObjectName("PassVia");
  PassVia->setEditable(true);
  // With NoInsert, Enter in the editable box adds no item; Enter in PassVia's field is handled in
  // eventFilter instead.
  PassVia->setInsertPolicy(QComboBox::NoInsert);
  PassVia->setToolTip("Include intermediate states");
  PassVia->setMinimumWidth(80);
  StateList = new QComboBox(MenuPanel);
  StateList->setObjectName("StateList");
  StateList->setEditable(true);
  StateList->setInsertPolicy(QComboBox::NoInsert);
  StateList->setToolTip("State, ending the path");
  // The end field shows "Deadlocks:" until the explorer sends a text through OnStateBoxText.
  StateList->setEditText("Deadlocks:");
  StateList->setMinimumWidth(110);
  btFindPath = ToolButton(MenuPanel, "btFindPath", "", "Find and show path", QStyle::SP_ArrowRight);
  btLoadPath = ToolButton(MenuPanel, "btLoadPath", "", "Load and show a path", QStyle::SP_DialogOpenButton);
  btSavePath = ToolButton(MenuPanel, "btSavePath", "", "Save path", QStyle::SP_DialogSaveButton);

  btCompareStates = ToolButton(MenuPanel, "btCompareStates", "<->", "Compare states of RG1 and RG2");
  btCompare12 = ToolButton(MenuPanel, "btCompare12", "1-2", "Compare topology of RG1 with RG2");
  btCompare21 = ToolButton(MenuPanel, "btCompare21", "2-1", "Compare topology of RG2 with RG1");
  btShow1 = ToolButton(MenuPanel, "btShow1", "1", "Show state in RG1");
  btShow2 = ToolButton(MenuPanel, "btShow2", "2", "Show state in RG2");
  // All five comparison buttons are kept to at most 44 pixels wide.
  for (QPushButton* b : {btCompareStates, btCompare12, btCompare21, btShow1, btShow2}) b->setMaximumWidth(44);

  ToFind = new QComboBox(MenuPanel);
  ToFind->setObjectName("ToFind");
  ToFind->setEditable(true);
  ToFind->setInsertPolicy(QComboBox::NoInsert);
  ToFind->setToolTip("Enter a formulae ");
  ToFind->lineEdit()->setPlaceholderText("Enter a formulae ");
  ToFind->setMinimumWidth(320);
  btSaveSpecs = ToolButton(MenuPanel, "btSaveSpecs", "", "Save the list of specifications", QStyle::SP_DialogSaveButton);
  btLoadSpecs = ToolButton(MenuPanel, "btLoadSpecs", "", "Load a list of specifications", QStyle::SP_DialogOpenButton);
  btFindInRG = ToolButton(MenuPanel, "btFindInRG", "", "Find in the RG", QStyle::SP_FileDialogContentsView);

  auto* rg1 = new QLabel("RG1 states:", MenuPanel);
  rg1->setObjectName("labRG1Caption");
  labRG1Caption = rg1;
  labNumStates = new QLabel(MenuPanel);
  labNumStates->setObjectName("labNumStates");
  labNumStates->setMinimumWidth(90);
  labNumStates->setContentsMargins(4, 0, 0, 0);
  auto* rg2 = new QLabel("RG2", MenuPanel);
  labNumStates2 = new QLabel(MenuPanel);
  labNumStates2->setObjectName("labNumStates2");
  labNumStates2->setMinimumWidth(90);
  labNumStates2->setContentsMargins(4, 0, 0, 0);

  auto* row1 = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{btModel, btBuild, btCreateRG, btStopGeneration, ShowRGbox})
    row1->addWidget(w);
  row1->addSpacing(12);
  auto* fromLabel = new QLabel("  F&rom", MenuPanel);
  // The buddy makes the label's mnemonic, Alt+R here, move focus to the field it names; Via and To
  // work the same way.
  fromLabel->setBuddy(Edit1);
  row1->addWidget(fromLabel);
  row1->addWidget(Edit1);
  auto* viaLabel = new QLabel("  &Via", MenuPanel);
  viaLabel->setBuddy(PassVia);
  row1->addWidget(viaLabel);
  row1->addWidget(PassVia);
  auto* toLabel = new QLabel("  &To", MenuPanel);
  toLabel->setBuddy(StateList);
  row1->addWidget(toLabel);
  row1->addWidget(StateList);
  for (QWidget* w : std::initializer_list<QWidget*>{btFindPath, btLoadPath, btSavePath}) row1->addWidget(w);
  row1->addSpacing(12);
  row1->addWidget(rg1);
  row1->addWidget(labNumStates);
  row1->addWidget(rg2);
  row1->addWidget(labNumStates2);
  // The stretch takes the leftover width, so the first row's widgets stay packed to the left.
  row1->addStretch(1);

  auto* row2 = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{btCompareStates, btCompare12, btCompare21, btShow1, btShow2})
    row2->addWidget(w);
  row2->addSpacing(12);
  auto* fLabel = new QLabel("For&mula", MenuPanel);
  fLabel->setBuddy(ToFind);
  row2->addWidget(fLabel);
  // Stretch factor 1 gives the formula box all the spare width of the second row.
  row2->addWidget(ToFind, 1);
  for (QWidget* w : std::initializer_list<QWidget*>{btSaveSpecs, btLoadSpecs, btFindInRG}) row2->addWidget(w);

  grid->addLayout(row1, 0, 0);
  grid->addLayout(row2, 1, 0);
}

// Builds the central area: the view pages above the information tabs in a vertical splitter, all
// under the tool panel, and the status line at the bottom.
void TTavrixFace::BuildPages() {
  ViewerPage = new QTabWidget(this);
  ViewerPage->setObjectName("ViewerPage");
  ModelSheet = new QWidget(ViewerPage);
  ModelSheet->setObjectName("ModelSheet");
  ModelView = new TModelViewSlot(ModelSheet);
  (new QVBoxLayout(ModelSheet))->addWidget(ModelView);
  RGSheet = new QWidget(ViewerPage);
  RGSheet->setObjectName("RGSheet");
  RGView = new TRGViewSlot(RGSheet);
  (new QVBoxLayout(RGSheet))->addWidget(RGView);
  EditSheet = new QWidget(ViewerPage);
  EditSheet->setObjectName("EditSheet");
  TextEdit = PlainEditor(EditSheet, "TextEdit");
  btSaveEditor = new QPushButton("&Save", EditSheet);
  btSaveEditor->setObjectName("btSaveEditor");
  {
    auto* l = new QVBoxLayout(EditSheet);
    l->addWidget(btSaveEditor, 0, Qt::AlignLeft);
    l->addWidget(TextEdit, 1);
  }
  CheckPage = new TCheckPage(ViewerPage);
  // cbTimed is the Check page's own box under a second name, used by the options dialog's
  // connections and by ConnectCommands.
  cbTimed = CheckPage->cbTimed;
  // The order of the tabs fixes their indices, Model 0, RG 1, Editor 2, Check 3, which
  // ViewerPageChange and the constructor's setCurrentIndex(0) use.
  ViewerPage->addTab(ModelSheet, "Model");
  ViewerPage->addTab(RGSheet, "RG");
  ViewerPage->addTab(EditSheet, "Editor");
  ViewerPage->addTab(CheckPage, "Check");

  InfoPage = new QTabWidget(this);
  InfoPage->setObjectName("InfoPage");
  InfoPage->setTabPosition(QTabWidget::West);
  TDSheet = new QWidget(InfoPage);
  TDSheet->setObjectName("TDSheet");
  TimeDiagram = new TTimeDiagramSlot(TDSheet);
  (new QVBoxLayout(TDSheet))->addWidget(TimeDiagram);
  ErrorSheet = new QWidget(InfoPage);
  ErrorSheet->setObjectName("ErrorSheet");
  ListOfErrors = new QListWidget(ErrorSheet);
  ListOfErrors->setObjectName("ListOfErrors");
  (new QVBoxLayout(ErrorSheet))->addWidget(ListOfErrors);
  auto* xmlSheet = new QWidget(InfoPage);
  xmlSheet->setObjectName("XMLSheet");
  XMLeditor = PlainEditor(xmlSheet, "XMLeditor");
  btSaveXML = new QPushButton("Save model type to XML file", xmlSheet);
  btSaveXML->setObjectName("btSaveXML");
  {
    auto* l = new QVBoxLayout(xmlSheet);
    l->addWidget(btSaveXML, 0, Qt::AlignLeft);
    l->addWidget(XMLeditor, 1);
  }
  InfoPage->addTab(TDSheet, "State/Time");
  InfoPage->addTab(ErrorSheet, "Errors");
  InfoPage->addTab(xmlSheet, "XML");

  Splitter1 = new QSplitter(Qt::Vertical, this);
  Splitter1->setObjectName("Splitter1");
  Splitter1->addWidget(ViewerPage);
  Splitter1->addWidget(InfoPage);
  // Extra height is shared 3:2 between the view pages and the information tabs; e.g. 100 more
  // pixels give 60 above and 40 below.
  Splitter1->setStretchFactor(0, 3);
  Splitter1->setStretchFactor(1, 2);
  // Tall enough below for the three tabs on the left side.
  InfoPage->setMinimumHeight(230);

  auto* central = new QWidget(this);
  auto* v = new QVBoxLayout(central);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(MenuPanel);
  v->addWidget(Splitter1, 1);
  setCentralWidget(central);

  // QMainWindow::statusBar creates the bar on its first call.
  StatusBar1 = statusBar();
  StatusBar1->setObjectName("StatusBar1");
  StatusText = new QLabel(StatusBar1);
  StatusText->setObjectName("StatusText");
  // Stretch 1 lets the status label take the whole width of the bar.
  StatusBar1->addWidget(StatusText, 1);
}

void TTavrixFace::BuildMenu() {
  QMenu* file = menuBar()->addMenu("&File");
  file->setObjectName("menuFile");
  // A null menu puts the action directly on the menu bar, as Assemble and Options are placed.
  auto add = [this](QMenu* m, const char* name, const QString& caption, auto slot) {
    QAction* a = m ? m->addAction(caption) : menuBar()->addAction(caption);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  add(file, "actOpen", "&Open", &TTavrixFace::OpenModel)->setShortcut(QKeySequence::Open);
  // The submenu's entries are added later by FillRecentMenu.
  RecentMenu = file->addMenu("&Recent models");
  RecentMenu->setObjectName("menuRecent");
  add(file, "actRG2BMP", "&RG 2 BMP", &TTavrixFace::SaveGraphPicture);
  add(file, "actModel2BMP", "&Model 2 BMP", &TTavrixFace::SaveModelPicture);
  file->addSeparator();
  // Exit closes the window, so it goes through closeEvent like any other close.
  add(file, "actExit", "E&xit", &QWidget::close);
  add(nullptr, "actAssemble", "&Assemble", &TTavrixFace::BuildModel);
  QMenu* analyze = menuBar()->addMenu("A&nalyze");
  analyze->setObjectName("menuAnalyze");
  add(analyze, "actBuildSpace", "&Build space", &TTavrixFace::CreateRG);
  add(analyze, "actCallTORV", "&Call TORV", &TTavrixFace::CallTORV);
  add(analyze, "actSearchState", "&Search for a state", &TTavrixFace::SearchForState);
  add(analyze, "actMakePath", "&Make path", &TTavrixFace::FindAndShowPath);
  add(nullptr, "actOptions", "O&ptions", &TTavrixFace::ShowOptions);
}

void TTavrixFace::ConnectCommands() {
  connect(btModel, &QPushButton::clicked, this, &TTavrixFace::OpenModel);
  connect(btBuild, &QPushButton::clicked, this, &TTavrixFace::BuildModel);
  connect(btCreateRG, &QPushButton::clicked, this, &TTavrixFace::CreateRG);
  connect(btStopGeneration, &QPushButton::clicked, this, &TTavrixFace::StopGeneration);
  connect(ShowRGbox, &QCheckBox::toggled, this, &TTavrixFace::GeoToggled);
  connect(btFindPath, &QPushButton::clicked, this, &TTavrixFace::FindAndShowPath);
  connect(btLoadPath, &QPushButton::clicked, this, &TTavrixFace::LoadPathFile);
  connect(btSavePath, &QPushButton::clicked, this, &TTavrixFace::SavePathFile);
  connect(btCompareStates, &QPushButton::clicked, this, &TTavrixFace::CompareStates);
  connect(btCompare12, &QPushButton::clicked, this, [this] { CompareTopology(1); });
  connect(btCompare21, &QPushButton::clicked, this, [this] { CompareTopology(2); });
  connect(btShow1, &QPushButton::clicked, this, [this] { ShowStateOf(1); });
  connect(btShow2, &QPushButton::clicked, this, [this] { ShowStateOf(2); });
  connect(btSaveSpecs, &QPushButton::clicked, this, &TTavrixFace::SaveSpecifications);
  connect(btLoadSpecs, &QPushButton::clicked, this, &TTavrixFace::LoadSpecifications);
  connect(btFindInRG, &QPushButton::clicked, this, &TTavrixFace::FindInRG);
  connect(btSaveEditor, &QPushButton::clicked, this, &TTavrixFace::SaveEditor);
  connect(btSaveXML, &QPushButton::clicked, this, &TTavrixFace::SaveXML);
  connect(ListOfErrors, &QListWidget::currentRowChanged, this, &TTavrixFace::ErrorEntryChosen);
  // Key presses in these three fields pass through eventFilter, which acts only on PassVia's keys
  // and hands every other event on to TTavrixGeneric.
  PassVia->lineEdit()->installEventFilter(this);
  PassVia->view()->installEventFilter(this);
  ToFind->lineEdit()->installEventFilter(this);

  TCheckPage* c = CheckPage;
  connect(c->btCheckOnTheFly, &QPushButton::clicked, this, &TTavrixFace::CheckOnTheFly);
  connect(c->btResume, &QPushButton::clicked, this, &TTavrixFace::ResumeCheck);
  connect(c->btGenerateRG, &QPushButton::clicked, this, &TTavrixFace::GenerateRG);
  connect(c->btSaveRG, &QPushButton::clicked, this, &TTavrixFace::SaveRG);
  connect(c->btFindDeadlock, &QPushButton::clicked, this, &TTavrixFace::FindDeadlock);
  // idClicked is emitted only on a click, so a button checked from code does not run
  // TakeOverFiringRules.
  connect(c->SpontRule, &QButtonGroup::idClicked, this, [this] { TakeOverFiringRules(); });
  connect(c->GreedyRule, &QButtonGroup::idClicked, this, [this] { TakeOverFiringRules(); });
  // textEdited comes only from typing, not from setText, so filling the box from code sets no
  // limit.
  connect(c->RGSizeLimit, &QLineEdit::textEdited, this,
          [this](const QString& t) { explorer_->SetSizeLimit(t.toStdString()); });
  // The group's id plus one becomes the active store number; e.g. id 1 selects store 2.
  connect(c->ActiveStore, &QButtonGroup::idClicked, this, [this](int id) { explorer_->ActiveRGNumber = id + 1; });
  connect(c->cbRecursive, &QCheckBox::toggled, this, [this] { TakeOverFiringRules(); });
  connect(c->btCheckZorik, &QPushButton::clicked, this, &TTavrixFace::CheckWithZorik);
  connect(c->btCheckAll, &QPushButton::clicked, this, &TTavrixFace::CheckAll);
  connect(c->btGenerateRead, &QPushButton::clicked, this, &TTavrixFace::GenerateAndRead);
  connect(c->btReadRG, &QPushButton::clicked, this, &TTavrixFace::ReadRG);
  connect(c->cbTimed, &QCheckBox::clicked, this, &TTavrixFace::TimedClicked);
  connect(c->btStop, &QPushButton::clicked, this, &TTavrixFace::StopPressed);
  connect(c->btNext, &QPushButton::clicked, this, &TTavrixFace::NextStepPressed);
  connect(c->btResetRG, &QPushButton::clicked, this, &TTavrixFace::ResetRG);
  connect(c->btTulip, &QPushButton::clicked, this, &TTavrixFace::SaveTulip);
  connect(c->btPaths, &QPushButton::clicked, this, &TTavrixFace::FindPaths);
  connect(c->PathsView, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { PathRowChosen(CheckPage->PathsView->indexOfTopLevelItem(item)); });

  // The signal carries only the store number; the slot takes the latest pair itself, which also
  // clears the pending flag, so the relay may signal again.
  connect(&relay_, &TExplorerRelay::stateNumber, this, [this](int store) {
    RequireGuiThread(this, "stateNumber");
    quint32 states = 0, arcs = 0;
    relay_.TakeStateNumber(store, states, arcs);
    SetStateNumber(store, states, arcs);
  });
  // These use the default connection type, so signals emitted from the explorer's worker arrive
  // queued on this window's thread.
  connect(&relay_, &TExplorerRelay::status, this, &TTavrixFace::OnStatus);
  connect(&relay_, &TExplorerRelay::progress, this, &TTavrixFace::OnProgress);
  connect(&relay_, &TExplorerRelay::checkLabel, this, &TTavrixFace::OnCheckLabel);
  connect(&relay_, &TExplorerRelay::stateBoxText, this, &TTavrixFace::OnStateBoxText);
  connect(&relay_, &TExplorerRelay::stateBoxList, this, &TTavrixFace::OnStateBoxList);
  connect(&relay_, &TExplorerRelay::runEnded, this, &TTavrixFace::OnRunEnded);
}

// ---- updates (window thread only) ----

void TTavrixFace::SetStateNumber(int store, quint32 states, quint32 arcs) {
  RequireGuiThread(this, "SetStateNumber");
  // Store 2 writes the second label; any other store number writes the first.
  QLabel* l = store == 2 ? labNumStates2 : labNumStates;
  l->setText(QString::fromStdString(explorer::StateNumberText(states, arcs)));
}

void TTavrixFace::ErrorMsg(const QString& text) {
  RequireGuiThread(this, "ErrorMsg");
  // The red color stays until the next StatusMsg sets black again.
  StatusText->setStyleSheet("color: red;");
  StatusText->setText(text);
}

void TTavrixFace::StatusMsg(const QString& text) {
  RequireGuiThread(this, "StatusMsg");
  StatusText->setStyleSheet("color: black;");
  StatusText->setText(text);
}

void TTavrixFace::OnStatus(const QString& message) { StatusMsg(message); }
// Taking the text also clears the relay's pending flag, so the next progress text sends a new
// signal.
void TTavrixFace::OnProgress() { StatusMsg(relay_.TakeProgress()); }

void TTavrixFace::OnCheckLabel(const QString& message) {
  RequireGuiThread(this, "CheckLabel");
  CheckPage->StatusLabel->setText(message);
}

void TTavrixFace::OnStateBoxText(const QString& text) {
  RequireGuiThread(this, "StateBoxText");
  StateList->setEditText(text);
}

void TTavrixFace::OnStateBoxList(const QList<quint32>& entries) {
  RequireGuiThread(this, "StateBoxList");
  // The text in the field is saved before the items are replaced and put back afterwards, so
  // refilling the list leaves what the user sees unchanged.
  QString text = StateList->currentText();
  StateList->clear();
  for (quint32 n : entries) StateList->addItem(QString::number(n));
  StateList->setEditText(text);
}

void TTavrixFace::OnRunEnded(int, int) {
  RequireGuiThread(this, "RunEnded");
  // Waits for the worker before reading the active store, so the counts shown come from the
  // finished run.
  explorer_->Wait();
  CheckPage->btStop->setEnabled(false);
  if (explorer::TStateList* store = explorer_->ActiveStore())
    SetStateNumber(explorer_->ActiveRGNumber, store->Count(), static_cast<quint32>(store->Arcs.size()));
  // The graph is redrawn only while Geo is checked.
  if (ShowRGbox->isChecked()) RGView->ShowGraph(explorer_->ActiveStore());
}

void TTavrixFace::ViewerPageChange(int page) {
  // Page numbers outside the tab range are ignored.
  if (page >= 0 && page < ViewerPage->count()) ViewerPage->setCurrentIndex(page);
}

void TTavrixFace::ReDraw() {
  ModelView->update();
  RGView->update();
  TimeDiagram->update();
}

void TTavrixFace::ChangeEditedState(int store, std::uint32_t state) {
  // The state window always shows the state; the shared selection moves only when that store is
  // the active one.
  StateWindow->ShowState(explorer_->Store(store), state);
  if (store == explorer_->ActiveRGNumber && Selected) Selected->setCurrentState(state);
}

// ---- window life ----

void TTavrixFace::RestoreGeometry() {
  QSettings s("quvo", "quvo");
  // When nothing saved restores, as on the first run, the window takes 1280 by 820.
  if (!restoreGeometry(s.value("window/geometry").toByteArray())) resize(1280, 820);
  Splitter1->restoreState(s.value("window/splitter").toByteArray());
  recent_ = s.value("recent").toStringList();
  FillRecentMenu();
}

// Saves geometry, splitter state and the recent list, asks the explorer to stop without waiting
// (the destructor waits), closes the two parentless windows and the options dialog, then accepts
// the close.
void TTavrixFace::closeEvent(QCloseEvent* event) {
  QSettings s("quvo", "quvo");
  s.setValue("window/geometry", saveGeometry());
  s.setValue("window/splitter", Splitter1->saveState());
  s.setValue("recent", recent_);
  explorer_->Stop();
  TreeWindow->close();
  StateWindow->close();
  CloseOptions();
  event->accept();
}

// Moves the file to the front without duplicates and keeps at most eight, e.g. adding b to [a, b,
// c] gives [b, a, c]; the list is saved at once, not only on close.
void TTavrixFace::AddRecent(const QString& file) {
  recent_.removeAll(file);
  recent_.prepend(file);
  while (recent_.size() > 8) recent_.removeLast();
  QSettings("quvo", "quvo").setValue("recent", recent_);
  FillRecentMenu();
}

void TTavrixFace::FillRecentMenu() {
  RecentMenu->clear();
  for (int i = 0; i < recent_.size(); ++i) {
    QString f = recent_[i];
    // Entries show their 1-based number as mnemonic and only the file name; the tooltip holds the
    // full path.
    QAction* a = RecentMenu->addAction(QString("&%1 %2").arg(i + 1).arg(QFileInfo(f).fileName()));
    a->setToolTip(f);
    // f is captured by value, so each action opens its own file even after recent_ changes.
    connect(a, &QAction::triggered, this, [this, f] { OpenModelFile(f); });
  }
  RecentMenu->setEnabled(!recent_.isEmpty());
}

bool TTavrixFace::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    // Enter in PassVia's text field and Space in its drop-down list are consumed here and passed
    // to PassViaKey as true and false.
    if (watched == PassVia->lineEdit() && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
      PassViaKey(true);
      return true;
    }
    if (watched == PassVia->view() && k->key() == Qt::Key_Space) {
      PassViaKey(false);
      return true;
    }
  }
  return TTavrixGeneric::eventFilter(watched, event);
}

void TTavrixFace::ViewOptionsToViews() {
  const OptionSettings& o = options_->Settings();
  // Starts from the graph view's current options and changes only the two switches; SetOptions is
  // called only when one of them differs from what the view has.
  explorer::GraphDrawOptions g = RGView->View()->options();
  g.ShowTransitionSteps = o.RGShowTrans;
  g.ShowStateDelays = o.RGShowDelay;
  if (g.ShowTransitionSteps != RGView->View()->options().ShowTransitionSteps ||
      g.ShowStateDelays != RGView->View()->options().ShowStateDelays)
    RGView->SetOptions(g);
  // The model view gets a freshly constructed ModelDrawOptions each time, so any field not set
  // below keeps that struct's default.
  views::ModelDrawOptions m;
  m.StraightenArcs = o.DirectLinesToNext;
  m.AlignToGrid = o.Normalize;
  m.ShowEventArcs = o.ShowEventArcs;
  m.ShowCondArcs = o.ShowCondArcs;
  m.ShowTimeIntervals = o.ShowTimeIntervals;
  m.ShowSymbolicNames = o.ShowSymbolicNames;
  m.FBShape = o.FBShape;
  ModelView->SetOptions(m);
}

}  // namespace quvo::ui
