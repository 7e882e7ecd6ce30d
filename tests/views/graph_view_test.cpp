// The graph view and the model view as widgets on the offscreen platform: painting the pick-and-place
// model and its graph with a witness path, the PNG, SVG and DOT exports, linked selection, the
// neighbourhood of a large store following the selection, and `quvo explore --dot`.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QXmlStreamReader>

#include <graphviz/cgraph.h>

#include <cstdio>
#include <functional>
#include <cstdlib>
#include <set>
#include <sstream>

#include "explorer/explore_cli.h"
#include "fixtures.h"
#include "model/block.h"
#include "model/cli.h"
#include "views/GraphView.h"
#include "views/ModelCanvas.h"
#include "views/Selection.h"

namespace quvo::views {
namespace {

// The texts of an SVG file; fails the test when the file does not parse.
std::set<std::string> SvgTexts(const QString& file) {
  std::set<std::string> texts;
  QFile f(file);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
  QXmlStreamReader xml(&f);
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == QStringLiteral("text"))
      texts.insert(xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed().toStdString());
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return texts;
}

// Nodes of a DOT file as Graphviz reads it; -1 when it cannot be read.
int DotNodes(const std::string& file) {
  FILE* f = std::fopen(file.c_str(), "r");
  if (!f) return -1;
  Agraph_t* g = agread(f, nullptr);
  std::fclose(f);
  if (!g) return -1;
  int n = agnnodes(g);
  agclose(g);
  return n;
}

bool WaitForLayout(GraphView& v) {
  if (!v.layoutRunning()) return true;
  QSignalSpy spy(&v, &GraphView::layoutFinished);
  return spy.wait(120000);
}

QPoint ViewPoint(GraphView& v, std::uint32_t state) {
  auto at = v.statePosition(state);
  EXPECT_TRUE(at.has_value()) << state;
  v.centerOn(at.value_or(QPointF()));
  return v.mapFromScene(at.value_or(QPointF()));
}

TEST(GraphViewTest, PaintsThePickPlaceGraphWithAWitnessPathAndExportsIt) {
  test::PickPlace pp;
  ASSERT_NE(pp.store, nullptr);
  ASSERT_GT(pp.store->Count(), 3u);
  ASSERT_GE(pp.path.Count, 2u);
  GraphView v;
  v.resize(900, 700);
  v.setPath(&pp.path);
  v.showStore(pp.store);
  EXPECT_TRUE(v.layoutRunning() || !v.geometry().Nodes.empty());
  ASSERT_TRUE(WaitForLayout(v));
  EXPECT_TRUE(v.message().isEmpty()) << v.message().toStdString();
  EXPECT_EQ(v.geometry().Nodes.size(), pp.store->Count());
  EXPECT_EQ(v.geometry().Edges.size(), pp.store->Arcs.size());
  EXPECT_FALSE(v.grab().isNull());

  test::Scratch dir;
  QString png = QString::fromStdString(dir.File("rg.png")), svg = QString::fromStdString(dir.File("rg.svg"));
  QString error;
  ASSERT_TRUE(v.savePng(png, &error)) << error.toStdString();
  QImage image(png);
  EXPECT_FALSE(image.isNull());
  ASSERT_TRUE(v.saveSvg(svg, &error)) << error.toStdString();
  std::set<std::string> texts = SvgTexts(svg);
  for (std::uint32_t s = 1; s <= pp.store->Count(); ++s) EXPECT_TRUE(texts.count(std::to_string(s))) << "state " << s;
  ASSERT_TRUE(v.saveDot(QString::fromStdString(dir.File("rg.dot")), &error)) << error.toStdString();
  EXPECT_EQ(DotNodes(dir.File("rg.dot")), static_cast<int>(pp.store->Count()));
  // A file that cannot be written is reported by name.
  EXPECT_FALSE(v.savePng(QString::fromStdString(dir.File("missing/rg.png")), &error));
  EXPECT_TRUE(error.contains("missing/rg.png"));
  EXPECT_FALSE(v.saveDot(QString::fromStdString(dir.File("missing/rg.dot")), &error));

  // "Geo" cleared: nothing is left to draw.
  v.dropGeometry();
  EXPECT_TRUE(v.geometry().Nodes.empty());
}

TEST(GraphViewTest, ModelViewPaintsTheModelAndTheSelectedState) {
  test::PickPlace pp;
  ASSERT_NE(pp.store, nullptr);
  ModelCanvas m;
  m.resize(900, 700);
  m.setModel(pp.root());
  // The root is a network of two module instances.
  EXPECT_EQ(m.shownInstance(), pp.root());
  ASSERT_EQ(m.scene2d().Boxes.size(), 2u);
  EXPECT_FALSE(m.grab().isNull());

  const model::TBlock* cyl = pp.Instance("cylinder");
  ASSERT_NE(cyl, nullptr);
  m.showInstance(cyl);
  m.setStore(pp.store);
  m.setPath(&pp.path);
  std::uint32_t last = pp.path[pp.path.Count - 1];
  m.setCurrentState(last);
  const explorer::TStateInfo* s = pp.store->State(last);
  for (const auto& p : m.scene2d().Places) EXPECT_EQ(m.tokens(p.Number), s->M[p.Number - 1]) << p.Label;
  explorer::SmallList step = StepInto(*pp.store, &pp.path, last);
  EXPECT_EQ(m.firedTransitions().size(), static_cast<std::size_t>(step.Count));

  test::Scratch dir;
  QString svg = QString::fromStdString(dir.File("model.svg"));
  QString error;
  ASSERT_TRUE(m.saveSvg(svg, &error)) << error.toStdString();
  std::set<std::string> texts = SvgTexts(svg);
  for (const auto& p : m.scene2d().Places) EXPECT_TRUE(texts.count(p.Label)) << p.Label;
  for (const auto& t : m.scene2d().Transitions) EXPECT_TRUE(texts.count(t.Label)) << t.Label;
  EXPECT_TRUE(texts.count("[2;4]"));
  ASSERT_TRUE(m.savePng(QString::fromStdString(dir.File("model.png")), &error)) << error.toStdString();
  EXPECT_FALSE(QImage(QString::fromStdString(dir.File("model.png"))).isNull());

  // Back up to the instance above, and "Shape of FB" on the root.
  QTest::keyClick(m.viewport(), Qt::Key_Backspace);
  EXPECT_EQ(m.shownInstance(), cyl->ParentBlock);
  m.showInstance(pp.root());
  ModelDrawOptions fb;
  fb.FBShape = true;
  m.setOptions(fb);
  EXPECT_EQ(m.scene2d().Boxes[0].Outline.size(), 12u);
  EXPECT_FALSE(m.grab().isNull());
}

TEST(GraphViewTest, AssembledModelShowsEveryInstanceAndZoomsToTheOneShown) {
  test::PickPlace pp;
  ASSERT_NE(pp.store, nullptr);
  ModelCanvas m;
  m.resize(900, 700);
  m.setAssembled(true);
  m.setModel(pp.root());
  m.show();
  std::vector<const model::TBlock*> all;
  std::function<void(const model::TBlock*)> below = [&](const model::TBlock* b) {
    for (const model::TBlock* c : b->Instances()) {
      all.push_back(c);
      below(c);
    }
  };
  below(pp.root());
  ASSERT_EQ(all.size(), 9u);
  EXPECT_EQ(m.scene2d().Boxes.size(), all.size());

  // The marking of a state on every place of the model, in one picture.
  std::uint32_t last = pp.path[pp.path.Count - 1];
  m.setStore(pp.store);
  m.setPath(&pp.path);
  m.setCurrentState(last);
  const explorer::TStateInfo* s = pp.store->State(last);
  ASSERT_EQ(m.scene2d().Places.size(), s->M.size());
  for (const auto& p : m.scene2d().Places) EXPECT_EQ(m.tokens(p.Number), s->M[p.Number - 1]) << p.Label;

  // Every instance's box is in the exported picture, by its name and its type.
  test::Scratch dir;
  QString svg = QString::fromStdString(dir.File("assembled.svg"));
  QString error;
  ASSERT_TRUE(m.saveSvg(svg, &error)) << error.toStdString();
  std::set<std::string> texts = SvgTexts(svg);
  for (const model::TBlock* b : all) {
    EXPECT_TRUE(texts.count(b->Name)) << b->Path();
    EXPECT_TRUE(texts.count(b->TypeN)) << b->Path();
  }

  // Showing an instance zooms to its box; Backspace goes to the box around it.
  auto visible = [&] { return m.mapToScene(m.viewport()->rect()).boundingRect(); };
  auto boxRect = [&](const model::TBlock* b) {
    for (const auto& box : m.scene2d().Boxes)
      if (box.Instance == b) return QRectF(box.X, box.Y, box.W, box.H);
    ADD_FAILURE() << "no box for " << b->Path();
    return QRectF();
  };
  const model::TBlock* cyl = pp.Instance("cylinder");
  m.showInstance(cyl);
  EXPECT_EQ(m.shownInstance(), cyl);
  EXPECT_EQ(m.scene2d().Boxes.size(), all.size()) << "the scene stays the whole model";
  QRectF seen = visible();
  EXPECT_TRUE(seen.contains(boxRect(cyl)));
  EXPECT_LT(seen.width() * seen.height(), m.sceneRect().width() * m.sceneRect().height() / 4);
  QTest::keyClick(m.viewport(), Qt::Key_Backspace);
  EXPECT_EQ(m.shownInstance(), cyl->ParentBlock);
  EXPECT_TRUE(visible().contains(boxRect(cyl->ParentBlock)));
}

TEST(LinkedSelectionTest, ClickOnAStateSelectsItInEveryView) {
  test::PickPlace pp;
  ASSERT_NE(pp.store, nullptr);
  Selection sel;
  GraphView g;
  ModelCanvas m;
  g.resize(900, 700);
  g.show();
  m.setModel(pp.root());
  m.showInstance(pp.Instance("cylinder"));
  m.setStore(pp.store);
  g.setSelection(&sel);
  m.setSelection(&sel);
  g.showStore(pp.store);
  ASSERT_TRUE(WaitForLayout(g));
  QSignalSpy clicked(&g, &GraphView::stateClicked);

  std::uint32_t target = pp.store->Count();
  QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, ViewPoint(g, target));
  EXPECT_EQ(sel.currentState(), target);
  ASSERT_EQ(clicked.count(), 1);
  EXPECT_EQ(g.currentState(), target);
  const explorer::TStateInfo* s = pp.store->State(target);
  for (const auto& p : m.scene2d().Places) EXPECT_EQ(m.tokens(p.Number), s->M[p.Number - 1]);

