// Reduction factors of the stubborn-set reduction: one scalable net generated in memory, the
// pre-analysis, then the state graph ("StateGraph") without and with the reduction ("Stubborn"),
// printing states, arcs, dead states and time of both and the factors between them.
//
//   bench_stubborn <family> <size> [mode] [reduced-only]
//     family: philosophers | ring | pipeline      size: N (pipeline: stages of 4 places)
//     mode: S (standalone), or N / D (the in-process engine's maximal-step modes; default S)
//     reduced-only: any fourth argument skips the full graph (for sizes beyond its reach)
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/engine/stategraph/BenchSupport.h"
#include "engine/firing/StateGraph.h"
#include "engine/firing/StateSpace.h"
#include "engine/firing/Stubborn.h"

using namespace torv;

namespace {

struct Run {
    uint32_t states = 0, arcs = 0, dead = 0;
    double seconds = 0;
};

bool graph(Engine &e, bool stubborn, Run &r) {
    SetStubbornRequest(e, stubborn);
    if (stubborn && !StubbornSetsPossible(e))
        return false;
    ReleaseSTATEGRAPH(e); // freeing the previous graph is not part of the time
    const auto start = std::chrono::steady_clock::now();
    if (!AutoSTATEGRAPH(e, true))
        return false;
    r.seconds = bench::SecondsSince(start);
    const StateStore &st = Space(e).store;
    r.states = st.NumSt;
    r.arcs = st.NumArc;
    r.dead = static_cast<uint32_t>(st.DeadSt.count());
    return !st.EndOfMemory;
}

int usage() {
    std::fprintf(stderr, "usage: bench_stubborn philosophers|ring|pipeline <size> [S|N|D] [reduced-only]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    bench::BenchArgs a;
    if (!bench::ParseBenchArgs(argc, argv, a))
        return usage();
    const std::string &family = a.family;
    const uint32_t size = a.size;
    const char mode = a.mode;
    const bool reducedOnly = !a.rest.empty();

    bench::QuietTerminal term;
    Engine e(term, mode == 'S' ? Profile::Standalone : Profile::InProcess);
    if (!bench::GenerateFamily(e, family, size))
        return usage();
    e.opts.FMOD = mode;
    if (!PreAnalyse(e, false)) {
        std::fprintf(stderr, "pre-analysis failed\n");
        return 1;
    }
    Run full, red;
    if (!reducedOnly && !graph(e, false, full)) {
        std::fprintf(stderr, "full graph failed\n");
        return 1;
    }
    if (!graph(e, true, red)) {
        std::fprintf(stderr, "reduced graph failed\n");
        return 1;
    }
    if (reducedOnly) {
        std::printf("%-13s %4u %c  full: -  stubborn: states %10u arcs %11u dead %u %8.3f s\n",
                    family.c_str(), size, mode, red.states, red.arcs, red.dead, red.seconds);
        return 0;
    }
    std::printf(
        "%-13s %4u %c  full: states %10u arcs %11u dead %u %8.3f s  stubborn: states %10u arcs %11u dead %u "
        "%8.3f s  states x%.1f  time x%.1f\n",
        family.c_str(), size, mode, full.states, full.arcs, full.dead, full.seconds, red.states, red.arcs,
        red.dead, red.seconds, double(full.states) / red.states, full.seconds / std::max(red.seconds, 1e-9));
    return 0;
}
