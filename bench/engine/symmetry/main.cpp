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
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/engine/stategraph/Families.h"
#include "engine/analyses/PreAnalysis.h"
#include "engine/analyses/Symmetry.h"
#include "engine/firing/StateGraph.h"
#include "engine/firing/StateSpace.h"

using namespace torv;

namespace {

class QuietTerminal : public Terminal {
public:
    void write(std::string_view) override {}
    int readKey() override { return -1; }
    int pollKey() override { return -1; }
    bool interactive() const override { return false; }
};

int usage() {
    std::fprintf(stderr, "usage: bench_symmetry philosophers|ring|pipeline|timed|timedsym <size> [S|N|D] [folder] [--reduced-only]\n");
    return 2;
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    bool reducedOnly = false;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--reduced-only") == 0) reducedOnly = true;
        else args.push_back(argv[i]);
    }
    if (args.size() < 2) return usage();
    const std::string family = args[0];
    const uint32_t size = static_cast<uint32_t>(std::strtoul(args[1].c_str(), nullptr, 10));
    const char mode = args.size() > 2 ? args[2][0] : 'S';
    const std::filesystem::path folder = args.size() > 3 ? args[3] : ".";
    if (size == 0 || (mode != 'S' && mode != 'N' && mode != 'D')) return usage();
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);

    QuietTerminal term;
    const std::string base = "sym" + family + std::to_string(size);
    std::vector<bench::ArcInterval> times;
    {
        Engine gen(term, Profile::Standalone);
        gen.io.AutoFile = true;
        if (family == "philosophers") bench::DiningPhilosophers(gen, size);
        else if (family == "ring") bench::TokenRing(gen, size);
        else if (family == "pipeline") bench::Pipeline(gen, size, 4);
        else if (family == "timed") times = bench::TimedPipeline(gen, size, 4);
        else if (family == "timedsym") {
            bench::Pipeline(gen, size, 4);
            for (uint32_t s = 0; s < size; ++s)
                for (uint32_t i = 0; i < 4; ++i) {
                    const uint32_t nr = 1 + s * 4 + i;
                    times.push_back({nr, nr, i == 3 ? 1 : i % 3, i == 3 ? NotSet : i % 3 + 1});
                }
        } else return usage();
        if (!bench::WriteNetFiles(gen, base, times)) {
            std::fprintf(stderr, "could not write %s.pnt\n", base.c_str());
            return 1;
        }
    }

    Engine e(term, Profile::Standalone);
    e.io.AutoFile = true;
    e.io.SessFileName = base + ".sna";
    e.io.StartSESSION();
    e.opts.FMOD = mode;
    e.opts.TIMED = !times.empty();
    if (!AutoREADNET(e, base + ".pnt", 9) || !PreAnalyse(e, false)) {
        std::fprintf(stderr, "could not read %s.pnt\n", base.c_str());
        return 1;
    }

    uint32_t fullStates = 0;
    double fullTime = 0;
    if (!reducedOnly) {
        const auto start = std::chrono::steady_clock::now();
        if (!AutoSTATEGRAPH(e, false)) {
            std::fprintf(stderr, "could not generate state graph\n");
            return 1;
        }
        fullTime = Seconds(start);
        fullStates = Space(e).store.NumSt;
        ReleaseSTATEGRAPH(e);
    }

    e.opts.SymRed = true;
    INITSYMS(e);
    auto start = std::chrono::steady_clock::now();
    const bool found = AutoSYMMETRY(e, false, false);
    const double symTime = Seconds(start);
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
    const double redTime = Seconds(start);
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
