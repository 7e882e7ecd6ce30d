// The main window's engine commands and its links between windows, driven through the real controls:
// "Check all" on a list of specifications of the pick-and-place example, "Generate graph and read it"
// and "Read reachability graph" on a chain whose graph is worked out by hand, a click on an entry of the
// "Errors" page, and an instance chosen in the "Tree View" window shown in the model view.
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>

#include "explorer/statelist.h"
#include "model/block.h"
#include "ui/viewslots.h"
#include "window_fixture.h"

namespace quvo::ui::test {
namespace {

std::vector<std::string> TerminalLines(const TTavrixFace& face, const char* prefix) {
  std::vector<std::string> out;
  for (int i = 0; i < face.CheckPage->Terminal->count(); ++i) {
    QString line = face.CheckPage->Terminal->item(i)->text();
    if (line.startsWith(prefix)) out.push_back(line.toStdString());
  }
  return out;
}

TEST_F(PickPlaceWindow, CheckAllGivesOneVerdictPerFormulaOfTheList) {
  OpenAndBuildPickPlace();
  // The list comes in through "Load a list of specifications". The x cylinder's four places p1..p4 form
  // a cycle that one token runs round, so their sum is always 1; the part is released (p22) in some
  // reachable state, so "EF p22" holds and its negation "AG NOT p22" does not.
  dir.Write("three.fla", "AG (p1 + p2 + p3 + p4 = 1)\r\nEF p22\r\nAG NOT p22\r\n");
  answer = QString::fromStdString(dir.path() + "/three.fla");
  Click("btLoadSpecs");
  ASSERT_EQ(face->ToFind->count(), 3);
  const int boxEntries = face->StateList->count();

  Click("btCheckAll");
  ASSERT_TRUE(WaitIdle(240000));
  // One result line per formula, in list order: the first 15 characters of the formula without blanks.
  EXPECT_EQ(TerminalLines(*face, "formula"),
            (std::vector<std::string>{"formula AG(p1+p2+p3+p4=... =true", "formula EFp22... =true",
                                      "formula AGNOTp22... =false"}));
  // The command file: one "InitCTL", a "ProofCTL" for each formula, without blanks.
  EXPECT_EQ(explorer::test::Lines(dir.Read("torv/pickplace.in")),
            (std::vector<std::string>{"ReadNet", "pickplace.pnt", "PreAnalyse", "StateGraph", "InitCTL", "ProofCTL",
                                      "AG(p1+p2+p3+p4=1)", "ProofCTL", "EFp22", "ProofCTL", "AGNOTp22",
                                      "ReleaseCTL", "ReleaseStateGraph", "ReleaseNet", "Quit"}));
  // "Check all" reads no witness afterwards: the state box and the Check page's label stay as they were.
  EXPECT_NE(face->CheckPage->StatusLabel->text(), bridge::kPathBuiltLabel);
  EXPECT_EQ(face->StateList->count(), boxEntries);
}

TEST_F(PickPlaceWindow, ChoosingAnInstanceInTheTreeWindowShowsItInTheModelView) {
  OpenAndBuildPickPlace();
  ASSERT_TRUE(face->TreeWindow->isVisible());
  QTreeWidget* tree = face->TreeWindow->View()->tree();
  views::ModelCanvas* model = face->ModelView->View();
  ASSERT_TRUE(model->assembled());
  face->ViewerPage->setCurrentWidget(face->CheckPage);

  QTreeWidgetItem* xcyl = face->TreeWindow->View()->itemOf("plant.handling.xcyl");
  ASSERT_NE(xcyl, nullptr);
  EXPECT_EQ(xcyl->text(0).section("/", 0, 0).toStdString(), "xcyl::cylinder");
  tree->scrollToItem(xcyl);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(xcyl).center());
  ASSERT_NE(model->shownInstance(), nullptr);
  EXPECT_EQ(model->shownInstance()->Path(), "plant.handling.xcyl");
  EXPECT_EQ(face->ViewerPage->currentWidget(), face->ModelSheet);
  // The view shows the cylinder's box within the whole model.
  const QRectF seen = model->mapToScene(model->viewport()->rect()).boundingRect();
  bool boxSeen = false;
  for (const auto& b : model->scene2d().Boxes)
    if (b.Instance == model->shownInstance()) boxSeen = seen.contains(QRectF(b.X, b.Y, b.W, b.H));
  EXPECT_TRUE(boxSeen);
  EXPECT_EQ(model->scene2d().Boxes.size(), 9u);

  // The root item: the whole model again.
  QTreeWidgetItem* top = tree->topLevelItem(0);
  ASSERT_NE(top, nullptr);
  tree->scrollToItem(top);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(top).center());
  EXPECT_EQ(model->shownInstance(), face->Project().Root.get());
}

