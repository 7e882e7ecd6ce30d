// The commands of the main window: model (Open, Build, Errors, editors, formula list), native explorer
// (runs, paths, comparisons, files) and the small rules around them.
#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCursor>
#include <QTreeWidget>

#include "explorer/graphfiles.h"
#include "model/text.h"
#include "ui/checkpage.h"
#include "ui/formoptions.h"
#include "ui/tavrixface.h"
#include "ui/viewslots.h"
#include "ui/windowtext.h"

namespace quvo::ui {

namespace {
// Q and S convert between std::string and QString, with the std::string side taken as UTF-8 by
// Qt's fromStdString and toStdString.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Splitting keeps empty parts, so an empty editor gives one empty line and text that ends in a
// newline gives a trailing empty entry.
QStringList LinesOf(const QPlainTextEdit* e) { return e->toPlainText().split('\n'); }
}  // namespace

// Any std::exception thrown by the body goes to ReportException, and the command ends there.
// Whatever the body changed before the throw stays changed. Exceptions not derived from
// std::exception pass through.
void TTavrixFace::Guard(const std::function<void()>& body) {
  try {
    body();
  } catch (const std::exception& e) {
    ReportException(e.what());
  }
}

// Either kind of run counts: a native explorer run or an engine run. So every command that checks
// this refuses while either one is going.
bool TTavrixFace::RunInProgress() const { return explorer_->Running() || EngineActive(); }

// Returns true and shows the busy message while a run is going. Callers return at once on true, so
// this check comes before anything they change.
bool TTavrixFace::RefuseWhileRunning() {
  if (!RunInProgress()) return false;
  StatusMsg(explorer::kBusyMessage);
  return true;
}

void TTavrixFace::TakeOverFiringRules() {
  // The Check page's choices go into the options ("Spont Mode", "Greedy Mode", "Recursive Model Checking").
  OptionsFromCheckPage();
}

// ---- model ----

void TTavrixFace::OpenModel() {
  if (RefuseWhileRunning()) return;
  FileRequest r;
  r.Caption = "Open model";
  r.Filter = "NCES modules (*.xml *.fbt)";
  // On the first call the dialog starts in AppFolder/src when that directory exists, else in
  // AppFolder. Later calls start in the folder of the last chosen model.
  if (lastModelFolder_.isEmpty()) {
    QString src = Q(ctx_.AppFolder + "/src");
    lastModelFolder_ = QFileInfo(src).isDir() ? src : Q(ctx_.AppFolder);
  }
  r.Folder = lastModelFolder_;
  QString file = ChooseFile(r);
  // An empty result ends the command with nothing changed.
  if (file.isEmpty()) return;
  // The folder is remembered before loading, so a load that fails still leaves the next dialog in
  // that folder.
  lastModelFolder_ = QFileInfo(file).absolutePath();
  OpenModelFile(file);
}

// Returns true only when the whole body ran without an exception. The views, both state counters,
// the error list and the XML editor are emptied before the file is even checked. So a missing or
// failing file leaves the window empty rather than still showing the previous model.
bool TTavrixFace::OpenModelFile(const QString& file) {
  if (RefuseWhileRunning()) return false;
  bool ok = false;
  Guard([&] {
    // The stores share the flat net's elements: they go before the model that owns them.
    explorer_->SetModel(nullptr, nullptr);
    TimeDiagram->Clear();
    RGView->ShowGraph(nullptr);
    ModelView->ShowModel(nullptr);
    ShowRGbox->setChecked(false);
    SetStateNumber(1, 0, 0);
    SetStateNumber(2, 0, 0);
    ListOfErrors->clear();
    XMLeditor->clear();
    xmlFile_.clear();
    QString path = QFileInfo(file).absoluteFilePath();
    // Thrown here so Guard reports it like a load failure; the views are already cleared by then.
    if (!QFileInfo(path).isFile()) throw model::ModelException("Cannot open file " + S(file));
    project_->Load(S(path));
    // The file joins the recent list only after Load has returned without throwing.
    AddRecent(path);
    // This sets xmlFile_, which ErrorEntryChosen compares against before reloading the editor.
    ShowXmlFile(path);
    ok = true;
  });
  return ok;
}

void TTavrixFace::BuildModel() {
  if (RefuseWhileRunning()) return;
  Guard([&] {
    // The model options go into the context before Build, so the build uses the current dialog
    // settings.
    ApplyOptionsToModel();
    ListOfErrors->clear();
    // While the project is unbuilt, the explorer and views are detached before Build creates the
    // flat net.
    if (!project_->IsBuilt()) {
      explorer_->SetModel(nullptr, nullptr);
      TimeDiagram->Clear();
      RGView->ShowGraph(nullptr);
      SetStateNumber(1, 0, 0);
      SetStateNumber(2, 0, 0);
    }
    bool wasBuilt = project_->IsBuilt();
    project_->Build();
    // Explorer and model view are attached only when the project goes from unbuilt to built. For
    // example, the first successful Build has wasBuilt false and IsBuilt true, so it attaches. A
    // second Build has wasBuilt true and returns here, as does a build after which IsBuilt is
    // still false.
    if (wasBuilt || !project_->IsBuilt()) return;
    explorer_->SetModel(project_->FlatNet.get(), project_->Root.get());
    ModelView->ShowModel(project_->Root.get());
    ModelsBuilt();
  });
}

// errorEntries_ holds the errors first, then the warnings. ErrorEntryChosen looks an entry up by
// the row index of ListOfErrors.
void TTavrixFace::ShowErrorList() {
  ListOfErrors->clear();
  for (const std::string& l : model::ErrorPageLines(ctx_.ModelErrors, ctx_.ModelWarnings)) ListOfErrors->addItem(Q(l));
  errorEntries_.clear();
  for (const auto& e : ctx_.ModelErrors) errorEntries_.push_back(e);
  for (const auto& e : ctx_.ModelWarnings) errorEntries_.push_back(e);
  InfoPage->setCurrentWidget(ErrorSheet);
}

void TTavrixFace::ShowXmlFile(const QString& path) {
  std::string text;
  // Every line read gets a newline appended, so the editor text always ends in one.
  for (const std::string& l : model::ReadLines(S(path))) text += l + "\n";
  XMLeditor->setPlainText(Q(text));
  xmlFile_ = path;
}

// The file of an error is found in this order. FBName is used as a path when that file exists.
// Otherwise FBName is looked up as a module name, and then Par1 is. If none gives an existing
// file, nothing happens.
void TTavrixFace::ErrorEntryChosen(int row) {
  if (row < 0 || row >= static_cast<int>(errorEntries_.size())) return;
  Guard([&] {
    const model::ErrorRec& e = errorEntries_[static_cast<std::size_t>(row)];
    std::string file = e.FBName;
    if (file.empty() || !model::FileExists(file)) file = ctx_.FindModuleFile(e.FBName);
    if (file.empty()) file = ctx_.FindModuleFile(e.Par1);
    if (file.empty() || !model::FileExists(file)) return;
    QString path = QFileInfo(Q(file)).absoluteFilePath();
    // The editor is reloaded only when it shows another file, so edits made to the current file
    // are kept.
    if (xmlFile_ != path) ShowXmlFile(path);
    // The text searched for is Par1, or Par2 when Par1 is empty. find with no cursor returns the
    // first occurrence from the start of the document.
    QString quoted = Q(e.Par1.empty() ? e.Par2 : e.Par1);
    if (quoted.isEmpty()) return;
    QTextCursor found = XMLeditor->document()->find(quoted);
    // When the text is not found, the pages stay as they are, although the editor may already hold
    // the newly loaded file.
    if (found.isNull()) return;
    ViewerPage->setCurrentWidget(EditSheet);
    InfoPage->setCurrentIndex(2);
    XMLeditor->setTextCursor(found);
    XMLeditor->ensureCursorVisible();
  });
}

void TTavrixFace::SaveEditor() {
  FileRequest r{true, "Save", Q(ctx_.AppFolder), "", "All files (*)", ""};
  QString file = ChooseFile(r);
  if (file.isEmpty()) return;
  Guard([&] {
    std::vector<std::string> lines;
    // The TextEdit content is written line by line as LinesOf splits it.
    for (const QString& l : LinesOf(TextEdit)) lines.push_back(S(l));
    model::WriteLines(S(file), lines);
  });
}

void TTavrixFace::SaveXML() {
  // Proposes the loaded XML file's own name and folder, or model.xml in AppFolder when none is
  // loaded.
  QString name = xmlFile_.isEmpty() ? "model.xml" : QFileInfo(xmlFile_).fileName();
  QString folder = xmlFile_.isEmpty() ? Q(ctx_.AppFolder) : QFileInfo(xmlFile_).absolutePath();
  FileRequest r{true, "Save model type to XML file", folder, name, "XML files (*.xml)", "xml"};
  QString file = ChooseFile(r);
  if (file.isEmpty()) return;
  Guard([&] {
    std::vector<std::string> lines;
    // What is written is the editor's text, including unsaved edits, not the file on disk.
    for (const QString& l : LinesOf(XMLeditor)) lines.push_back(S(l));
    model::WriteLines(S(file), lines);
  });
}

// ---- formula box ----

std::vector<std::string> TTavrixFace::FormulaList() const {
  std::vector<std::string> list;
  // Only the box's items are listed; text typed into the edit field but not added is left out.
  for (int i = 0; i < ToFind->count(); ++i) list.push_back(S(ToFind->itemText(i)));
  return list;
}

void TTavrixFace::SetFormulaList(const std::vector<std::string>& lines) {
  ToFind->clear();
  for (const std::string& l : lines) ToFind->addItem(Q(l));
  // The first formula goes into the edit field; an empty list clears the field.
  ToFind->setEditText(lines.empty() ? QString() : Q(lines.front()));
}

void TTavrixFace::SaveSpecifications() {
  // The proposed name and folder come from the model file and AppFolder, as FormulaListFile
  // derives them.
  QFileInfo proposed(Q(FormulaListFile(project_->ModelFile, ctx_.AppFolder)));
  FileRequest r{true, "Save the list of specifications", proposed.absolutePath(), proposed.fileName(),
                "Specification formulae (*.fla)", "fla"};
  QString file = ChooseFile(r);
  if (file.isEmpty()) return;
  Guard([&] { model::WriteLines(S(file), FormulaList()); });
}

void TTavrixFace::LoadSpecifications() {
  QFileInfo proposed(Q(FormulaListFile(project_->ModelFile, ctx_.AppFolder)));
  FileRequest r{false, "Load a list of specifications", proposed.absolutePath(), proposed.fileName(),
                "Specification formulae (*.fla)", "fla"};
  QString file = ChooseFile(r);
  if (file.isEmpty()) return;
  Guard([&] { SetFormulaList(model::ReadLines(S(file))); });
}

void TTavrixFace::RecordFormulaHistory() {
  std::vector<std::string> list = FormulaList();
  std::size_t before = list.size();
  std::string error;
  // The bridge may append the current formula to list and also write the history to disk. saved
  // and error report the write.
  bool saved = bridge::RecordFormulaHistory(S(ToFind->currentText()), list, ctx_.AppFolder, error);
  // Only the last entry of the grown list is added to the box. addItem sets the edit text when the
  // box was empty, so the typed formula is put back afterwards.
  if (list.size() != before) {
    QString text = ToFind->currentText();
    ToFind->addItem(Q(list.back()));
    ToFind->setEditText(text);
  }
  // The history is a convenience: a start folder that cannot be written does not stop the command.
  if (!saved && !error.empty()) StatusMsg(Q(error));
}

// ---- explorer runs ----

void TTavrixFace::CreateRG() {
  if (RefuseWhileRunning()) return;
  // The dialog's current settings go to the explorer before every start. RunStarted is called only
  // when the explorer accepts the start.
  OptionsToExplorer();
  if (explorer_->StartGeneration(explorer::GenerationModes::WholeGraph)) RunStarted();
}

// Runs exactly the same whole-graph generation as CreateRG.
void TTavrixFace::OnlyCheckModel() { CreateRG(); }

void TTavrixFace::GenerateRG() {
  if (RefuseWhileRunning()) return;
  // Unlike CreateRG, the Check page's firing rules and the engine options are taken over first.
  TakeOverFiringRules();
  PrepareEngineOptions();
  OptionsToExplorer();
  if (explorer_->StartGeneration(explorer::GenerationModes::WholeGraph)) RunStarted();
}

void TTavrixFace::FindDeadlock() {
  if (RefuseWhileRunning()) return;
  OptionsToExplorer();
  // Same as CreateRG but in deadlock-search mode.
  if (explorer_->StartGeneration(explorer::GenerationModes::FindDeadlock)) RunStarted();
}

void TTavrixFace::RunStarted() {
  TimeDiagram->Clear();
  // The run writes the store: the views let go of it until it has ended (the graph comes back then when
  // "Geo" is set).
  RGView->ShowGraph(nullptr);
  ModelView->ForgetStore();
  // Stop is enabled here for any run started through these commands.
  CheckPage->btStop->setEnabled(true);
}

void TTavrixFace::StopGeneration() { explorer_->Stop(); }

void TTavrixFace::StartSearch(explorer::SearchCommand command) {
  if (RefuseWhileRunning()) return;
  // Without a generator, or with a blank formula, the command ends silently.
  if (!explorer_->Generator() || model::Trim(S(ToFind->currentText())).empty()) return;
  // The formula is recorded before the start, so it joins the history even when the explorer
  // refuses the search.
  RecordFormulaHistory();
  OptionsToExplorer();
  if (explorer_->StartSearch(S(ToFind->currentText()), command)) RunStarted();
}

void TTavrixFace::FindInRG() { StartSearch(explorer::SearchCommand::FindInRG); }

void TTavrixFace::CheckOnTheFly() {
  if (RefuseWhileRunning()) return;
  // Engine options are prepared before StartSearch repeats the busy check and starts the
  // on-the-fly check.
  PrepareEngineOptions();
  StartSearch(explorer::SearchCommand::CheckOnTheFly);
}

void TTavrixFace::ResumeCheck() { StartSearch(explorer::SearchCommand::Resume); }
void TTavrixFace::SearchForState() { StartSearch(explorer::SearchCommand::Menu); }

void TTavrixFace::PostCheckModel() {
  if (explorer::TStateList* store = explorer_->ActiveStore()) explorer_->PostCheck(*store);
}

void TTavrixFace::GeoToggled(bool on) {
  // Turning Geo on during a run is undone at once. The blocker keeps setChecked(false) from
  // emitting toggled and re-entering this slot. Turning it off is always allowed and releases the
  // graph view.
  if (on && RunInProgress()) {
    StatusMsg(explorer::kBusyMessage);
    QSignalBlocker b(ShowRGbox);
    ShowRGbox->setChecked(false);
    return;
  }
  RGView->ShowGraph(on ? explorer_->ActiveStore() : nullptr);
  if (on) ViewerPage->setCurrentWidget(RGSheet);
}

void TTavrixFace::ResetRG() {
  // The views are refreshed only when the explorer reports that it reset the graph.
  if (explorer_->ResetRG()) {
    TimeDiagram->Clear();
    ModelView->ForgetStore();
    RGView->ShowGraph(ShowRGbox->isChecked() ? explorer_->ActiveStore() : nullptr);
  }
}

// ---- paths ----

std::vector<std::uint32_t> TTavrixFace::Intermediate() const {
  std::vector<std::uint32_t> list;
  // toUInt gives 0 for item text that is not a number.
  for (int i = 0; i < PassVia->count(); ++i) list.push_back(PassVia->itemText(i).toUInt());
  return list;
}

// With enter, the typed number is added after AddIntermediateState checks it against the active
// store's state count. The count is 0 while the explorer runs or no store exists. Without enter,
// the row selected in the popup is removed. The box is then rebuilt from the list. For example,
// items 3 and 7 with row 0 removed leave just 7.
void TTavrixFace::PassViaKey(bool enter) {
  std::vector<std::uint32_t> list = Intermediate();
  if (enter) {
    explorer::TStateList* store = explorer_->Running() ? nullptr : explorer_->ActiveStore();
    if (!AddIntermediateState(list, S(PassVia->currentText()), store ? store->Count() : 0)) return;
  } else {
    int row = PassVia->view()->currentIndex().row();
    if (row < 0 || row >= static_cast<int>(list.size())) return;
    list.erase(list.begin() + row);
  }
  QString text = PassVia->currentText();
  PassVia->clear();
  for (std::uint32_t n : list) PassVia->addItem(QString::number(n));
  // After an add, the edit field is emptied for the next number; after a removal, the typed text
  // stays.
  PassVia->setEditText(enter ? QString() : text);
}

// Transitions come first, then places, and only those whose tick entry is set. A tick list shorter
// than its name list leaves the remaining names out. Number is the 1-based position in the name
// list, so the third transition, if ticked, gives Number 3.
std::vector<TTimeDiagramSlot::Row> TTavrixFace::DiagramRows() const {
  const model::TimOptions& o = project_->Opt;
  std::vector<TTimeDiagramSlot::Row> rows;
  for (std::size_t j = 0; j < o.TrList.size(); ++j)
    if (j < o.TrChkInfo.size() && o.TrChkInfo[j]) rows.push_back({o.TrList[j], true, static_cast<std::uint32_t>(j + 1)});
  for (std::size_t j = 0; j < o.PlList.size(); ++j)
    if (j < o.PlChkInfo.size() && o.PlChkInfo[j]) rows.push_back({o.PlList[j], false, static_cast<std::uint32_t>(j + 1)});
  return rows;
}

// The path is marked in the graph and model views before the diagram checks. So the marks show
// even when no variables are ticked or the diagram refuses.
void TTavrixFace::ShowCurrentPath() {
  const auto* path = explorer_->CurrentPath.get();
  if (!path || path->Count == 0) return;
  std::vector<std::uint32_t> states(path->begin(), path->end());
  RGView->MarkPath(states);
  ModelView->MarkPath(states);
  std::vector<TTimeDiagramSlot::Row> rows = DiagramRows();
  if (rows.empty()) {
    StatusMsg("No variables to show.");
    return;
  }
  // The Gantt setting is read from the options each time, so a change applies to the next path
  // shown.
  TimeDiagram->View()->setGantt(options_->Settings().GanntChart);
  // A non-empty refusal goes to the status bar, and the info page stays where it was.
  if (QString refusal = TimeDiagram->ShowPath(states, explorer_->Generator(), rows); !refusal.isEmpty()) {
    StatusMsg(refusal);
    return;
  }
  InfoPage->setCurrentWidget(TDSheet);
}

void TTavrixFace::FindAndShowPath() {
  if (RefuseWhileRunning()) return;
  std::uint32_t from = 0, to = 0;
  // The start state comes from Edit1 and the end state from StateList. Both must parse, or the
  // command ends silently.
  if (!ParseStateNumber(S(Edit1->text()), from) || !ParseStateNumber(S(StateList->currentText()), to)) return;
  if (explorer_->MakePath(from, to, Intermediate())) ShowCurrentPath();
}

QString TTavrixFace::ModelFolder() const {
  return project_->ModelFile.empty() ? Q(ctx_.AppFolder) : QFileInfo(Q(project_->ModelFile)).absolutePath();
}

QString TTavrixFace::ModelBaseName(const char* fallback) const {
  // completeBaseName strips only the last suffix, so "a.b.xml" gives "a.b".
  return project_->ModelFile.empty() ? QString(fallback) : QFileInfo(Q(project_->ModelFile)).completeBaseName();
}

void TTavrixFace::LoadPathFile() {
  if (RefuseWhileRunning()) return;
  // The generator and its first graph are checked before the dialog, so no file is asked for when
  // the path could not be shown.
  if (!explorer_->Generator() || !explorer_->Generator()->RG1) {
    explorer_->LoadPath({});  // the refusal message
    return;
  }
  FileRequest r{false, "Load and show a path", ModelFolder(), ModelBaseName("path") + ".pth", "Path (*.pth)", "pth"};
  QString file = ChooseFile(r);
  if (file.isEmpty()) return;
  if (explorer_->LoadPath(S(file))) ShowCurrentPath();
}

void TTavrixFace::SavePathFile() {
  if (RefuseWhileRunning()) return;
  // The numbers of the ticked places go with the path into the file.
  std::vector<std::uint32_t> placeRows;
  for (const auto& row : DiagramRows())
    if (!row.Transition) placeRows.push_back(row.Number);
  if (!explorer::Filled(explorer_->CurrentPath.get()) || !explorer_->ActiveStore()) {
    explorer_->SavePath({}, placeRows);  // the refusal message
    return;
  }
  FileRequest r{true, "Save path", ModelFolder(), ModelBaseName("path") + ".pth", "Path (*.pth)", "pth"};
  QString file = ChooseFile(r);
  if (file.isEmpty()) return;
  explorer_->SavePath(S(file), placeRows);
}

void TTavrixFace::FindPaths() {
  if (RefuseWhileRunning()) return;
  std::uint32_t from = 0, to = 0;
  if (!ParseStateNumber(S(Edit1->text()), from) || !ParseStateNumber(S(StateList->currentText()), to)) return;
  std::int64_t maxPaths = 0, limit = 0, v = 0;
  // MaxPaths is accepted only from 0 to 0xFFFFFFFF, so the later cast to uint32 keeps its value.
  // Any other text leaves it 0.
  bool maxOk = model::ParseInt64(model::Trim(S(CheckPage->MaxPaths->text())), v) && v >= 0 && v <= 0xFFFFFFFFll;
  if (maxOk) maxPaths = v;
  bool limitOk = model::ParseInt64(model::Trim(S(CheckPage->PathLimit->text())), v) && v >= 0;
  // The limit is taken only when both fields parse. For example, MaxPaths "10" with PathLimit "50"
  // gives 10 and 50. MaxPaths "-1" with PathLimit "50" gives 0 and 0.
  if (maxOk && limitOk) limit = v;
  CheckPage->PathsView->clear();
  // Stop is enabled only around the call, which returns when the search has ended, and is disabled
  // again after it.
  CheckPage->btStop->setEnabled(true);
  bool ok = explorer_->FindAllPaths(from, to, static_cast<std::uint32_t>(maxPaths), CheckPage->LimitKind->currentIndex(),
                                    static_cast<std::uint64_t>(limit));
  CheckPage->btStop->setEnabled(false);
  if (!ok) return;
  // One row per found path: its 1-based number, state count, duration and line text.
  for (std::size_t i = 0; i < explorer_->Paths.size(); ++i) {
    const explorer::TPathList& p = explorer_->Paths[i];
    auto* item = new QTreeWidgetItem(CheckPage->PathsView);
    item->setText(0, QString::number(i + 1));
    item->setText(1, QString::number(p.Count));
    item->setText(2, QString::number(p.Duration));
    item->setText(3, Q(p.Line()));
  }
}

void TTavrixFace::PathRowChosen(int row) {
  if (row < 0 || row >= static_cast<int>(explorer_->Paths.size())) return;
  // A new SmallListLong made from the chosen path becomes CurrentPath, which ShowCurrentPath then
  // reads.
  explorer_->CurrentPath = std::make_unique<explorer::SmallListLong>(explorer_->Paths[static_cast<std::size_t>(row)]);
  ShowCurrentPath();
}

// ---- comparisons and states ----

void TTavrixFace::CompareStates() {
  explorer::SmallListLong unique;
  std::vector<explorer::CompareMessage> msgs;
  if (!explorer_->CompareStates(unique, msgs)) return;
  // The states the comparison reports as unique are highlighted in the graph view. Its messages go
  // to the terminal.
  RGView->MarkStates(std::vector<std::uint32_t>(unique.begin(), unique.end()));
  ShowCompareMessages(msgs);
}

void TTavrixFace::CompareTopology(int first) {
  std::vector<explorer::CompareMessage> msgs;
  bool equivalent = false;
  // first selects the store: 2 selects store 2 in the state window, and any other value selects
  // store 1.
  if (!explorer_->CompareStructure(first, msgs, equivalent)) return;
  ShowCompareMessages(msgs);
  if (equivalent) return;
  // The last state that did not match goes to the state window.
  for (auto it = msgs.rbegin(); it != msgs.rend(); ++it)
    if (it->Kind == "State ") {
      std::uint32_t n = 0;
      // The state number is the run of digits the message text starts with. For example, "17
      // differs" gives "17", and text with no leading digit gives an empty head that does not
      // parse.
      std::string head = it->Text.substr(0, it->Text.find_first_not_of("0123456789"));
      if (ParseStateNumber(head, n)) {
        ChangeEditedState(first == 2 ? 2 : 1, n);
        StateWindow->show();
      }
      // The loop ends at the last "State " message whether or not its number parsed.
      break;
    }
}

void TTavrixFace::ShowCompareMessages(const std::vector<explorer::CompareMessage>& msgs) {
  for (const auto& m : msgs) CheckPage->Terminal->addItem(Q(m.Kind + m.Text));
  // Scrolling keeps the newest messages in view.
  CheckPage->Terminal->scrollToBottom();
}

void TTavrixFace::ShowStateOf(int store) {
  std::uint32_t n = 0;
  // Nothing is shown while the explorer runs or when StateList does not hold a state number.
  if (!ParseStateNumber(S(StateList->currentText()), n) || explorer_->Running()) return;
  ChangeEditedState(store, n);
  StateWindow->show();
  StateWindow->raise();
}

// ---- graph files ----

void TTavrixFace::SaveRG() {
  if (RefuseWhileRunning()) return;
  // Without a graph store, SaveGraph is called with an empty name only for its refusal, before any
  // dialog.
  if (!explorer_->ActiveStore()) {
    explorer_->SaveGraph({});  // the refusal message
    return;
  }
  FileRequest r{true, "Save reachability graph", ModelFolder(), ModelBaseName("RG") + ".arc", "Path (*.arc)", "arc"};
  QString file = ChooseFile(r);
  if (file.isEmpty()) return;
  explorer_->SaveGraph(S(file));
}

void TTavrixFace::SaveTulip() {
  if (RefuseWhileRunning()) return;
  // The file name is fixed as test.tlp in AppFolder; no dialog is shown.
  explorer_->SaveTulip(ctx_.AppFolder + "/test.tlp");
}

void TTavrixFace::SaveGraphPicture() {
  FileRequest r{true, "RG 2 BMP", Q(ctx_.AppFolder), "r_graph.bmp", "Bitmap files (*.bmp)", "bmp"};
  QString file = ChooseFile(r);
  // SaveWholePicture returns false when the view shows nothing to save.
  if (!file.isEmpty() && !RGView->SaveWholePicture(file)) StatusMsg("There is no graph picture to save");
}

void TTavrixFace::SaveModelPicture() {
  FileRequest r{true, "Model 2 BMP", Q(ctx_.AppFolder), "model.bmp", "Bitmap files (*.bmp)", "bmp"};
  QString file = ChooseFile(r);
  if (!file.isEmpty() && !ModelView->SaveWholePicture(file)) StatusMsg("There is no model picture to save");
}

}  // namespace quvo::ui
