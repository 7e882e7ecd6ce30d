// Generates one scalable net, writes it as canonical ".pnt" (and ".tmd") files, reads it back like
// the "ReadNet" command, runs the pre-analysis and the state graph ("StateGraph") and prints states,
// arcs, states per second, bytes per state and the peak memory of the process.
//
//   bench_stategraph <family> <size> [mode] [folder]
//     family: philosophers | cphilosophers | guarded | pool | clients | ring | pipeline | timed
//     size: N (pipeline/timed: stages of 4 places)
//     mode: S, N or D (default S)                         folder: where the files go (default .)
//     --no-cover-test: generate without the weak unboundedness test (as "StateGraph" never does)
//     --threads N: threads of the generation (default: one per core, as "StateGraph")
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/engine/stategraph/BenchSupport.h"
#include "engine/firing/StateGraph.h"
#include "engine/firing/StateSpace.h"

using namespace torv;

namespace {

int usage() {
    std::fprintf(stderr, "usage: bench_stategraph philosophers|cphilosophers|guarded|pool|clients|ring|pipeline|timed <size> "
                         "[S|N|D] [folder] [--threads N] [--no-cover-test]\n");
    return 2;
}

// Processor time so far (user and system) of the process (all threads) or of this thread alone.
double ProcessorSeconds(int who = RUSAGE_SELF) {
    rusage u{};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    // "--threads N" is taken out before the other arguments are read.
    uint32_t threads = 0;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) threads = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else args.push_back(argv[i]);
    }
    argc = static_cast<int>(args.size());
    argv = args.data();
    bench::BenchArgs a;
    if (!bench::ParseBenchArgs(argc, argv, a, {"--no-cover-test"})) return usage();
    bench::EnterFolder(a.rest.empty() ? "." : a.rest[0]);

    bench::QuietTerminal term;
    const std::string base = a.family + std::to_string(a.size);
    std::vector<bench::ArcInterval> times;
    {
        Engine gen(term, Profile::Standalone);
        gen.io.AutoFile = true;
        if (!bench::GenerateFamily(gen, a.family, a.size, &times)) return usage();
        if (!bench::WriteNet(gen, base, times)) return 1;
    }

    Engine e(term, Profile::Standalone);
    if (!bench::ReadBack(e, base, !times.empty(), a.mode)) return 1;
    e.opts.Threads = threads;
    e.opts.ThreadsGiven = threads != 0;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ProcessorSeconds(), mainStart = ProcessorSeconds(RUSAGE_THREAD);
    // Without the covering test the difference in time (or instructions) is the test's share.
    const bool ok = AutoSTATEGRAPH(e, !a.has("--no-cover-test"));
    const double seconds = bench::SecondsSince(start);
    const double cpu = ProcessorSeconds() - cpuStart, mainCpu = ProcessorSeconds(RUSAGE_THREAD) - mainStart;
    if (!ok) {
        std::fprintf(stderr, "could not generate state graph\n");
        return 1;
    }
    const StateStore& st = Space(e).store;
    const double bytes = static_cast<double>(st.BytesUsed());
    std::printf("%-13s %6u %c  states %10u  arcs %11u  %7.2f s  cpu %7.2f s (this thread %7.2f s)  %10.0f states/s  %6.1f B/state (+8 B/arc)  "
                "%6.1f B/state all  peak %7.1f MB%s\n",
                a.family.c_str(), a.size, a.mode, st.NumSt, st.NumArc, seconds, cpu, mainCpu, st.NumSt / std::max(seconds, 1e-9),
                (bytes - 8.0 * st.NumArc) / st.NumSt, bytes / st.NumSt, bench::PeakMegabytes(),
                st.EndOfMemory ? "  (memory exhausted)" : "");
    e.io.EndSESSION();
    return 0;
}
