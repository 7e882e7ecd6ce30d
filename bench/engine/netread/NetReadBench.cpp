// Reading large generated nets through AutoREADNET, and the same nets as PNML through AutoREADPNML
// ("pnml": as WritePNML writes them, with this program's tool data; "pt": the P/T part alone, as
// other tools write nets):
// both readers must stay linear in the size of the file, and PNML within twice the net file's time.
// Prints one line per net: its size, the median and best wall time of several reads of each, the
// least processor time (user + system) of a read and that read's page faults. Every read runs in a
// process of its own, as the analyzer reads a net.
//
//   bench_netread [--runs R] [--keep DIR]
//   bench_netread [--runs R] --read FILE [--read FILE ...]   reads kept nets (".pnml" files as PNML)
//
// The nets: n places and n transitions, place i with arcs from the transitions i, i+1, ... and to the
// transitions after those (numbers taken round modulo n), names and clock positions for every place,
// and transition lines with priorities, modes, a condition on every 5th and a signal on every 10th.
// Node numbers stop at 100000, so the largest net doubles the arcs of the 100000-node net instead of
// its nodes.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/Engine.h"
#include "engine/files/NetFile.h"
#include "engine/pnml/Pnml.h"

namespace {

void GenerateNet(const std::string& path, uint32_t n, uint32_t arcsPerPlace) {
    std::ofstream f(path, std::ios::binary);
    std::string line;
    auto t = [n](uint64_t k) { return std::to_string(k % n + 1); };
    const uint32_t inputs = arcsPerPlace / 3, outputs = arcsPerPlace - inputs;
    f << "P   M   PRE,POST  NET 1:bench\r\n";
    for (uint32_t i = 1; i <= n; ++i) {
        line = "  " + std::to_string(i) + " " + std::to_string(i % 2) + "    ";
        for (uint32_t k = 0; k < inputs; ++k) line += t(i - 1 + k) + (k == 0 && i % 7 == 0 ? ":2 " : " ");
        line += ", ";
        for (uint32_t k = 0; k < outputs; ++k) line += t(i - 1 + inputs + k) + " ";
        f << line << "\r\n";
    }
    f << "@\r\npl-nr. name             icp\r\n";
    for (uint32_t i = 1; i <= n; ++i) f << "    " << i << ": p" << i << "   " << i % 4 << "\r\n";
    f << "@\r\ntr-nr. name             pri md conditions; signals;\r\n";
    for (uint32_t i = 1; i <= n; ++i) {
        f << "    " << i << ": t" << i << "   " << i % 3 << (i % 3 == 0 ? " g  " : " v  ");
        if (i % 5 == 0) f << i << ":1 ";
        f << ";";
        if (i % 10 == 0) f << " " << i - 1;
        f << ";\r\n";
    }
    f << "@\r\n";
}

struct Result {
    double median, best, cpu;  // cpu: the least processor time (user + system) of a read
    long faults;               // the page faults of the read with the least processor time
    uint64_t arcs;
    uint32_t places, transitions;
};

// What one read in a child process reports to the parent.
struct OneRead {
    double ms, cpu;
    long faults;
    uint64_t arcs;
    uint32_t places, transitions;
    bool ok;
};

double Ms(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; }

bool Read(torv::Engine& e, const std::string& path) {
    return path.ends_with(".pnml") ? torv::AutoREADPNML(e, path) : torv::AutoREADNET(e, path, 9);
}

// One read in a fresh child process, as the analyzer reads a net once per run: the reader finds the
// heap as a new process has it, not the memory that earlier reads gave back.
OneRead ReadInChild(const std::string& path) {
    int fds[2];
    if (pipe(fds) != 0) std::exit(1);
    const pid_t pid = fork();
    if (pid < 0) std::exit(1);
    if (pid == 0) {
        close(fds[0]);
        OneRead r{};
        torv::ScriptTerminal term;
        {
            torv::Engine e(term, torv::Profile::Standalone);
            rusage u0{}, u1{};
            getrusage(RUSAGE_SELF, &u0);
            const auto t0 = std::chrono::steady_clock::now();
            r.ok = Read(e, path);
            const auto t1 = std::chrono::steady_clock::now();
            getrusage(RUSAGE_SELF, &u1);
            r.ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
            r.cpu = Ms(u1.ru_utime) + Ms(u1.ru_stime) - Ms(u0.ru_utime) - Ms(u0.ru_stime);
            r.faults = u1.ru_minflt - u0.ru_minflt;
            r.places = e.PN.NUMPL;
            r.transitions = e.PN.NUMTR;
            e.PN.forEachPlace([&](const torv::NDREC* p) { r.arcs += p->NUMPRE + p->NUMSUC; });
            if (!r.ok) std::fprintf(stderr, "reading %s failed:\n%s\n", path.c_str(), term.out.c_str());
            if (write(fds[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) _exit(1);
        }
        _exit(0);
    }
    close(fds[1]);
    OneRead r{};
    const bool got = ::read(fds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!got || !r.ok) std::exit(1);
    return r;
}

// Several reads of each file, the files taken in turn in every round, so that all see the machine in
// the same state: its page faults cost several times more at some times than at others.
std::vector<Result> ReadNets(const std::vector<std::string>& paths, int runs) {
    std::vector<std::vector<double>> ms(paths.size());
    std::vector<Result> res(paths.size(), Result{0, 0, 1e300, 0, 0, 0, 0});
    for (int r = 0; r < runs; ++r)
        for (size_t f = 0; f < paths.size(); ++f) {
            const OneRead one = ReadInChild(paths[f]);
            Result& x = res[f];
            if (one.cpu < x.cpu) {
                x.cpu = one.cpu;
                x.faults = one.faults;
            }
            x.arcs = one.arcs;
            x.places = one.places;
            x.transitions = one.transitions;
            ms[f].push_back(one.ms);
        }
    for (size_t f = 0; f < paths.size(); ++f) {
        std::sort(ms[f].begin(), ms[f].end());
        res[f].median = ms[f][ms[f].size() / 2];
        res[f].best = ms[f].front();
    }
    return res;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 5;
    std::string keep;
    std::vector<std::string> only;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--keep") keep = argv[i + 1];
        else if (a == "--read") only.push_back(argv[i + 1]);
    }
    if (!only.empty()) {
        // Files that exist (kept from an earlier run, for profiles), read as they are, in turn.
        const std::vector<Result> rs = ReadNets(only, runs);
        for (size_t f = 0; f < only.size(); ++f)
            std::printf("%s: %u places, %u transitions, median %.1f ms, best %.1f ms, cpu %.1f ms, %ld faults\n",
                        only[f].c_str(), rs[f].places, rs[f].transitions, rs[f].median, rs[f].best, rs[f].cpu,
                        rs[f].faults);
        return 0;
    }
    std::string dir = keep;
    if (dir.empty()) {
        char pattern[] = "/tmp/torv-netread-XXXXXX";
        if (!mkdtemp(pattern)) return 1;
        dir = pattern;
    }
    std::filesystem::create_directories(dir);

    struct Size {
        uint32_t nodes, arcsPerPlace;
    };
    const Size sizes[] = {{50000, 3}, {100000, 3}, {100000, 6}};
    std::printf("%8s %8s %8s %6s %10s %12s %10s %10s %10s %8s\n", "places", "trans", "arcs", "format", "file MB",
                "median ms", "best ms", "cpu ms", "ns/arc", "faults");
    for (const Size& s : sizes) {
        const std::string path =
            dir + "/net" + std::to_string(s.nodes) + "x" + std::to_string(s.arcsPerPlace) + ".pnt";
        GenerateNet(path, s.nodes, s.arcsPerPlace);
        {
            torv::ScriptTerminal term;
            torv::Engine e(term, torv::Profile::Standalone);
            std::string reason;
            if (!torv::AutoREADNET(e, path, 9) || !torv::WritePNML(e, path + ".pnml", reason)) {
                std::fprintf(stderr, "writing %s.pnml failed: %s\n", path.c_str(), reason.c_str());
                return 1;
            }
        }
        // As other tools write it: the P/T part alone, without this program's tool data.
        {
            pugi::xml_document doc;
            doc.load_file((path + ".pnml").c_str());
            std::vector<pugi::xml_node> tool;
            for (pugi::xpath_node x : doc.select_nodes("//toolspecific")) tool.push_back(x.node());
            for (pugi::xml_node t : tool) t.parent().remove_child(t);
            doc.save_file((path + ".pt.pnml").c_str());
        }
        const std::vector<std::string> files = {path, path + ".pnml", path + ".pt.pnml"};
        const std::vector<Result> rs = ReadNets(files, runs);
        for (size_t f = 0; f < files.size(); ++f) {
            const std::string& file = files[f];
            const Result& r = rs[f];
            if (r.places != s.nodes || r.transitions != s.nodes) {
                std::fprintf(stderr, "%s: %u places, %u transitions read\n", file.c_str(), r.places, r.transitions);
                return 1;
            }
            std::printf("%8u %8u %8llu %6s %10.1f %12.1f %10.1f %10.1f %10.1f %8ld\n", s.nodes, s.nodes,
                        static_cast<unsigned long long>(r.arcs), file.ends_with(".pt.pnml") ? "pt" : file.ends_with(".pnml") ? "pnml" : "pnt",
                        std::filesystem::file_size(file) / 1e6, r.median, r.best, r.cpu,
                        r.median * 1e6 / static_cast<double>(r.arcs), r.faults);
        }
    }
    if (keep.empty()) std::filesystem::remove_all(dir);
    return 0;
}
