// `quvo build` and `quvo --help`, and the bundled models built by it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "helpers.h"
#include "model/cli.h"
#include "model/expression.h"
#include "model/project.h"

namespace fs = std::filesystem;

namespace quvo::model {
namespace {

// RunQuvo takes the arguments, the start folder, the installed sysmod folder and the two streams.
// It returns 0 for help and 2 for a missing, incomplete or unknown command.
TEST(Cli, HelpAndUsage) {
  std::ostringstream out, err;
  EXPECT_EQ(RunQuvo({"--help"}, "/tmp", "", out, err), 0);
  EXPECT_NE(out.str().find("quvo build MODEL"), std::string::npos);
  EXPECT_EQ(RunQuvo({}, "/tmp", "", out, err), 2);
  EXPECT_EQ(RunQuvo({"build"}, "/tmp", "", out, err), 2);
  EXPECT_EQ(RunQuvo({"make", "x.xml"}, "/tmp", "", out, err), 2);
}

// A failed build exits with 1. The status line comes first on out, followed by the error page.
TEST(Cli, BuildPrintsStatusThenErrorPage) {
  test::ScratchDir dir;
  // torv/ is created so that only the missing type makes this build fail; without that folder the
  // build fails for its own reason (see FailuresAreReportedAsFailures).
  fs::create_directories(dir.path() + "/torv");
  dir.Write("top.xml", test::Composite("Top", "", R"(<ModuleInstance Name="a" Type="Nowhere"/>)"));
  std::ostringstream out, err;
  // MODEL_SOURCE_ROOT is a string literal, so it joins "/sysmod" by literal concatenation.
  EXPECT_EQ(RunQuvo({"build", "top.xml"}, dir.path(), MODEL_SOURCE_ROOT "/sysmod", out, err), 1);
  EXPECT_EQ(test::Lines(out.str())[0], "No model loaded!");
  EXPECT_EQ(test::Lines(out.str())[1], "Error: File with model not found: Nowhere - Nowhere in ");
  // Where it was looked for: the start folder, its sysmod and every folder under src.
  EXPECT_EQ(test::Lines(out.str()).at(2),
            "  Nowhere.xml or Nowhere.fbt was searched for in the folder of the module that names it, the current "
            "folder and: " + dir.path() + ", " + dir.path() + "/sysmod");
  std::ostringstream out2, err2;
  // A model file that cannot be opened is reported on err, not on out.
  EXPECT_EQ(RunQuvo({"build", "absent.xml"}, dir.path(), "", out2, err2), 1);
  EXPECT_EQ(err2.str(), "quvo: Cannot open file absent.xml\n");
  // This place lacks the Mark attribute, and the error on err names that attribute.
  dir.Write("bad.xml", "<FBType><SNS><place LocNum=\"1\" Capacity=\"0\" Clock=\"0\"/></SNS></FBType>");
  std::ostringstream out3, err3;
  EXPECT_EQ(RunQuvo({"build", "bad.xml"}, dir.path(), "", out3, err3), 1);
  EXPECT_NE(err3.str().find("attribute \"Mark\""), std::string::npos);
}

// Counts of the net file: place lines, transition lines and arcs (entries of the place lines).
struct PntCounts {
  // Counts taken from the .pnt text alone, to be compared with the library's flat net.
  std::size_t places = 0, transitions = 0, arcs = 0;
};
PntCounts Count(const std::string& text) {
  PntCounts c;
  auto lines = test::Lines(text);
  int section = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l == "@") {
      ++section;
      continue;
    }
    if (section == 0) {
      ++c.places;
      std::istringstream in(l);
      std::string tok;
      int k = 0;
      while (in >> tok)
        if (++k > 2 && tok != ",") ++c.arcs;
    } else if (section == 2 && l.rfind("tr-nr.", 0) != 0) {
      ++c.transitions;
    }
  }
  return c;
}

// Each parameter is a folder under examples/ and the model file path relative to it.
class BundledModel : public ::testing::TestWithParam<std::pair<std::string, std::string>> {};

