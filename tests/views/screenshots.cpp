// views_screenshots OUTDIR: the time diagram, the state window and the project tree window of the
// pick-and-place model with a path of its timed graph (from the start to its last state), each saved as
// a PNG in OUTDIR, as a real window system draws them (run it under Xvfb). Not a test: pictures to look at.
#include <QApplication>
#include <QDir>
#include <QTreeWidget>

#include <iostream>

#include "helpers.h"
#include "views/ProjectTreeWindow.h"
#include "views/StateWindow.h"
#include "views/TimeDiagramView.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::cerr << "usage: views_screenshots OUTDIR\n";
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  QDir().mkpath(out.path());
  using namespace quvo;
  explorer::test::Explored e{"pickplace", "pickplace.xml", true};
  if (!e.built) {
    std::cerr << "the model did not build\n";
    return 1;
  }
  explorer::TStateList& store = e.Generate({});
  // The witness of "EF[0,40] p22" (a first part released): the first state, in the breadth-first
  // numbering, in which the part is released, and the shortest path to it.
  std::uint32_t target = store.Count();
  for (std::uint32_t n = 1; n <= store.Count(); ++n)
    if (store.State(n)->M.size() >= 22 && store.State(n)->M[21] != 0) {
      target = n;
      break;
    }
  e.ex.MakePath(1, target, {});
  if (!explorer::Filled(e.ex.CurrentPath.get())) {
    std::cerr << "no path\n";
    return 1;
  }
  const explorer::SmallListLong& path = *e.ex.CurrentPath;
  std::cout << "graph: " << store.Count() << " states; path " << path.Line() << "\n";

  views::Selection sel;
  views::TimeDiagramView td;
  td.setWindowTitle("Signal diagram of trajectory");
  td.setSelection(&sel);
  td.resize(1100, 260);
  td.show();
  QString refusal = td.showPath(&store, path, views::BuildRows(e.project.Opt));
  if (!refusal.isEmpty()) {
    std::cerr << refusal.toStdString() << "\n";
    return 1;
  }
  views::StateWindow sw;
  sw.setSelection(&sel);
  sw.setStore(&store, e.project.Opt.PlList, e.project.Opt.TrList);
  sw.resize(360, 420);
  sw.show();
  views::ProjectTreeWindow tree;
  tree.showModel(e.project.Root.get(), "pickplace.xml");
  tree.resize(300, 360);
  tree.show();
  // The path's third state selected, as a click on its column does.
  td.selectPosition(path.Count > 2 ? 3 : 1);
  tree.tree()->setCurrentItem(tree.itemOf("controller.seq"));
  for (int i = 0; i < 20; ++i) app.processEvents();
  bool ok = td.grab().save(out.filePath("timediagram.png")) && sw.grab().save(out.filePath("statewindow.png")) &&
            tree.grab().save(out.filePath("treewindow.png"));
  ok = ok && td.savePng(out.filePath("timediagram-whole.png")).isEmpty() &&
       td.saveSvg(out.filePath("timediagram-whole.svg")).isEmpty();
  std::cout << (ok ? "saved in " : "could not save in ") << out.path().toStdString() << "\n";
  return ok ? 0 : 1;
}
