// Generates one scalable net, writes it as canonical ".pnt" (and ".tmd") files, reads it back like
// the "ReadNet" command, runs the pre-analysis and the state graph ("StateGraph") and prints states,
// arcs, states per second, bytes per state and the peak memory of the process.
//
//   bench_stategraph <family> <size> [mode] [folder]
//     family: philosophers | ring | pipeline | timed     size: N (pipeline/timed: stages of 4 places)
//     mode: S, N or D (default S)                         folder: where the files go (default .)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/engine/stategraph/Families.h"
#include "engine/analyses/PreAnalysis.h"
#include "engine/firing/StateGraph.h"
#include "engine/firing/StateSpace.h"

using namespace torv;

namespace {

// The console of a benchmark: nothing shown, no keyboard.
class QuietTerminal : public Terminal {
public:
    void write(std::string_view) override {}
    int readKey() override { return -1; }
    int pollKey() override { return -1; }
    bool interactive() const override { return false; }
};

int usage() {
    std::fprintf(stderr, "usage: bench_stategraph philosophers|ring|pipeline|timed <size> [S|N|D] [folder]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string family = argv[1];
    const uint32_t size = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    const char mode = argc > 3 ? argv[3][0] : 'S';
    const std::filesystem::path folder = argc > 4 ? argv[4] : ".";
    if (size == 0 || (mode != 'S' && mode != 'N' && mode != 'D')) return usage();
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);

    QuietTerminal term;
    const std::string base = family + std::to_string(size);
    std::vector<bench::ArcInterval> times;
    {
        Engine gen(term, Profile::Standalone);
        gen.io.AutoFile = true;
        if (family == "philosophers") bench::DiningPhilosophers(gen, size);
        else if (family == "ring") bench::TokenRing(gen, size);
        else if (family == "pipeline") bench::Pipeline(gen, size, 4);
        else if (family == "timed") times = bench::TimedPipeline(gen, size, 4);
        else return usage();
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
    const auto start = std::chrono::steady_clock::now();
    const bool ok = AutoSTATEGRAPH(e, true);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) {
        std::fprintf(stderr, "could not generate state graph\n");
        return 1;
    }
    const StateStore& st = Space(e).store;
    const double bytes = static_cast<double>(st.BytesUsed());
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("%-13s %6u %c  states %10u  arcs %11u  %7.2f s  %10.0f states/s  %6.1f B/state (+8 B/arc)  "
                "%6.1f B/state all  peak %7.1f MB%s\n",
                family.c_str(), size, mode, st.NumSt, st.NumArc, seconds, st.NumSt / std::max(seconds, 1e-9),
                (bytes - 8.0 * st.NumArc) / st.NumSt, bytes / st.NumSt, ru.ru_maxrss / 1024.0,
                st.EndOfMemory ? "  (memory exhausted)" : "");
    e.io.EndSESSION();
    return 0;
}
