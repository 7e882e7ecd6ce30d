// The main window's side of the options dialog, the engine bridge ("Check with Zorik", "Check all",
// "Generate graph and read it", "Read reachability graph", "Call TORV", "STOP", "Next step") and the
// report of unexpected errors.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "bridge/external.h"
#include "ui/checkpage.h"
#include "ui/enginerelay.h"
#include "ui/errorhandler.h"
#include "ui/formoptions.h"
#include "ui/tavrixface.h"

namespace quvo::ui {

namespace {
// Q and S convert between std::string and QString, with the std::string side taken as UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }
}  // namespace

void TTavrixFace::ReportException(const std::string& message) {
  QString m = Q(message);
  // The message goes to the window's error output first. It then goes to the application's handler
  // when the application is a TApplication, or else to the ShowMessage callback when one is set.
  ErrorMsg(m);
  if (auto* app = qobject_cast<TApplication*>(QCoreApplication::instance()))
    app->Handler().Handle(m);
  else if (ShowMessage)
    ShowMessage("Quvo!", m);
}

// ---- options dialog ----

void TTavrixFace::OptionsFromCheckPage() {
  // The ids of the checked radio buttons go into the options; checkedId gives -1 when no button in
  // a group is checked.
  options_->SetSpontMode(CheckPage->SpontRule->checkedId());
  options_->SetGreedyMode(CheckPage->GreedyRule->checkedId());
  options_->SetRecursiveMC(CheckPage->cbRecursive->isChecked());
  // The explorer options are refreshed at once, so the next run uses the new rules.
  OptionsToExplorer();
}

void TTavrixFace::OptionsToExplorer() {
  explorer_->Options = ExploreOptionsOf(options_->Settings(), explorer_->Options);
}

// Stored in the context, where the next build reads them; BuildModel calls this before Build.
void TTavrixFace::ApplyOptionsToModel() { ctx_.Options = ModelOptionsOf(options_->Settings()); }

void TTavrixFace::ShowOptions() {
  options_->show();
  options_->raise();
  options_->activateWindow();
}

void TTavrixFace::CloseOptions() { options_->close(); }

void TTavrixFace::ModelsBuilt() {
  // Called from BuildModel only when the project has just become built; it also shows the tree
  // window.
  options_->Refill();
  TreeWindow->show();
}

void TTavrixFace::TimedClicked(bool on) {
  // The option and the engine's timed setting are changed together, so they agree.
  options_->SetModelTimed(on);
  if (on)
    zorik_->SetTimed();
  else
    zorik_->ResetTimed();
}

void TTavrixFace::PrepareEngineOptions() {
  explorer::TEvolution* gen = explorer_->Generator();
  bridge::CheckPageChoices page;
  page.Timed = cbTimed->isChecked();
  page.MaximalSteps = CheckPage->EngineRule->checkedId() == 1;
  // Without a generator, both net flags passed to the bridge are false. The bridge may change
  // page.MaximalSteps and returns a message for the status bar.
  std::string message = bridge::PrepareEngineOptions(*zorik_, page, gen && gen->HasTimedArcs(),
                                                     gen && gen->NeedToUseSynchroSetsInTorv());
  // The radio buttons are set to what the bridge decided, so the page shows the mode actually
  // used.
  CheckPage->EngineRule->button(page.MaximalSteps ? 1 : 0)->setChecked(true);
  if (!message.empty()) StatusMsg(Q(message));
  // The final page choices then reach the options and the explorer.
  OptionsFromCheckPage();
}

// ---- engine runs ----

void TTavrixFace::CheckWithZorik() { StartEngine(bridge::EngineCommand::CheckWithZorik); }
void TTavrixFace::CheckAll() { StartEngine(bridge::EngineCommand::CheckAll); }
void TTavrixFace::GenerateAndRead() { StartEngine(bridge::EngineCommand::GenerateGraph); }

void TTavrixFace::StartEngine(bridge::EngineCommand command) {
  // Cleared first, so an earlier message goes away even when the run is refused.
  CheckPage->StatusLabel->clear();
  if (RefuseWhileRunning()) return;
  std::vector<std::string> formulas = FormulaList();
  if (command == bridge::EngineCommand::CheckAll && formulas.empty()) {
    CheckPage->StatusLabel->setText(bridge::kListEmpty);
    return;
  }
  // The command files name the analyzer files of the built model: without them there is nothing to run.
  if (!project_->IsBuilt()) {
    CheckPage->StatusLabel->setText(command == bridge::EngineCommand::GenerateGraph
                                        ? "The reachability graph is not loaded. Please build the model first"
                                        : "The model is not built or not loaded!");
    return;
  }
  PrepareEngineOptions();
  // CheckAll runs the whole list, so only single-formula runs add the current formula to the
  // history.
  if (command != bridge::EngineCommand::CheckAll) RecordFormulaHistory();
  bridge::EngineRunRequest req;
  req.Command = command;
  req.AnalyzerFolder = project_->AnalyzerFolder();
  req.TypeName = project_->Root->TypeN;
  req.Formula = S(ToFind->currentText());
  req.Formulas = formulas;
  bridge::EngineRunFiles files;
  std::string refusal;
  // The command and busy flag are set before the start, because the ended callback reads them; a
  // refused start clears engineBusy_ again.
  engineCommand_ = command;
  engineBusy_ = true;
  engineReadBack_ = {};
  explorer::TEvolution* gen = explorer_->Generator();
  int store = explorer_->ActiveRGNumber;
  bool timed = explorer_->Options.ModelTimed;
  // The generator, store number and timed flag are captured when the run starts, and the worker
  // uses those values.
  auto ended = [this, command, gen, store, timed](const bridge::RunOutcome& outcome) {
    // In the worker, while the run still holds the guard: the arcs file of the graph script is read into
    // a fresh active store. Nothing on the window's thread touches the stores until OnEngineEnded.
    engineOutcome_ = outcome;
    if (command == bridge::EngineCommand::GenerateGraph && gen) {
      // The worker is not inside Guard, so exceptions are caught here and their text is kept for
      // OnEngineEnded.
      try {
        gen->SetHeadState();
        explorer::TStateList& rg = gen->NewStore(store);
        gen->Init(timed);
        engineReadBack_ = bridge::ReadArcsFile(*gen, rg, outcome.ArcFile, [](std::string_view) {});
      } catch (const std::exception& e) {
        engineReadBack_.Error = e.what();
      }
    }
    // Queued, so OnEngineEnded runs on the window's thread after this callback returns.
    QMetaObject::invokeMethod(this, &TTavrixFace::OnEngineEnded, Qt::QueuedConnection);
  };
  if (!bridge::StartEngineRun(*zorik_, req, ended, files, refusal)) {
    engineBusy_ = false;
    CheckPage->StatusLabel->setText(Q(refusal));
    return;
  }
  // The views let go of the stores only after the run has been accepted.
  TimeDiagram->Clear();
  RGView->ShowGraph(nullptr);
  ModelView->ForgetStore();
}

void TTavrixFace::OnEngineEnded() {
  RequireGuiThread(this, "OnEngineEnded");
  // The engine is waited on before engineBusy_ is cleared and the worker's results are read.
  zorik_->Wait();
  engineBusy_ = false;
  StatusMsg(" ");
  const bridge::RunOutcome& out = engineOutcome_;
  // Result 1 counts as success; any other result with an error text shows that error.
  if (out.Result != 1 && !out.Error.empty()) ErrorMsg(Q(out.Error));
  explorer::TEvolution* gen = explorer_->Generator();
  if (engineCommand_ == bridge::EngineCommand::GenerateGraph) {
    if (!engineReadBack_.Error.empty()) {
      ErrorMsg(Q(engineReadBack_.Error));
    } else if (gen) {
      StatusMsg(bridge::kMarkingAssigned);
    }
    if (gen && gen->RG) {
      PostCheckModel();
      CheckPage->StatusLabel->setText("Reachability graph is read");
    }
  } else if (engineCommand_ == bridge::EngineCommand::CheckWithZorik) {
    // The witness or counterexample of the run just made: the session report it wrote.
    if (!out.SessionFile.empty() && model::FileExists(out.SessionFile)) {
      if (!gen) {
        StatusMsg("Please load and build model first");
      } else {
        bridge::ReadBackResult r = bridge::ReadWitnessPaths(*gen, explorer_->ActiveRGNumber, explorer_->Options.ModelTimed,
                                                            out.SessionFile, [](std::string_view) {});
        StatusMsg(bridge::kPathStoreBuilt);
        if (!r.Error.empty()) ErrorMsg(Q(r.Error));
        if (r.PathRead) {
          StateList->clear();
          // The last state of the witness path becomes StateList's only item and edit text, so
          // state and path commands start from it.
          StateList->addItem(QString::number(r.LastState));
          StateList->setEditText(QString::number(r.LastState));
          CheckPage->StatusLabel->setText(bridge::kPathBuiltLabel);
        }
      }
    }
  }
  // The state and arc counters of the active store are refreshed after every command.
  if (explorer::TStateList* rg = explorer_->ActiveStore())
    SetStateNumber(explorer_->ActiveRGNumber, rg->Count(), static_cast<quint32>(rg->Arcs.size()));
  if (ShowRGbox->isChecked()) RGView->ShowGraph(explorer_->ActiveStore());
}

// The same steps as the worker's graph read, but on the window's thread: head state, a fresh store
// with the active number, Init, then the arcs file. It needs a generator; ReadRG checks for one
// first.
void TTavrixFace::ReadArcsInto(const std::string& file) {
  explorer::TEvolution* gen = explorer_->Generator();
  gen->SetHeadState();
  explorer::TStateList& rg = gen->NewStore(explorer_->ActiveRGNumber);
  gen->Init(explorer_->Options.ModelTimed);
  bridge::ReadBackResult r = bridge::ReadArcsFile(*gen, rg, file, [](std::string_view) {});
  StatusMsg(bridge::kMarkingAssigned);
  PostCheckModel();
  if (!r.Error.empty()) ErrorMsg(Q(r.Error));
  SetStateNumber(explorer_->ActiveRGNumber, rg.Count(), static_cast<quint32>(rg.Arcs.size()));
  if (ShowRGbox->isChecked()) RGView->ShowGraph(&rg);
}

void TTavrixFace::ReadRG() {
  if (RefuseWhileRunning()) return;
  if (!project_->IsBuilt() || !explorer_->Generator()) {
    StatusMsg("Please load and build model first");
    return;
  }
  std::string folder = project_->AnalyzerFolder();
  bool known = model::DirExists(folder);
  // When the analyzer folder exists, the dialog proposes <type name>.arc there; otherwise it
  // proposes RG.arc in AppFolder.
  FileRequest r{false, "Read reachability graph", Q(known ? folder : ctx_.AppFolder),
                known ? Q(project_->Root->TypeN + ".arc") : QString("RG.arc"), "Reachability graph arcs(*.arc)", "arc"};
  QString file = ChooseFile(r);
  if (file.isEmpty() || !QFileInfo(file).isFile()) return;
  Guard([&] { ReadArcsInto(S(file)); });
}

void TTavrixFace::CallTORV() {
  if (RefuseWhileRunning()) return;
  if (!project_->IsBuilt()) {
    StatusMsg("Please load and build model first");
    return;
  }
  RecordFormulaHistory();
  bridge::TorvCall call;
  call.AnalyzerFolder = project_->AnalyzerFolder();
  call.TypeName = project_->Root->TypeN;
  call.Formula = S(ToFind->currentText());
  call.ModelTimed = options_->Settings().ModelTimed;
  Guard([&] {
    std::string message;
    std::unique_ptr<bridge::ChildProcess> child = bridge::CallTorv(call, message);
    if (!child) {
      StatusMsg(Q(message));
      return;
    }
    // A modal wait: the window repaints while the analyzer runs, and its user may end it.
    QProgressDialog wait(QString("TORV is running (process %1) on %2.pnt").arg(child->Pid()).arg(Q(call.TypeName)),
                         "&End TORV", 0, 0, this);
    wait.setObjectName("TorvWait");
    wait.setWindowTitle("Call TORV");
    wait.setWindowModality(Qt::WindowModal);
    wait.setMinimumDuration(0);
    QEventLoop loop;
    int status = 0;
    QTimer poll;
    // The child is polled every 50 ms, and the loop quits once it has finished, with status
    // holding its exit code.
    connect(&poll, &QTimer::timeout, &loop, [&] {
      if (child->Finished(status)) loop.quit();
    });
    // End TORV only terminates the child; the loop ends at the next poll that sees it finished.
    connect(&wait, &QProgressDialog::canceled, &loop, [&] { child->Terminate(); });
    poll.start(50);
    wait.show();
    // A child that has already finished skips the loop.
    if (!child->Finished(status)) loop.exec();
    poll.stop();
    wait.close();
    StatusMsg(QString("TORV ended with exit code %1; its result lines are in %2.out").arg(status).arg(Q(call.TypeName)));
  });
}

void TTavrixFace::StopPressed() {
  // The engine takes the Stop first; the explorer is stopped only when no engine run is active.
  if (zorik_->Active())
    zorik_->Interrupt();
  else
    explorer_->Stop();
}

void TTavrixFace::NextStepPressed() {
  // Next step only acts on an active engine run.
  if (zorik_->Active()) zorik_->Interrupt();
}

}  // namespace quvo::ui
