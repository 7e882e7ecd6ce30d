// On-the-fly checking against the full state graph. Generates one scalable net (the families of
// bench/engine/stategraph), writes and reads it back like the "ReadNet" command and runs the
// pre-analysis; then, for each formula, checks it on a graph built on the fly by a fresh checker
// ("CheckCTL" without a state graph) and prints the states it computed and the time; finally it
// generates the full graph ("StateGraph") and checks every formula on it again.
//
//   bench_checker <family> <size> [folder]
//     family: philosophers | ring | pipeline | timed     size: N (pipeline/timed: stages of 4 places)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/engine/stategraph/Families.h"
#include "engine/analyses/PreAnalysis.h"
#include "engine/firing/StateGraph.h"
#include "engine/firing/StateSpace.h"
#include "engine/logic/CtlCheck.h"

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
    std::fprintf(stderr, "usage: bench_checker philosophers|ring|pipeline|timed <size> [folder]\n");
    return 2;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One formula and what it says about the family.
struct Formula {
    std::string text, what;
};

// For every family: a goal on the first path the search takes (the steps of the last component
// come first) and a goal of the first component (EF), an invariant that holds in every state (AG),
// a path that avoids the goal for ever (EG), the inevitability of the goal (AF, false: some cycle
// avoids it) and a nested formula.
std::vector<Formula> Formulas(const std::string& family, uint32_t size) {
    const std::string n1 = std::to_string(size - 1);
    auto p = [](uint32_t nr) { return "p" + std::to_string(nr); };
    if (family == "philosophers") {
        return {{"EF " + p(3 + 6 * (size - 1)), "philosopher " + n1 + " eats"},
                {"EF p3", "philosopher 0 eats"},
                {"AG NOT (p3 AND p9)", "neighbours never eat together"},
                {"EG NOT p3", "0 may starve"},
                {"AF p3", "0 must eat"},
                {"AG EF p3", "0 can always eat again (false: deadlock)"}};
    }
    if (family == "ring") {
        return {{"EF " + p(3 + 5 * (size - 1)), "station " + n1 + " enters"},
                {"EF p3", "station 0 enters"},
                {"AG (m(p3)+m(p8)<=1)", "mutual exclusion of 0 and 1"},
                {"EG NOT p3", "0 may never enter"},
                {"AF p3", "0 must enter"},
                {"AG EF p3", "0 can always enter again"}};
    }
    const uint32_t last = 4 * size;
    return {{"EF " + p(4 * (size - 1) + 3), "stage " + n1 + " reaches its third place"},
            {"EF p3", "stage 0 reaches its third place"},
            {"AG (m(p1)+m(p2)+m(p3)+m(p4)=1)", "stage 0 holds one token"},
            {"EG NOT p3", "stage 0 may stay out of it"},
            {"AF p3", "stage 0 must reach it"},
            {"AG EF p" + std::to_string(last), "the last stage can always reach its last place"}};
}

// A fresh engine on the written net, pre-analysed.
bool Load(Engine& e, const std::string& base, bool timed) {
    e.io.AutoFile = true;
    e.io.SessFileName = base + ".sna";
    e.io.StartSESSION();
    e.opts.FMOD = 'S';
    e.opts.TIMED = timed;
    return AutoREADNET(e, base + ".pnt", 9) && PreAnalyse(e, false);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string family = argv[1];
    const uint32_t size = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    const std::filesystem::path folder = argc > 3 ? argv[3] : ".";
    if (size == 0) return usage();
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
    const bool timed = !times.empty();
    const std::vector<Formula> formulas = Formulas(family, size);

    std::printf("%s %u\n", family.c_str(), size);
    for (const Formula& f : formulas) {
        Engine e(term, Profile::Standalone);
        if (!Load(e, base, timed)) {
            std::fprintf(stderr, "could not read %s.pnt\n", base.c_str());
            return 1;
        }
        bool result = false;
        const auto start = std::chrono::steady_clock::now();
        const bool ok = AutoCheckCTL(e, f.text, true, false, result);
        const double s = Seconds(start);
        std::printf("  on the fly   %-34s %-6s states %10u  %8.3f s   %s%s\n", f.text.c_str(), result ? "true" : "false",
                    Space(e).store.NumSt, s, f.what.c_str(), ok ? "" : "  (undecided)");
        e.io.EndSESSION();
    }

    Engine e(term, Profile::Standalone);
    if (!Load(e, base, timed)) return 1;
    auto start = std::chrono::steady_clock::now();
    if (!AutoSTATEGRAPH(e, false)) {
        std::fprintf(stderr, "could not generate state graph\n");
        return 1;
    }
    const double gen = Seconds(start);
    std::printf("  full graph   %-34s %-6s states %10u  %8.3f s\n", "(StateGraph)", "", Space(e).store.NumSt, gen);
    for (const Formula& f : formulas) {
        bool result = false;
        start = std::chrono::steady_clock::now();
        AutoCheckCTL(e, f.text, true, false, result);
        std::printf("  on the graph %-34s %-6s states %10u  %8.3f s\n", f.text.c_str(), result ? "true" : "false",
                    Space(e).store.NumSt, Seconds(start));
    }
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("  peak %.1f MB\n", ru.ru_maxrss / 1024.0);
    e.io.EndSESSION();
    return 0;
}
