#pragma once
// What the engine benchmarks share: a silent console, the arguments "<family> <size> [S|N|D] ...",
// the generated net written to files and read back as "ReadNet" does, and the clock.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "bench/engine/stategraph/Families.h"
#include "engine/analyses/PreAnalysis.h"

namespace torv::bench {

// The console of a benchmark: nothing shown, no keyboard.
class QuietTerminal : public Terminal {
public:
    void write(std::string_view) override {}
    int readKey() override { return -1; }
    int pollKey() override { return -1; }
    bool interactive() const override { return false; }
};

struct BenchArgs {
    std::string family;
    uint32_t size = 0;
    char mode = 'S';
    std::vector<std::string> rest;  // the positional arguments after the mode
    std::vector<std::string> flags; // those of the named flags that were given
    bool has(const char* flag) const { return std::find(flags.begin(), flags.end(), flag) != flags.end(); }
};

// Reads "<family> <size> [S|N|D] ..."; the named flags may stand anywhere. False when the family or
// the size is missing, the size is 0 or the mode is not S, N or D.
inline bool ParseBenchArgs(int argc, char** argv, BenchArgs& a,
                           std::initializer_list<const char*> named = {}) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const char* const* f = std::find_if(named.begin(), named.end(),
                                            [&](const char* n) { return std::strcmp(argv[i], n) == 0; });
        if (f != named.end()) a.flags.push_back(*f);
        else args.push_back(argv[i]);
    }
    if (args.size() < 2) return false;
    a.family = args[0];
    a.size = static_cast<uint32_t>(std::strtoul(args[1].c_str(), nullptr, 10));
    a.mode = args.size() > 2 ? args[2][0] : 'S';
    a.rest.assign(args.begin() + std::min<size_t>(args.size(), 3), args.end());
    return a.size != 0 && (a.mode == 'S' || a.mode == 'N' || a.mode == 'D');
}

// Makes the folder where the files go and works in it.
inline void EnterFolder(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
}

// Fills e's net with one of the families philosophers, cphilosophers, guarded, pool, clients, ring,
// pipeline (stages of 4 places) and, when there is somewhere to put its intervals, timed. False for any other family.
inline bool GenerateFamily(Engine& e, const std::string& family, uint32_t size,
                           std::vector<ArcInterval>* times = nullptr) {
    if (family == "philosophers") DiningPhilosophers(e, size);
    else if (family == "cphilosophers") ContestPhilosophers(e, size);
    else if (family == "guarded") GuardedPhilosophers(e, size);
    else if (family == "pool") SwimmingPool(e, size);
    else if (family == "clients") ClientsAndServers(e, size);
    else if (family == "ring") TokenRing(e, size);
    else if (family == "pipeline") Pipeline(e, size, 4);
    else if (family == "timed" && times) *times = TimedPipeline(e, size, 4);
    else return false;
    return true;
}

// Writes the generated net as "<base>.pnt" (and "<base>.tmd" with the times); says so when it cannot.
inline bool WriteNet(Engine& gen, const std::string& base, const std::vector<ArcInterval>& times) {
    if (WriteNetFiles(gen, base, times)) return true;
    std::fprintf(stderr, "could not write %s.pnt\n", base.c_str());
    return false;
}

// Reads "<base>.pnt" back into e as "ReadNet" does, with the session report "<base>.sna", the firing
// mode and the pre-analysis; says so when that fails.
inline bool ReadBack(Engine& e, const std::string& base, bool timed, char mode) {
    e.io.AutoFile = true;
    e.io.SessFileName = base + ".sna";
    e.io.StartSESSION();
    e.opts.FMOD = mode;
    e.opts.TIMED = timed;
    if (AutoREADNET(e, base + ".pnt", 9) && PreAnalyse(e, false)) return true;
    std::fprintf(stderr, "could not read %s.pnt\n", base.c_str());
    return false;
}

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The peak resident memory of the process so far.
inline double PeakMegabytes() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss / 1024.0;
}

} // namespace torv::bench
