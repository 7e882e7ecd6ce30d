// Generates one scalable net, writes it as canonical ".pnt" (and ".tmd") files, reads it back like
// the "ReadNet" command, runs the pre-analysis and the state graph ("StateGraph") and prints states,
// arcs, states per second, bytes per state and the peak memory of the process.
//
//   bench_stategraph <family> <size> [mode] [folder]
//     family: philosophers | cphilosophers | guarded | pool | clients | ring | pipeline | timed
//     size: N (pipeline/timed: stages of 4 places)
//     mode: S, N or D (default S)                         folder: where the files go (default .)
//     --no-cover-test: generate without the weak unboundedness test (as "StateGraph" never does)
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/engine/stategraph/BenchSupport.h"
#include "engine/firing/StateGraph.h"
#include "engine/firing/StateSpace.h"

using namespace torv;

namespace {

int usage() {
    std::fprintf(stderr, "usage: bench_stategraph philosophers|cphilosophers|guarded|pool|clients|ring|pipeline|timed <size> "
                         "[S|N|D] [folder]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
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
    const auto start = std::chrono::steady_clock::now();
    // Without the covering test the difference in time (or instructions) is the test's share.
    const bool ok = AutoSTATEGRAPH(e, !a.has("--no-cover-test"));
    const double seconds = bench::SecondsSince(start);
    if (!ok) {
        std::fprintf(stderr, "could not generate state graph\n");
        return 1;
    }
    const StateStore& st = Space(e).store;
    const double bytes = static_cast<double>(st.BytesUsed());
    std::printf("%-13s %6u %c  states %10u  arcs %11u  %7.2f s  %10.0f states/s  %6.1f B/state (+8 B/arc)  "
                "%6.1f B/state all  peak %7.1f MB%s\n",
                a.family.c_str(), a.size, a.mode, st.NumSt, st.NumArc, seconds, st.NumSt / std::max(seconds, 1e-9),
                (bytes - 8.0 * st.NumArc) / st.NumSt, bytes / st.NumSt, bench::PeakMegabytes(),
                st.EndOfMemory ? "  (memory exhausted)" : "");
    e.io.EndSESSION();
    return 0;
}
