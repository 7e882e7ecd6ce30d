#pragma once
// Scalable nets for the state-graph benchmarks and the tests that count their states: dining
// philosophers (two shapes), a token ring, a pipeline of independent stages, a timed pipeline, a
// swimming pool and clients with servers. Each generator
// fills the engine's net through the net operations; WriteNetFiles writes it as ".pnt" (and ".tmd").
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/files/NetFile.h"

namespace torv::bench {

class NetBuilder {
public:
    // A fresh net, or (fresh = false) more nodes for the net that is there.
    explicit NetBuilder(Engine& e, bool fresh = true) : e_(e) {
        if (!fresh) return;
        e_.ReleaseNet();
        e_.TORVSTATE.hasNet = true;
    }
    NDREC* place(uint32_t nr, uint32_t tokens = 0, const std::string& name = "") {
        NDREC* p = e_.PN.CREATE(nr, true);
        p->MARK = tokens;
        if (!name.empty()) p->NAME = PadName(name);
        return p;
    }
    NDREC* trans(uint32_t nr, const std::string& name = "") {
        NDREC* t = e_.PN.CREATE(nr, false);
        if (!name.empty()) t->NAME = PadName(name);
        return t;
    }
    void in(uint32_t p, uint32_t t, uint32_t m = 1) { e_.PN.CNNCT(P(p), T(t), m); }
    void out(uint32_t t, uint32_t p, uint32_t m = 1) { e_.PN.CNNCT(T(t), P(p), m); }
    void cond(uint32_t p, uint32_t t, uint32_t m = 1) { NBagINEXCL(p, m, true, T(t)->COND); }
    void signal(uint32_t from, uint32_t to) { StepInsert(from, T(to)->SIG); }
    NDREC* P(uint32_t nr) { return e_.PN.SEARCH(nr, true); }
    NDREC* T(uint32_t nr) { return e_.PN.SEARCH(nr, false); }

private:
    Engine& e_;
};

struct ArcInterval {
    uint32_t place, trans, eft, lft;
};

// Philosopher i (0-based) has the places think, hasLeft, eat, leftHeld, rightHeld and the fork i; the
// held places make every transition take as many tokens as it gives, so the pre-analysis proves the
// net bounded (the held places mirror hasLeft+eat and eat, the state space is the classic one).
inline void DiningPhilosophers(Engine& e, uint32_t n) {
    NetBuilder b(e);
    auto pl = [&](uint32_t i, uint32_t k) { return 1 + 6 * i + k; }; // k: 0 think 1 hasLeft 2 eat 3 fork 4 leftHeld 5 rightHeld
    auto tr = [&](uint32_t i, uint32_t k) { return 1 + 3 * i + k; }; // k: 0 takeLeft 1 takeRight 2 release
    for (uint32_t i = 0; i < n; ++i) {
        b.place(pl(i, 0), 1, "think" + std::to_string(i));
        b.place(pl(i, 1), 0, "hasLeft" + std::to_string(i));
        b.place(pl(i, 2), 0, "eat" + std::to_string(i));
        b.place(pl(i, 3), 1, "fork" + std::to_string(i));
        b.place(pl(i, 4), 0, "leftHeld" + std::to_string(i));
        b.place(pl(i, 5), 0, "rightHeld" + std::to_string(i));
    }
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t j = (i + 1) % n;
        b.trans(tr(i, 0), "takeL" + std::to_string(i));
        b.trans(tr(i, 1), "takeR" + std::to_string(i));
        b.trans(tr(i, 2), "release" + std::to_string(i));
        b.in(pl(i, 0), tr(i, 0));
        b.in(pl(i, 3), tr(i, 0));
        b.out(tr(i, 0), pl(i, 1));
        b.out(tr(i, 0), pl(i, 4));
        b.in(pl(i, 1), tr(i, 1));
        b.in(pl(j, 3), tr(i, 1));
        b.out(tr(i, 1), pl(i, 2));
        b.out(tr(i, 1), pl(i, 5));
        b.in(pl(i, 2), tr(i, 2));
        b.in(pl(i, 4), tr(i, 2));
        b.in(pl(i, 5), tr(i, 2));
        b.out(tr(i, 2), pl(i, 0));
        b.out(tr(i, 2), pl(i, 3));
        b.out(tr(i, 2), pl(j, 3));
    }
}

