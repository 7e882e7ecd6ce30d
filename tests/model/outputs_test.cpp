// The files of a Build under faults: names taken from a module file stay inside their folder; the outputs
// are replaced whole or not at all (killed builds, write errors, outputs that are no regular file).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "helpers.h"
#include "model/cli.h"

namespace fs = std::filesystem;

namespace quvo::model {
namespace {

// A basic module without inputs (built without a test environment): `places` places in a cycle; with
// `greedy` its last transition is greedy.
std::string Cycle(const std::string& type, int places, bool greedy = false) {
  std::string sns;
  for (int i = 1; i <= places; ++i) {
    std::string n = std::to_string(i), next = std::to_string(i % places + 1);
    sns += "<place Name=\"q" + n + "\" LocNum=\"" + n + "\" Mark=\"" + (i == 1 ? "1" : "0") + "\" Capacity=\"1\" Clock=\"0\"/>\n";
    sns += "<trans Name=\"u" + n + "\" LocNum=\"" + n + "\" Type=\"AND\"" +
           (greedy && i == places ? " SwitchMode=\"g\"" : "") + "/>\n";
    sns += "<arc StartPoint=\"p" + n + "\" EndPoint=\"t" + n + "\" TimeValue=\"[1;" + n + "]\"/>\n";
    sns += "<arc StartPoint=\"t" + n + "\" EndPoint=\"p" + next + "\"/>\n";
  }
  return test::Module(type, "", sns);
}

std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// The start folder is a subfolder of the scratch folder, so that a name climbing two levels out of the
// analyzer folder still lands inside the scratch folder, where the test can look for it.
TEST(Outputs, TypeNamesThatAreNoFileNamesAreErrorEntries) {
  // Written as they stand in the XML attribute; control characters come as character references.
  const std::pair<const char*, const char*> names[] = {{"../m", "../m"}, {"../../x", "../../x"}, {"a/b", "a/b"},
                                                       {"..", ".."},     {"a\\b", "a\\b"},       {"tab&#9;x", "tab?x"},
                                                       {"del&#127;", "del?"}};
  for (const auto& [name, shown] : names) {
    test::ScratchDir scratch;
    std::string start = scratch.path() + "/start";
    fs::create_directories(start + "/torv");
    std::string model = Cycle(name, 2);
    scratch.Write("start/m.xml", model);
    std::ostringstream out, err;
    EXPECT_EQ(RunQuvo({"build", "m.xml"}, start, "", out, err), 1) << name;
    EXPECT_NE(out.str().find(std::string("The build failed due to severe errors\nError: Wrong model description file: ") + shown +
                             " - not a valid file name in " + start + "/m.xml\n"),
              std::string::npos)
        << name << ": " << out.str();
    EXPECT_EQ(err.str(), "") << name;
    EXPECT_EQ(scratch.Read("start/m.xml"), model) << name;
    EXPECT_EQ(Listing(start + "/torv"), std::set<std::string>{}) << name;
    EXPECT_EQ(Listing(start), (std::set<std::string>{"m.xml", "torv"})) << name;
    EXPECT_EQ(Listing(scratch.path()), std::set<std::string>{"start"}) << name;
  }
}

// An instance type is looked up as a file name only: one that climbs out of the folders is found nowhere.
TEST(Outputs, InstanceTypesThatAreNoFileNamesAreNotFound) {
  test::Bench b;
  b.dir.Write("lib/leaf.xml", Cycle("leaf", 1));
  b.dir.Write("top/top.xml", test::Composite("top", "", R"(<ModuleInstance Name="a" Type="../lib/leaf"/>)"));
  EXPECT_FALSE(b.LoadBuild("top/top.xml"));
  ASSERT_FALSE(b.view.errorPage.empty());
  EXPECT_EQ(b.view.errorPage[0], "Error: File with model not found: ../lib/leaf - ../lib/leaf in ");
}

// The outputs of one successful build; the model is then changed so that every output of the next
// build differs from these.
struct Rebuild {
  Rebuild() {
    dir.MakeStartFolder(MODEL_SOURCE_ROOT);
    dir.Write("m.xml", Cycle("M", 2));
    dir.Write("m.var", "//p1\r\n");
    std::ostringstream out, err;
    EXPECT_EQ(RunQuvo({"build", "m.xml"}, dir.path(), "", out, err), 0) << out.str() << err.str();
    for (const char* f : files) old.push_back(dir.Read(f));
    dir.Write("m.xml", Cycle("M", 3, true));
    dir.Write("m.var", "//p3\r\n");
  }
  // Runs `quvo build m.xml` in a child whose build calls `hook` at every step of its output files;
  // returns the child's wait status.
  int BuildInChild(std::function<void(std::string_view, const std::string&)> hook) {
    pid_t pid = fork();
    if (pid == 0) {
      ModelContext ctx(dir.path());
      ctx.OutputHook = std::move(hook);
      Project p(ctx);
      std::ostringstream err;
      _exit(CliLoadAndBuild(p, "m.xml", err) ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  }
  std::vector<std::string> Now() const {
    std::vector<std::string> now;
    for (const char* f : files) now.push_back(dir.Read(f));
    return now;
  }
  test::ScratchDir dir;
  const std::vector<const char*> files = {"torv/M.pnt", "torv/M.tmd", "torv/M.syn", "torv/M.xml", "m.gpn"};
  std::vector<std::string> old;
};

TEST(Outputs, KilledBuildLeavesTheEarlierFiles) {
  // Killed after the first, second, ... file was written in full.
  for (std::size_t k = 1; k <= 5; ++k) {
    Rebuild r;
    std::size_t staged = 0;
    int status = r.BuildInChild([&](std::string_view step, const std::string&) {
      if (step == "staged" && ++staged == k) raise(SIGKILL);
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << k;
    EXPECT_EQ(r.Now(), r.old) << k;
    // The next build replaces every file and removes what the killed one left behind.
    EXPECT_EQ(r.BuildInChild(nullptr), 0) << k;
    EXPECT_NE(r.Now()[0], r.old[0]) << k;
    EXPECT_EQ(Listing(r.dir.path() + "/torv"), (std::set<std::string>{"M.pnt", "M.tmd", "M.syn", "M.xml", "M.names"})) << k;
  }
  // Terminated between two renames: the signal waits until every file is in place.
  Rebuild r;
  int renames = 0;
  int status = r.BuildInChild([&](std::string_view step, const std::string&) {
    if (step == "rename" && ++renames == 2) raise(SIGTERM);
  });
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  std::vector<std::string> now = r.Now();
  for (std::size_t i = 0; i < now.size(); ++i) EXPECT_NE(now[i], r.old[i]) << r.files[i];
  EXPECT_NE(now[0].find(" 3 0   2  , 3 "), std::string::npos) << now[0];  // place 3 of the new model
  EXPECT_EQ(test::Lines(now[4]), std::vector<std::string>{"/ 3"});
  EXPECT_EQ(Listing(r.dir.path() + "/torv"), (std::set<std::string>{"M.pnt", "M.tmd", "M.syn", "M.xml", "M.names"}));
}

TEST(Outputs, WriteErrorIsReportedAndNothingIsReplaced) {
  Rebuild r;
  int pipeFd[2];
  ASSERT_EQ(pipe(pipeFd), 0);
  pid_t pid = fork();
  if (pid == 0) {
    // Files may not grow beyond 40 bytes: the first output that is larger fails with EFBIG.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{40, 40};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::ostringstream out, err;
    int rc = RunQuvo({"build", "m.xml"}, r.dir.path(), "", out, err);
    std::string text = err.str();
    (void)!write(pipeFd[1], text.data(), text.size());
    _exit(rc);
  }
  close(pipeFd[1]);
  std::string err;
  char buf[512];
  for (ssize_t n; (n = read(pipeFd[0], buf, sizeof buf)) > 0;) err.append(buf, static_cast<std::size_t>(n));
  close(pipeFd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(err, "quvo: I/O error writing file " + r.dir.path() + "/torv/M.pnt: File too large\n");
  EXPECT_EQ(r.Now(), r.old);
  EXPECT_EQ(Listing(r.dir.path() + "/torv"), (std::set<std::string>{"M.pnt", "M.tmd", "M.syn", "M.xml", "M.names"}));
}

// An output that exists as a FIFO or a folder is never opened (a FIFO would block the build); the build
// says so, exits with 1 and writes none of its files. A symbolic link is replaced, never followed.
TEST(Outputs, OutputsThatAreNoRegularFiles) {
  for (const char* what : {"fifo", "folder"}) {
    test::ScratchDir dir;
    dir.MakeStartFolder(MODEL_SOURCE_ROOT);
    dir.Write("m.xml", Cycle("M", 2));
    std::string tmd = dir.path() + "/torv/M.tmd";
    if (std::string(what) == "fifo")
      ASSERT_EQ(mkfifo(tmd.c_str(), 0644), 0);
    else
      fs::create_directory(tmd);
    std::ostringstream out, err;
    EXPECT_EQ(RunQuvo({"build", "m.xml"}, dir.path(), "", out, err), 1) << what;
    EXPECT_EQ(err.str(), "quvo: Cannot create file " + tmd + ": it exists and is not a regular file\n") << what;
    EXPECT_EQ(Listing(dir.path() + "/torv"), std::set<std::string>{"M.tmd"}) << what;
  }
  test::ScratchDir dir;
  dir.MakeStartFolder(MODEL_SOURCE_ROOT);
  dir.Write("m.xml", Cycle("M", 2));
  dir.Write("elsewhere.pnt", "keep");
  fs::create_symlink("../elsewhere.pnt", dir.path() + "/torv/M.pnt");
  std::ostringstream out, err;
  EXPECT_EQ(RunQuvo({"build", "m.xml"}, dir.path(), "", out, err), 0) << out.str() << err.str();
  EXPECT_EQ(dir.Read("elsewhere.pnt"), "keep");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path() + "/torv/M.pnt")));
  EXPECT_EQ(test::Lines(dir.Read("torv/M.pnt"))[0], "P   M   PRE,POST  NET 1:");
}

}  // namespace
}  // namespace quvo::model