  // A selection made elsewhere (a time-diagram column, the state box) reaches the graph view.
  sel.setCurrentState(1);
  EXPECT_EQ(g.currentState(), 1u);
  // A click beside every state changes nothing.
  QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(sel.currentState(), 1u);
}

TEST(GraphViewTest, NeighbourhoodOfALargeStoreFollowsTheSelection) {
  std::vector<std::vector<test::HandArc>> succ(6000);
  for (std::uint32_t i = 1; i < 6000; ++i) succ[i - 1].push_back({i + 1, {1}});
  test::HandGraph hg(succ);
  explorer::GraphDrawOptions o;
  o.NeighbourhoodStates = 50;  // small, for a quick layout
  Selection sel;
  GraphView v;
  v.setOptions(o);
  v.setSelection(&sel);
  v.showStore(&hg.store);
  ASSERT_TRUE(WaitForLayout(v));
  EXPECT_EQ(v.geometry().Nodes.size(), 50u);
  EXPECT_TRUE(v.message().contains("6000 states"));
  EXPECT_TRUE(v.statePosition(1).has_value());
  sel.setCurrentState(5900);  // outside the part shown: a new part around it
  ASSERT_TRUE(WaitForLayout(v));
  EXPECT_TRUE(v.statePosition(5900).has_value());
  EXPECT_FALSE(v.statePosition(1).has_value());
  EXPECT_TRUE(v.message().contains("nearest to state 5900"));
}