// n stations around one token: a station may ask for the critical section at any time (idle ->
// want); holding the token it either enters (want + token -> crit + holds) or passes the token on
// when idle; leaving the critical section passes the token on.
inline void TokenRing(Engine& e, uint32_t n) {
    NetBuilder b(e);
    auto pl = [&](uint32_t i, uint32_t k) { return 1 + 5 * i + k; }; // k: 0 idle 1 want 2 crit 3 token 4 holds
    auto tr = [&](uint32_t i, uint32_t k) { return 1 + 4 * i + k; }; // k: 0 ask 1 enter 2 leave 3 pass
    for (uint32_t i = 0; i < n; ++i) {
        b.place(pl(i, 0), 1, "idle" + std::to_string(i));
        b.place(pl(i, 1), 0, "want" + std::to_string(i));
        b.place(pl(i, 2), 0, "crit" + std::to_string(i));
        b.place(pl(i, 3), i == 0 ? 1 : 0, "token" + std::to_string(i));
        b.place(pl(i, 4), 0, "holds" + std::to_string(i));
    }
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t j = (i + 1) % n;
        for (uint32_t k = 0; k < 4; ++k) b.trans(tr(i, k));
        b.in(pl(i, 0), tr(i, 0));
        b.out(tr(i, 0), pl(i, 1));
        b.in(pl(i, 1), tr(i, 1));
        b.in(pl(i, 3), tr(i, 1));
        b.out(tr(i, 1), pl(i, 2));
        b.out(tr(i, 1), pl(i, 4));
        b.in(pl(i, 2), tr(i, 2));
        b.in(pl(i, 4), tr(i, 2));
        b.out(tr(i, 2), pl(i, 0));
        b.out(tr(i, 2), pl(j, 3));
        b.in(pl(i, 3), tr(i, 3));
        b.in(pl(i, 0), tr(i, 3));
        b.out(tr(i, 3), pl(i, 0));
        b.out(tr(i, 3), pl(j, 3));
    }
}

// k independent stages, each a cycle of len places with one token: len^k states.
inline void Pipeline(Engine& e, uint32_t k, uint32_t len) {
    NetBuilder b(e);
    for (uint32_t s = 0; s < k; ++s)
        for (uint32_t i = 0; i < len; ++i) {
            b.place(1 + s * len + i, i == 0 ? 1 : 0);
            b.trans(1 + s * len + i);
        }
    for (uint32_t s = 0; s < k; ++s)
        for (uint32_t i = 0; i < len; ++i) {
            const uint32_t t = 1 + s * len + i;
            b.in(1 + s * len + i, t);
            b.out(t, 1 + s * len + (i + 1) % len);
        }
}

// The pipeline with arc time intervals: the step of stage s out of place i may fire between
// (i + s) % 3 and (i + s) % 3 + 1 time units after its token arrived, the last one of a stage at any
// time from 1 on. Returns the intervals, to be written to the ".tmd" file.
inline std::vector<ArcInterval> TimedPipeline(Engine& e, uint32_t k, uint32_t len) {
    Pipeline(e, k, len);
    std::vector<ArcInterval> times;
    for (uint32_t s = 0; s < k; ++s)
        for (uint32_t i = 0; i < len; ++i) {
            const uint32_t nr = 1 + s * len + i, eft = (i + s) % 3;
            times.push_back({nr, nr, i + 1 == len ? 1 : eft, i + 1 == len ? NotSet : eft + 1});
        }
    return times;
}

// The dining philosophers in the shape of the model-checking contest: philosopher i thinks, takes
// either fork first (catch1: its own fork i, catch2: fork i+1), then the other, eats and puts both
// back. Ending a meal puts out three tokens for one, so the pre-analysis cannot prove the net bounded
// and the state graph makes its covering test: 3^n states.
inline void ContestPhilosophers(Engine& e, uint32_t n) {
    NetBuilder b(e);
    auto pl = [&](uint32_t i, uint32_t k) { return 1 + 5 * i + k; }; // k: 0 think 1 fork 2 catch1 3 catch2 4 eat
    auto tr = [&](uint32_t i, uint32_t k) { return 1 + 5 * i + k; }; // k: 0 ff1a 1 ff1b 2 ff2a 3 ff2b 4 end
    for (uint32_t i = 0; i < n; ++i) {
        b.place(pl(i, 0), 1, "think" + std::to_string(i));
        b.place(pl(i, 1), 1, "fork" + std::to_string(i));
        b.place(pl(i, 2), 0, "catch1_" + std::to_string(i));
        b.place(pl(i, 3), 0, "catch2_" + std::to_string(i));
        b.place(pl(i, 4), 0, "eat" + std::to_string(i));
    }
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t j = (i + 1) % n;
        for (uint32_t k = 0; k < 5; ++k) b.trans(tr(i, k));
        b.in(pl(i, 0), tr(i, 0)), b.in(pl(i, 1), tr(i, 0)), b.out(tr(i, 0), pl(i, 2));
        b.in(pl(i, 0), tr(i, 1)), b.in(pl(j, 1), tr(i, 1)), b.out(tr(i, 1), pl(i, 3));
        b.in(pl(i, 2), tr(i, 2)), b.in(pl(j, 1), tr(i, 2)), b.out(tr(i, 2), pl(i, 4));
        b.in(pl(i, 3), tr(i, 3)), b.in(pl(i, 1), tr(i, 3)), b.out(tr(i, 3), pl(i, 4));
        b.in(pl(i, 4), tr(i, 4)), b.out(tr(i, 4), pl(i, 0)), b.out(tr(i, 4), pl(i, 1)), b.out(tr(i, 4), pl(j, 1));
    }
}

