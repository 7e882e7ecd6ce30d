// The main window of the desktop program: the command surface of `quvo`. TTavrixGeneric declares the
// controls and the operations that the views and the worker threads call back; TTavrixFace owns the
// program-wide objects (model project, explorer with its two graph stores, the error lists) and carries
// out every command. Worker threads never touch a control: their reports arrive through TExplorerRelay
// (queued signals) and every update slot checks that it runs on the window's thread.
#pragma once

#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bridge/commands.h"
#include "bridge/readback.h"
#include "bridge/zorik.h"
#include "explorer/explorer.h"
#include "explorer/runguard.h"
#include "model/context.h"
#include "model/project.h"
#include "ui/relay.h"
#include "ui/viewslots.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTabWidget;

namespace quvo::ui {

class TCheckPage;
class TFormOptions;

// What a file dialog is asked for; the window's ChooseFile answers with a file name or "" (cancelled).
struct FileRequest {
  bool Save = false;
  QString Caption;
  QString Folder;
  QString Name;
  QString Filter;
  QString DefaultSuffix;
};

class TTavrixGeneric : public QMainWindow {
  Q_OBJECT
 public:
  using QMainWindow::QMainWindow;

  // Controls, in the order the form declares them.
  QLineEdit* Edit1 = nullptr;        // "Start path from"
  QComboBox* PassVia = nullptr;      // "Include intermediate states"
  QWidget* MenuPanel = nullptr;      // the tool bar
  QSplitter* Splitter1 = nullptr;    // view pages above, information pages below
  QCheckBox* ShowRGbox = nullptr;    // "Geo"
  QListWidget* ListOfErrors = nullptr;
  QTabWidget* InfoPage = nullptr;    // "State/Time", "Errors", "XML"
  QTabWidget* ViewerPage = nullptr;  // "Model", "RG", "Editor", "Check"
  QWidget* ModelSheet = nullptr;
  QWidget* EditSheet = nullptr;
  QWidget* TDSheet = nullptr;
  QWidget* ErrorSheet = nullptr;
  QWidget* RGSheet = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QPlainTextEdit* TextEdit = nullptr;
  QLabel* labNumStates = nullptr;   // beside "RG1 states:"
  QLabel* labNumStates2 = nullptr;  // beside "RG2"
  QCheckBox* cbTimed = nullptr;     // the Check page's "Timed"
  QComboBox* ToFind = nullptr;      // the formula box
  QComboBox* StateList = nullptr;   // "State, ending the path"
  QPlainTextEdit* XMLeditor = nullptr;
  QPushButton* btModel = nullptr;   // "Open model"

  // Operations that the views and the runs call, in slot order.
  virtual void PostCheckModel() = 0;
  virtual void OnlyCheckModel() = 0;
  virtual void ChangeEditedState(int store, std::uint32_t state) = 0;
  virtual void ViewerPageChange(int page) = 0;
  virtual void ReDraw() = 0;
  virtual void SetStateNumber(int store, quint32 states, quint32 arcs) = 0;
  virtual void ErrorMsg(const QString& text) = 0;
};

class TTavrixFace : public TTavrixGeneric {
  Q_OBJECT
 public:
  // `startFolder`: the program's start folder (AppFolder); `installedSysmod`: the system modules
  // installed with the program.
  TTavrixFace(const std::string& startFolder, const std::string& installedSysmod, QWidget* parent = nullptr);
  ~TTavrixFace() override;

  // File dialogs and message boxes go through these, so that tests answer them.
  std::function<QString(const FileRequest&)> ChooseFile;
  std::function<void(const QString& title, const QString& text)> ShowMessage;

  // Program-wide objects.
  model::ModelContext& Context() { return ctx_; }
  model::Project& Project() { return *project_; }
  explorer::Explorer& Explorer() { return *explorer_; }
  bridge::TZorik& Zorik() { return *zorik_; }
  TFormOptions* Options() { return options_; }

  TCheckPage* CheckPage = nullptr;
  TModelViewSlot* ModelView = nullptr;
  TRGViewSlot* RGView = nullptr;
  TTimeDiagramSlot* TimeDiagram = nullptr;
  TStateWindowSlot* StateWindow = nullptr;  // "Selected State" (a window of its own)
  TTreeWindowSlot* TreeWindow = nullptr;    // "Tree View" (a window of its own)
  views::Selection* Selected = nullptr;     // the selected state of the active store, shared by the views
  QLabel* StatusText = nullptr;             // the status bar's message
  QLabel* labRG1Caption = nullptr;          // "RG1 states:" (the engine's counter label writes here)
  QMenu* RecentMenu = nullptr;

  // Tool-bar controls besides those of TTavrixGeneric.
  QPushButton* btBuild = nullptr;
  QPushButton* btCreateRG = nullptr;
  QPushButton* btStopGeneration = nullptr;
  QPushButton* btFindPath = nullptr;
  QPushButton* btLoadPath = nullptr;
  QPushButton* btSavePath = nullptr;
  QPushButton* btCompareStates = nullptr;
  QPushButton* btCompare12 = nullptr;
  QPushButton* btCompare21 = nullptr;
  QPushButton* btShow1 = nullptr;
  QPushButton* btShow2 = nullptr;
  QPushButton* btSaveSpecs = nullptr;
  QPushButton* btLoadSpecs = nullptr;
  QPushButton* btFindInRG = nullptr;
  QPushButton* btSaveEditor = nullptr;
  QPushButton* btSaveXML = nullptr;

