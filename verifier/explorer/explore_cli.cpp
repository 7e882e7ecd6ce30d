/*
 * Implements the `quvo explore` command. Parse turns the arguments into a Request, and the model
 * is built as `build` does. Predicate names are then turned into numbers, and one generation or
 * on-the-fly search runs (with its resumes), followed by the post-run outputs: find, graph files,
 * path, DOT, loaded path, exports and all paths, in that order. CliExplorerView is the explorer's
 * message sink; its state box is filled from worker threads and printed only after each Wait.
 * InterruptAsStop lives from before the first run to the end of Explore, so Ctrl-C acts as Stop
 * for every run started here.
 */
#include "explorer/explore_cli.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <mutex>
#include <optional>
#include <ostream>

#include "explorer/explorer.h"
#include "explorer/graphfiles.h"
#include "model/block.h"
#include "model/namemap.h"
#include "model/project.h"

namespace quvo::explorer {

namespace {

const char* const kUsage = "quvo explore MODEL [options]";

// ExploreCommand appends one line per path export to this text, so the help shows those options
// too.
const char* const kHelp =
    "  explore MODEL [options]\n"
    "                Builds MODEL as \"build\" does, then generates its reachability graph with the\n"
    "                native explorer (breadth-first; store #1) and prints the messages of the run and\n"
    "                of its post-check: the states and arcs, \"Deadlocks: ...\" or \"States: N\", and the\n"
    "                maximum-marking message. The output starts with the options in force.\n"
    "                --spont single|combinations|maximal   \"Spont Mode\" (default single)\n"
    "                --greedy all|combinations             \"Greedy Mode\" (default all)\n"
    "                --untimed                             \"Model Timed\" cleared (default set); the\n"
    "                                                      model's TYPE.tmd and TYPE.syn of an earlier\n"
    "                                                      timed build are removed with the new TYPE.pnt\n"
    "                --nopriorities                        priorities ignored (default: a higher\n"
    "                                                      priority suppresses lower ones)\n"
    "                --memory-limit KB                     memory of the graph store (default: three\n"
    "                                                      quarters of the physical memory); beyond it\n"
    "                                                      \"Memory exhausted!\", the graph incomplete\n"
    "                --recursive                           \"Recursive Model Checking\" (depth-first)\n"
    "                --limit N                             size limit of the graph (states)\n"
    "                --deadlock                            \"Find ->|\": depth-first, ends at the first\n"
    "                                                      expansion that adds no arc\n"
    "                --on-the-fly PRED                     \"Check on the fly\" instead of a whole graph:\n"
    "                                                      depth-first until a state satisfies PRED\n"
    "                --resume K                            then \"->\" K times (the next found states)\n"
    "                --find PRED                           \"Find in the RG\" after the run\n"
    "                --listing FILE, --tulip FILE, --aisee FILE   graph files\n"
    "                --dot FILE                            the graph view's picture as Graphviz DOT\n"
    "                                                      (deadlocks double-circled, the --path in red;\n"
    "                                                      above 5000 states the 400 states nearest to\n"
    "                                                      the path's end, or to state 1)\n"
    "                --path FROM TO [--via S1,S2,...]      shortest path through the states in order\n"
    "                --path-report FILE                    \"Save path\" (all places, or those of\n"
    "                                                      MODEL.var, as rows)\n"
    "                --load-path FILE                      reads a path (report or binary) and prints it;\n"
    "                                                      a regular file of at most 64 MiB\n"
    "                --all-paths FROM TO [--max-paths N] [--below-states N | --below-time N]\n"
    "                PRED: places p1, transitions t1, hierarchical names of places and transitions\n"
    "                as in TYPE.names (plant.tank.overflow), ports (inst.inst.port), AND & * OR !\n"
    "                + NOT ~ and parentheses. Found states, deadlocks and paths are followed by their\n"
    "                marked places and steps by name, numbers in brackets. In a graph that was cut\n"
    "                (--limit, --deadlock, Ctrl-C) states never expanded are listed as \"Unexpanded:\".\n"
    "                Ctrl-C stops the generation as STOP does; what was found is printed and written,\n"
    "                the exit status is 1; a second Ctrl-C ends quvo at once. Exit status as for\n"
    "                build; 1 also when a file cannot be written or read, a predicate is invalid, or\n"
    "                memory ran out.\n";

// The transitions of an arc's step by name; "time passes" for an arc without transitions.
std::string StepText(const TRGLinkInfo& a, const model::NameMap& names) {
  std::string t;
  // The separator goes only before the second and later names, so a step of two transitions reads
  // "A, B" with no leading comma.
  for (auto n : a.TrList) t += (t.empty() ? "" : ", ") + names.Label('t', n);
  return t.empty() ? "time passes" : t;
}

// The states of a listing, each with its marking by name; at most kNamedStates of them.
constexpr std::size_t kNamedStates = 20;
void PrintStates(const TStateList& store, const model::NameMap& names, const std::vector<std::uint32_t>& states,
                 std::ostream& out) {
  // Only the first kNamedStates numbers are considered; a number the store holds no state for is
  // skipped, but it still counts toward that cap.
  for (std::size_t i = 0; i < states.size() && i < kNamedStates; ++i)
    if (const TStateInfo* s = store.State(states[i]))
      out << "  state " << states[i] << ": " << MarkingText(*s, names) << "\n";
  // For example, 25 listed states print at most 20 lines and then "(5 more states)".
  if (states.size() > kNamedStates) out << "  (" << states.size() - kNamedStates << " more states)\n";
}

// A path state by state with the steps between them, by name.
void PrintPath(const TStateList& store, const model::NameMap& names, const SmallListLong& path, std::ostream& out) {
  // The walk stops at the first number the store has no state for, so a path is printed only up to
  // its last known state.
  for (std::size_t i = 0; i < path.size(); ++i) {
    const TStateInfo* s = store.State(path[i]);
    if (!s) return;
    // The step shown is the first arc of the previous state that leads to this state; if no arc
    // matches, the state follows without a step line.
    if (i > 0 && store.State(path[i - 1]) && store.State(path[i - 1])->Links) {
      const TStateInfo* prev = store.State(path[i - 1]);
      for (const auto& a : *prev->Links)
        if (a->Dest == s) {
          out << "    -> " << StepText(*a, names) << "\n";
          break;
        }
    }
    out << "  state " << path[i] << ": " << MarkingText(*s, names) << "\n";
  }
}

// Cap on the state numbers written after "Unexpanded:"; the total count is still given.
constexpr std::size_t kUnexpandedListed = 100;

// The windowless "main window": messages as lines, the state box printed after each run.
class CliExplorerView : public ExplorerView {
 public:
  // Messages from the explorer go straight out as lines; the state box text and list are only
  // stored, for PrintStateBox to print after the run.
  explicit CliExplorerView(std::ostream& out) : out_(out) {}
  void Status(std::string_view m) override { Line(m); }
  void CheckLabel(std::string_view m) override {
    if (!m.empty()) Line(m);
  }
  // Called from the explorer while the main thread may be printing, hence the mutex around the
  // stored box.
  void StateBoxText(std::string_view t) override {
    std::lock_guard<std::mutex> g(mu_);
    boxText_ = t;
  }
  void StateBoxList(const std::vector<std::uint32_t>& e) override {
    std::lock_guard<std::mutex> g(mu_);
    boxList_ = e;
  }
  // Any result other than 1 marks the whole command as failed; the flag is atomic because it is
  // set from the run's thread.
  void RunEnded(RunKind, int result) override {
    if (result != 1) failed_ = true;
  }
  // The latest state count, read by the Ctrl-C watcher thread for its progress line.
  void SetStateNumber(int, std::uint32_t states, std::uint32_t) override { states_ = states; }
  std::uint32_t States() const { return states_; }
  bool Failed() const { return failed_; }
  // The state box after a run. In a graph that was cut (size limit, "Find ->|", Stop) the states without
  // arcs include states that were never expanded: those are listed as "Unexpanded:", not as deadlocks.
  // With `names`, the states of the lists follow with their marked places by name.
  void PrintStateBox(const TStateList* store = nullptr, const model::NameMap* names = nullptr) {
    std::lock_guard<std::mutex> g(mu_);
    // An empty box means nothing arrived since the last print; clearing it at the end makes each
    // run's box print only once.
    if (boxText_.empty()) return;
    std::vector<std::uint32_t> listed;
    if (boxText_ == "Deadlocks") {
      std::string dead = "Deadlocks:", open = "Unexpanded:";
      bool anyDead = false;
      std::size_t opened = 0;
      for (std::uint32_t n : boxList_) {
        // A number with no state in the store (or no store at all) is taken as a deadlock, because
        // only a known state can be checked for Expanded.
        const TStateInfo* s = store ? store->State(n) : nullptr;
        if (s && !s->Expanded) {
          // The frontier of a stopped run can be large: its first states and the count.
          if (++opened <= kUnexpandedListed) open += " " + std::to_string(n);
        } else {
          dead += " " + std::to_string(n);
          anyDead = true;
          listed.push_back(n);
        }
      }
      // For example, 130 unexpanded states list the first 100 numbers, then "... (130 states)".
      if (opened > kUnexpandedListed) open += " ... (" + std::to_string(opened) + " states)";
      // When every listed state is unexpanded, the empty "Deadlocks:" line is replaced by the
      // store's state count; an empty list still prints "Deadlocks:" alone.
      if (anyDead || opened == 0) out_ << dead << "\n";
      else out_ << "States: " << (store ? store->Count() : 0) << "\n";
      if (opened > 0) out_ << open << "\n";
    } else if (boxText_ == "Found states:") {
      std::string l = "Found states:";
      for (std::uint32_t n : boxList_) l += " " + std::to_string(n);
      out_ << l << "\n";
      listed = boxList_;
    } else {
      out_ << "States: " << boxText_ << "\n";
    }
    // Only deadlocks and found states are followed by their markings; unexpanded states are not.
    if (store && names && !names->empty()) PrintStates(*store, *names, listed, out_);
    out_.flush();
    boxText_.clear();
  }

