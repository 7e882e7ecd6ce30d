// `quvo explore`: the run's messages on a bundled model, the options, the files it writes, usage errors,
// and `quvo build` and `--help` with the command added.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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
  // The states it never expanded have no arcs, but they are no deadlocks: they are listed apart.
  ASSERT_EQ(c.Run({"explore", "pickplace.xml", "--deadlock"}), 0);
  EXPECT_EQ(Starting(c.out.str(), "Unexpanded: ").size(), 1u);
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

TEST(ExploreCliTest, ResumeGoesOnUntilEveryStateIsExpanded) {
  // a -> t1 -> b, a -> t2 -> c, c -> t3 -> d, one token on a: state 1 satisfies p1; the resume must
  // expand c (state 3) and find d (state 4); only then is the store complete.
  Cli c;
  c.dir.Write("abcd.xml", test::Net().P("a", 1).P("b").P("c").P("d").T("t1").T("t2").T("t3")
                              .Arc("a", "t1").Arc("t1", "b").Arc("a", "t2").Arc("t2", "c").Arc("c", "t3").Arc("t3", "d")
                              .Xml("abcd"));
  ASSERT_EQ(c.Run({"explore", "abcd.xml", "--untimed", "--on-the-fly", "p1 ! p4", "--resume", "1", "--find", "p4",
                   "--listing", "g.arc"}),
            0)
      << c.err.str();
  EXPECT_EQ(Starting(c.out.str(), "Found states: "),
            (std::vector<std::string>{"Found states: 1", "Found states: 4", "Found states: 4"}));
  EXPECT_EQ(Starting(c.out.str(), "RG1: "),
            (std::vector<std::string>{"RG1: 3 states, 2 arcs (incomplete)", "RG1: 4 states, 3 arcs"}));
  EXPECT_FALSE(c.Printed("No state found"));
  auto listing = test::Lines(c.dir.Read("g.arc"));
  EXPECT_EQ(std::count(listing.begin(), listing.end(), "Deadlock"), 2);  // b and d only
}

TEST(ExploreCliTest, OptionsInForceAndPriorities) {
  Cli c;
  ASSERT_EQ(c.Run({"explore", "pickplace.xml", "--untimed", "--nopriorities", "--spont", "maximal"}), 0) << c.err.str();
  auto lines = test::Lines(c.out.str());
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0], "Options in force:");
  EXPECT_EQ(lines[1], "  timed: no");
  EXPECT_EQ(lines[2].rfind("  firing mode: maximal", 0), 0u);
  EXPECT_EQ(lines[3], "  priorities: off");
  EXPECT_EQ(lines[4].rfind("  greediness: ", 0), 0u);
  EXPECT_EQ(lines[5].rfind("  synchronisation sets: ", 0), 0u);
  EXPECT_EQ(lines[6], "  reductions: none");
  // With priorities the untimed pick-and-place model has 4 states (the switch to manual suppresses all
  // else); without them, single steps reach the 58 states the analyzer finds under its default.
  ASSERT_EQ(c.Run({"explore", "pickplace.xml", "--untimed", "--nopriorities"}), 0);
  EXPECT_EQ(Starting(c.out.str(), "RG1: 58 states, ").size(), 1u) << c.out.str();
  ASSERT_EQ(c.Run({"explore", "pickplace.xml", "--untimed"}), 0);
  EXPECT_TRUE(c.Printed("  priorities: on (a higher priority suppresses lower ones)"));
  EXPECT_EQ(Starting(c.out.str(), "RG1: 4 states").size(), 1u);
}

TEST(ExploreCliTest, UntimedRunLeavesNoStaleArcTimes) {
  Cli c;
  ASSERT_EQ(c.Run({"explore", "pickplace.xml"}), 0);
  ASSERT_TRUE(fs::exists(c.dir.path() + "/torv/pickplace.tmd"));
  ASSERT_EQ(c.Run({"explore", "pickplace.xml", "--untimed"}), 0);
  EXPECT_TRUE(fs::exists(c.dir.path() + "/torv/pickplace.pnt"));
  EXPECT_FALSE(fs::exists(c.dir.path() + "/torv/pickplace.tmd"));
  EXPECT_FALSE(fs::exists(c.dir.path() + "/torv/pickplace.syn"));
  // A timed run writes them again.
  ASSERT_EQ(c.Run({"explore", "pickplace.xml"}), 0);
  EXPECT_TRUE(fs::exists(c.dir.path() + "/torv/pickplace.tmd"));
}

