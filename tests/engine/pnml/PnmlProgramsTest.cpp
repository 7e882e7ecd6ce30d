// PNML through the programs: `quvo build MODEL --pnml FILE` on every bundled model gives the net of
// its analyzer files, and torvwinr reads PNML with "ReadNet" and writes it with "WritePNML".
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "engine/Engine.h"
#include "engine/files/NetFile.h"
#include "engine/files/SideFiles.h"
#include "engine/pnml/Pnml.h"
#include "model/cli.h"
#include "tests/engine/support/NetDump.h"
#include "tests/engine/support/TempDir.h"

namespace fs = std::filesystem;
using namespace torv;

namespace {

using PnmlPrograms = InTempDir;

// Runs torvwinr in folder on the net with the given options; its session report.
std::string AnalyzerReport(const std::string& folder, const std::string& net, const std::string& options) {
    test::WriteFile(folder + "/stdin.txt", "ReadNet\n" + net + "\nPreAnalyse\nStateGraph\nQuit\n");
    const std::string cmd = "cd " + folder + " && " + TORVWINR + " -nowindow " + options +
                            " < stdin.txt > stdout.txt 2> stderr.txt";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return test::ReadText(folder + "/SESSION.sna");
}

std::string Counts(const std::string& report) {
    const size_t at = report.find("States generated:");
    return at == std::string::npos ? "no state graph" : report.substr(at, report.find("Arcs", at) - at);
}

class BundledPnml : public ::testing::TestWithParam<std::pair<std::string, std::string>> {
protected:
    void SetUp() override { folder_.enter("torv-pnml-model-"); }
    void TearDown() override { folder_.leave(); }

private:
    test::TempFolder folder_;
};

// The analyzer files of the build and the PNML document describe the same net, intervals included.
TEST_P(BundledPnml, TheDocumentHoldsTheNetOfTheAnalyzerFiles) {
    auto [folder, model] = GetParam();
    fs::copy(fs::path(SOURCE_ROOT) / "examples" / folder, ".", fs::copy_options::recursive);
    fs::create_directories("torv");
    std::ostringstream out, err;
    const std::string start = fs::current_path().string();
    ASSERT_EQ(quvo::model::RunQuvo({"build", model, "--pnml", "model.pnml"}, start, SOURCE_ROOT "/sysmod", out,
                                   err, {}, ExportPnml),
              0)
        << out.str() << err.str();
    std::string pnt;
    for (const auto& f : fs::directory_iterator("torv"))
        if (f.path().extension() == ".pnt") pnt = f.path().string();
    ASSERT_FALSE(pnt.empty());

    ScriptTerminal ta, tb;
    Engine a(ta, Profile::Standalone), b(tb, Profile::Standalone);
    a.io.AutoFile = true;
    ASSERT_TRUE(AutoREADNET(a, pnt, 9)) << ta.out;
    ReadTimes(a);
    ASSERT_TRUE(AutoREADPNML(b, "model.pnml")) << tb.out;
    EXPECT_EQ(test::NetDump(b), test::NetDump(a));
    EXPECT_EQ(test::TimesDump(b), test::TimesDump(a));
    EXPECT_NE(test::TimesDump(a), "");

    // The timed state graph of the document alone, with its own intervals, is that of the net file
    // with its ".tmd".
    fs::create_directories("alone");
    fs::copy_file("model.pnml", "alone/model.pnml");
    const std::string fromPnt = Counts(AnalyzerReport("torv", fs::path(pnt).filename().string(), "-timed -single"));
    EXPECT_NE(fromPnt, "no state graph");
    EXPECT_EQ(Counts(AnalyzerReport("alone", "model.pnml", "-timed -single")), fromPnt);
}

INSTANTIATE_TEST_SUITE_P(Examples, BundledPnml,
                         ::testing::Values(std::pair<std::string, std::string>("pickplace", "pickplace.xml"),
                                           std::pair<std::string, std::string>("features", "features.xml"),
                                           std::pair<std::string, std::string>("features", "src/lib/timer.xml"),
                                           std::pair<std::string, std::string>("tank", "tank.xml")),
                         [](const auto& info) { return fs::path(info.param.second).stem().string(); });

TEST_F(PnmlPrograms, BuildRefusesPnmlWithoutAnalyzerFiles) {
    fs::copy(fs::path(SOURCE_ROOT) / "examples" / "pickplace", ".", fs::copy_options::recursive);
    fs::remove_all("torv");
    std::ostringstream out, err;
    EXPECT_EQ(quvo::model::RunQuvo({"build", "pickplace.xml", "--pnml", "m.pnml"}, fs::current_path().string(),
                                   SOURCE_ROOT "/sysmod", out, err, {}, ExportPnml),
              1);
    // The build fails first for want of the analyzer folder, so no PNML document is made either.
    EXPECT_NE(err.str().find("quvo: no analyzer files written: the analyzer folder"), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists("m.pnml"));
    std::ostringstream out2, err2;
    EXPECT_EQ(quvo::model::RunQuvo({"build", "pickplace.xml", "--pnml"}, fs::current_path().string(), "", out2, err2),
              2);
}

// The mutex net read from its net file, written as PNML, read from there and written again: both
// documents are the same, and the state graph of the PNML net has the net file's counts.
TEST_F(PnmlPrograms, AnalyzerReadsAndWritesPnml) {
    fs::copy_file(fs::path(SOURCE_ROOT) / "examples" / "mutex.pnt", "mutex.pnt");
    writeFile("bad.pnml", "<?xml version=\"1.0\"?>\n<pnml><net id=\"n\" type=\"ptnet\"><place id=\"p\"/>"
                          "<transition id=\"t\"/><arc id=\"a\" source=\"p\" target=\"t\"><type value=\"reset\"/>"
                          "</arc></net></pnml>\n");
    writeFile("stdin.txt", "ReadNet\nmutex.pnt\nWritePNML\none.pnml\nPreAnalyse\nStateGraph\nReadNet\none.pnml\n"
                           "WritePNML\ntwo.pnml\nPreAnalyse\nStateGraph\nReadNet\nbad.pnml\nWritePNML\nthree.pnml\nQuit\n");
    const std::string cmd =
        std::string(TORVWINR) + " -nowindow -single -notimes < stdin.txt > stdout.txt 2> stderr.txt";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string stdout = readFile("stdout.txt");
    EXPECT_EQ(stdout.find("error: could not generate"), std::string::npos) << stdout;
    EXPECT_NE(stdout.find("debug: bad.pnml\nerror: could not read net\n"
                          "debug: WritePNML\ndebug: three.pnml\nerror: could not write PNML\n"),
              std::string::npos)
        << stdout;
    EXPECT_EQ(readFile("one.pnml"), readFile("two.pnml"));
    EXPECT_FALSE(fs::exists("three.pnml"));
    EXPECT_NE(readFile("stderr.txt").find("arc \"a\" is of type \"reset\""), std::string::npos);
    EXPECT_EQ(readFile("one.names").substr(0, 7), "p1 p1\r\n");

    // The mutex net has 3 states and 4 arcs (worked out by hand), read from either file.
    const std::string report = test::ReadText("SESSION.sna");
    const std::string counts = "States generated:        3\nArcs generated:          4\n";
    const size_t first = report.find(counts);
    ASSERT_NE(first, std::string::npos) << report;
    EXPECT_NE(report.find(counts, first + 1), std::string::npos) << report;
}

} // namespace
