// The reduction by symmetries: generates one scalable net, writes and reads it back like "ReadNet",
// runs the pre-analysis, then the state graph without reduction and, after "Symmetry", with the
// symmetric reduction, and prints states and times of both and their ratios.
//
//   bench_symmetry <family> <size> [mode] [folder] [--reduced-only]
//     family: philosophers | ring | pipeline | timed | timedsym    size: N (pipeline/timed: stages of 4 places)
//     mode: S, N or D (default S)      --reduced-only: skip the graph without reduction
// "timedsym" is the pipeline whose intervals depend on the position in the stage only, so that the
// stages stay interchangeable; "timed" gives every stage other intervals and has no symmetry.
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/engine/stategraph/BenchSupport.h"
#include "engine/analyses/Symmetry.h"
#include "engine/firing/StateGraph.h"
#include "engine/firing/StateSpace.h"

using namespace torv;

namespace {

int usage() {
    std::fprintf(stderr, "usage: bench_symmetry philosophers|ring|pipeline|timed|timedsym <size> [S|N|D] [folder] [--reduced-only]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    bench::BenchArgs a;
    if (!bench::ParseBenchArgs(argc, argv, a, {"--reduced-only"})) return usage();
    const bool reducedOnly = a.has("--reduced-only");
    const std::string& family = a.family;
    const uint32_t size = a.size;
    const char mode = a.mode;
    bench::EnterFolder(a.rest.empty() ? "." : a.rest[0]);

    bench::QuietTerminal term;
    const std::string base = "sym" + family + std::to_string(size);
    std::vector<bench::ArcInterval> times;
    {
        Engine gen(term, Profile::Standalone);
        gen.io.AutoFile = true;
        if (family == "timedsym") {
            bench::Pipeline(gen, size, 4);
            for (uint32_t s = 0; s < size; ++s)
                for (uint32_t i = 0; i < 4; ++i) {
                    const uint32_t nr = 1 + s * 4 + i;
                    times.push_back({nr, nr, i == 3 ? 1 : i % 3, i == 3 ? NotSet : i % 3 + 1});
                }
        } else if (!bench::GenerateFamily(gen, family, size, &times)) return usage();
        if (!bench::WriteNet(gen, base, times)) return 1;
    }

    Engine e(term, Profile::Standalone);
    if (!bench::ReadBack(e, base, !times.empty(), mode)) return 1;

    uint32_t fullStates = 0;
    double fullTime = 0;
    if (!reducedOnly) {
        const auto start = std::chrono::steady_clock::now();
        if (!AutoSTATEGRAPH(e, false)) {
            std::fprintf(stderr, "could not generate state graph\n");
            return 1;
        }
        fullTime = bench::SecondsSince(start);
        fullStates = Space(e).store.NumSt;
        ReleaseSTATEGRAPH(e);
    }

    e.opts.SymRed = true;
    INITSYMS(e);
    auto start = std::chrono::steady_clock::now();
    const bool found = AutoSYMMETRY(e, false, false);
    const double symTime = bench::SecondsSince(start);
    const TorvSymm& S = Symm(e);
    if (!found) {
        std::printf("%-13s %5u %c  full %10u states %8.2f s  no symmetry (GOEND %c, %.3f s)\n", family.c_str(), size, mode,
                    fullStates, fullTime, S.GOEND, symTime);
        e.io.EndSESSION();
        return 0;
    }
    const uint32_t order = S.CardSymm;
    const bool more = S.CardSymmOverflow;
    start = std::chrono::steady_clock::now();
    if (!AutoSTATEGRAPH(e, false)) {
        std::fprintf(stderr, "could not generate the reduced state graph\n");
        return 1;
    }
    const double redTime = bench::SecondsSince(start);
    const uint32_t redStates = Space(e).store.NumSt;
    std::printf("%-13s %5u %c  group %s%u (%.3f s)  full %10u states %8.2f s  reduced %9u states %8.2f s", family.c_str(),
                size, mode, more ? ">" : "", order, symTime, fullStates, fullTime, redStates, redTime);
    if (!reducedOnly)
        std::printf("  factor states %6.1f  time %6.2f", static_cast<double>(fullStates) / redStates,
                    fullTime / std::max(redTime + symTime, 1e-9));
    std::printf("%s\n", Space(e).store.EndOfMemory ? "  (memory exhausted)" : "");
    e.io.EndSESSION();
    return 0;
}
