// The widgets on the offscreen platform: the time diagram, the state window and the project tree window
// paint the pick-and-place model and a path of its timed graph, export it, and keep one selection.
#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include <filesystem>
#include <set>

#include "handstore.h"
#include "helpers.h"
#include "views/ProjectTreeWindow.h"
#include "views/StateWindow.h"
#include "views/TimeDiagramView.h"
#include "views/pathexport.h"

namespace quvo::views::test {
namespace {

// The pick-and-place model, its timed graph and the shortest path from the start to its last state.
struct PickPlace {
  // Every member below is filled only when e.built is true; otherwise store stays null and rows
  // stay empty, which is why each test asserts pp.e.built before using them.
  explorer::test::Explored e{"pickplace", "pickplace.xml", true};
  explorer::TStateList* store = nullptr;
  std::vector<VarRec> rows;
  PickPlace() {
    if (!e.built) return;
    // Generate({}) returns the timed graph's state list; its Count() is the number of the last
    // state, used next as the path's target.
    store = &e.Generate({});
    // The path from state 1 to state Count() ends up in e.ex.CurrentPath, which the diagram test
    // checks and dereferences.
    e.ex.MakePath(1, store->Count(), {});
    rows = BuildRows(e.project.Opt);
  }
};

// Reads an exported SVG, expects it to open and render, and returns the text of each text element
// as a set, so repeated labels count once. Failed expectations do not stop it, so a missing file
// yields an empty set.
std::set<QString> SvgTexts(const QString& file) {
  QFile f(file);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray bytes = f.readAll();
  EXPECT_TRUE(QSvgRenderer(bytes).isValid());
  std::set<QString> texts;
  QXmlStreamReader r(bytes);
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement() && r.name() == QLatin1String("text")) texts.insert(r.readElementText());
  }
  EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
  return texts;
}

// Looks for an exact pixel match, row by row, and stops at the first pixel of colour c.
bool HasColour(const QImage& img, QColor c) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixelColor(x, y) == c) return true;
  return false;
}

TEST(TimeDiagramWidget, PaintsAndExportsAPickAndPlacePath) {
  PickPlace pp;
  ASSERT_TRUE(pp.e.built);
  ASSERT_TRUE(explorer::Filled(pp.e.ex.CurrentPath.get()));
  const explorer::SmallListLong& path = *pp.e.ex.CurrentPath;
  ASSERT_GT(path.Count, 2u);
  ASSERT_EQ(pp.rows.size(), 7u);  // pickplace.var: two transitions, five places
  TimeDiagramView td;
  td.resize(900, 260);
  ASSERT_EQ(td.showPath(pp.store, path, pp.rows), QString());
  // Positions count from 1: after showPath, position 1 holds the path's first state, path[0].
  EXPECT_EQ(td.currentPosition(), 1u);
  EXPECT_EQ(td.currentState(), path[0]);
  QImage shown = td.grab().toImage();
  EXPECT_TRUE(HasColour(shown, QColor(kPlaceColour)));

  QTemporaryDir dir;
  ASSERT_EQ(td.saveSvg(dir.filePath("td.svg")), QString());
  std::set<QString> texts = SvgTexts(dir.filePath("td.svg"));
  for (const VarRec& r : pp.rows) EXPECT_TRUE(texts.count(QString::fromStdString(r.Name))) << r.Name;
  // Each state of the path is labelled S followed by its number, for example S12 for state 12.
  for (std::uint32_t n : path) EXPECT_TRUE(texts.count(QStringLiteral("S%1").arg(n))) << n;
  ASSERT_EQ(td.savePng(dir.filePath("td.png")), QString());
  QImage png(dir.filePath("td.png"));
  ASSERT_FALSE(png.isNull());
  EXPECT_TRUE(HasColour(png, QColor(kPlaceColour)));
  // A target in a folder that does not exist gives a non-empty message instead of the empty
  // success string.
  EXPECT_NE(td.saveSvg(dir.filePath("no/such/dir/td.svg")), QString());
}

