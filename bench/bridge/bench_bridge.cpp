// The in-process engine run against the standalone analyzer on the same files, and the latency of
// STOP during "StateGraph".
//
//   bench_bridge <torvwinr> [stages] [length] [folder]
//     A pipeline of `stages` independent stages of `length` places (length^stages states; default
//     6 stages of 10: 1,000,000 states) is written as big.pnt into the folder (default: a fresh
//     temporary folder). The command file big.in (ReadNet, PreAnalyse, StateGraph,
//     ReleaseStateGraph, Quit) runs three times each, alternately: in-process (TZorik::Invoke on a
//     new engine, the options of the analyzer's defaults) and as the child `torvwinr -nowindow` with
//     big.in as standard input (the time includes starting the process). Then the stop runs: STOP
//     when the counter passes 10 %, 50 % and 90 % of the states; the latency is the time from STOP
//     to the command's failure line.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include "bench/engine/stategraph/Families.h"
#include "bridge/commands.h"
#include "bridge/external.h"
#include "bridge/zorik.h"
#include "engine/files/Terminal.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

class Quiet : public torv::Terminal {
public:
    void write(std::string_view) override {}
    int readKey() override { return -1; }
    int pollKey() override { return -1; }
    bool interactive() const override { return false; }
};

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Processor time (user and system) of this process so far, and of its ended children.
double ProcessCpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}
double ChildrenCpu() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    auto sec = [](const timeval& v) { return static_cast<double>(v.tv_sec) + static_cast<double>(v.tv_usec) / 1e6; };
    return sec(u.ru_utime) + sec(u.ru_stime);
}

// Stops the run once the counter passes `at`; records when STOP was pressed and when the failure line came.
class StopAt : public quvo::bridge::ZorikCallbacks {
public:
    StopAt(quvo::bridge::TZorik*& z, uint32_t at) : z_(z), at_(at) {}
    void StatesNum(uint32_t n) override {
        last = n;
        if (!pressed && at_ && n >= at_) {
            pressed = true;
            stopAt = Clock::now();
            z_->Interrupt();
        }
    }
    void AddLog(const std::string& l) override {
        if (l == "error: could not generate state graph") failedAt = Clock::now();
        if (l.rfind("Generated RG of ", 0) == 0) generated = l;
    }
    quvo::bridge::TZorik*& z_;
    uint32_t at_;
    uint32_t last = 0;
    bool pressed = false;
    Clock::time_point stopAt, failedAt;
    std::string generated;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_bridge <torvwinr> [stages] [length] [folder]\n");
        return 2;
    }
    const std::string torvwinr = fs::absolute(argv[1]).string();
    const uint32_t stages = argc > 2 ? static_cast<uint32_t>(std::stoul(argv[2])) : 6;
    const uint32_t length = argc > 3 ? static_cast<uint32_t>(std::stoul(argv[3])) : 10;
    std::string folder = argc > 4 ? std::string(argv[4])
                                  : (fs::temp_directory_path() / ("bench_bridge_" + std::to_string(getpid()))).string();
    fs::create_directories(folder);
    folder = fs::absolute(folder).string();
    {
        Quiet term;
        torv::Engine e(term, torv::Profile::Standalone);
        torv::bench::Pipeline(e, stages, length);
        if (!torv::bench::WriteNetFiles(e, folder + "/big")) return 1;
    }
    std::string error;
    if (!quvo::bridge::WriteCommandFile(folder + "/big.in",
                                        {"ReadNet", "big.pnt", "PreAnalyse", "StateGraph", "ReleaseStateGraph", "Quit"},
                                        error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    quvo::explorer::RunGuard guard;
    double bestIn = 1e9, bestOut = 1e9, bestInCpu = 1e9, bestOutCpu = 1e9;
    std::string generated;
    for (int round = 0; round < 3; ++round) {
        quvo::bridge::TZorik* zp = nullptr;
        StopAt cb(zp, 0);
        quvo::bridge::TZorik z(cb, guard);
        z.SetFiringRule('S');
        zp = &z;
        const double c0 = ProcessCpu();
        auto t0 = Clock::now();
        quvo::bridge::RunOutcome o = z.Invoke(folder + "/big.in");
        auto t1 = Clock::now();
        const double inCpu = ProcessCpu() - c0;
        bestInCpu = std::min(bestInCpu, inCpu);
        if (o.Result != 1) std::fprintf(stderr, "in-process run failed: %s\n", o.Error.c_str());
        generated = cb.generated;
        bestIn = std::min(bestIn, Seconds(t0, t1));

        const double c2 = ChildrenCpu();
        auto t2 = Clock::now();
        auto child = quvo::bridge::CreateDOSProcessRedirected({torvwinr, "-nowindow", "-single"}, folder, "big.in", "big.out", "");
        const int rc = child->Wait();
        auto t3 = Clock::now();
        const double outCpu = ChildrenCpu() - c2;
        bestOutCpu = std::min(bestOutCpu, outCpu);
        if (rc != 0) std::fprintf(stderr, "analyzer ended with %d\n", rc);
        bestOut = std::min(bestOut, Seconds(t2, t3));
        std::printf("round %d: in-process %.3f s (cpu %.3f s), analyzer %.3f s (cpu %.3f s)\n", round + 1,
                    Seconds(t0, t1), inCpu, Seconds(t2, t3), outCpu);
    }
    std::printf("%s\nbest wall: in-process %.3f s, analyzer %.3f s, in-process/analyzer %.3f\n", generated.c_str(),
                bestIn, bestOut, bestIn / bestOut);
    std::printf("best cpu:  in-process %.3f s, analyzer %.3f s, in-process/analyzer %.3f\n", bestInCpu, bestOutCpu,
                bestInCpu / bestOutCpu);

    uint64_t total = 1;
    for (uint32_t i = 0; i < stages; ++i) total *= length;
    for (int pct : {10, 50, 90}) {
        quvo::bridge::TZorik* zp = nullptr;
        StopAt cb(zp, static_cast<uint32_t>(total * pct / 100));
        quvo::bridge::TZorik z(cb, guard);
        z.SetFiringRule('S');
        zp = &z;
        z.Invoke(folder + "/big.in");
        if (cb.failedAt < cb.stopAt || !cb.pressed) {
            std::printf("stop at %d %%: the graph was complete before STOP was seen\n", pct);
            continue;
        }
        std::printf("stop at %d %% (state %u): latency %.3f ms, counter at the stop %u\n", pct,
                    static_cast<uint32_t>(total * pct / 100), Seconds(cb.stopAt, cb.failedAt) * 1000, cb.last);
    }
    if (argc <= 4) fs::remove_all(folder);
    return 0;
}