 private:
  void Line(std::string_view m) {
    std::lock_guard<std::mutex> g(mu_);
    // A line at a time, also into a pipe: whoever reads the output sees each message when it happens.
    out_ << m << "\n";
    out_.flush();
  }
  std::ostream& out_;
  std::mutex mu_;
  std::string boxText_;
  std::vector<std::uint32_t> boxList_;
  std::atomic<bool> failed_{false};
  std::atomic<std::uint32_t> states_{0};
};

// Accepts 0 to 4294967295; on failure v is left unchanged and false is returned.
bool ParseCount(const std::string& s, std::uint32_t& v) {
  std::int64_t x = 0;
  if (!model::ParseInt64(s, x) || x < 0 || x > 0xFFFFFFFFll) return false;
  v = static_cast<std::uint32_t>(x);
  return true;
}

// Ctrl-C during `quvo explore` acts as the STOP button: the run ends with what it found, which is then
// printed and written as after a complete run; a second Ctrl-C ends the program at once. While a run
// goes on and standard error is a terminal, the number of states is shown there twice a second.
// SIGINT is blocked in this thread (and so in the worker threads it starts) and taken by a watcher.
class InterruptAsStop {
 public:
  // SIGINT is blocked here before the watcher and any worker start, and threads inherit the mask.
  // The signal therefore stays pending until sigtimedwait takes it, so this object must exist
  // before a run is started.
  InterruptAsStop(Explorer& ex, CliExplorerView& view) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
    const bool terminal = isatty(STDERR_FILENO) == 1;
    watcher_ = std::thread([this, &ex, &view, set, terminal] {
      std::uint32_t shown = 0;
      int ticks = 0;
      while (!done_) {
        // A 100 ms wait bounds how long the loop takes to see done_ after the destructor sets it.
        timespec wait{0, 100 * 1000 * 1000};
        if (sigtimedwait(&set, nullptr, &wait) == SIGINT) {
          // exchange returns the earlier value, so the first Ctrl-C only requests Stop and the
          // second ends the process with status 130 at once, without destructors or flushing.
          if (interrupted_.exchange(true)) std::_Exit(130);
          ex.Stop();
        }
        // Every fifth 100 ms tick, about twice a second, and only while a run is going and the
        // count has changed since the last display.
        if (terminal && ++ticks % 5 == 0 && ex.Running() && view.States() != shown) {
          shown = view.States();
          // Carriage returns on both sides put the cursor back at the line start, so the next
          // number or message overwrites the counter.
          std::string line = "\r" + std::to_string(shown) + " states\r";
          [[maybe_unused]] ssize_t w = write(STDERR_FILENO, line.data(), line.size());
        }
      }
      if (shown != 0) {
        // Clear the counter line so that it does not stay between later lines of the terminal.
        [[maybe_unused]] ssize_t w = write(STDERR_FILENO, "\r                    \r", 22);
      }
    });
  }
  // The loop is stopped and joined before the old mask is restored, so the watcher never runs with
  // SIGINT unblocked.
  ~InterruptAsStop() {
    done_ = true;
    watcher_.join();
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  InterruptAsStop(const InterruptAsStop&) = delete;
  InterruptAsStop& operator=(const InterruptAsStop&) = delete;
  bool Interrupted() const { return interrupted_; }

 private:
  sigset_t old_;
  std::atomic<bool> done_{false}, interrupted_{false};
  std::thread watcher_;
};

// One parsed command line. The size limit stays text and is checked later by the explorer's
// SetSizeLimit. limitKind is 0 for --below-states and 1 for --below-time, and each exportFiles
// entry indexes the exports vector.
struct Request {
  std::string model;
  ExploreOptions opt;
  std::optional<std::string> limit;
  bool deadlock = false;
  std::optional<std::string> onTheFly, find;
  std::uint32_t resume = 0;
  std::string listing, tulip, aisee, pathReport, loadPath;
  std::string dot;
  bool path = false, allPaths = false;
  std::uint32_t from = 0, to = 0, allFrom = 0, allTo = 0, maxPaths = 0;
  std::vector<std::uint32_t> via;
  int limitKind = 0;
  std::uint64_t pathLimit = 0;
  std::vector<std::pair<std::size_t, std::string>> exportFiles;  // (index of the export, file)
};

// Parses the options; an empty message means success.
std::string Parse(const std::vector<std::string>& a, Request& r, const std::vector<PathFileExport>& exports) {
  // The model must come first; a leading '-' means an option was given in its place.
  if (a.empty() || a[0].empty() || a[0][0] == '-') return "MODEL missing";
  r.model = a[0];
  // True when at least n more arguments follow position i.
  auto need = [&](std::size_t& i, std::size_t n) { return i + n < a.size(); };
  for (std::size_t i = 1; i < a.size(); ++i) {
    const std::string& o = a[i];
    // Reads the next argument as a count and advances past it; with `positive`, 0 is rejected as
    // well.
    auto count = [&](std::uint32_t& v, bool positive) {
      if (!need(i, 1) || !ParseCount(a[i + 1], v) || (positive && v == 0)) return false;
      ++i;
      return true;
    };
    // An option whose value is missing fails the `need` test and ends in the final "unknown or
    // incomplete option" branch.
    if (o == "--spont" && need(i, 1)) {
      const std::string& m = a[++i];
      if (m == "single") r.opt.SpontMode = 0;
      else if (m == "combinations") r.opt.SpontMode = 1;
      else if (m == "maximal") r.opt.SpontMode = 2;
      else return "--spont takes single, combinations or maximal";
    } else if (o == "--greedy" && need(i, 1)) {
      const std::string& m = a[++i];
      if (m == "all") r.opt.GreedyMode = 0;
      else if (m == "combinations") r.opt.GreedyMode = 1;
      else return "--greedy takes all or combinations";
    } else if (o == "--untimed") {
      r.opt.ModelTimed = false;
    } else if (o == "--nopriorities") {
      r.opt.Priorities = false;
    } else if (o == "--memory-limit") {
      std::uint32_t kb = 0;
      if (!count(kb, true)) return "--memory-limit takes a positive number of kilobytes";
      r.opt.MemoryLimit = std::size_t{kb} * 1024;
    } else if (o == "--recursive") {
      r.opt.RecursiveMC = true;
    } else if (o == "--limit" && need(i, 1)) {
      r.limit = a[++i];
    } else if (o == "--deadlock") {
      r.deadlock = true;
    } else if (o == "--on-the-fly" && need(i, 1)) {
      r.onTheFly = a[++i];
    } else if (o == "--resume") {
      if (!count(r.resume, true)) return "--resume takes a positive number";
    } else if (o == "--find" && need(i, 1)) {
      r.find = a[++i];
    } else if (o == "--listing" && need(i, 1)) {
      r.listing = a[++i];
    } else if (o == "--tulip" && need(i, 1)) {
      r.tulip = a[++i];
    } else if (o == "--aisee" && need(i, 1)) {
      r.aisee = a[++i];
    } else if (o == "--dot" && need(i, 1)) {
      r.dot = a[++i];
    } else if (o == "--path-report" && need(i, 1)) {
      r.pathReport = a[++i];
    } else if (o == "--load-path" && need(i, 1)) {
      r.loadPath = a[++i];
    } else if (o == "--path") {
      if (!count(r.from, true) || !count(r.to, true)) return "--path takes two state numbers";
      r.path = true;
    } else if (o == "--via" && need(i, 1)) {
      std::string l = a[++i];
      std::size_t p = 0;
      // `<=` lets the loop run once more after the last comma, so a trailing empty field is parsed
      // and checked too. For "2,5", p=0 and e=1 give 2, then p=2 and e=3 give 5, then p=4 ends the
      // loop.
      while (p <= l.size()) {
        std::size_t e = l.find(',', p);
        if (e == std::string::npos) e = l.size();
        std::uint32_t v = 0;
        if (!ParseCount(l.substr(p, e - p), v) || v == 0) return "--via takes state numbers separated by commas";
        r.via.push_back(v);
        p = e + 1;
      }
    } else if (o == "--all-paths") {
      if (!count(r.allFrom, true) || !count(r.allTo, true)) return "--all-paths takes two state numbers";
      r.allPaths = true;
    } else if (o == "--max-paths") {
      if (!count(r.maxPaths, false)) return "--max-paths takes a number";
    } else if (o == "--below-states" || o == "--below-time") {
      std::uint32_t v = 0;
      if (!count(v, false)) return o + " takes a number";
      r.limitKind = o == "--below-time" ? 1 : 0;
      r.pathLimit = v;
    } else if (auto e = std::find_if(exports.begin(), exports.end(), [&](const PathFileExport& x) { return x.Option == o; });
               e != exports.end() && need(i, 1)) {
      // Options supplied by the caller are matched by their exact text; the index of the match is
      // kept for the post-run export.
      r.exportFiles.emplace_back(static_cast<std::size_t>(e - exports.begin()), a[++i]);
    } else {
      return "unknown or incomplete option " + o;
    }
  }
  // The cross-checks run after all options are read, so their order on the command line does not
  // matter.
  if (r.deadlock && r.onTheFly) return "--deadlock and --on-the-fly exclude each other";
  if (r.resume && !r.onTheFly) return "--resume needs --on-the-fly";
  if (!r.via.empty() && !r.path) return "--via needs --path";
  if (!r.pathReport.empty() && !r.path) return "--path-report needs --path";
  // Every export writes the current path, which only --path or --load-path provides.
  for (const auto& [k, file] : r.exportFiles)
    if (!r.path && r.loadPath.empty()) return exports[k].Option + " needs --path or --load-path";
  return "";
}

// The options in force, in one block, so that a reader of the output knows which rules made the graph.
void PrintOptions(const Request& r, std::ostream& out) {
  // Indexed by SpontMode, which Parse sets only to 0, 1 or 2.
  static const char* const kSpont[] = {"single (one spontaneous transition per step)",
                                       "combinations (every subset of the spontaneous transitions)",
                                       "maximal (all spontaneous transitions together)"};
  out << "Options in force:\n";
  out << "  timed: " << (r.opt.ModelTimed ? "yes (arc time intervals and clocks)" : "no") << "\n";
  out << "  firing mode: " << kSpont[r.opt.SpontMode] << "\n";
  out << "  priorities: " << (r.opt.Priorities ? "on (a higher priority suppresses lower ones)" : "off") << "\n";
  out << "  greediness: " << (r.opt.GreedyMode == 0 ? "all enabled greedy transitions fire together"
                                                      : "combinations (every subset of the greedy transitions)")
      << "\n";
  out << "  synchronisation sets: none (SYNC transitions fire only with an enabled event target)\n";
  out << "  reductions: none\n";
  // The three modes that explore depth-first; otherwise the run is breadth-first, as the help
  // states.
  out << "  search: "
      << (r.deadlock || r.onTheFly || r.opt.RecursiveMC ? "depth-first" : "breadth-first")
      << "; size limit: " << (r.limit ? *r.limit + " states" : std::string("none")) << "\n";
}

// An untimed build writes the net file only: side files of an earlier timed build would pair the new
// net with old arc times (a later timed analysis would read them), so they go.
void RemoveStaleSideFiles(const model::Project& project, std::ostream& out) {
  // Without a built net file there is no base name, so nothing is removed.
  if (project.PntFile.empty()) return;
  std::string base = model::WithoutExtension(project.PntFile);
  for (const char* ext : {".tmd", ".syn"}) {
    std::error_code ec;
    std::string f = base + ext;
    // Only regular files are removed; errors go to ec, so a failed check or removal is skipped
    // silently rather than thrown.
    if (!std::filesystem::is_regular_file(f, ec)) continue;
    if (std::filesystem::remove(f, ec))
      out << "Removed " << f << " of an earlier timed build\n";
  }
}

}  // namespace

std::string MarkingText(const TStateInfo& s, const model::NameMap& names) {
  std::string t;
  // Place numbers are 1-based in names: marking {0, 1, 3} gives the labels of places 2 and 3, the
  // second with "=3".
  for (std::size_t i = 0; i < s.M.size(); ++i) {
    if (s.M[i] == 0) continue;
    t += (t.empty() ? "" : ", ") + names.Label('p', static_cast<std::uint32_t>(i + 1));
    if (s.M[i] > 1) t += "=" + std::to_string(s.M[i]);
  }
  return t.empty() ? "nothing marked" : t;
}

model::QuvoCommand ExploreCommand(std::vector<PathFileExport> exports) {
  std::string help = kHelp;
  for (const PathFileExport& e : exports) {
    std::string o = "                " + e.Option + " FILE";
    // Pads the option column to 54 characters, with at least one space. For "--csv", the 16-space
    // indent plus "--csv FILE" makes 26 characters, padded with 28 spaces.
    help += o + std::string(o.size() < 54 ? 54 - o.size() : 1, ' ') + e.Help + "\n";
  }
  // The handler captures exports by value, so the command stays usable after the caller's vector
  // is gone.
  return {"explore", kUsage, help,
          [exports](const std::vector<std::string>& args, const std::string& startFolder,
                    const std::string& installedSysmod, std::ostream& out, std::ostream& err) {
            return RunExplore(args, startFolder, installedSysmod, out, err, exports);
          }};
}

namespace {
int Explore(const std::vector<std::string>& args, const std::string& startFolder, const std::string& installedSysmod,
            std::ostream& out, std::ostream& err, const std::vector<PathFileExport>& exports);
}  // namespace

int RunExplore(const std::vector<std::string>& args, const std::string& startFolder, const std::string& installedSysmod,
               std::ostream& out, std::ostream& err, const std::vector<PathFileExport>& exports) {
  // Memory can also run out outside the worker (building the model, writing files): a clean end with
  // what was printed so far, never an abort.
  try {
    // Any std::bad_alloc thrown while exploring is turned into the NotBuilt exit status instead of
    // ending the process.
    return Explore(args, startFolder, installedSysmod, out, err, exports);
  } catch (const std::bad_alloc&) {
    out.flush();
    err << "quvo: Memory exhausted!\n";
    return static_cast<int>(model::CliExit::NotBuilt);
  }
}

namespace {
int Explore(const std::vector<std::string>& args, const std::string& startFolder, const std::string& installedSysmod,
            std::ostream& out, std::ostream& err, const std::vector<PathFileExport>& exports) {
  constexpr int kOk = static_cast<int>(model::CliExit::Built);
  constexpr int kFailed = static_cast<int>(model::CliExit::NotBuilt);
  Request r;
  std::string problem = Parse(args, r, exports);
  if (!problem.empty()) {
    // A usage error prints the command's help, export options included.
    err << "quvo: usage error: " << problem << "\n" << model::QuvoHelp({ExploreCommand(exports)});
    return static_cast<int>(model::CliExit::Usage);
  }
  // Files are named relative to the start folder, as the model is.
  for (std::string* f : {&r.listing, &r.tulip, &r.aisee, &r.pathReport, &r.loadPath, &r.dot})
    if (!f->empty() && (*f)[0] != '/') *f = startFolder + "/" + *f;
  for (auto& ef : r.exportFiles)
    if (!ef.second.empty() && ef.second[0] != '/') ef.second = startFolder + "/" + ef.second;
  // Printed before the build, so the options head the output even when the build fails.
  PrintOptions(r, out);
  model::CliModelView mview(out);
  model::ModelContext ctx(startFolder, &mview);
  ctx.InstalledSysmodFolder = installedSysmod;
  ctx.Options.ModelTimed = r.opt.ModelTimed;
  model::Project project(ctx);
  bool built = model::CliLoadAndBuild(project, r.model, err);
  // Build messages are collected by the model view and printed only after the build ends.
  for (const auto& l : mview.Lines()) out << l << "\n";
  if (!built) return kFailed;
  if (!r.opt.ModelTimed) RemoveStaleSideFiles(project, out);

  CliExplorerView view(out);
  Explorer ex(&view);
  ex.Options = r.opt;
  // The limit is checked only after a successful build, so a bad --limit is reported after the
  // build messages.
  if (r.limit && !ex.SetSizeLimit(*r.limit)) {
    err << "quvo: usage error: --limit takes a positive number\n";
    return static_cast<int>(model::CliExit::Usage);
  }
  try {
    // SetModel can throw for a model the explorer cannot take; that ends the command as a failed
    // build.
    ex.SetModel(project.FlatNet.get(), project.Root.get());
  } catch (const std::exception& e) {
    err << "quvo: " << e.what() << "\n";
    return kFailed;
  }
  // Hierarchical names of places and transitions (the name map of the build) become their numbers; a
  // predicate that cannot be searched for is an error, not "No state found".
  const model::NameMap& names = project.Names;
  for (std::optional<std::string>* p : {&r.onTheFly, &r.find}) {
    if (!*p) continue;
    std::string error, numbered;
    // A dotted name that neither the name map nor the model's own qualified names (condition ports,
    // local numbers) know is named in the error, with the closest names of the map.
    auto modelKnows = [&](std::string_view name) {
      std::uint32_t n = 0;
      return project.Root && project.Root->FindVarPlace(name, n);
    };
    // A predicate is first rewritten from names to numbers, then compiled by the explorer; either
    // failure stops the command before any run.
    if (!names.Substitute(**p, numbered, error, true, modelKnows) || !ex.CheckPredicate(numbered, error)) {
      err << "quvo: invalid predicate \"" << **p << "\": " << error << "\n";
      return kFailed;
    }
    // The rewritten form is shown only when names were replaced.
    if (numbered != **p) out << "Predicate: " << **p << " = " << numbered << "\n";
    **p = numbered;
  }
  // From here on Ctrl-C is a Stop request; it stays so through the post-run searches and file
  // writing until Explore returns.
  InterruptAsStop interrupt(ex, view);
  auto summary = [&]() {
    // The run works on its own thread; the box and store are read only after it ends.
    ex.Wait();
    view.PrintStateBox(ex.Store(1), &names);
    if (TStateList* s = ex.Store(1))
      out << "RG1: " << s->Count() << " states, " << s->Arcs.size() << " arcs" << (s->Incomplete ? " (incomplete)" : "")
          << "\n";
  };
  if (r.onTheFly) {
    ex.StartSearch(*r.onTheFly, SearchCommand::CheckOnTheFly);
    summary();
    // Each resume continues the search kept by the previous run in the same store, reporting the
    // next found state.
    for (std::uint32_t k = 0; k < r.resume; ++k) {
      ex.StartSearch(*r.onTheFly, SearchCommand::Resume);
      summary();
    }
  } else {
    ex.StartGeneration(r.deadlock ? GenerationModes::FindDeadlock : GenerationModes::WholeGraph);
    summary();
  }
  // Failed reflects every run reported through RunEnded, including the resumes.
  int rc = view.Failed() ? kFailed : kOk;
  if (interrupt.Interrupted()) {
    out << "Interrupted: the reachability graph is incomplete\n";
    rc = kFailed;
  }
  // Searches store 1 after the run; a cut graph can hide states that satisfy the predicate, hence
  // the note.
  if (r.find) {
    ex.StartSearch(*r.find, SearchCommand::FindInRG);
    ex.Wait();
    view.PrintStateBox(ex.Store(1), &names);
    if (TStateList* s = ex.Store(1); s && s->Incomplete)
      out << "The reachability graph is incomplete: states it does not hold were not searched\n";
  }
  if (!r.listing.empty() && !ex.SaveGraph(r.listing)) rc = kFailed;
  if (!r.tulip.empty() && !ex.SaveTulip(r.tulip)) rc = kFailed;
  if (!r.aisee.empty() && !ex.SaveAiSee(r.aisee)) rc = kFailed;
  if (r.path) {
    ex.MakePath(r.from, r.to, r.via);
    if (Filled(ex.CurrentPath.get())) {
      out << "Path: " << ex.CurrentPath->Line() << "\n";
      if (TStateList* s = ex.Store(1); s && !names.empty()) PrintPath(*s, names, *ex.CurrentPath, out);
    }
    if (!r.pathReport.empty()) {
      std::vector<std::uint32_t> rows;
      const auto& chk = project.Opt.PlChkInfo;
      // Report rows are the 1-based places marked in PlChkInfo; when none are marked, every place
      // of the flat net gets a row.
      for (std::size_t j = 0; j < chk.size(); ++j)
        if (chk[j]) rows.push_back(static_cast<std::uint32_t>(j + 1));
      if (rows.empty())
        for (std::size_t j = 0; j < project.FlatNet->Places().size(); ++j) rows.push_back(static_cast<std::uint32_t>(j + 1));
      if (!ex.SavePath(r.pathReport, rows)) rc = kFailed;
    }
  }
  if (!r.dot.empty()) {
    // The last state of the current path, or 0 when there is no path, is passed to SaveDot as the
    // path's end.
    std::uint32_t end = Filled(ex.CurrentPath.get()) ? (*ex.CurrentPath)[ex.CurrentPath->Count - 1] : 0;
    if (!ex.SaveDot(r.dot, GraphDrawOptions{}, end)) rc = kFailed;
  }
  // A loaded path replaces the current one, so the exports below write the loaded path when
  // --load-path is given.
  if (!r.loadPath.empty()) {
    if (ex.LoadPath(r.loadPath))
      out << "Loaded path: " << ex.CurrentPath->Line() << "\n";
    else
      rc = kFailed;
  }
  for (const auto& [k, file] : r.exportFiles) {
    TStateList* store = ex.ActiveStore();
    if (!Filled(ex.CurrentPath.get()) || !store) {
      err << "quvo: " << exports[k].Option << ": there is no path\n";
      rc = kFailed;
      continue;
    }
    // A failing export is reported and counted as failure, and the remaining exports are still
    // written.
    try {
      exports[k].Write(*store, *ex.CurrentPath, project, file);
    } catch (const std::exception& e) {
      err << "quvo: " << exports[k].Option << ": " << e.what() << "\n";
      rc = kFailed;
    }
  }
  if (r.allPaths) {
    ex.FindAllPaths(r.allFrom, r.allTo, r.maxPaths, r.limitKind, r.pathLimit);
    out << "# Length Duration Path\n";
    // One row per path, numbered from 1: its Count, its Duration and its states.
    for (std::size_t i = 0; i < ex.Paths.size(); ++i)
      out << i + 1 << " " << ex.Paths[i].Count << " " << ex.Paths[i].Duration << " " << ex.Paths[i].Line() << "\n";
  }
  out.flush();
  return rc;
}

}  // namespace

}  // namespace quvo::explorer