TEST(TimeDiagramWidget, RefusalsLeaveItEmpty) {
  HandStore h;
  // Two states and one arc from state 1 to state 2 firing transition 1; S takes a marking and A
  // takes source, target and the fired transitions.
  h.S({0}).S({1}).A(1, 2, {1});
  std::vector<VarRec> rows{PlaceRow("p1", 1)};
  TimeDiagramView td;
  td.resize(400, 120);
  // A path of one state is refused with kPathOfLengthOne, and a valid two-state path with no rows
  // is refused with kNoVariables.
  EXPECT_EQ(td.showPath(&h.store, PathOf({1}), rows), QString::fromLatin1(kPathOfLengthOne));
  EXPECT_EQ(td.showPath(&h.store, PathOf({1, 2}), {}), QString::fromLatin1(kNoVariables));
  // Neither refusal fills the layout or moves the current state off 0.
  EXPECT_TRUE(td.layout().Empty);
  EXPECT_EQ(td.currentState(), 0u);
  // Exporting the empty diagram fails with a message, while painting it on the next line must
  // still work.
  EXPECT_NE(td.savePng(QStringLiteral("unused.png")), QString());
  td.grab();  // paints the empty diagram
}

TEST(StateWindowSummary, MarkingClocksAndStepsByName) {
  HandStore h;
  h.S({0, 2}, 0).S({1, 0}, 4).A(1, 2, {1, 2}).A(2, 2, {});
  // Names are looked up by number, p1 at index 0; state 1 marks only place 2, so p1 with its zero
  // count is left out.
  StateSummary s = SummarizeState(&h.store, 1, {"p1/idle", "p2/busy"}, {"t1/go"});
  EXPECT_EQ(s.Heading, "State 1 (delay 0)");
  EXPECT_EQ(s.Marking, (std::vector<std::string>{"p2/busy = 2"}));
  ASSERT_EQ(s.Steps.size(), 1u);
  // Transition 1 takes its name, transition 2 has none and falls back to t2; the second member of
  // a step is its target state.
  EXPECT_EQ(s.Steps[0].first, "t1/go, t2 -> S2");
  EXPECT_EQ(s.Steps[0].second, 2u);
  s = SummarizeState(&h.store, 2, {}, {});
  EXPECT_EQ(s.Heading, "State 2 (delay 4)");
  EXPECT_EQ(s.Marking, (std::vector<std::string>{"p1 = 1"}));
  EXPECT_EQ(s.Steps[0].first, "(time passes) -> S2");
  // A state number outside the store and a null store each give a heading of their own.
  EXPECT_EQ(SummarizeState(&h.store, 9, {}, {}).Heading, "State 9 is not in the reachability graph");
  EXPECT_EQ(SummarizeState(nullptr, 0, {}, {}).Heading, "No state selected");
}