TEST_P(BundledModel, BuildsWithoutMessagesAndMatchesTheFlatNet) {
  auto [folder, model] = GetParam();
  test::ScratchDir dir;
  fs::copy(fs::path(MODEL_SOURCE_ROOT) / "examples" / folder, dir.path(), fs::copy_options::recursive);
  fs::create_directories(dir.path() + "/torv");
  std::ostringstream out, err;
  // On failure, both streams are printed so the build messages show.
  ASSERT_EQ(RunQuvo({"build", model}, dir.path(), MODEL_SOURCE_ROOT "/sysmod", out, err), 0) << out.str() << err.str();
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(out.str().find("Error"), std::string::npos) << out.str();
  // No warning of the "Errors" page; the name map may note what a formula could confuse.
  for (const std::string& l : test::Lines(out.str()))
    EXPECT_TRUE(l.find("Warning") == std::string::npos || l.rfind("Warning (names): ", 0) == 0) << l;

  // The same build through the library, to compare with the flat net.
  test::RecordingView view;
  ModelContext ctx(dir.path(), &view);
  ctx.InstalledSysmodFolder = MODEL_SOURCE_ROOT "/sysmod";
  Project p(ctx);
  InitSearchPath(ctx, p.Opt);
  p.Load(dir.path() + "/" + model);
  p.Build();
  ASSERT_TRUE(p.IsBuilt());
  std::size_t arcs = 0;
  // The arcs are counted from each transition's Links[1] and Links[2] and must equal the arc
  // entries of the place lines.
  for (TTransition* t : p.FlatNet->Transitions()) arcs += t->Links[1].size() + t->Links[2].size();
  // The .pnt file is named after the root's type, not after the model file.
  PntCounts c = Count(dir.Read("torv/" + p.Root->TypeN + ".pnt"));
  EXPECT_EQ(c.places, p.FlatNet->Places().size());
  EXPECT_EQ(c.transitions, p.FlatNet->Transitions().size());
  EXPECT_EQ(c.arcs, arcs);
  EXPECT_GT(c.places, 0u);
}

// Test names use the model file's stem, e.g. "src/lib/timer.xml" gives "timer".
INSTANTIATE_TEST_SUITE_P(Examples, BundledModel,
                         ::testing::Values(std::pair<std::string, std::string>("pickplace", "pickplace.xml"),
                                           std::pair<std::string, std::string>("features", "features.xml"),
                                           std::pair<std::string, std::string>("features", "src/lib/timer.xml"),
                                           std::pair<std::string, std::string>("tank", "tank.xml")),
                         [](const auto& info) { return fs::path(info.param.second).stem().string(); });

}  // namespace
}  // namespace quvo::model

namespace quvo::model {
namespace {

// After the build, dotted instance paths resolve to global place numbers, and "&" in the
// expression comes out as "*".
TEST(BundledPickPlace, QualifiedNamesAndVariableList) {
  test::ScratchDir dir;
  fs::copy(fs::path(MODEL_SOURCE_ROOT) / "examples/pickplace", dir.path(), fs::copy_options::recursive);
  fs::create_directories(dir.path() + "/torv");
  ModelContext ctx(dir.path());
  ctx.InstalledSysmodFolder = MODEL_SOURCE_ROOT "/sysmod";
  Project p(ctx);
  InitSearchPath(ctx, p.Opt);
  p.Load(dir.path() + "/pickplace.xml");
  // The formulas are counted right after Load, before any Build.
  EXPECT_EQ(p.Formulas.size(), 6u);
  p.Build();
  ASSERT_TRUE(p.IsBuilt());
  std::string err, res;
  ASSERT_TRUE(SubstituteVariablesByNumbers("plant.handling.xcyl.extended & controller.seq.idle", err, res, p.Root.get()));
  EXPECT_EQ(res, "p3 * p16");
  ASSERT_TRUE(SubstituteVariablesByNumbers("plant.x_home", err, res, p.Root.get()));
  EXPECT_EQ(res, "p1");
  // pickplace.gpn is written beside the model file. Each line holds an instance path and a number.
  EXPECT_EQ(test::Lines(dir.Read("pickplace.gpn")),
            (std::vector<std::string>{"/plant/handling/xcyl/ 3", "/plant/handling/zcyl/ 7", "/plant/handling/vac/ 11",
                                      "/plant/feeder/ 13", "/controller/seq/ 16"}));
}

}  // namespace
}  // namespace quvo::model

