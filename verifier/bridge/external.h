// Runs of the standalone analyzer as a child process ("Call TORV"): started from an argument vector
// (no shell), standard input from the command file, standard output into a file, in the analyzer
// folder. The caller is not blocked: it gets a handle to poll or wait on.
#pragma once

#include <sys/types.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quvo::bridge {

// A failure to start a child; the message follows "[function: CreateDOSProcessRedirected]".
class ChildProcessError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A started child. The destructor waits for a child that is still running (no child is left behind).
class ChildProcess {
 public:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // TRUE once the child has ended; `status` is then its exit code (128 + n when signal n ended it).
  bool Finished(int& status);
  // Blocks until the child ends; its exit code as for Finished.
  int Wait();
  // Ends the child (SIGTERM); the caller still waits for it.
  void Terminate();
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_;
  bool done_ = false;
  int status_ = 0;
};

// Starts argv[0] (a path) with the arguments argv[1..] in `folder`, standard input from `input` (none
// when empty), standard output into `output` (created, or emptied when it exists). Raises
// ChildProcessError with the messages of the runner, each followed by `tail`.
std::unique_ptr<ChildProcess> CreateDOSProcessRedirected(const std::vector<std::string>& argv, const std::string& folder,
                                                         const std::string& input, const std::string& output,
                                                         const std::string& tail);

inline constexpr const char* kAnalyzerProgram = "torvwinr";

struct TorvCall {
  std::string AnalyzerFolder;  // AppFolder followed by the folder part of "Location"
  std::string TypeName;        // T
  std::string Formula;         // the formula box's text ("" : no check)
  bool ModelTimed = true;      // "Model Timed"
  // The calling program has no window: the child runs without its status window too, and a "Wait" of
  // the command file, which nobody could answer, ends at once.
  bool Windowless = false;
};

// "Call TORV": writes T.in and starts AnalyzerFolder/torvwinr with "-nosyncro -nogreedy" and "-time" or
// "-notime", input T.in, output T.out, tail "ERROR". nullptr with "TORV is not found" in `message` when
// the folder does not exist, or with the reason when T.in cannot be written or the formula does not
// fit a command file; ChildProcessError when the child cannot be started.
std::unique_ptr<ChildProcess> CallTorv(const TorvCall& call, std::string& message);

}  // namespace quvo::bridge