// Clicking a column of the diagram selects its state in the state window; activating a step in the
// state window moves the diagram's current column.
TEST(LinkedSelection, ClicksInEachViewMoveTheOthers) {
  HandStore h;
  // States 1, 2 and 3 with arcs 1->2 by t1, 2->3 by t2 and 2->1 by t3, so the path 1, 2, 3 used
  // below exists in the store.
  h.S({1, 0}).S({0, 1}).S({0, 0}).A(1, 2, {1}).A(2, 3, {2}).A(2, 1, {3});
  std::vector<VarRec> rows{TransitionRow("t1", 1), PlaceRow("p1", 1), PlaceRow("p2", 2)};
  Selection sel;
  TimeDiagramView td;
  StateWindow sw;
  td.setSelection(&sel);
  sw.setSelection(&sel);
  sw.setStore(&h.store, {}, {});
  td.resize(500, 160);
  td.show();
  sw.show();
  ASSERT_EQ(td.showPath(&h.store, PathOf({1, 2, 3}), rows), QString());
  std::vector<std::uint32_t> drawn;
  // Records each call of the hook as the pair of state ID and count of fired transitions, so the
  // test sees what the diagram drew for its current state.
  td.CurStateDrawer = [&](const TStateInfo& s, const SmallList& fired) {
    drawn.push_back(s.ID);
    drawn.push_back(fired.Count);
  };
  QSignalSpy clicked(&td, &TimeDiagramView::stateClicked);

  const TimeDiagramLayout& lay = td.layout();
  // The middle of the second column, between Left(1) and Boundaries[1], shifted right by the label
  // column; the click lands 20 pixels below kStateLineHeight.
  const int x = lay.LabelWidth + (lay.Left(1) + lay.Boundaries[1]) / 2;
  QTest::mouseClick(td.viewport(), Qt::LeftButton, {}, QPoint(x, kStateLineHeight + 20));
  EXPECT_EQ(sel.currentState(), 2u);
  EXPECT_EQ(sw.shownState(), 2u);
  EXPECT_EQ(td.currentPosition(), 2u);
  EXPECT_EQ(drawn, (std::vector<std::uint32_t>{2, 1}));  // state 2, one transition fired towards state 3
  ASSERT_EQ(clicked.count(), 1);

  // State 2's steps: "t2 -> S3" and "t3 -> S1"; activate the first.
  QTreeWidget* tree = sw.tree();
  // The steps of the shown state are the children of the third top-level item.
  QTreeWidgetItem* steps = tree->topLevelItem(2);
  ASSERT_NE(steps, nullptr);
  ASSERT_EQ(steps->childCount(), 2);
  QTreeWidgetItem* toS3 = steps->child(0);
  EXPECT_EQ(toS3->text(0), QStringLiteral("t2 -> S3"));
  tree->setCurrentItem(toS3);
  QTest::keyClick(tree, Qt::Key_Return);
  EXPECT_EQ(sel.currentState(), 3u);
  EXPECT_EQ(td.currentPosition(), 3u);
  EXPECT_EQ(sw.shownState(), 3u);
  // A state off the path leaves the diagram where it is.
  sel.setCurrentState(7);
  EXPECT_EQ(td.currentPosition(), 3u);
}

TEST(ProjectTree, InstancesOfPickAndPlaceAndTheirSelection) {
  PickPlace pp;
  ASSERT_TRUE(pp.e.built);
  ProjectTreeWindow w;
  // The root item takes the file name given here, and the model's instances hang below it.
  w.showModel(pp.e.project.Root.get(), QStringLiteral("pickplace.xml"));
  QTreeWidgetItem* root = w.tree()->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(0), QStringLiteral("pickplace.xml"));
  QStringList top;
  for (int i = 0; i < root->childCount(); ++i) top << root->child(i)->text(0);
  EXPECT_TRUE(top.contains(QStringLiteral("plant::plant"))) << top.join(' ').toStdString();
  EXPECT_TRUE(top.contains(QStringLiteral("controller::controller"))) << top.join(' ').toStdString();
  // Items are found by the dotted path of instance names, outer instance first.
  ASSERT_NE(w.itemOf(QStringLiteral("controller.seq")), nullptr);
  QSignalSpy selected(&w, &ProjectTreeWindow::instanceSelected);
  w.tree()->setCurrentItem(w.itemOf(QStringLiteral("controller.seq")));
  ASSERT_EQ(selected.count(), 1);
  EXPECT_EQ(selected.at(0).at(0).toString(), QStringLiteral("controller.seq"));

  // Fed through the model library's tree calls: paths from the labels' instance names.
  w.treeClear();
  int r = w.treeAddRoot("m.xml");
  // The part before :: is the instance name, so a under the root and b under a give the path a.b.
  int a = w.treeAddChild(r, "a::A", 0);
  int b = w.treeAddChild(a, "b::B", 1);
  // Appended text goes onto the label of item b, not into its path.
  w.treeAppendText(b, "/t1/p1");
  // An unknown parent id is refused with -1.
  EXPECT_EQ(w.treeAddChild(42, "x::X", 1), -1);
  ASSERT_NE(w.itemOf(QStringLiteral("a.b")), nullptr);
  EXPECT_EQ(w.itemOf(QStringLiteral("a.b"))->text(0), QStringLiteral("b::B/t1/p1"));
}

}  // namespace
}  // namespace quvo::views::test
