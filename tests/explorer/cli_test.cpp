// `quvo explore`: the run's messages on a bundled model, the options, the files it writes, usage errors,
// and `quvo build` and `--help` with the command added.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "explorer/explore_cli.h"
#include "helpers.h"

namespace fs = std::filesystem;

namespace quvo::explorer {
namespace {

struct Cli {
  test::ScratchDir dir;
  std::ostringstream out, err;
  Cli() {
    fs::copy(fs::path(EXPLORER_SOURCE_ROOT) / "examples" / "pickplace", dir.path(), fs::copy_options::recursive);
    fs::create_directories(fs::path(dir.path()) / "torv");
  }
  int Run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    return model::RunQuvo(args, dir.path(), EXPLORER_SOURCE_ROOT "/sysmod", out, err, {ExploreCommand()});
  }
  bool Printed(const std::string& line) const {
    for (const auto& l : test::Lines(out.str()))
      if (l == line) return true;
    return false;
  }
};

TEST(ExploreCliTest, UntimedRunPrintsPostCheck) {
  Cli c;
  ASSERT_EQ(c.Run({"explore", "pickplace.xml", "--untimed", "--listing", "g.arc", "--tulip", "g.tlp", "--path", "1", "4",
                   "--path-report", "p.pth", "--all-paths", "1", "2", "--find", "p15"}),
            0)
      << c.err.str();
  // The switch "manual -> automatic" has priority 0; "automatic -> manual" (priority 1) suppresses all
  // else as soon as it is enabled: four states, all in a cycle.
  EXPECT_TRUE(c.Printed("The model checking is in progress"));
  EXPECT_TRUE(c.Printed("States: 4"));
  EXPECT_TRUE(c.Printed("The model checking ended. Maximum marking =1 is in state1 place 1"));
  EXPECT_TRUE(c.Printed("RG1: 4 states, 5 arcs"));
  EXPECT_TRUE(c.Printed("Path: {1,2,4}"));
  EXPECT_TRUE(c.Printed("Found states: 3 4"));
  EXPECT_TRUE(c.Printed("# Length Duration Path"));
  EXPECT_TRUE(c.Printed("1 2 0 {1,2}"));
  EXPECT_EQ(test::Lines(c.dir.Read("g.arc"))[0], "Reachability graph consists of 4 states");
  EXPECT_EQ(test::Lines(c.dir.Read("g.tlp"))[1], "(nodes 1 2 3 4 )");
  // MODEL.var selects the rows of the path report.
  EXPECT_EQ(test::Lines(c.dir.Read("p.pth"))[1], "State 1 TimeInc=0");
  ASSERT_EQ(c.Run({"explore", "pickplace.xml", "--untimed", "--load-path", "p.pth"}), 0);
  EXPECT_TRUE(c.Printed("Loaded path: {1,2,4}"));
}

std::vector<std::string> Starting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& l : test::Lines(text))
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

TEST(ExploreCliTest, DeadlockSearchOnTheFlyAndLimit) {
  Cli c;
  // Timed, depth-first: the search ends at the first state met again; the unexpanded states are listed.
  ASSERT_EQ(c.Run({"explore", "pickplace.xml", "--deadlock"}), 0);
  EXPECT_EQ(Starting(c.out.str(), "Deadlocks: ").size(), 1u);
  EXPECT_EQ(Starting(c.out.str(), "RG1: ").at(0).find("(incomplete)") != std::string::npos, true);
  // p15 (automatic) holds after the switch; resuming finds the next such state further on.
  ASSERT_EQ(c.Run({"explore", "pickplace.xml", "--on-the-fly", "p15", "--resume", "1"}), 0);
  auto found = Starting(c.out.str(), "Found states: ");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_NE(found[0], found[1]);
  ASSERT_EQ(c.Run({"explore", "pickplace.xml", "--limit", "10"}), 0);
  std::string rg = Starting(c.out.str(), "RG1: ").at(0);
  EXPECT_NE(rg.find("(incomplete)"), std::string::npos);
  EXPECT_GE(std::stoul(rg.substr(5)), 10u);
}

TEST(ExploreCliTest, UsageAndFailures) {
  Cli c;
  for (std::vector<std::string> bad : {std::vector<std::string>{"explore"},
                                       {"explore", "pickplace.xml", "--spont", "some"},
                                       {"explore", "pickplace.xml", "--path", "1"},
                                       {"explore", "pickplace.xml", "--limit", "0"},
                                       {"explore", "pickplace.xml", "--resume", "2"},
                                       {"explore", "pickplace.xml", "--frobnicate"}}) {
    EXPECT_EQ(c.Run(bad), 2) << bad.back();
  }
  EXPECT_EQ(c.Run({"explore", "absent.xml"}), 1);
  EXPECT_EQ(c.err.str(), "quvo: Cannot open file absent.xml\n");
  EXPECT_EQ(c.Run({"explore", "pickplace.xml", "--listing", "/nonexistent-folder/g.arc"}), 1);
  EXPECT_TRUE(c.Printed("Cannot create file /nonexistent-folder/g.arc"));
  EXPECT_EQ(c.Run({"--help"}), 0);
  EXPECT_NE(c.out.str().find("quvo explore MODEL [options]"), std::string::npos);
  EXPECT_NE(c.out.str().find("quvo build MODEL"), std::string::npos);
  EXPECT_EQ(c.Run({"build", "pickplace.xml"}), 0);
  EXPECT_TRUE(c.Printed("Ready"));
}

}  // namespace
}  // namespace quvo::explorer
