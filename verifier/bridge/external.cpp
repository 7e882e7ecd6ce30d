/*
 * Starts the standalone analyzer as a child process through posix_spawn, with standard input and
 * output redirected to files, and hands back a ChildProcess that holds its pid. CallTorv checks
 * the call, writes the command file, builds the argument vector and passes it to
 * CreateDOSProcessRedirected, which throws ChildProcessError with the kHead prefix and the
 * caller's tail. ChildProcess keeps the first status it collects in done_ and status_, so once the
 * child is reaped, Finished, Wait and the destructor all return that cached status without calling
 * waitpid again.
 */
#include "bridge/external.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "bridge/commands.h"
#include "bridge/zorik.h"

// The child is given the parent's environment.
extern char** environ;

namespace quvo::bridge {

namespace {

const char* const kHead = "[function: CreateDOSProcessRedirected]\n\n";

std::string InFolder(const std::string& folder, const std::string& name) {
  // Empty and absolute names, or an empty folder, leave the name as it is: ("/a", "T.in") gives
  // "/a/T.in", while ("/a", "/x/T.in") stays "/x/T.in".
  if (name.empty() || name[0] == '/' || folder.empty()) return name;
  return folder + "/" + name;
}

int ExitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A signal ending gives 128 plus its number, so SIGTERM (15) gives 143.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Closes a descriptor when it goes out of scope.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

ChildProcess::~ChildProcess() {
  if (!done_) Wait();
}

bool ChildProcess::Finished(int& status) {
  if (!done_) {
    int st = 0;
    pid_t r;
    // Retried when a signal interrupts it; 0 means the child is still running.
    do r = waitpid(pid_, &st, WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == 0) return false;
    done_ = true;
    // A waitpid error also counts as finished, with status -1, so later calls do not wait again.
    status_ = r == pid_ ? ExitCode(st) : -1;
  }
  status = status_;
  return true;
}

int ChildProcess::Wait() {
  if (!done_) {
    int st = 0;
    pid_t r;
    do r = waitpid(pid_, &st, 0);
    while (r < 0 && errno == EINTR);
    done_ = true;
    status_ = r == pid_ ? ExitCode(st) : -1;
  }
  return status_;
}

void ChildProcess::Terminate() {
  // Only sends the signal; done_ stays false, so a later Wait or the destructor reaps the child.
  if (!done_) kill(pid_, SIGTERM);
}

std::unique_ptr<ChildProcess> CreateDOSProcessRedirected(const std::vector<std::string>& argv, const std::string& folder,
                                                         const std::string& input, const std::string& output,
                                                         const std::string& tail) {
  const std::string in = InFolder(folder, input), out = InFolder(folder, output);
  struct stat st {};
  // A missing input file is reported with its own message before any open is tried.
  if (!input.empty() && stat(in.c_str(), &st) != 0)
    throw ChildProcessError(std::string(kHead) + "Input file * " + input + " *\ndoes not exist\n\n" + tail);
  Fd inFd, outFd;
  if (!input.empty()) {
    // Close-on-exec keeps these descriptors out of the child except as the dup2 copies; the Fd
    // guards close the parent's copies on return or throw.
    inFd.fd = open(in.c_str(), O_RDONLY | O_CLOEXEC);
    if (inFd.fd < 0)
      throw ChildProcessError(std::string(kHead) + "Function open returned an invalid file descriptor (" +
                              std::strerror(errno) + ")\nfor the input file * " + input + " *\n\n" + tail);
  }
  outFd.fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (outFd.fd < 0)
    throw ChildProcessError(std::string(kHead) + "Function open returned an invalid file descriptor (" +
                            std::strerror(errno) + ")\nfor the output file * " + output + " *\n\n" + tail);
  // This test comes after the output file has been opened, so even this failure leaves that file
  // created or emptied.
  if (argv.empty()) throw ChildProcessError(std::string(kHead) + "Function failure\n\n" + tail);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (inFd.fd >= 0) posix_spawn_file_actions_adddup2(&fa, inFd.fd, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&fa, outFd.fd, STDOUT_FILENO);
  // The child starts in `folder`; input and output were already resolved against it here in the
  // parent.
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&fa, folder.c_str());
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // No PATH search is done; rc holds the error number itself, not errno.
  const int rc = posix_spawn(&pid, argv[0].c_str(), &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0)
    throw ChildProcessError(std::string(kHead) + "Function failure (" + std::strerror(rc) + ": " + argv[0] + ")\n\n" +
                            tail);
  return std::make_unique<ChildProcess>(pid);
}

std::unique_ptr<ChildProcess> CallTorv(const TorvCall& call, std::string& message) {
  std::error_code ec;
  if (call.AnalyzerFolder.empty() || !std::filesystem::is_directory(call.AnalyzerFolder, ec)) {
    message = kTorvNotFound;
    return nullptr;
  }
  if (call.TypeName.empty() || call.TypeName.find('/') != std::string::npos) {
    message = "Please load and build model first";
    return nullptr;
  }
  std::string reason;
  if (!FormulaFitsCommandFile(call.Formula, reason)) {
    message = "Formula not checked: " + reason;
    return nullptr;
  }
  std::string folder = call.AnalyzerFolder;
  // Made absolute because the analyzer's path in argv is built from it and the child changes into
  // that folder first.
  if (folder[0] != '/') folder = std::filesystem::absolute(folder, ec).string();
  const std::string in = call.TypeName + ".in", out = call.TypeName + ".out";
  // Unlike the in-process runs, the formula is not stripped of blanks here.
  if (!WriteCommandFile(folder + "/" + in, ExternalScript(call.TypeName + ".pnt", call.Formula, call.ModelTimed),
                        message))
    return nullptr;
  // The time flag follows ModelTimed, just as ExternalScript puts "Timed" first.
  std::vector<std::string> argv = {folder + "/" + kAnalyzerProgram, "-nosyncro", "-nogreedy",
                                   call.ModelTimed ? "-time" : "-notime"};
  if (call.Windowless) argv.push_back("-nowindow");
  return CreateDOSProcessRedirected(argv, folder, in, out, "ERROR");
}

}  // namespace quvo::bridge
