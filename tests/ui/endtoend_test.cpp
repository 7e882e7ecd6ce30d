// The pick-and-place example through the main window: Open, Build, "Create reachability graph",
// "Check with Zorik" on a formula with a witness, "Find and show path", the model in the path's last
// state with an instance chosen in the tree window. After each step the window's
// state is checked; with QUVO_SCREENSHOTS naming a folder, a picture of the window is saved there too
// (the Xvfb run of this test does so).
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>

#include "bridge/zorik.h"
#include "bridge/readback.h"
#include "model/block.h"
#include "ui/viewslots.h"
#include "window_fixture.h"

namespace quvo::ui::test {
namespace {

class EndToEnd : public PickPlaceWindow {
 protected:
  void Shot(const char* name) {
    const char* folder = std::getenv("QUVO_SCREENSHOTS");
    if (!folder || !*folder) return;
    QDir().mkpath(folder);
    QCoreApplication::processEvents();
    face->repaint();
    EXPECT_TRUE(face->grab().save(QString(folder) + "/" + name + ".png")) << name;
  }
};

TEST_F(EndToEnd, PickPlaceOpenBuildGenerateCheckAndShowPath) {
  face->resize(1360, 860);

  // Open: the model's text in the editor, its formula list in the formula box.
  answer = QString::fromStdString(dir.path() + "/pickplace.xml");
  Click("btModel");
  ASSERT_TRUE(face->Project().Loaded());
  EXPECT_EQ(face->ToFind->count(), 6);
  EXPECT_TRUE(face->ToFind->currentText().startsWith("AG (p1 + p2 + p3 + p4 = 1)"));
  EXPECT_TRUE(face->XMLeditor->toPlainText().contains("<FBType Name=\"pickplace\">"));
  Shot("1-open");

  // Build: no error lines, the analyzer files in torv/, the variables of pickplace.var chosen.
  Click("btBuild");
  ASSERT_TRUE(face->Project().IsBuilt()) << face->StatusText->text().toStdString();
  EXPECT_EQ(face->ListOfErrors->count(), 0);
  EXPECT_TRUE(dir.Exists("torv/pickplace.pnt"));
  EXPECT_TRUE(dir.Exists("torv/pickplace.tmd"));
  Shot("2-build");

  // The whole graph: complete, its size in the display of store 1.
  Click("btCreateRG");
  ASSERT_TRUE(WaitIdle());
  explorer::TStateList* rg = face->Explorer().ActiveStore();
  ASSERT_NE(rg, nullptr);
  EXPECT_FALSE(rg->Incomplete);
  EXPECT_GT(rg->Count(), 1u);
  EXPECT_EQ(face->labNumStates->text().toStdString(),
            explorer::StateNumberText(rg->Count(), static_cast<std::uint32_t>(rg->Arcs.size())));
  EXPECT_TRUE(face->StatusText->text().startsWith("The model checking ended. Maximum marking ="));
  face->ViewerPage->setCurrentWidget(face->CheckPage);
  Shot("3-graph");

  // "Check with Zorik": the engine's result line in the terminal list, the witness in the active store.
  face->ToFind->setEditText("EF p22");
  Click("btCheckZorik");
  ASSERT_TRUE(WaitIdle());
  bool verdict = false;
  for (int i = 0; i < face->CheckPage->Terminal->count(); ++i) {
    QString line = face->CheckPage->Terminal->item(i)->text();
    if (line.startsWith("formula") && line.endsWith("=true")) verdict = true;
  }
  EXPECT_TRUE(verdict) << "no \"formula ...=true\" line in the terminal list";
  EXPECT_EQ(face->CheckPage->StatusLabel->text(), bridge::kPathBuiltLabel);
  ASSERT_EQ(face->StateList->count(), 1);
  std::uint32_t target = face->StateList->currentText().toUInt();
  EXPECT_GE(target, 1u);
  Shot("4-check");

  // "Find and show path" from 1 to the witness's last state, shown as a time diagram.
  Click("btFindPath");
  ASSERT_NE(face->Explorer().CurrentPath, nullptr);
  const auto& path = *face->Explorer().CurrentPath;
  ASSERT_GE(path.Count, 2u);
  EXPECT_EQ(path[0], 1u);
  EXPECT_EQ(path[path.Count - 1], target);
  EXPECT_TRUE(face->TimeDiagram->Shown());
  // The target satisfies the formula's place: p22 is marked there.
  const explorer::TStateInfo* last = face->Explorer().ActiveStore()->State(target);
  ASSERT_NE(last, nullptr);
  ASSERT_GE(last->M.size(), 22u);
  EXPECT_NE(last->M[21], 0u);
  Shot("5-path");

  // The path's last state selected (as a click on its column does), the sequencer chosen in the "Tree
  // View" window: the "Model" page shows the assembled model zoomed to it, the part released.
  face->TimeDiagram->View()->selectPosition(path.Count);
  QTreeWidget* tree = face->TreeWindow->View()->tree();
  QTreeWidgetItem* seq = face->TreeWindow->View()->itemOf("controller.seq");
  ASSERT_NE(seq, nullptr);
  tree->scrollToItem(seq);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(seq).center());
  EXPECT_EQ(face->ViewerPage->currentWidget(), face->ModelSheet);
  const views::ModelCanvas* model = face->ModelView->View();
  ASSERT_NE(model->shownInstance(), nullptr);
  EXPECT_EQ(model->shownInstance()->Path(), "controller.seq");
  EXPECT_NE(model->tokens(22), 0u);
  Shot("6-model");
}

}  // namespace
}  // namespace quvo::ui::test