namespace quvo::model {
namespace {

// What went wrong ends `quvo build` with 1 and says what, where the build alone would have looked
// like a success: the analyzer folder missing, a variable list line that names nothing, a file that is
// no module; XML errors are placed by line and column.
TEST(Cli, FailuresAreReportedAsFailures) {
  // Without torv/, the build has nowhere to write the analyzer files and exits with 1.
  test::ScratchDir dir;
  fs::copy(fs::path(MODEL_SOURCE_ROOT) / "examples/tank", dir.path(), fs::copy_options::recursive);
  fs::remove_all(dir.path() + "/torv");
  std::ostringstream out, err;
  EXPECT_EQ(RunQuvo({"build", "tank.xml"}, dir.path(), "", out, err), 1);
  EXPECT_EQ(err.str(), "quvo: no analyzer files written: the analyzer folder " + dir.path() +
                           "/torv/ does not exist (create it, or run quvo in the folder that holds it)\n");

  fs::create_directories(dir.path() + "/torv");
  // The second line names no element of the model, so no .gpn file is written.
  dir.Write("tank.var", "/plant/tank//p3\n/plant/tank//p9\n");
  std::ostringstream out2, err2;
  EXPECT_EQ(RunQuvo({"build", "tank.xml"}, dir.path(), "", out2, err2), 1);
  EXPECT_EQ(err2.str(), "quvo: " + dir.path() + "/tank.var: line \"/plant/tank//p9\" names no place or transition "
                        "of the model\nquvo: no .gpn file written\n");
  EXPECT_FALSE(dir.Exists("tank.gpn"));
  // The variable list is removed so that it does not fail the later tank build.
  fs::remove(dir.path() + "/tank.var");

  // The file is well-formed XML, but its root holds no FBType.
  dir.Write("notes.xml", "<?xml version=\"1.0\"?>\n<notes><FBTypo/></notes>\n");
  std::ostringstream out3, err3;
  EXPECT_EQ(RunQuvo({"build", "notes.xml"}, dir.path(), "", out3, err3), 1);
  EXPECT_EQ(err3.str(), "quvo: " + dir.path() + "/notes.xml is not a module file: its root element <notes> holds no "
                        "FBType element\n");

  // The "<" of line 3 starts a tag that never closes: pugixml stops at column 19 of that line.
  dir.Write("broken.xml", "<FBType Name=\"y\">\n  <SNS>\n  <place Name=\"a\" </SNS></FBType>\n");
  std::ostringstream out4, err4;
  EXPECT_EQ(RunQuvo({"build", "broken.xml"}, dir.path(), "", out4, err4), 1);
  EXPECT_EQ(err4.str(), "quvo: " + dir.path() + "/broken.xml: Error parsing start element tag at line 3, column 19\n");

  // notes.xml and broken.xml are still in the folder, yet the tank build succeeds. The failures
  // above leave nothing that breaks a later build.
  std::ostringstream out5, err5;
  EXPECT_EQ(RunQuvo({"build", "tank.xml"}, dir.path(), "", out5, err5), 0) << err5.str();
  EXPECT_EQ(err5.str(), "");
}

// Each usage error exits with 2, gives its reason as the first err line and writes nothing to out.
TEST(Cli, UsageErrorsSayWhyAndEachCommandHasItsHelp) {
  struct Case {
    std::vector<std::string> args;
    const char* reason;
  };
  for (const Case& c : {Case{{}, "quvo: usage error: no command given"},
                        Case{{"make", "x.xml"}, "quvo: usage error: unknown command make"},
                        Case{{"build"}, "quvo build: MODEL missing"},
                        Case{{"build", "a.xml", "b.xml"}, "quvo build: more than one MODEL (a.xml, b.xml)"},
                        Case{{"build", "a.xml", "--pnml"}, "quvo build: --pnml needs a file name"},
                        Case{{"build", "a.xml", "--fast"}, "quvo build: unknown option --fast"}}) {
    std::ostringstream out, err;
    EXPECT_EQ(RunQuvo(c.args, "/tmp", "", out, err), 2);
    EXPECT_EQ(test::Lines(err.str()).at(0), c.reason);
    EXPECT_EQ(out.str(), "");
  }
  std::ostringstream out, err;
  // "build --help" prints only the build command's part of the help, so the global --version
  // option is absent.
  EXPECT_EQ(RunQuvo({"build", "--help"}, "/tmp", "", out, err), 0);
  EXPECT_EQ(test::Lines(out.str()).at(0), "Usage: quvo build MODEL [--pnml FILE]");
  EXPECT_NE(out.str().find("  build MODEL   Loads the module file MODEL"), std::string::npos);
  EXPECT_EQ(out.str().find("--version"), std::string::npos);  // only the command's part
}

}  // namespace
}  // namespace quvo::model
