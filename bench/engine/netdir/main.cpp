// Generates the state graph of every net file of a folder, as "ReadNet", "PreAnalyse" and
// "StateGraph" do, and prints one line per net: states, arcs, time and peak memory. Each net runs in
// a child process of its own, so that the peak is that net's and a net that crashes or runs out of
// time costs only its line.
//
//   bench_netdir <folder> [S|N|D] [--timeout SECONDS] [--no-cover-test]
//
// The nets are the folder's ".pnt" and ".pnml" files (P/T nets in PNML, as the Model Checking Contest
// publishes them) in name order; their session reports are written into a temporary folder, never
// beside the nets (reading a PNML net writes its name map NAME.names beside it).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/engine/stategraph/BenchSupport.h"
#include "engine/firing/StateGraph.h"
#include "engine/firing/StateSpace.h"
#include "engine/pnml/Pnml.h"

using namespace torv;
namespace fs = std::filesystem;

namespace {

int usage() {
    std::fprintf(stderr, "usage: bench_netdir <folder> [S|N|D] [--timeout SECONDS] [--no-cover-test]\n");
    return 2;
}

// The child: one net, one line on standard output (without the peak, which the parent adds).
int RunOne(const fs::path& net, char mode, bool coverTest) {
    bench::QuietTerminal term;
    Engine e(term, Profile::Standalone);
    e.io.AutoFile = true;
    e.io.SessFileName = net.stem().string() + ".sna";
    e.io.StartSESSION();
    e.opts.FMOD = mode;
    const bool read = net.extension() == ".pnml" ? AutoREADPNML(e, net.string()) : AutoREADNET(e, net.string(), 9);
    if (!read) {
        std::printf("could not read the net");
        return 1;
    }
    if (!PreAnalyse(e, false)) {
        std::printf("pre-analysis failed");
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    const bool ok = AutoSTATEGRAPH(e, coverTest);
    const double seconds = bench::SecondsSince(start);
    if (!ok) {
        std::printf("could not generate the state graph");
        return 1;
    }
    const StateSpace& S = Space(e);
    const char* note = S.store.EndOfMemory ? "  memory exhausted"
                       : S.covered         ? "  unbounded (covering found)"
                       : S.cut             ? "  incomplete"
                                           : "";
    std::printf("states %11u  arcs %12u  %9.2f s", S.store.NumSt, S.store.NumArc, seconds);
    std::printf("%s", note);
    e.io.EndSESSION();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    unsigned timeout = 0;
    bool coverTest = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) timeout = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        else if (std::strcmp(argv[i], "--no-cover-test") == 0) coverTest = false;
        else args.push_back(argv[i]);
    }
    if (args.empty() || args.size() > 2) return usage();
    const char mode = args.size() > 1 ? args[1][0] : 'S';
    if (mode != 'S' && mode != 'N' && mode != 'D') return usage();

    std::error_code ec;
    const fs::path folder = fs::absolute(args[0], ec);
    std::vector<fs::path> nets;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file() && (entry.path().extension() == ".pnt" || entry.path().extension() == ".pnml"))
            nets.push_back(entry.path());
    if (ec) {
        std::fprintf(stderr, "cannot read the folder %s: %s\n", args[0].c_str(), ec.message().c_str());
        return 1;
    }
    std::sort(nets.begin(), nets.end());
    if (nets.empty()) {
        std::fprintf(stderr, "no .pnt or .pnml files in %s\n", args[0].c_str());
        return 1;
    }
    // A folder of its own in the system's temporary folder ($TMPDIR or its default).
    std::string pattern = (fs::temp_directory_path(ec) / "bench_netdir.XXXXXX").string();
    const char* work = mkdtemp(pattern.data());
    if (!work) {
        std::perror("temporary folder");
        return 1;
    }
    fs::current_path(work);

    for (const fs::path& net : nets) {
        std::printf("%-40s ", net.filename().string().c_str());
        std::fflush(stdout);
        const pid_t child = fork();
        if (child < 0) {
            std::perror("fork");
            return 1;
        }
        if (child == 0) {
            if (timeout) alarm(timeout);
            const int rc = RunOne(net, mode, coverTest);
            std::fflush(stdout);
            _exit(rc);
        }
        int status = 0;
        rusage ru{};
        wait4(child, &status, 0, &ru);
        if (WIFSIGNALED(status)) {
            std::printf(WTERMSIG(status) == SIGALRM ? "timeout after %u s" : "ended by signal %d",
                        WTERMSIG(status) == SIGALRM ? timeout : static_cast<unsigned>(WTERMSIG(status)));
        }
        std::printf("  peak %8.1f MB\n", ru.ru_maxrss / 1024.0);
        std::fflush(stdout);
    }
    fs::current_path(folder);
    fs::remove_all(work, ec);
    return 0;
}