// A swimming pool: 20n bathers, 10n cabins and 15n bags. A bather enters with a cabin key, takes a
// bag, undresses and gives the cabin back, bathes, takes a cabin again to dress, returns the bag,
// and leaves giving the cabin back. Entering takes two tokens and gives one.
inline void SwimmingPool(Engine& e, uint32_t n) {
    NetBuilder b(e);
    enum : uint32_t { Out = 1, Entered, Undress, InBath, Dress, Dressed, Cabins, Bags };
    const char* names[] = {"", "Out", "Entered", "Undress", "InBath", "Dress", "Dressed", "Cabins", "Bags"};
    for (uint32_t p = Out; p <= Bags; ++p)
        b.place(p, p == Out ? 20 * n : p == Cabins ? 10 * n : p == Bags ? 15 * n : 0, names[p]);
    for (uint32_t t = 1; t <= 6; ++t) b.trans(t);
    b.in(Out, 1), b.in(Cabins, 1), b.out(1, Entered);                    // enter
    b.in(Entered, 2), b.in(Bags, 2), b.out(2, Undress);                  // take a bag
    b.in(Undress, 3), b.out(3, InBath), b.out(3, Cabins);                // undress, cabin back
    b.in(InBath, 4), b.in(Cabins, 4), b.out(4, Dress);                   // cabin to dress
    b.in(Dress, 5), b.out(5, Dressed), b.out(5, Bags);                   // bag back
    b.in(Dressed, 6), b.out(6, Out), b.out(6, Cabins);                   // leave
}

// Clients and servers: n clients, each sends a request into a queue and waits; m = max(1, n / 2)
// servers take requests, serve them and put out a reply, which wakes a waiting client. Sending a
// request makes two tokens of one, so only a weighting with a weight of 2 for idle clients and busy
// servers shows the net bounded.
inline void ClientsAndServers(Engine& e, uint32_t n) {
    NetBuilder b(e);
    enum : uint32_t { Idle = 1, Waiting, Queue, Free, Busy, Reply };
    b.place(Idle, n, "idle"), b.place(Waiting, 0, "waiting"), b.place(Queue, 0, "queue");
    b.place(Free, std::max<uint32_t>(1, n / 2), "free"), b.place(Busy, 0, "busy"), b.place(Reply, 0, "reply");
    for (uint32_t t = 1; t <= 4; ++t) b.trans(t);
    b.in(Idle, 1), b.out(1, Waiting), b.out(1, Queue);  // request
    b.in(Queue, 2), b.in(Free, 2), b.out(2, Busy);       // accept
    b.in(Busy, 3), b.out(3, Free), b.out(3, Reply);      // serve
    b.in(Reply, 4), b.in(Waiting, 4), b.out(4, Idle);    // receive
}

// The contest philosophers with a meal counter per philosopher that only a waiter may raise: the
// waiter transition reads a place that is never marked, so it never fires and the net is bounded,
// but no weighting that the transitions cannot raise gives the counters weight. The covering test
// then has to compare each new marking with the ancestors that agree with it on the other places.
inline void GuardedPhilosophers(Engine& e, uint32_t n) {
    ContestPhilosophers(e, n);
    NetBuilder b(e, false);
    const uint32_t waiter = 5 * n + 1;
    b.place(waiter, 0, "waiter");
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t counter = 5 * n + 2 + i, t = 5 * n + 1 + i;
        b.place(counter, 0, "meals" + std::to_string(i));
        b.trans(t, "serve" + std::to_string(i));
        b.in(1 + 5 * i + 4, t), b.out(t, 1 + 5 * i + 4), b.out(t, counter);
        b.cond(waiter, t);
    }
}

// Writes the net as "<base>.pnt" and, when times are given, "<base>.tmd" in the canonical layouts;
// the net file becomes the default name, so the firing rule finds the ".tmd" beside it.
inline bool WriteNetFiles(Engine& e, const std::string& base, const std::vector<ArcInterval>& times = {}) {
    ReadWrite& io = e.io;
    io.SetDefault(base + ".pnt");
    if (!SaveNet(e, 109)) return false;
    if (times.empty()) return true;
    if (!(io.OPENIO(false, true, 113) & 2)) return false;
    std::vector<ArcInterval> sorted = times; // the file lists arcs by place, then by transition
    std::sort(sorted.begin(), sorted.end(),
              [](const ArcInterval& a, const ArcInterval& b) { return a.place != b.place ? a.place < b.place : a.trans < b.trans; });
    for (const ArcInterval& a : sorted) {
        io.WRITECARD(a.place, 4);
        io.WRITE('-');
        io.WRITECARD(a.trans, 4);
        io.WRITE(':');
        io.WRITECARD(a.eft, 4);
        io.WRITE(',');
        if (a.lft == NotSet) io.WRITESTRING("  oo");
        else io.WRITECARD(a.lft, 4);
        io.WRITELN();
    }
    io.WRITE('@');
    io.WRITELN();
    io.CLOSEIO(false, true);
    return true;
}

} // namespace torv::bench
