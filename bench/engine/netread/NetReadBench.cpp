// Reading large generated nets through AutoREADNET, and the same nets as PNML through AutoREADPNML
// ("pnml": as WritePNML writes them, with this program's tool data; "pt": the P/T part alone, as
// other tools write nets):
// both readers must stay linear in the size of the file, and PNML within twice the net file's time.
// Prints one line per net: its size, the median and best wall time of several reads of each, and the
// least processor time (user + system) of a read.
//
//   bench_netread [--runs R] [--keep DIR]
//   bench_netread [--runs R] --read FILE      reads one kept net (".pnml" files as PNML)
//
// The nets: n places and n transitions, place i with arcs from the transitions i, i+1, ... and to the
// transitions after those (numbers taken round modulo n), names and clock positions for every place,
// and transition lines with priorities, modes, a condition on every 5th and a signal on every 10th.
// Node numbers stop at 100000, so the largest net doubles the arcs of the 100000-node net instead of
// its nodes.
#include <sys/resource.h>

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
    uint64_t arcs;
};

// Processor time of this process so far, user and system, in milliseconds.
double CpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

bool Read(torv::Engine& e, const std::string& path) {
    return path.ends_with(".pnml") ? torv::AutoREADPNML(e, path) : torv::AutoREADNET(e, path, 9);
}

Result ReadNet(const std::string& path, uint32_t n, int runs) {
    std::vector<double> ms;
    double cpu = 1e300;
    uint64_t arcs = 0;
    for (int r = 0; r < runs; ++r) {
        torv::ScriptTerminal term;
        torv::Engine e(term, torv::Profile::Standalone);
        const double c0 = CpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = Read(e, path);
        const auto t1 = std::chrono::steady_clock::now();
        cpu = std::min(cpu, CpuMs() - c0);
        if (!ok || e.PN.NUMPL != n || e.PN.NUMTR != n) {
            std::fprintf(stderr, "reading %s failed:\n%s\n", path.c_str(), term.out.c_str());
            std::exit(1);
        }
        arcs = 0;
        e.PN.forEachPlace([&](const torv::NDREC* p) { arcs += p->NUMPRE + p->NUMSUC; });
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front(), cpu, arcs};
}

} // namespace

int main(int argc, char** argv) {
    int runs = 5;
    std::string keep, only;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--keep") keep = argv[i + 1];
        else if (a == "--read") only = argv[i + 1];
    }
    if (!only.empty()) {
        // One file that exists (kept from an earlier run, for profiles), read as it is.
        torv::ScriptTerminal term;
        torv::Engine e(term, torv::Profile::Standalone);
        if (!Read(e, only)) {
            std::fprintf(stderr, "reading %s failed:\n%s\n", only.c_str(), term.out.c_str());
            return 1;
        }
        const Result r = ReadNet(only, e.PN.NUMPL, runs);
        std::printf("%s: %u places, %u transitions, median %.1f ms, best %.1f ms, cpu %.1f ms\n", only.c_str(),
                    e.PN.NUMPL, e.PN.NUMTR, r.median, r.best, r.cpu);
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
    std::printf("%8s %8s %8s %6s %10s %12s %10s %10s %10s\n", "places", "trans", "arcs", "format", "file MB", "median ms",
                "best ms", "cpu ms", "ns/arc");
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
        for (const std::string& file : {path, path + ".pnml", path + ".pt.pnml"}) {
            const Result r = ReadNet(file, s.nodes, runs);
            std::printf("%8u %8u %8llu %6s %10.1f %12.1f %10.1f %10.1f %10.1f\n", s.nodes, s.nodes,
                        static_cast<unsigned long long>(r.arcs), file.ends_with(".pt.pnml") ? "pt" : file.ends_with(".pnml") ? "pnml" : "pnt",
                        std::filesystem::file_size(file) / 1e6, r.median, r.best, r.cpu,
                        r.median * 1e6 / static_cast<double>(r.arcs));
        }
    }
    if (keep.empty()) std::filesystem::remove_all(dir);
    return 0;
}
