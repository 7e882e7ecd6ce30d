#include "model/outfiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

#include "model/context.h"
#include "model/text.h"

namespace quvo::model {

namespace {

std::string Reason(int err) { return std::error_code(err, std::generic_category()).message(); }

// An existing output must be a regular file or a symbolic link (which the rename replaces): anything
// else (a folder, a FIFO, a device) is never opened, so that it cannot block or swallow the output.
void CheckTarget(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return;
    throw ModelException("Cannot create file " + path + ": " + Reason(errno));
  }
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
    throw ModelException("Cannot create file " + path + ": it exists and is not a regular file");
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), std::min<std::size_t>(data.size(), std::size_t{1} << 20));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Makes the renames in a folder durable; a folder that cannot be synced costs nothing but durability.
void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// Removes the temporary files of `name` that a killed process left in `folder`: those whose process
// no longer exists. A temporary file of a running process (or of one whose number was given anew) stays.
void RemoveLeftovers(const std::string& folder, const std::string& name) {
  const std::string head = "." + name + ".";
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string f = it->path().filename().string();
    if (f.size() <= head.size() + 4 || f.compare(0, head.size(), head) != 0 || f.compare(f.size() - 4, 4, ".tmp") != 0)
      continue;
    std::string rest = f.substr(head.size(), f.size() - head.size() - 4);  // PID-N
    std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || rest.find_first_not_of("0123456789-") != std::string::npos) continue;
    long pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
    if (pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
      ::unlink(it->path().c_str());
  }
}

}  // namespace

OutputFiles::~OutputFiles() { Discard(); }

void OutputFiles::Stage(const std::string& path, std::string_view content) {
  try {
    CheckTarget(path);
    // Hidden, beside the target, named after it, the process and a counter (at most 200 characters of
    // the target's name, so that the temporary name stays within the file system's limit).
    const std::string name = FileNameOf(path).substr(0, 200);
    RemoveLeftovers(FolderOf(path), name);
    std::string prefix = FolderOf(path) + "." + name + "." + std::to_string(::getpid()) + "-";
    int fd = -1;
    std::string temp;
    for (int tries = 0; fd < 0; ++tries) {
      temp = prefix + std::to_string(seq_++) + ".tmp";
      fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
      if (fd < 0 && (errno != EEXIST || tries >= 100)) throw ModelException("Cannot create file " + path + ": " + Reason(errno));
    }
    items_.push_back({path, temp});
    bool ok = WriteAll(fd, content) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
      ok = false;
      err = errno;
    }
    if (!ok) throw ModelException("I/O error writing file " + path + ": " + Reason(err));
  } catch (...) {
    Discard();
    throw;
  }
  if (Hook) Hook("staged", path);
}

void OutputFiles::Commit() {
  try {
    for (const Item& it : items_) CheckTarget(it.target);
  } catch (...) {
    Discard();
    throw;
  }
  // SIGINT, SIGTERM, SIGHUP and SIGQUIT wait until every file is in place: an interrupted command never
  // leaves some outputs new and others old.
  sigset_t hold, old;
  sigemptyset(&hold);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&hold, s);
  pthread_sigmask(SIG_BLOCK, &hold, &old);
  std::size_t done = 0;
  int err = 0;
  for (; done < items_.size(); ++done) {
    if (Hook) Hook("rename", items_[done].target);
    if (::rename(items_[done].temp.c_str(), items_[done].target.c_str()) != 0) {
      err = errno;
      break;
    }
  }
  std::set<std::string> folders;
  for (std::size_t i = 0; i < done; ++i) folders.insert(FolderOf(items_[i].target));
  for (const std::string& f : folders) SyncFolder(f);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (done < items_.size()) {
    std::string failed = items_[done].target;
    items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(done));
    Discard();
    throw ModelException("Cannot create file " + failed + ": " + Reason(err));
  }
  items_.clear();
}

void OutputFiles::Discard() {
  for (const Item& it : items_) ::unlink(it.temp.c_str());
  items_.clear();
}

}  // namespace quvo::model
