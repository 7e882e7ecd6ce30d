// The options dialog driven through its controls: defaults of every page, the mirroring with the
// main window, search path composition, "Max.Size", name combinations, "+IOs" and "Save".
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <cstdlib>

#include "explorer/explorer.h"
#include "helpers.h"
#include "ui/formoptions.h"

namespace quvo::ui {
namespace {

using model::test::Bench;

template <class W>
W* Find(const QWidget& parent, const char* name) {
  W* w = parent.findChild<W*>(name);
  EXPECT_NE(w, nullptr) << name;
  return w;
}

QStringList Items(const QListWidget* l) {
  QStringList r;
  for (int i = 0; i < l->count(); ++i) r << l->item(i)->text();
  return r;
}

std::vector<bool> Marks(const QListWidget* l) {
  std::vector<bool> r;
  for (int i = 0; i < l->count(); ++i) r.push_back(l->item(i)->checkState() == Qt::Checked);
  return r;
}

void Click(QWidget& parent, const char* name) {
  QPushButton* b = Find<QPushButton>(parent, name);
  ASSERT_NE(b, nullptr);
  QTest::mouseClick(b, Qt::LeftButton);
}

// Clicks the check box of a check list's entry (the box sits at the entry's left edge).
void ClickEntry(QListWidget* l, int row) {
  QListWidgetItem* it = l->item(row);
  it->setCheckState(it->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

TEST(FormOptions, EveryPageShowsItsCaptionsAndDefaults) {
  Bench b;
  TFormOptions f(b.project);
  EXPECT_EQ(f.windowTitle(), "Options");
  auto* pages = Find<QTabWidget>(f, "pages");
  QStringList tabs;
  for (int i = 0; i < pages->count(); ++i) tabs << pages->tabText(i);
  EXPECT_EQ(tabs, QStringList({"TORV settings", "Firing Rules", "View", "Reachability", "NCES", "System"}));
  EXPECT_EQ(Find<QPushButton>(f, "OK")->text(), "OK");

  struct Box {
    const char* name;
    const char* caption;
    bool on;
  } boxes[] = {
      {"Make4TORVbox", "Make for TORV", true},
      {"ModelTimed", "Model Timed", true},
      {"cbRecursiveMC", "Recursive Model Checking", false},
      {"cbRGShowTrans", "Show transition steps", true},
      {"cbRGShowDelay", "Show state delays ", false},
      {"cbGanntChart", "Gannt chart style", false},
      {"cbDirectLinesToNext", "Straighten Arcs to Next", false},
      {"cbNormalize", "Align to grid", false},
      {"cbShowEventArcs", "Show Event Arcs", true},
      {"cbShowCondArcs", "Show Cond Arcs", true},
      {"cbShowTimeIntervals", "Show Time Intervals", true},
      {"cbShowSymbolicNames", "Show Symbolic Names", true},
      {"cbFBShape", "Shape of FB", false},
  };
  for (const Box& x : boxes) {
    auto* cb = Find<QCheckBox>(f, x.name);
    if (!cb) continue;
    EXPECT_EQ(cb->text(), x.caption) << x.name;
    EXPECT_EQ(cb->isChecked(), x.on) << x.name;
  }

  struct Group {
    const char* name;
    const char* caption;
    QStringList items;
    int checked;
  } groups[] = {
      {"GreedyMode", "Greedy Mode", {"All greedy", "Combinations"}, 0},
      {"SpontMode", "Spont Mode", {"Single", "Combinations", "Maximal"}, 0},
      {"rgSIngleSourcedConds", "Single sourced  condition arcs ", {"Maximum capacity of all paths", "Sum of capacities"}, 0},
      {"IntermoduleCondArcs", "Intermodule condition arcs", {"Minimum capacity on the path", "Maximum capacity on the path"}, 0},
  };
  for (const Group& g : groups) {
    auto* box = Find<QGroupBox>(f, g.name);
    if (!box) continue;
    EXPECT_EQ(box->title(), g.caption);
    QStringList items;
    int checked = -1;
    for (QRadioButton* r : box->findChildren<QRadioButton*>()) {
      if (r->isChecked()) checked = static_cast<int>(items.size());
      items << r->text();
    }
    EXPECT_EQ(items, g.items) << g.name;
    EXPECT_EQ(checked, g.checked) << g.name;
  }
  EXPECT_TRUE(Find<QRadioButton>(f, "rbtMinCapacity")->isChecked());

  EXPECT_EQ(Find<QLineEdit>(f, "TORVFileName")->text(), "/torv/torvwinr");
  EXPECT_EQ(Find<QLineEdit>(f, "MaxRGSize")->text(), "");
  EXPECT_FALSE(Find<QPushButton>(f, "SelectIOs")->isEnabled());
  // The captions of the text fields and lists sit on their labels.
  QStringList labels;
  for (QLabel* l : f.findChildren<QLabel*>()) labels << l->text();
  for (const char* caption : {"Location", "Max.Size", "Variables/Places", "Transitions/Events", "Select module:",
                              "Name combination:", "Search Path", "Folders List"})
    EXPECT_TRUE(labels.contains(caption)) << caption;

  // The plain settings and the model's options are those defaults.
  const OptionSettings s = f.Settings();
  EXPECT_EQ(s.Location, "/torv/torvwinr");
  EXPECT_TRUE(s.Make4TORV && s.ModelTimed && s.RGShowTrans && s.ShowEventArcs && s.ShowCondArcs &&
              s.ShowTimeIntervals && s.ShowSymbolicNames && s.MinCapacityOnPath);
  EXPECT_FALSE(s.RecursiveMC || s.RGShowDelay || s.GanntChart || s.DirectLinesToNext || s.Normalize || s.FBShape ||
               s.SumOfCapacities);
  EXPECT_EQ(s.GreedyMode, 0);
  EXPECT_EQ(s.SpontMode, 0);
  EXPECT_EQ(s.MaxRGSize, "");
  EXPECT_EQ(b.ctx.Options.Location, "/torv/torvwinr");
  EXPECT_TRUE(b.ctx.Options.Make4TORV && b.ctx.Options.ModelTimed && b.ctx.Options.MinCapacityOnPath);
  EXPECT_FALSE(b.ctx.Options.SumOfCapacities);
  EXPECT_EQ(b.project.AnalyzerFolder(), b.ctx.AppFolder + "/torv/");
}

// The main window's "Timed" box and this dialog's "Model Timed" are kept equal both ways; the
// model's options and the explorer's follow.
TEST(FormOptions, TimedAndTheFiringRulesAreMirrored) {
  Bench b;
  TFormOptions f(b.project);
  QCheckBox mainTimed("Timed");
  mainTimed.setChecked(true);
  QObject::connect(&mainTimed, &QCheckBox::toggled, &f, &TFormOptions::SetModelTimed);
  QObject::connect(&f, &TFormOptions::modelTimedChanged, &mainTimed, &QCheckBox::setChecked);
  auto* modelTimed = Find<QCheckBox>(f, "ModelTimed");

  QTest::mouseClick(&mainTimed, Qt::LeftButton, {}, QPoint(5, mainTimed.height() / 2));
  EXPECT_FALSE(mainTimed.isChecked());
  EXPECT_FALSE(modelTimed->isChecked());
  EXPECT_FALSE(b.ctx.Options.ModelTimed);
  modelTimed->click();
  EXPECT_TRUE(modelTimed->isChecked());
  EXPECT_TRUE(mainTimed.isChecked());
  EXPECT_TRUE(b.ctx.Options.ModelTimed);

  bool recursive = false;
  QObject::connect(&f, &TFormOptions::recursiveMCChanged, [&](bool on) { recursive = on; });
  f.SetRecursiveMC(true);
  EXPECT_TRUE(recursive);
  f.SetSpontMode(2);
  f.SetGreedyMode(1);
  EXPECT_TRUE(Find<QRadioButton>(f, "SpontMode_2")->isChecked());
  EXPECT_TRUE(Find<QRadioButton>(f, "GreedyMode_1")->isChecked());
  const explorer::ExploreOptions e = ExploreOptionsOf(f.Settings());
  EXPECT_EQ(e.SpontMode, 2);
  EXPECT_EQ(e.GreedyMode, 1);
  EXPECT_TRUE(e.ModelTimed);
  EXPECT_TRUE(e.RecursiveMC);

  Find<QRadioButton>(f, "rbtMaxCapacity")->click();
  Find<QRadioButton>(f, "rgSIngleSourcedConds_1")->click();
  Find<QCheckBox>(f, "Make4TORVbox")->click();
  Find<QLineEdit>(f, "TORVFileName")->setText("/bin/torv/torvwinr");
  EXPECT_FALSE(b.ctx.Options.MinCapacityOnPath);
  EXPECT_TRUE(b.ctx.Options.SumOfCapacities);
  EXPECT_FALSE(b.ctx.Options.Make4TORV);
  EXPECT_EQ(b.project.AnalyzerFolder(), b.ctx.AppFolder + "/bin/torv/");
}

// "Max.Size": on every change a positive whole number becomes the explorer's limit; any other text
// leaves the last one (typing "12x" passes through "12").
TEST(FormOptions, MaxSizeTakesOnlyPositiveWholeNumbers) {
  Bench b;
  TFormOptions f(b.project);
  explorer::Explorer x;
  QObject::connect(&f, &TFormOptions::maxSizeEdited, [&](const QString& t) { x.SetSizeLimit(t.toStdString()); });
  auto* size = Find<QLineEdit>(f, "MaxRGSize");
  struct Step {
    const char* typed;
    std::int32_t limit;
  } steps[] = {{"250", 250}, {"0", 250}, {"-7", 250}, {"abc", 250}, {"", 250}, {"12x", 12}, {"31", 31}};
  for (const Step& s : steps) {
    size->clear();
    QTest::keyClicks(size, s.typed);
    EXPECT_EQ(x.RGSizeLimit, s.limit) << s.typed;
  }
}

// A start folder with module folders a, b and a hidden one.
struct Folders : Bench {
  Folders() {
    for (const char* d : {"src/a/m.xml", "src/b/m.xml", "src/.hidden/m.xml"}) dir.Write(d, "");
    model::InitSearchPath(ctx, project.Opt);
  }
  std::string Path(const std::string& folders) const {
    std::string p = ctx.BasePath;
    std::string rest = folders;
    while (!rest.empty()) {
      const auto at = rest.find(';');
      p += ";" + ctx.SourceFolder + rest.substr(0, at);
      rest = at == std::string::npos ? "" : rest.substr(at + 1);
    }
    return p;
  }
};

TEST(FormOptions, SearchPathIsComposedFromTheCheckedFolders) {
  Folders b;
  TFormOptions f(b.project);
  f.show();
  auto* list = Find<QListWidget>(f, "FolderList");
  auto* path = Find<QLineEdit>(f, "SearchPath");
  EXPECT_EQ(Items(list), QStringList({"a", "b"}));
  EXPECT_EQ(Marks(list), (std::vector<bool>{true, true}));
  EXPECT_EQ(path->text(), "a;b");
  EXPECT_EQ(b.ctx.SearchPath, b.Path("a;b"));

  ClickEntry(list, 0);  // unchecking a folder composes at once
  EXPECT_EQ(path->text(), "b");
  EXPECT_EQ(b.project.Opt.SearchPathTxt, "b");
  EXPECT_EQ(b.project.Opt.FLChecked, (std::vector<bool>{false, true}));
  EXPECT_EQ(b.ctx.SearchPath, b.Path("b"));

  Click(f, "FlUncheck");  // every folder unchecked: the search path is the base path alone
  EXPECT_EQ(path->text(), "");
  EXPECT_EQ(b.ctx.SearchPath, b.ctx.BasePath);

  Click(f, "FlCheckAll");
  EXPECT_EQ(path->text(), "a;b");
  EXPECT_EQ(b.ctx.SearchPath, b.Path("a;b"));

  // A typed search path is taken when the dialog is left with "OK".
  path->setText("b");
  Click(f, "OK");
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(b.project.Opt.SearchPathTxt, "b");
  EXPECT_EQ(b.ctx.SearchPath, b.Path("b"));
  // Showing it again, and entering the "System" page, compose from the folder marks again.
  f.show();
  EXPECT_EQ(path->text(), "a;b");
  path->setText("a");
  auto* pages = Find<QTabWidget>(f, "pages");
  pages->setCurrentIndex(5);
  EXPECT_EQ(path->text(), "a;b");
}

// Two sources feeding two composites: s.full is place 1, i.d.w place 2, u.full place 3, j.d.w place 4;
// the condition input of i stands for place 1, the condition output of u and the input of j for 3.
struct Built : Bench {
  static std::string Place(int n, const std::string& name, int mark) {
    return "<place LocNum=\"" + std::to_string(n) + "\" Name=\"" + name + "\" Mark=\"" + std::to_string(mark) +
           "\" Capacity=\"1\" Clock=\"0\"/>";
  }
  static std::string Arc(const std::string& tag, const std::string& s, const std::string& d) {
    return "<" + tag + " StartPoint=\"" + s + "\" EndPoint=\"" + d + "\"/>";
  }
  static std::string Inst(const std::string& name, const std::string& type) {
    return "<ModuleInstance Name=\"" + name + "\" Type=\"" + type + "\" x=\"0\" y=\"0\"/>";
  }
  Built() {
    using model::test::Composite;
    using model::test::Module;
    dir.Write("srcm.xml", Module("srcm", R"(<OutputVars><VarDeclaration Name="out" LocNum="1"/></OutputVars>)",
                                 Place(1, "full", 1) + Arc("condarc", "full", "out")));
    dir.Write("dstm.xml", Module("dstm", R"(<InputVars><VarDeclaration Name="in" LocNum="1"/></InputVars>)",
                                 Place(1, "w", 1) + "<trans LocNum=\"1\" Name=\"go\"/>" + Arc("arc", "w", "go") +
                                     Arc("condarc", "in", "go")));
    dir.Write("inner.xml", Composite("inner", R"(<InputVars><VarDeclaration Name="cin" LocNum="1"/></InputVars>)",
                                     Inst("d", "dstm") + Arc("condarc", "cin", "d.in")));
    dir.Write("top.xml", Composite("top", "", Inst("s", "srcm") + Inst("i", "inner") + Inst("u", "srcm") +
                                                  Inst("j", "inner") + Arc("condarc", "s.out", "i.cin") +
                                                  Arc("condarc", "u.out", "j.cin")));
    built = LoadBuild("top.xml");
  }
  bool built = false;
};

TEST(FormOptions, ViewPageListsMarksAndIOs) {
  Built b;
  ASSERT_TRUE(b.built);
  TFormOptions f(b.project);
  f.show();
  auto* places = Find<QListWidget>(f, "VList");
  auto* trans = Find<QListWidget>(f, "TrList");
  auto* modules = Find<QComboBox>(f, "ListOfModules");
  EXPECT_EQ(Items(places), QStringList({"p1/full", "p2/w", "p3/full", "p4/w"}));
  EXPECT_EQ(Items(trans), QStringList({"t1/go", "t2/go"}));
  QStringList mods;
  for (int i = 0; i < modules->count(); ++i) mods << modules->itemText(i);
  EXPECT_EQ(mods, QStringList({"-root:top", "s", "i", "u", "j"}));

  // Entering "View" selects the first module; "+IOs" of the root marks nothing (it has no inputs).
  modules->setCurrentIndex(2);
  Find<QTabWidget>(f, "pages")->setCurrentIndex(2);
  EXPECT_EQ(modules->currentIndex(), 0);
  Click(f, "PlIOs");
  EXPECT_EQ(Marks(places), (std::vector<bool>{false, false, false, false}));
  // "+IOs" marks the chosen instance's condition inputs and outputs: i's input stands for place 1
  // (of every instance but i it would be places 1 and 3), then u's output for place 3.
  modules->setCurrentIndex(2);
  Click(f, "PlIOs");
  EXPECT_EQ(Marks(places), (std::vector<bool>{true, false, false, false}));
  modules->setCurrentIndex(3);
  Click(f, "PlIOs");
  EXPECT_EQ(Marks(places), (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(b.project.Opt.PlChkInfo, (std::vector<bool>{true, false, true, false}));

  // A click on an entry is stored at once; "Check all" and "Uncheck" act on their own list.
  ClickEntry(places, 1);
  EXPECT_EQ(b.project.Opt.PlChkInfo, (std::vector<bool>{true, true, true, false}));
  Click(f, "TrCheckAll");
  EXPECT_EQ(b.project.Opt.TrChkInfo, (std::vector<bool>{true, true}));
  Click(f, "PlUncheck");
  EXPECT_EQ(b.project.Opt.PlChkInfo, (std::vector<bool>{false, false, false, false}));
  EXPECT_EQ(b.project.Opt.TrChkInfo, (std::vector<bool>{true, true}));

  // Marks changed elsewhere while the dialog is open reach it when it is activated.
  b.project.Opt.PlChkInfo = {false, true, false, true};
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(&f, &activate);
  EXPECT_EQ(Marks(places), (std::vector<bool>{false, true, false, true}));
}

TEST(FormOptions, NameCombinationsStoreRestoreAndDelete) {
  Built b;
  ASSERT_TRUE(b.built);
  TFormOptions f(b.project);
  f.show();
  auto* places = Find<QListWidget>(f, "VList");
  auto* combos = Find<QComboBox>(f, "optVarCombList");
  auto enter = [&](const char* name, std::vector<bool> marks) {
    for (int i = 0; i < places->count(); ++i)
      if ((places->item(i)->checkState() == Qt::Checked) != marks[static_cast<std::size_t>(i)]) ClickEntry(places, i);
    combos->setEditText(name);
    QTest::keyClick(combos->lineEdit(), Qt::Key_Return);
  };
  enter("first", {true, false, false, false});
  enter("second", {false, true, true, false});
  enter("first", {true, true, false, true});  // a known name takes the current marks, no second entry
  ASSERT_EQ(combos->count(), 2);
  ASSERT_EQ(b.project.Opt.VarCombs.size(), 2u);
  EXPECT_EQ(b.project.Opt.VarCombs[0].Vars, (std::vector<bool>{true, true, false, true}));

  // Choosing a name restores its marks.
  combos->setCurrentIndex(1);
  emit combos->activated(1);
  EXPECT_EQ(Marks(places), (std::vector<bool>{false, true, true, false}));
  combos->setCurrentIndex(0);
  emit combos->activated(0);
  EXPECT_EQ(Marks(places), (std::vector<bool>{true, true, false, true}));

  // The space bar in the dropped-down list deletes the selected name.
  combos->showPopup();
  combos->view()->setCurrentIndex(combos->model()->index(0, 0));
  QTest::keyClick(combos->view(), Qt::Key_Space);
  combos->hidePopup();
  ASSERT_EQ(combos->count(), 1);
  EXPECT_EQ(combos->itemText(0), "second");
  ASSERT_EQ(b.project.Opt.VarCombs.size(), 1u);
  EXPECT_EQ(b.project.Opt.VarCombs[0].Name, "second");
}

TEST(FormOptions, SaveWritesTheVariableListFile) {
  Built b;
  ASSERT_TRUE(b.built);
  TFormOptions f(b.project);
  f.show();
  QString askedFolder, askedName, askedFilter, answer;
  f.AskSaveFile = [&](QWidget*, const QString& folder, const QString& name, const QString& filter) {
    askedFolder = folder;
    askedName = name;
    askedFilter = filter;
    return answer;
  };
  QStringList messages;
  f.ShowMessage = [&](QWidget*, const QString& m) { messages << m; };

  // Nothing selected: refused with a message, no file.
  answer = QString::fromStdString(b.dir.path() + "/none.var");
  Click(f, "VarSave");
  EXPECT_EQ(askedFolder.toStdString(), b.dir.path() + "/");
  EXPECT_EQ(askedName, "top.var");
  EXPECT_EQ(askedFilter, "List of variables (*.var)");
  EXPECT_EQ(messages.size(), 1);
  EXPECT_FALSE(b.dir.Exists("none.var"));

  // Transitions first, then places, each by its hierarchical name (the loaded root has no name of
  // its own: paths start at its instances).
  auto* places = Find<QListWidget>(f, "VList");
  ClickEntry(places, 2);
  ClickEntry(Find<QListWidget>(f, "TrList"), 1);
  answer = QString::fromStdString(b.dir.path() + "/sel.var");
  Click(f, "VarSave");
  EXPECT_EQ(b.dir.Read("sel.var"), "/j/d//t1\r\n/u//p1\r\n");

  // Cancelled: nothing written, nothing said.
  answer.clear();
  Click(f, "VarSave");
  EXPECT_EQ(messages.size(), 1);
}

TEST(FormOptions, SaveWithoutABuiltModelProposesListVarAndRefuses) {
  Bench b;
  TFormOptions f(b.project);
  QString askedFolder, askedName;
  QStringList messages;
  f.AskSaveFile = [&](QWidget*, const QString& folder, const QString& name, const QString&) {
    askedFolder = folder;
    askedName = name;
    return QString::fromStdString(b.dir.path() + "/list.var");
  };
  f.ShowMessage = [&](QWidget*, const QString& m) { messages << m; };
  f.show();
  Click(f, "VarSave");
  EXPECT_EQ(askedFolder.toStdString(), b.ctx.AppFolder + "/");
  EXPECT_EQ(askedName, "list.var");
  EXPECT_EQ(messages, QStringList({"The model is not built or not loaded!"}));
  EXPECT_FALSE(b.dir.Exists("list.var"));
}


// Pictures of the six pages for a look by eye (QUVO_SCREENSHOTS names the folder; skipped without).
TEST(FormOptions, PagesPictured) {
  const char* dir = std::getenv("QUVO_SCREENSHOTS");
  if (!dir) GTEST_SKIP() << "QUVO_SCREENSHOTS not set";
  Built b;
  ASSERT_TRUE(b.built);
  for (const char* d : {"src/controls/m.xml", "src/plant/m.xml", "src/library/m.xml"}) b.dir.Write(d, "");
  model::InitSearchPath(b.ctx, b.project.Opt);
  TFormOptions f(b.project);
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  auto* pages = Find<QTabWidget>(f, "pages");
  for (int i = 0; i < pages->count(); ++i) {
    pages->setCurrentIndex(i);
    QTest::qWait(100);
    EXPECT_TRUE(f.grab().save(QString("%1/options-%2.png").arg(dir).arg(i + 1)));
  }
}

}  // namespace
}  // namespace quvo::ui