  // The entries of "Include intermediate states", ascending.
  std::vector<std::uint32_t> Intermediate() const;
  // A check or generation is running.
  bool RunInProgress() const;

  // TTavrixGeneric
  void PostCheckModel() override;
  void OnlyCheckModel() override;
  void ChangeEditedState(int store, std::uint32_t state) override;
  void ViewerPageChange(int page) override;
  void ReDraw() override;
  void SetStateNumber(int store, quint32 states, quint32 arcs) override;
  void ErrorMsg(const QString& text) override;

 public slots:
  // Commands (the buttons and menu items call these).
  void OpenModel();
  bool OpenModelFile(const QString& file);
  void BuildModel();
  void CreateRG();
  void StopGeneration();
  void FindAndShowPath();
  void LoadPathFile();
  void SavePathFile();
  void CompareStates();
  void CompareTopology(int first);
  void ShowStateOf(int store);
  void SaveSpecifications();
  void LoadSpecifications();
  void FindInRG();
  void CheckOnTheFly();
  void ResumeCheck();
  void GenerateRG();
  void SaveRG();
  void FindDeadlock();
  void ResetRG();
  void SaveTulip();
  void FindPaths();
  void StopPressed();
  void NextStepPressed();
  void SearchForState();
  void SaveEditor();
  void SaveXML();
  void SaveGraphPicture();
  void SaveModelPicture();
  void GeoToggled(bool on);
  void TimedClicked(bool on);
  void CheckWithZorik();
  void CheckAll();
  void GenerateAndRead();
  void ReadRG();
  void CallTORV();
  void ShowOptions();

 private slots:
  // Reports of the runs (queued from the worker).
  void OnStatus(const QString& message);
  void OnProgress();
  void OnCheckLabel(const QString& message);
  void OnStateBoxText(const QString& text);
  void OnStateBoxList(const QList<quint32>& entries);
  void OnRunEnded(int kind, int result);
  void OnEngineEnded();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class ModelRelay;
  void BuildToolBar();
  void BuildPages();
  void BuildMenu();
  void ConnectCommands();
  void RestoreGeometry();
  void AddRecent(const QString& file);
  void FillRecentMenu();
  // Shows a status-bar message in black.
  void StatusMsg(const QString& text);
  // Refuses a command while a run is in progress (the busy message). TRUE when refused.
  bool RefuseWhileRunning();
  // Copies the Check page's firing-rule choices and switches into the explorer's options.
  void TakeOverFiringRules();
  // Runs a command body; an exception it raises is reported as the application's handler does.
  void Guard(const std::function<void()>& body);
  void ShowErrorList();
  void ErrorEntryChosen(int row);
  void ShowCurrentPath();
  void PathRowChosen(int row);
  void RecordFormulaHistory();
  void ReportException(const std::string& message);
  bool EngineActive() const { return engineBusy_; }
  void OptionsFromCheckPage();
  void OptionsToExplorer();
  // The "Reachability" and "NCES" pages' switches into the graph and model views.
  void ViewOptionsToViews();
  void ApplyOptionsToModel();
  void PrepareEngineOptions();
  void ModelsBuilt();
  void RunStarted();
  void StartSearch(explorer::SearchCommand command);
  void StartEngine(bridge::EngineCommand command);
  void ReadArcsInto(const std::string& file);
  void ShowXmlFile(const QString& path);
  void ShowCompareMessages(const std::vector<explorer::CompareMessage>& msgs);
  std::vector<TTimeDiagramSlot::Row> DiagramRows() const;
  QString ModelFolder() const;
  QString ModelBaseName(const char* fallback) const;
  void PassViaKey(bool enter);
  QString DefaultPathFile() const;
  std::vector<std::string> FormulaList() const;
  void SetFormulaList(const std::vector<std::string>& lines);
  void CloseOptions();
  // The analyzer folder (the start folder and the folder of "Location"); "" with "TORV is not found"
  // in the Check page's label (or the status bar) when it does not exist.
  std::string AnalyzerFolderOrRefuse(bool inCheckLabel);

  model::ModelContext ctx_;
  std::unique_ptr<ModelRelay> modelRelay_;
  std::unique_ptr<model::Project> project_;
  TExplorerRelay relay_;
  std::unique_ptr<explorer::Explorer> explorer_;
  explorer::RunGuard guard_;
  class EngineRelay;
  std::unique_ptr<EngineRelay> engineRelay_;
  std::unique_ptr<bridge::TZorik> zorik_;
  TFormOptions* options_ = nullptr;
  QStringList recent_;
  QString lastModelFolder_;
  QString xmlFile_;  // the file shown in the "XML" editor
  std::vector<model::ErrorRec> errorEntries_;  // the lines of the "Errors" page
  // An engine run is in progress: set when it starts, cleared by its end handler on this thread, so
  // that nothing else touches the stores until the run's files have been read back.
  bool engineBusy_ = false;
  bridge::EngineCommand engineCommand_ = bridge::EngineCommand::CheckWithZorik;
  bridge::RunOutcome engineOutcome_;          // written by the worker before the end is signalled
  bridge::ReadBackResult engineReadBack_;     // "Generate graph and read it": the reading in the worker
};

// TRUE when the calling thread is the window's (the user-interface) thread; update slots end the
// program with a message when it is not, so that a worker that touches a control is caught at once.
void RequireGuiThread(const QObject* window, const char* where);

}  // namespace quvo::ui