TEST(ExploreDotTest, QuvoExploreWritesTheGraphAsDot) {
  test::Scratch dir;
  std::filesystem::copy(std::filesystem::path(EXPLORER_SOURCE_ROOT) / "examples" / "pickplace", dir.path(),
                        std::filesystem::copy_options::recursive);
  std::ostringstream out, err;
  int rc = model::RunQuvo({"explore", "pickplace.xml", "--untimed", "--path", "1", "4", "--dot", "g.dot"}, dir.path(),
                          EXPLORER_SOURCE_ROOT "/sysmod", out, err, {explorer::ExploreCommand()});
  ASSERT_EQ(rc, 0) << err.str();
  // Four states in the untimed graph (the explorer's own tests work them out).
  EXPECT_EQ(DotNodes(dir.File("g.dot")), 4);
  std::string dot = dir.Read("g.dot");
  // The path 1, 2, 4 is red; its end is the selected state.
  EXPECT_NE(dot.find("s1 -> s2 [label=\"t"), std::string::npos);
  EXPECT_NE(dot.find("s4 [label=\"4\", color=red, penwidth=2, style=filled, fillcolor=gold]"), std::string::npos) << dot;
  // A folder that does not exist: an error, exit status 1.
  rc = model::RunQuvo({"explore", "pickplace.xml", "--untimed", "--dot", "nofolder/g.dot"}, dir.path(),
                      EXPLORER_SOURCE_ROOT "/sysmod", out, err, {explorer::ExploreCommand()});
  EXPECT_EQ(rc, 1);
}


