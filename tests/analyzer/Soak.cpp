// Soak run of the analyzer: random command scripts against random nets, with SIGINT and SIGTERM at
// random moments. Every run must end by itself (a watchdog kills hangs) with a clean exit, protocol
// lines only, a complete session report and no half-written file left behind.
//
//   analyzer_soak [--count N] [--seed S] [--torvwinr PATH]
//
// The script test runs a short, fixed-seed round; a longer one is the same with a larger count.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Rng = std::mt19937_64;

// Uniform over the closed range, so both lo and hi can occur.
int Pick(Rng& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

// Reads the whole file as bytes. An unopened file leaves the result empty.
std::string ReadAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A net whose transitions each take as many tokens as they give (from and to distinct places, each
// arc of weight 1), so that its state space stays small: the soak is about the front end, not about
// how long an analysis of an unbounded net may run.
std::string RandomNet(Rng& rng, int& places) {
    // A net has 2 to 5 places, numbered from 1, and 1 to 4 transitions.
    places = Pick(rng, 2, 5);
    const int transitions = Pick(rng, 1, 4);
    // Index 0 is unused so that place numbers index the vectors directly. pre[p] is written in the
    // PRE column and post[p] in the POST column of place p's line.
    std::vector<std::vector<int>> pre(places + 1), post(places + 1); // per place: transitions in, out
    // Shuffles the numbers 1..places and keeps the first k, so the k places are distinct. k is at
    // most 2 and there are at least 2 places, so k never exceeds places.
    auto distinct = [&](int k) {
        std::vector<int> all(places);
        for (int p = 0; p < places; ++p) all[p] = p + 1;
        std::shuffle(all.begin(), all.end(), rng);
        all.resize(k);
        return all;
    };
    for (int t = 1; t <= transitions; ++t) {
        // The same k is used for inputs and outputs, which conserves tokens. For example, with k
        // 2, transition 1 might take from places 3 and 1 and give to places 2 and 5.
        const int k = Pick(rng, 1, 2);
        for (int p : distinct(k)) post[p].push_back(t); // place -> t
        for (int p : distinct(k)) pre[p].push_back(t);  // t -> place
    }
    // The lines end in CRLF and the last one is "@".
    std::string s = "P   M   PRE,POST  NET 1:soak\r\n";
    for (int p = 1; p <= places; ++p) {
        // Each place starts with 0 to 2 tokens.
        s += "  " + std::to_string(p) + " " + std::to_string(Pick(rng, 0, 2)) + "    ";
        for (int t : pre[p]) s += std::to_string(t) + " ";
        s += ", ";
        for (int t : post[p]) s += std::to_string(t) + " ";
        s += "\r\n";
    }
    s += "@\r\n";
    return s;
}

// Arc times in the arc order (places ascending, each place's output transitions ascending); now
// and then a malformed file.
std::string RandomTimes(Rng& rng, const std::string& net) {
    // One run in six gets a malformed times file, which is either empty or holds a line with a
    // non-numeric time.
    if (Pick(rng, 0, 5) == 0) return Pick(rng, 0, 1) ? std::string() : std::string("   1-   9: x\r\n");
    std::string s;
    std::istringstream in(net);
    std::string line;
    // Skips the header line of the net.
    std::getline(in, line);
    while (std::getline(in, line) && line[0] != '@') {
        std::istringstream l(line);
        int p, m;
        // Reads the place number and marking. rest keeps "pre , post" for that place.
        l >> p >> m;
        std::string rest;
        std::getline(l, rest);
        // The text after the comma is the POST column: the transitions that take tokens from place
        // p. These are sorted, each kept once, to follow the arc order named above.
        std::istringstream outs(rest.substr(rest.find(',') + 1));
        std::vector<int> ts;
        for (int t; outs >> t;) ts.push_back(t);
        std::sort(ts.begin(), ts.end());
        ts.erase(std::unique(ts.begin(), ts.end()), ts.end());
        for (int t : ts) {
            // The earliest time is 0 to 2. One arc in three gets an open end "oo"; otherwise the
            // latest time is the earliest plus 0 to 2, so it is never below the earliest. For
            // example, place 3 and transition 2 with times 1 and 3 give "   3-   2:   1,   3".
            const int eft = Pick(rng, 0, 2);
            s += "   " + std::to_string(p) + "-   " + std::to_string(t) + ":   " + std::to_string(eft) + ",";
            s += Pick(rng, 0, 2) == 0 ? "  oo" : "   " + std::to_string(eft + Pick(rng, 0, 2));
            s += "\r\n";
        }
    }
    return s + "@\r\n";
}

// Each script first reads net.pnt, then runs 1 to 12 random items and may end with Quit.
std::string RandomScript(Rng& rng, int places) {
    const char* plain[] = {"PreAnalyse", "StateGraph", "ReleaseStateGraph", "ComputeSCCs", "ReleaseSCCs",
                           "Liveness", "Symmetry", "ReleaseSymmetry", "Stubborn", "ReleaseStubborn",
                           "PlaceInvariants", "TransitionInvariants", "ReleasePlaceInvariants",
                           "ReleaseTransitionInvariants", "InitCTL", "ReleaseCTL", "ReleasePreAnalyse",
                           "# comment", "Bogus", "quit "};
    // Picks p1 up to p(places+1), so some formulas name a place the net does not have.
    auto atom = [&] { return "p" + std::to_string(Pick(rng, 1, places + 1)); };
    std::string s = "ReadNet\nnet.pnt\n";
    const int n = Pick(rng, 1, 12);
    for (int i = 0; i < n; ++i) {
        // Cases 0 and 1 (two in ten) give a formula check, case 2 gives a malformed or failing
        // input, and the remaining seven in ten give one plain line.
        switch (Pick(rng, 0, 9)) {
        case 0:
        case 1: {
            const char* ops[] = {"EF ", "AG ", "AF ", "EG ", "AG NOT ", "EF[1,3] "};
            s += std::string(Pick(rng, 0, 1) ? "CheckCTL" : "ProofCTL") + "\n" + ops[Pick(rng, 0, 5)] + atom() +
                 (Pick(rng, 0, 1) ? " AND " + atom() : "") + "\n";
            break;
        }
        case 2:
            // The single formula line holds more than 1200 characters and ends with "Quit" on that
            // same line.
            if (Pick(rng, 0, 3) == 0) s += "CheckCTL\nEF (" + std::string(1200, ' ') + "Quit\n"; // cut line
            else if (Pick(rng, 0, 1)) s += std::string("CheckCTL\nEF p1\0 AND p2\n", 23);
            else s += "ReadNet\nmissing.pnt\n";
            break;
        // Index 0..19 covers all 20 plain lines, including a comment, an unknown word and "quit "
        // with a trailing space.
        default: s += std::string(plain[Pick(rng, 0, 19)]) + "\n"; break;
        }
    }
    // One script in four has no Quit.
    if (Pick(rng, 0, 3) != 0) s += "Quit\n"; // otherwise the end of input ends the run
    return s;
}

// fail keeps the first reason only; later failures just keep ok false.
struct Outcome {
    bool ok = true;
    std::string why;
    void fail(const std::string& w) {
        if (ok) why = w;
        ok = false;
    }
};

// Everything about a run, including the net, times, script, arguments, signal plan and delays,
// comes from one seed, so a failing seed reproduces the same run. The run's files live in dir, and
// the checks after the child exits look at its exit status, standard error, standard output,
// report and leftover files.
Outcome RunOnce(const std::string& torvwinr, uint64_t seed, const fs::path& dir) {
    Rng rng(seed);
    Outcome o;
    fs::remove_all(dir);
    fs::create_directories(dir);
    int places = 0;
    const std::string net = RandomNet(rng, places);
    std::ofstream(dir / "net.pnt", std::ios::binary) << net;
    // One run in four is timed: it gets a net.tmd file and the -timed argument.
    const bool timed = Pick(rng, 0, 3) == 0;
    if (timed) std::ofstream(dir / "net.tmd", std::ios::binary) << RandomTimes(rng, net);
    std::ofstream(dir / "stdin.txt", std::ios::binary) << RandomScript(rng, places);
    const int signalPlan = Pick(rng, 0, 4); // 0,1 none; 2 SIGINT; 3 SIGTERM; 4 two SIGINTs
    const int delayMs = Pick(rng, 0, 300);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, (dir / "stdin.txt").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, (dir / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, (dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = {torvwinr, "-nowindow"};
    if (timed) args.push_back("-timed");
    // One run in three adds -single.
    if (Pick(rng, 0, 2) == 0) args.push_back("-single");
    std::vector<char*> argv;
    // a.data() yields a non-const pointer into args, which lives until after the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child inherits the working directory at spawn time. Switching to dir only around
    // posix_spawn makes the program find net.pnt and write SESSION.sna there, while this process
    // returns to its own folder.
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, torvwinr.c_str(), &fa, nullptr, argv.data(), environ);
    fs::current_path(old);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
        o.fail("cannot start " + torvwinr);
        return o;
    }

    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    const auto deadline = start + std::chrono::seconds(30);
    // signalled starts true for plans 0 and 1, so no signal is sent in those runs. up becomes true
    // once the child has written output.
    bool signalled = signalPlan < 2, up = false;
    int status = 0;
    for (;;) {
        // Polls for the exit every 5 ms without blocking. After 30 seconds the child is killed and
        // reaped and the run counts as a hang.
        const pid_t w = waitpid(pid, &status, WNOHANG);
        if (w == pid) break;
        if (clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            o.fail("hang (killed by the watchdog)");
            return o;
        }
        // Signals only once the command loop runs (it has echoed a line): before that the default
        // action of the signal applies, as for any program that has not started yet.
        if (!up) {
            std::error_code ec;
            up = fs::file_size(dir / "stdout.txt", ec) > 0;
            if (up) {
                // This delay of 0 to 300 ms happens only once, when output first appears, so the
                // signal lands at a random point in the script.
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                if (!signalled) {
                    kill(pid, signalPlan == 3 ? SIGTERM : SIGINT);
                    // Plan 4 sends the second SIGINT 0 to 50 ms after the first.
                    if (signalPlan == 4) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(Pick(rng, 0, 50)));
                        kill(pid, SIGINT);
                    }
                    signalled = true;
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::string out = ReadAll(dir / "stdout.txt"), err = ReadAll(dir / "stderr.txt");
    // A run fails on any of the following: termination by a signal, a non-zero exit status,
    // sanitizer text on standard error, a stdout line without one of the four protocol prefixes, a
    // missing final "info: Quit", a report without its first and last lines, or any file whose
    // name contains ".tmp".
    if (!WIFEXITED(status)) o.fail("ended by signal " + std::to_string(WTERMSIG(status)));
    else if (WEXITSTATUS(status) != 0) o.fail("exit status " + std::to_string(WEXITSTATUS(status)));
    if (err.find("Sanitizer") != std::string::npos || err.find("runtime error") != std::string::npos)
        o.fail("sanitizer report");
    std::istringstream lines(out);
    for (std::string l; std::getline(lines, l);)
        if (!l.starts_with("debug: ") && !l.starts_with("info: ") && !l.starts_with("error: ") &&
            !l.starts_with("result: "))
            o.fail("not a protocol line: " + l.substr(0, 60));
    if (!out.ends_with("info: Quit\n")) o.fail("no final info line");
    const std::string report = ReadAll(dir / "SESSION.sna");
    if (!report.starts_with("Torv session report:\r\n") || !report.ends_with("End of Analyser session.\r\n"))
        o.fail("incomplete session report");
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().find(".tmp") != std::string::npos)
            o.fail("half-written file left: " + entry.path().filename().string());
    return o;
}

} // namespace

int main(int argc, char** argv) {
    uint64_t count = 50, seed = 1;
    std::string torvwinr = TORVWINR;
    // Options come in pairs, so a lone final argument is ignored because the loop needs i + 1 <
    // argc. An unknown option prints the usage and exits with 2.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--count") count = std::stoull(argv[i + 1]);
        else if (a == "--seed") seed = std::stoull(argv[i + 1]);
        else if (a == "--torvwinr") torvwinr = argv[i + 1];
        else {
            std::fprintf(stderr, "usage: analyzer_soak [--count N] [--seed S] [--torvwinr PATH]\n");
            return 2;
        }
    }
    // The process id in the folder name keeps parallel soak processes apart.
    const fs::path base = fs::temp_directory_path() / ("torv-soak-" + std::to_string(getpid()));
    uint64_t failed = 0;
    for (uint64_t i = 0; i < count; ++i) {
        // Derives a distinct seed per run; for example, seed 1 and run 2 give 1000005. That run
        // seed is printed when the run fails.
        const uint64_t runSeed = seed * 1000003 + i;
        const fs::path dir = base / std::to_string(i);
        const Outcome o = RunOnce(torvwinr, runSeed, dir);
        // A failing run's folder is kept for inspection and a passing one is deleted. The base
        // folder goes only when every run passed.
        if (!o.ok) {
            ++failed;
            std::fprintf(stderr, "soak run %llu (seed %llu): %s; kept in %s\n", static_cast<unsigned long long>(i),
                         static_cast<unsigned long long>(runSeed), o.why.c_str(), dir.c_str());
        } else {
            fs::remove_all(dir);
        }
    }
    std::printf("analyzer soak: %llu runs from seed %llu, %llu failed\n", static_cast<unsigned long long>(count),
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(failed));
    if (failed == 0) fs::remove_all(base);
    return failed == 0 ? 0 : 1;
}