TEST(ExploreCliTest, InvalidPredicatesAreErrors) {
  Cli c;
  for (std::string pred : {"P1", "p99", "p1 AND", "p", "~(p1 * p2)"}) {
    for (const char* opt : {"--find", "--on-the-fly"}) {
      EXPECT_EQ(c.Run({"explore", "pickplace.xml", "--untimed", opt, pred}), 1) << opt << " " << pred;
      EXPECT_EQ(c.err.str().rfind("quvo: invalid predicate \"" + pred + "\": ", 0), 0u) << c.err.str();
      EXPECT_FALSE(c.Printed("No state found")) << opt << " " << pred;
    }
  }
  EXPECT_EQ(c.Run({"explore", "pickplace.xml", "--untimed", "--find", "p1 AND p2"}), 0) << c.err.str();
}

TEST(ExploreCliTest, LoadPathRefusesWhatIsNotABoundedRegularFile) {
  Cli c;
  fs::create_directories(c.dir.path() + "/adir");
  {
    std::ofstream big(c.dir.path() + "/big.pth", std::ios::binary);
    big.seekp(static_cast<std::streamoff>(kMaxListFileBytes));
    big.put('\0');  // one byte beyond the bound (sparse)
  }
  ASSERT_EQ(::mkfifo((c.dir.path() + "/fifo.pth").c_str(), 0600), 0);
  struct Case {
    const char* file;
    const char* says;
  } cases[] = {{"adir", "is not a regular file"}, {"fifo.pth", "is not a regular file"},
               {"big.pth", "is larger than 67108864 bytes"}, {"/dev/zero", "is not a regular file"}};
  for (const auto& k : cases) {
    EXPECT_EQ(c.Run({"explore", "pickplace.xml", "--untimed", "--load-path", k.file}), 1) << k.file;
    EXPECT_NE(c.out.str().find(k.says), std::string::npos) << k.file << "\n" << c.out.str();
  }
}

TEST(ExploreCliTest, MemoryExhaustedEndsTheRunCleanly) {
  // A store budget of 64 KB: the run ends with the message, the graph is kept and marked incomplete,
  // and the exit status says the run did not finish.
  Cli c;
  EXPECT_EQ(c.Run({"explore", "pickplace.xml", "--nopriorities", "--memory-limit", "64", "--find", "p1"}), 1);
  EXPECT_TRUE(c.Printed(kMemoryExhausted)) << c.out.str();
  std::string rg = Starting(c.out.str(), "RG1: ").at(0);
  EXPECT_NE(rg.find("(incomplete)"), std::string::npos) << rg;
  EXPECT_GT(std::stoul(rg.substr(5)), 1u);
  EXPECT_FALSE(Starting(c.out.str(), "Found states: ").empty());
  // The same under a depth-first search on the fly.
  EXPECT_EQ(c.Run({"explore", "pickplace.xml", "--nopriorities", "--memory-limit", "64", "--on-the-fly", "p1 AND p2"}), 1);
  EXPECT_TRUE(c.Printed(kMemoryExhausted)) << c.out.str();
  EXPECT_NE(Starting(c.out.str(), "RG1: ").at(0).find("(incomplete)"), std::string::npos);
}

// The tank model of the user guide: names in predicates and listings, and cut graphs. The numbers
// follow the files: plant (valve: closed p1, opened p2; tank: empty p3 .. overflow p6), controller
// (idle p7, filling p8); transitions likewise, controller.stop is t9.
struct TankCli : Cli {
  TankCli() {
    fs::remove_all(dir.path());
    fs::copy(fs::path(EXPLORER_SOURCE_ROOT) / "examples" / "tank", dir.path(), fs::copy_options::recursive);
    fs::create_directories(fs::path(dir.path()) / "torv");
  }
};