// Screenshots of the graph view and the model view under a real X server (xvfb-run, QT_QPA_PLATFORM=xcb)
// into the folder QUVO_SCREENSHOT_DIR, with the witness of "EF[0,40] p22" of pickplace.fla: the shortest
// path from the initial state to the first state in which the part is released (p22).
TEST(ScreenshotTest, PickPlaceViewsWithAWitness) {
  const char* out = std::getenv("QUVO_SCREENSHOT_DIR");
  if (!out) GTEST_SKIP() << "QUVO_SCREENSHOT_DIR not set";
  test::PickPlace pp;
  ASSERT_NE(pp.store, nullptr);
  std::uint32_t released = 0;
  for (const auto& st : pp.store->States)
    if (st->M.size() >= 22 && st->M[21] > 0) {
      released = st->ID;
      break;
    }
  ASSERT_NE(released, 0u);
  ASSERT_TRUE(pp.e.ex.MakePath(1, released, {}));
  explorer::SmallListLong witness = *pp.e.ex.CurrentPath;
  Selection sel;
  GraphView g;
  g.setWindowTitle("RG - pickplace");
  g.resize(1200, 850);
  g.setSelection(&sel);
  g.setPath(&witness);
  g.showStore(pp.store);
  g.show();
  ASSERT_TRUE(WaitForLayout(g));
  sel.setCurrentState(released);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
  QTest::qWait(300);
  QString dir = QString::fromLocal8Bit(out);
  QDir().mkpath(dir);
  g.screen()->grabWindow(g.winId()).save(dir + "/graph-view.png");
  EXPECT_TRUE(g.savePng(dir + "/graph-whole.png"));
  EXPECT_TRUE(g.saveSvg(dir + "/graph-whole.svg"));
  EXPECT_TRUE(g.saveDot(dir + "/graph-whole.dot"));

  ModelCanvas m;
  m.setWindowTitle("Model - pickplace");
  m.resize(1200, 850);
  m.setModel(pp.root());
  m.setStore(pp.store);
  m.setPath(&witness);
  m.setSelection(&sel);
  m.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));
  QTest::qWait(300);
  m.screen()->grabWindow(m.winId()).save(dir + "/model-root.png");
  ModelDrawOptions fb;
  fb.FBShape = true;
  m.setOptions(fb);
  QTest::qWait(200);
  m.screen()->grabWindow(m.winId()).save(dir + "/model-root-fb.png");
  m.setOptions({});
  // The sequencer's net in the state where the part is released, and a state before with its step.
  std::function<const model::TBlock*(const model::TBlock*)> find = [&](const model::TBlock* b) -> const model::TBlock* {
    if (b->TypeN == "sequencer") return b;
    for (const model::TBlock* c : b->Instances())
      if (const model::TBlock* f = find(c)) return f;
    return nullptr;
  };
  m.showInstance(find(pp.root()));
  QTest::qWait(200);
  m.screen()->grabWindow(m.winId()).save(dir + "/model-sequencer.png");
  m.showInstance(pp.Instance("cylinder"));
  sel.setCurrentState(witness[witness.Count / 2]);
  QTest::qWait(200);
  m.screen()->grabWindow(m.winId()).save(dir + "/model-cylinder.png");
  EXPECT_TRUE(m.saveSvg(dir + "/model-cylinder.svg"));

  // The assembled model as the "Model" page shows it: all of it, then zoomed to the handling module
  // (as a choice in the tree window does) in the state where the part is released.
  m.setAssembled(true);
  m.setModel(pp.root());
  sel.setCurrentState(released);
  QTest::qWait(200);
  m.screen()->grabWindow(m.winId()).save(dir + "/model-assembled.png");
  m.showInstance(pp.Instance("cylinder")->ParentBlock);
  QTest::qWait(200);
  m.screen()->grabWindow(m.winId()).save(dir + "/model-assembled-handling.png");
  m.showInstance(find(pp.root()));
  QTest::qWait(200);
  m.screen()->grabWindow(m.winId()).save(dir + "/model-assembled-sequencer.png");
  EXPECT_TRUE(m.savePng(dir + "/model-assembled-whole.png"));
}

}  // namespace
}  // namespace quvo::views