TEST_F(WindowTest, GenerateGraphAndReadItFillsTheActiveStore) {
  OpenAndBuild("chain.xml", Chain());
  Click("btGenerateRead");
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(face->CheckPage->StatusLabel->text(), "Reachability graph is read");
  // Three states and two arcs, as worked out above.
  EXPECT_EQ(face->labNumStates->text(), "3[2]");
  EXPECT_EQ(face->labNumStates2->text(), "empty");
  // The engine's property lines, worked out for the chain: no two transitions share an input place
  // (conflict-free), one token (bounded), the dead state 3 (dead states, so neither live nor
  // reversible), and both transitions fire (no dead transition). Their order is the engine's. The
  // generation's count line says the three states.
  std::vector<std::string> props = TerminalLines(*face, "");
  std::sort(props.begin(), props.end());
  EXPECT_EQ(props, (std::vector<std::string>{"Generated RG of 3 states", "bound=true", "conflicts=true", "dead_states=true", "dead_trans=false",
                                             "live=false", "revers=false"}));
  // The post-check lists the deadlock.
  EXPECT_EQ(face->StateList->currentText(), "Deadlocks");
  EXPECT_EQ(Items(face->StateList), (std::vector<std::string>{"3"}));
  EXPECT_TRUE(dir.Exists("torv/chain.arc"));
  const explorer::TStateList* rg = face->Explorer().ActiveStore();
  ASSERT_NE(rg, nullptr);
  ASSERT_NE(rg->State(3), nullptr);
  EXPECT_EQ(rg->State(3)->M, (std::vector<std::uint32_t>{0, 0, 1}));
}

TEST_F(WindowTest, ReadReachabilityGraphReadsAnArcsFileIntoTheActiveStore) {
  OpenAndBuild("chain.xml", Chain());
  Click("ActiveStore1");
  // Written by hand in the analyzer's arcs format: the chain's two arcs, its last state dead.
  std::string arcs = dir.Write("torv/hand.arc",
                               "State nr.    1\r\n=={t1}=> s2\r\nState nr.    2\r\n=={t2}=> s3\r\n"
                               "State nr.    3\r\ndead state\r\n");
  answer = QString::fromStdString(arcs);
  Click("btReadRG");
  // The dialog starts in the analyzer folder with the model's arcs file.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_FALSE(asked[0].Save);
  EXPECT_EQ(QDir::cleanPath(asked[0].Folder).toStdString(), dir.path() + "/torv");
  EXPECT_EQ(asked[0].Name, "chain.arc");
  EXPECT_EQ(asked[0].Filter, "Reachability graph arcs(*.arc)");
  // Into store #2, the active one: markings worked out by the generator from the steps.
  EXPECT_EQ(face->labNumStates2->text(), "3[2]");
  EXPECT_EQ(face->labNumStates->text(), "empty");
  EXPECT_EQ(Items(face->StateList), (std::vector<std::string>{"3"}));
  const explorer::TStateList* rg = face->Explorer().Store(2);
  ASSERT_NE(rg, nullptr);
  ASSERT_EQ(rg->Count(), 3u);
  EXPECT_EQ(rg->State(2)->M, (std::vector<std::uint32_t>{0, 1, 0}));
  EXPECT_EQ(rg->State(3)->M, (std::vector<std::uint32_t>{0, 0, 1}));
}

TEST_F(WindowTest, ChoosingAnErrorOpensItsModuleAtTheQuotedText) {
  // The top module is fine; the composite it uses connects a port that its instance does not have.
  dir.Write("chain.xml", Chain());
  dir.Write("inner.xml",
            "<?xml version=\"1.0\"?>\n<FBType Name=\"inner\">\n<ModuleNetwork>\n"
            "<ModuleInstance Name=\"b\" Type=\"chain\" x=\"10\" y=\"10\"/>\n"
            "<EventConnections>\n<Connection Source=\"b.nosuch\" Destination=\"b.other\"/>\n</EventConnections>\n"
            "</ModuleNetwork>\n</FBType>\n");
  std::string top = dir.Write("top.xml",
                              "<?xml version=\"1.0\"?>\n<FBType Name=\"top\">\n<ModuleNetwork>\n"
                              "<ModuleInstance Name=\"a\" Type=\"inner\" x=\"10\" y=\"10\"/>\n"
                              "</ModuleNetwork>\n</FBType>\n");
  answer = QString::fromStdString(top);
  Click("btModel");
  answer.clear();
  if (face->ListOfErrors->count() == 0) Click("btBuild");
  ASSERT_GE(face->ListOfErrors->count(), 1);
  int row = -1;
  for (int i = 0; i < face->ListOfErrors->count() && row < 0; ++i)
    if (face->ListOfErrors->item(i)->text().contains("b.nosuch")) row = i;
  ASSERT_GE(row, 0) << face->ListOfErrors->item(0)->text().toStdString();
  ASSERT_FALSE(face->XMLeditor->toPlainText().contains("b.nosuch")) << "the XML page shows the top module";
  face->ViewerPage->setCurrentWidget(face->CheckPage);

  QListWidgetItem* entry = face->ListOfErrors->item(row);
  face->ListOfErrors->scrollToItem(entry);
  QTest::mouseClick(face->ListOfErrors->viewport(), Qt::LeftButton, {},
                    face->ListOfErrors->visualItemRect(entry).center());
  // The module file the entry names is on the "XML" page, the quoted text selected and in view.
  EXPECT_TRUE(face->XMLeditor->toPlainText().contains("<FBType Name=\"inner\">"));
  EXPECT_EQ(face->XMLeditor->textCursor().selectedText().toStdString(), "b.nosuch");
  EXPECT_EQ(face->InfoPage->tabText(face->InfoPage->currentIndex()).toStdString(), "XML");
  EXPECT_EQ(face->ViewerPage->currentWidget(), face->EditSheet);
  EXPECT_TRUE(face->ViewerPage->isVisible());
  EXPECT_TRUE(face->XMLeditor->viewport()->rect().intersects(face->XMLeditor->cursorRect()));
}

}  // namespace
}  // namespace quvo::ui::test
