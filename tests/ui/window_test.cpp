// The main window driven through its real controls on a small fixture model: captions and hints, the
// refusals before a model is there, Open, Build, the generation with its post-check, STOP, paths and
// their lists, the mirrored options, the formula list and the busy refusals.
#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "window_fixture.h"

namespace quvo::ui::test {
namespace {

using explorer::test::Net;

// t1 takes the token of p1 and puts it back with one more in p2: no end to the states.
std::string Unbounded() {
  return Net().P("p1", 1).P("p2").T("t1").Arc("p1", "t1").Arc("t1", "p1").Arc("t1", "p2").Xml("grow");
}

struct Caption {
  const char* object;
  const char* caption;  // the visible text without the mnemonic mark ("" when it has none)
  const char* hint;     // the tool tip ("" when it has none)
};

TEST_F(WindowTest, ToolBarAndCheckPageControlsCarryTheirCaptionsAndHints) {
  const std::vector<Caption> table = {
      {"btModel", "Open model", "Open model"},
      {"btBuild", "Build ", ""},
      {"btCreateRG", "", "Create reachability graph"},
      {"btStopGeneration", "", "Stop generation of reachability space"},
      {"ShowRGbox", "Geo", "Create geometry for the reachability graph"},
      {"btFindPath", "", "Find and show path"},
      {"btLoadPath", "", "Load and show a path"},
      {"btSavePath", "", "Save path"},
      {"btCompareStates", "<->", "Compare states of RG1 and RG2"},
      {"btCompare12", "1-2", "Compare topology of RG1 with RG2"},
      {"btCompare21", "2-1", "Compare topology of RG2 with RG1"},
      {"btShow1", "1", "Show state in RG1"},
      {"btShow2", "2", "Show state in RG2"},
      {"btSaveSpecs", "", "Save the list of specifications"},
      {"btLoadSpecs", "", "Load a list of specifications"},
      {"btFindInRG", "", "Find in the RG"},
      {"btCheckOnTheFly", "Check on the fly", ""},
      {"btResume", "->", "Resume model checking from the stop point"},
      {"btGenerateRG", "Generate RG", ""},
      {"btSaveRG", "Save reachability graph", ""},
      {"btFindDeadlock", "Find ->|", ""},
      {"SpontRule0", "Single", ""},
      {"SpontRule1", "All combinations", ""},
      {"SpontRule2", "All synchronized", ""},
      {"GreedyRule0", "Fire together", ""},
      {"GreedyRule1", "In combinations", ""},
      {"ActiveStore0", "#1", ""},
      {"ActiveStore1", "#2", ""},
      {"cbRecursive", "Recursive model-checking", ""},
      {"btCheckZorik", "Check with Zorik", ""},
      {"btCheckAll", "Check all", ""},
      {"btGenerateRead", "Generate graph and read it ->", "Generate RG and save it to a file"},
      {"EngineRule0", "Single spontaneous", ""},
      {"EngineRule1", "Maximal steps", ""},
      {"btReadRG", "Read reachability graph ->", "Open reachability graph"},
      {"cbTimed", "Timed", ""},
      {"btStop", "STOP", ""},
      {"btNext", "Next step", ""},
      {"btResetRG", "Reset RG", ""},
      {"btTulip", "RG->tlp", ""},
      {"btPaths", "paths", ""},
      {"btSaveXML", "Save model type to XML file", ""},
  };
  for (const Caption& c : table) {
    auto* b = face->findChild<QAbstractButton*>(c.object);
    ASSERT_NE(b, nullptr) << c.object;
    EXPECT_EQ(Plain(b->text()), c.caption) << c.object;
    EXPECT_EQ(b->toolTip().toStdString(), c.hint) << c.object;
  }
  EXPECT_EQ(face->ToFind->toolTip(), "Enter a formulae ");
  EXPECT_EQ(face->Edit1->toolTip(), "Start path from");
  EXPECT_EQ(face->Edit1->text(), "1");
  EXPECT_EQ(face->PassVia->toolTip(), "Include intermediate states");
  EXPECT_EQ(face->StateList->toolTip(), "State, ending the path");
  EXPECT_EQ(face->StateList->currentText(), "Deadlocks:");
  EXPECT_EQ(face->CheckPage->RGSizeLimit->toolTip(), "RG size limit");
  EXPECT_EQ(face->windowTitle(), "Quarvel v. 0.39 alpha Model-checker Test");
  EXPECT_EQ(face->findChild<QLabel*>("labRG1Caption")->text(), "RG1 states:");
  EXPECT_EQ(face->labNumStates->text(), "empty");
  EXPECT_EQ(face->labNumStates2->text(), "empty");
  EXPECT_EQ(Tabs(face->ViewerPage), (std::vector<std::string>{"Model", "RG", "Editor", "Check"}));
  EXPECT_EQ(Tabs(face->InfoPage), (std::vector<std::string>{"State/Time", "Errors", "XML"}));
  EXPECT_EQ(face->ViewerPage->currentIndex(), 0) << "the first view page is shown at start";
  EXPECT_EQ(Header(face->CheckPage->PathsView), (std::vector<std::string>{"#", "Length", "Duration", "Path"}));
  EXPECT_TRUE(face->cbTimed->isChecked());
  EXPECT_EQ(face->CheckPage->SpontRule->checkedId(), 0);
  EXPECT_EQ(face->CheckPage->GreedyRule->checkedId(), 0);
  EXPECT_EQ(face->CheckPage->ActiveStore->checkedId(), 0);
}

TEST_F(WindowTest, MenuItemsCarryTheirCaptions) {
  const std::vector<std::pair<const char*, const char*>> table = {
      {"actOpen", "Open"},           {"actRG2BMP", "RG 2 BMP"},         {"actModel2BMP", "Model 2 BMP"},
      {"actAssemble", "Assemble"},   {"actBuildSpace", "Build space"},  {"actCallTORV", "Call TORV"},
      {"actSearchState", "Search for a state"}, {"actMakePath", "Make path"}, {"actOptions", "Options"},
  };
  for (const auto& [name, caption] : table) {
    auto* a = face->findChild<QAction*>(name);
    ASSERT_NE(a, nullptr) << name;
    EXPECT_EQ(Plain(a->text()), caption) << name;
  }
  Action("actOptions")->trigger();
  EXPECT_TRUE(face->Options()->isVisible());
  face->Options()->hide();
}

// Where a refusal appears.
enum class Where { StatusBar, CheckLabel };

struct Refusal {
  const char* control;  // a button's or a menu item's object name
  Where where;
  const char* message;
};

TEST_F(WindowTest, CommandsRefuseBeforeAModelIsBuilt) {
  const std::vector<Refusal> table = {
      {"btBuild", Where::StatusBar, "No model loaded!"},
      {"actAssemble", Where::StatusBar, "No model loaded!"},
      {"btCreateRG", Where::CheckLabel, "The model is not built or not loaded!"},
      {"actBuildSpace", Where::CheckLabel, "The model is not built or not loaded!"},
      {"btGenerateRG", Where::CheckLabel, "The model is not built or not loaded!"},
      {"btLoadPath", Where::StatusBar, "Please load the model and make the reachability graph first"},
      {"btSavePath", Where::StatusBar, "There is no path built yet"},
      {"btSaveRG", Where::StatusBar, "There is no reachability graph built yet"},
      {"btTulip", Where::StatusBar, "There is no reachability graph built yet"},
      {"btCheckAll", Where::CheckLabel, "List of properties is empty"},
      {"btCheckZorik", Where::CheckLabel, "The model is not built or not loaded!"},
      {"btGenerateRead", Where::CheckLabel, "The reachability graph is not loaded. Please build the model first"},
      {"btReadRG", Where::StatusBar, "Please load and build model first"},
      {"actCallTORV", Where::StatusBar, "Please load and build model first"},
  };
  for (const Refusal& r : table) {
    face->StatusText->clear();
    face->CheckPage->StatusLabel->clear();
    Trigger(r.control);
    ASSERT_TRUE(WaitIdle()) << r.control;
    QString shown = r.where == Where::StatusBar ? face->StatusText->text() : face->CheckPage->StatusLabel->text();
    EXPECT_EQ(shown.toStdString(), r.message) << r.control;
    EXPECT_TRUE(asked.empty()) << r.control << " opened a file dialog before refusing";
    asked.clear();
  }
}

TEST_F(WindowTest, OpenBuildGenerateAndFindPathOnAChain) {
  OpenAndBuild("chain.xml", Chain());
  EXPECT_EQ(face->ListOfErrors->count(), 0);
  EXPECT_EQ(face->labNumStates->text(), "empty");

  Click("btCreateRG");
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(face->labNumStates->text(), "3[2]");
  EXPECT_EQ(face->labNumStates2->text(), "empty");
  EXPECT_EQ(face->StatusText->text(), "The model checking ended. Maximum marking =1 is in state1 place 1");
  EXPECT_EQ(face->StateList->currentText(), "Deadlocks");
  ASSERT_EQ(face->StateList->count(), 1);
  EXPECT_EQ(face->StateList->itemText(0), "3");

  // The path from 1 to the deadlock: built, but no rows are chosen for the diagram yet.
  face->StateList->setCurrentIndex(0);
  Click("btFindPath");
  EXPECT_EQ(face->StatusText->text(), "No variables to show.");
  ASSERT_NE(face->Explorer().CurrentPath, nullptr);
  EXPECT_EQ(face->Explorer().CurrentPath->Line(), "{1,2,3}");
  EXPECT_FALSE(face->TimeDiagram->Shown());
  // With the places chosen (the options dialog's "Variables/Places") the diagram shows it.
  auto& opt = face->Project().Opt;
  opt.PlChkInfo.assign(opt.PlList.size(), true);
  Click("btFindPath");
  EXPECT_TRUE(face->TimeDiagram->Shown());
  EXPECT_EQ(face->TimeDiagram->Path(), (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(face->InfoPage->currentWidget(), face->TDSheet);

  // "Include intermediate states" by keyboard: 0, too large, a non-number and a duplicate change nothing.
  for (const char* typed : {"2", "0", "4", "x", "2"}) TypeAndEnter(face->PassVia, typed);
  EXPECT_EQ(face->Intermediate(), (std::vector<std::uint32_t>{2}));
  Click("btFindPath");
  EXPECT_EQ(face->Explorer().CurrentPath->Line(), "{1,2,3}");

  // "paths" from 1 to 3: one path of three states, no delays.
  Click("btPaths");
  ASSERT_EQ(face->CheckPage->PathsView->topLevelItemCount(), 1);
  QTreeWidgetItem* row = face->CheckPage->PathsView->topLevelItem(0);
  EXPECT_EQ(Row(row), (std::vector<std::string>{"1", "3", "0", "{1,2,3}"}));
  EXPECT_EQ(face->StatusText->text(), "Assigned to view path no.0");
  // Clicking the row shows that path as a time diagram.
  face->TimeDiagram->Clear();
  QTest::mouseClick(face->CheckPage->PathsView->viewport(), Qt::LeftButton, {},
                    face->CheckPage->PathsView->visualItemRect(row).center());
  EXPECT_TRUE(face->TimeDiagram->Shown());
  EXPECT_EQ(face->TimeDiagram->Path(), (std::vector<std::uint32_t>{1, 2, 3}));

  // The space bar in the dropped-down list of "Include intermediate states" deletes the chosen entry.
  face->PassVia->showPopup();
  face->PassVia->view()->setCurrentIndex(face->PassVia->model()->index(0, 0));
  QTest::keyClick(face->PassVia->view(), Qt::Key_Space);
  face->PassVia->hidePopup();
  EXPECT_TRUE(face->Intermediate().empty());

  // "1": the state window lists the steps of state 2 of store 1.
  face->StateList->setEditText("2");
  Click("btShow1");
  EXPECT_EQ(face->StateWindow->Lines(), (std::vector<std::string>{"Transition steps from state 2:", "{2}->State 3"}));

  // "Reset RG": the active store holds the initial state only and shows "empty".
  Click("btResetRG");
  EXPECT_EQ(face->labNumStates->text(), "empty");
  EXPECT_EQ(face->Explorer().ActiveStore()->Count(), 1u);
}

TEST_F(WindowTest, SecondStoreAndComparison) {
  OpenAndBuild("chain.xml", Chain());
  Click("btCreateRG");
  ASSERT_TRUE(WaitIdle());
  Click("ActiveStore1");
  EXPECT_EQ(face->Explorer().ActiveRGNumber, 2);
  Click("btCreateRG");
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(face->labNumStates->text(), "3[2]");
  EXPECT_EQ(face->labNumStates2->text(), "3[2]");
  Click("btCompare12");
  EXPECT_EQ(face->StatusText->text(), "Graphs are equivalent");
  ASSERT_GE(face->CheckPage->Terminal->count(), 3);
  EXPECT_EQ(face->CheckPage->Terminal->item(0)->text(), "ComparedState1 is equivalent to 1");
}

TEST_F(WindowTest, StopEndsAnEndlessGenerationAndKeepsWhatWasFound) {
  OpenAndBuild("grow.xml", Unbounded());
  Click("btCreateRG");
  ASSERT_TRUE(face->RunInProgress());
  EXPECT_TRUE(face->CheckPage->btStop->isEnabled());
  // The window answers while the worker runs: commands that would touch the stores are refused.
  face->ShowRGbox->click();
  EXPECT_FALSE(face->ShowRGbox->isChecked());
  EXPECT_EQ(face->StatusText->text(), "Model-checking is still in progress! Please wait.");
  Click("btBuild");
  EXPECT_EQ(face->StatusText->text(), "Model-checking is still in progress! Please wait.");
  QTest::qWait(50);
  Click("btStopGeneration");
  ASSERT_TRUE(WaitIdle());
  explorer::TStateList* rg = face->Explorer().ActiveStore();
  ASSERT_NE(rg, nullptr);
  EXPECT_TRUE(rg->Incomplete);
  EXPECT_GE(rg->Count(), 2u);
  EXPECT_EQ(face->labNumStates->text().toStdString(),
            explorer::StateNumberText(rg->Count(), static_cast<std::uint32_t>(rg->Arcs.size())));
  // The unexpanded states of a stopped graph are among the deadlocks.
  EXPECT_EQ(face->StateList->currentText(), "Deadlocks");
  EXPECT_GE(face->StateList->count(), 1);
  // And the next run starts normally.
  Click("btCreateRG");
  ASSERT_TRUE(face->RunInProgress());
  Click("btStop");  // the Check page's STOP stops the generation when no engine run is active
  ASSERT_TRUE(WaitIdle());
}

TEST_F(WindowTest, TimedRecursiveAndFiringRulesAreMirroredInTheOptionsDialog) {
  auto* modelTimed = face->Options()->findChild<QCheckBox*>("ModelTimed");
  ASSERT_NE(modelTimed, nullptr);
  ASSERT_TRUE(modelTimed->isChecked());
  face->cbTimed->click();
  EXPECT_FALSE(modelTimed->isChecked());
  EXPECT_FALSE(face->Explorer().Options.ModelTimed);
  EXPECT_FALSE(face->Context().Options.ModelTimed);
  modelTimed->click();
  EXPECT_TRUE(face->cbTimed->isChecked());
  EXPECT_TRUE(face->Explorer().Options.ModelTimed);

  face->CheckPage->cbRecursive->click();
  EXPECT_TRUE(face->Options()->Settings().RecursiveMC);
  EXPECT_TRUE(face->Explorer().Options.RecursiveMC);

  Click("SpontRule2");
  Click("GreedyRule1");
  EXPECT_EQ(face->Options()->Settings().SpontMode, 2);
  EXPECT_EQ(face->Options()->Settings().GreedyMode, 1);
  EXPECT_EQ(face->Explorer().Options.SpontMode, 2);
}

TEST_F(WindowTest, SizeLimitTakesOnlyPositiveWholeNumbers) {
  QLineEdit* limit = face->CheckPage->RGSizeLimit;
  QTest::keyClicks(limit, "25");
  EXPECT_EQ(face->Explorer().RGSizeLimit, 25);
  for (const char* text : {"0", "-3", "abc"}) {
    limit->clear();
    QTest::keyClicks(limit, text);
    EXPECT_EQ(face->Explorer().RGSizeLimit, 25) << text;
  }
  auto* maxSize = face->Options()->findChild<QLineEdit*>("MaxRGSize");
  ASSERT_NE(maxSize, nullptr);
  QTest::keyClicks(maxSize, "7");
  EXPECT_EQ(face->Explorer().RGSizeLimit, 7);
  maxSize->clear();
  QTest::keyClicks(maxSize, "x");
  EXPECT_EQ(face->Explorer().RGSizeLimit, 7);
}

TEST_F(WindowTest, SpecificationListIsSavedAndLoadedThroughItsDialog) {
  // No model: the dialog proposes "spec.fla" in the start folder.
  face->ToFind->addItem("EF p1");
  face->ToFind->addItem("AG (p1 + p2)");
  answer = QString::fromStdString(dir.path() + "/mine.fla");
  Click("btSaveSpecs");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].Save);
  EXPECT_EQ(asked[0].Folder.toStdString(), dir.path());
  EXPECT_EQ(asked[0].Name, "spec.fla");
  EXPECT_EQ(asked[0].Filter, "Specification formulae (*.fla)");
  EXPECT_EQ(dir.Read("mine.fla"), "EF p1\r\nAG (p1 + p2)\r\n");

  face->ToFind->clear();
  Click("btLoadSpecs");
  EXPECT_EQ(face->ToFind->count(), 2);
  EXPECT_EQ(face->ToFind->currentText(), "EF p1");

  // With a model loaded: the model's name with ".fla" in its folder.
  OpenAndBuild("chain.xml", Chain());
  asked.clear();
  answer.clear();
  Click("btSaveSpecs");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Name, "chain.fla");
}

TEST_F(WindowTest, FindInTheGraphListsTheStatesOfAPredicate) {
  OpenAndBuild("chain.xml", Chain());
  Click("btCreateRG");
  ASSERT_TRUE(WaitIdle());
  face->ToFind->setEditText("p2 OR p3");
  Click("btFindInRG");
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(face->StateList->currentText(), "Found states:");
  EXPECT_EQ(Items(face->StateList), (std::vector<std::string>{"2", "3"}));
  // The formula went into the box's history and "ctl.log" in the start folder.
  EXPECT_EQ(face->ToFind->findText("p2 OR p3"), 0);
  EXPECT_EQ(dir.Read("ctl.log"), "p2 OR p3\r\n");

  face->ToFind->setEditText("p9");
  Click("btFindInRG");
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(face->StatusText->text(), "No state found");
}

TEST_F(WindowTest, ErrorsPageListsProblemsAndOpensTheModuleAtTheQuotedText) {
  // A composite that names a module type found nowhere: the build fails with one error line.
  std::string top =
      "<?xml version=\"1.0\"?>\n<FBType Name=\"top\">\n<ModuleNetwork>\n"
      "<ModuleInstance Name=\"a\" Type=\"nowhere\" x=\"10\" y=\"10\"/>\n</ModuleNetwork>\n</FBType>\n";
  std::string file = dir.Write("top.xml", top);
  answer = QString::fromStdString(file);
  Click("btModel");
  ASSERT_GE(face->ListOfErrors->count(), 1);
  EXPECT_NE(face->ListOfErrors->item(0)->text().indexOf("nowhere - nowhere"), -1);
  EXPECT_EQ(face->InfoPage->currentWidget(), face->ErrorSheet);
}

TEST_F(WindowTest, CallTorvWaitsModallyAndTheWindowKeepsPainting) {
  OpenAndBuild("chain.xml", Chain());
  // A stand-in for the analyzer that holds, as the real one does at its "Wait" commands while its user
  // looks at the results, until it is ended from the dialog (or a minute has passed). The real analyzer
  // has no window here and would end by itself, sooner or later than the timer below.
  const std::string fake = dir.path() + "/torv/torvwinr";
  {
    std::ofstream script(fake);
    script << "#!/bin/sh\ncat >/dev/null\nexec sleep 60\n";
  }
  std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
  face->ToFind->setEditText("EF p3");
  bool dialogShown = false;
  int repaintsDuringWait = 0;
  QTimer::singleShot(300, face.get(), [&] {
    auto* wait = face->findChild<QProgressDialog*>("TorvWait");
    dialogShown = wait && wait->isVisible() && wait->isModal();
    face->StatusText->setText("painted while waiting");
    face->StatusText->repaint();
    ++repaintsDuringWait;
    if (wait) wait->cancel();
  });
  Trigger("actCallTORV");
  EXPECT_TRUE(dialogShown);
  EXPECT_EQ(repaintsDuringWait, 1);
  EXPECT_TRUE(face->StatusText->text().startsWith("TORV ended with exit code")) << face->StatusText->text().toStdString();
  // The command file of the timed model starts with "Timed" and holds the formula unchanged.
  std::vector<std::string> in = explorer::test::Lines(dir.Read("torv/chain.in"));
  ASSERT_GE(in.size(), 3u);
  EXPECT_EQ(in[0], "Timed");
  EXPECT_EQ(in[1], "ReadNet");
  EXPECT_EQ(in[2], "chain.pnt");
  EXPECT_NE(std::find(in.begin(), in.end(), "EF p3"), in.end());
  EXPECT_TRUE(dir.Exists("torv/chain.out"));
}

}  // namespace
}  // namespace quvo::ui::test