TEST(ExploreCliTest, HierarchicalNamesInPredicatesAndListings) {
  TankCli c;
  // Untimed, the tank can overflow: the valve is still open when the tank is full, and spill may fire
  // before the controller's stop. Depth-first: empty -> half -> full -> overflow is state 5.
  ASSERT_EQ(c.Run({"explore", "tank.xml", "--untimed", "--on-the-fly", "plant.tank.overflow"}), 0) << c.err.str();
  EXPECT_TRUE(c.Printed("Predicate: plant.tank.overflow = p6"));
  EXPECT_TRUE(c.Printed("Found states: 5"));
  EXPECT_TRUE(c.Printed("  state 5: plant.valve.opened [p2], plant.tank.overflow [p6], controller.filling [p8]"));
  // A transition by name holds where it is enabled: stop needs filling and full.
  ASSERT_EQ(c.Run({"explore", "tank.xml", "--untimed", "--find", "controller.stop & ~plant.tank.empty"}), 0);
  EXPECT_TRUE(c.Printed("Predicate: controller.stop & ~plant.tank.empty = t9 & ~p3"));
  EXPECT_TRUE(c.Printed("Found states: 4"));
  // Timed, stop fires before spill can (spill waits 1 time unit on a full tank).
  ASSERT_EQ(c.Run({"explore", "tank.xml", "--on-the-fly", "plant.tank.overflow", "--path", "1", "5"}), 0);
  EXPECT_TRUE(c.Printed("No state found"));
  EXPECT_TRUE(c.Printed("    -> controller.stop [t9], plant.valve.do_close [t2]"));
  EXPECT_TRUE(c.Printed("  state 5: plant.valve.closed [p1], plant.tank.full [p5], controller.idle [p7]"));
  // Unknown names are errors, not "No state found".
  EXPECT_EQ(c.Run({"explore", "tank.xml", "--find", "plant.tank.nosuch"}), 1);
  EXPECT_NE(c.err.str().find("invalid predicate \"plant.tank.nosuch\""), std::string::npos);
  // The unknown name is named (not "Illegal variable used"), with the closest names of the model.
  EXPECT_EQ(c.Run({"explore", "tank.xml", "--untimed", "--find", "plant.valve.opened & plant.tank.ful"}), 1);
  EXPECT_NE(c.err.str().find("no place or transition is named plant.tank.ful (closest: plant.tank.full"),
            std::string::npos)
      << c.err.str();
  // Ports of instances are names of the model as well.
  ASSERT_EQ(c.Run({"explore", "tank.xml", "--untimed", "--find", "plant.is_full & plant.valve.opened"}), 0)
      << c.err.str();
  EXPECT_TRUE(c.Printed("Found states: 4")) << c.out.str();
}

TEST(ExploreCliTest, CutGraphsListUnexpandedStatesApartFromDeadlocks) {
  TankCli c;
  // Breadth-first with a limit of 3: states 1 -> 2 -> 3 in a line; 3 was never expanded.
  ASSERT_EQ(c.Run({"explore", "tank.xml", "--untimed", "--limit", "3"}), 0);
  EXPECT_TRUE(c.Printed("States: 3"));
  EXPECT_TRUE(c.Printed("Unexpanded: 3"));
  EXPECT_TRUE(Starting(c.out.str(), "Deadlocks:").empty());
  // "Find ->|" ends at the overflow (state 5, a real deadlock); state 6 (the stop branch) waits.
  ASSERT_EQ(c.Run({"explore", "tank.xml", "--untimed", "--deadlock"}), 0);
  EXPECT_TRUE(c.Printed("Deadlocks: 5"));
  EXPECT_TRUE(c.Printed("Unexpanded: 6"));
  // The whole graph: the overflow is the only deadlock, and nothing is unexpanded.
  ASSERT_EQ(c.Run({"explore", "tank.xml", "--untimed"}), 0);
  EXPECT_TRUE(c.Printed("Deadlocks: 5"));
  EXPECT_TRUE(Starting(c.out.str(), "Unexpanded:").empty());
}

}  // namespace
}  // namespace quvo::explorer
