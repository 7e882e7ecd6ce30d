#pragma once
// An independent reference for the formula checker, written apart from the engine (nothing here
// includes engine code): place/transition nets with condition arcs under the single-step rule,
// untimed and with arc time intervals, their full explicit state graph, random CTL formulas with
// their text, and their values by the textbook fixpoints over that graph.
//
// The untimed rule: transition t may fire in marking m when every input place holds at least the
// arc's multiplicity and every condition place at least the condition's; firing takes the inputs and
// adds the outputs (condition tokens stay).
//
// The timed rule: a state is a marking and a clock per place. Every input arc has an interval
// [eft, lft] (lft may be infinite). A transition enabled by the marking can fire after waiting w,
// the least wait that brings every input clock to at least its eft, unless some input clock then
// exceeds its lft. The state's delay d is the least such wait; the transitions that may fire are
// those whose every input clock plus d lies within its interval. After firing t every place that is
// empty or an input or output place of t gets clock 0; every other clock advances by d, but not past
// the place's stop time: the largest lft + 1 (or eft, when lft is infinite) of its output arcs.
//
// A state without successors loops on itself (for EX and AX only when it has no arc at all and the
// transition formula allows the empty step).
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace torv::diff {

// A deterministic generator (splitmix64): below(n) is a number below n.
class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed) {}
    uint64_t next() {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
    bool chance(uint32_t percent) { return below(100) < percent; }

private:
    uint64_t s_;
};

using Marking = std::vector<uint32_t>; // by place index; place number = index + 1; in a timed net
                                       // followed by the clocks of the places
constexpr uint32_t Inf = 0xFFFFFFFFu;  // an infinite lft

struct Net {
    uint32_t places = 0, transitions = 0;
    std::vector<std::vector<uint32_t>> pre, post, cond; // [transition index][place index]
    std::vector<std::vector<uint32_t>> eft, lft;        // timed: intervals of the input arcs
    bool timed = false;
    Marking initial;

    bool marked(const Marking& m, uint32_t t) const {
        for (uint32_t p = 0; p < places; ++p)
            if (m[p] < pre[t][p] || m[p] < cond[t][p]) return false;
        return true;
    }
    // The wait after which t can fire (Inf: never), for a transition enabled by the marking.
    uint64_t wait(const Marking& m, uint32_t t) const {
        uint64_t w = 0;
        for (uint32_t p = 0; p < places; ++p)
            if (pre[t][p] && m[places + p] + w <= eft[t][p]) w = eft[t][p] - m[places + p];
        for (uint32_t p = 0; p < places; ++p)
            if (pre[t][p] && lft[t][p] != Inf && m[places + p] + w > lft[t][p]) return Inf;
        return w;
    }
    // The delay of a state: 0 untimed; Inf when nothing can ever fire.
    uint64_t delay(const Marking& m) const {
        if (!timed) return 0;
        uint64_t d = Inf;
        for (uint32_t t = 0; t < transitions; ++t)
            if (marked(m, t)) d = std::min(d, wait(m, t));
        return d;
    }
    bool enabled(const Marking& m, uint32_t t) const {
        if (!marked(m, t)) return false;
        if (!timed) return true;
        const uint64_t d = delay(m);
        if (d == Inf) return false;
        for (uint32_t p = 0; p < places; ++p)
            if (pre[t][p] && (m[places + p] + d < eft[t][p] || (lft[t][p] != Inf && m[places + p] + d > lft[t][p])))
                return false;
        return true;
    }
    uint32_t stopTime(uint32_t p) const {
        uint32_t s = 0;
        for (uint32_t t = 0; t < transitions; ++t)
            if (pre[t][p]) s = std::max(s, lft[t][p] != Inf ? lft[t][p] + 1 : eft[t][p]);
        return s;
    }
    Marking fire(const Marking& m, uint32_t t) const {
        Marking r = m;
        for (uint32_t p = 0; p < places; ++p) r[p] = r[p] - pre[t][p] + post[t][p];
        if (timed) {
            const uint64_t d = delay(m);
            for (uint32_t p = 0; p < places; ++p) {
                const bool reset = r[p] == 0 || pre[t][p] || post[t][p];
                r[places + p] = reset ? 0 : static_cast<uint32_t>(std::min<uint64_t>(m[places + p] + d, stopTime(p)));
            }
        }
        return r;
    }
    std::string describe() const {
        std::string s = "net: m0 =";
        for (uint32_t p = 0; p < places; ++p) s += " " + std::to_string(initial[p]);
        for (uint32_t t = 0; t < transitions; ++t) {
            s += "; t" + std::to_string(t + 1) + ":";
            for (uint32_t p = 0; p < places; ++p) {
                if (pre[t][p] && timed)
                    s += " p" + std::to_string(p + 1) + "[" + std::to_string(eft[t][p]) + "," +
                         (lft[t][p] == Inf ? std::string("oo") : std::to_string(lft[t][p])) + "]";
                if (pre[t][p]) s += " p" + std::to_string(p + 1) + "*" + std::to_string(pre[t][p]) + "->";
                if (cond[t][p]) s += " p" + std::to_string(p + 1) + "*" + std::to_string(cond[t][p]) + "?";
                if (post[t][p]) s += " ->p" + std::to_string(p + 1) + "*" + std::to_string(post[t][p]);
            }
        }
        return s;
    }
};

// A random net: up to maxPlaces places and maxTrans transitions, small multiplicities.
inline Net RandomNet(Rng& r, uint32_t maxPlaces, uint32_t maxTrans) {
    Net n;
    n.places = 2 + r.below(maxPlaces - 1);
    n.transitions = 1 + r.below(maxTrans);
    n.pre.assign(n.transitions, std::vector<uint32_t>(n.places, 0));
    n.post = n.cond = n.pre;
    for (uint32_t t = 0; t < n.transitions; ++t) {
        const uint32_t ins = r.below(3), outs = r.below(3);
        for (uint32_t i = 0; i < ins; ++i) n.pre[t][r.below(n.places)] = 1 + (r.chance(20) ? 1 : 0);
        for (uint32_t i = 0; i < outs; ++i) n.post[t][r.below(n.places)] = 1 + (r.chance(15) ? 1 : 0);
        if (r.chance(25)) n.cond[t][r.below(n.places)] = 1;
    }
    n.initial.resize(n.places);
    for (uint32_t p = 0; p < n.places; ++p) n.initial[p] = r.chance(50) ? r.below(3) : 0;
    n.eft = n.lft = n.pre;
    return n;
}

// A random net with a time interval on every input arc; all clocks start at 0.
inline Net RandomTimedNet(Rng& r, uint32_t maxPlaces, uint32_t maxTrans) {
    Net n = RandomNet(r, maxPlaces, maxTrans);
    n.timed = true;
    for (uint32_t t = 0; t < n.transitions; ++t)
        for (uint32_t p = 0; p < n.places; ++p) {
            if (!n.pre[t][p]) continue;
            n.eft[t][p] = r.below(3);
            const uint32_t k = r.below(4);
            n.lft[t][p] = k == 3 ? Inf : n.eft[t][p] + k;
        }
    n.initial.resize(2 * n.places, 0);
    return n;
}

// Two disjoint copies of a net: place p and transition t of the first copy are swapped with p + k
// and t + j of the second by a symmetry.
inline Net Doubled(const Net& a) {
    Net n;
    n.places = 2 * a.places;
    n.transitions = 2 * a.transitions;
    n.timed = a.timed;
    n.pre.assign(n.transitions, std::vector<uint32_t>(n.places, 0));
    n.post = n.cond = n.eft = n.lft = n.pre;
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t t = 0; t < a.transitions; ++t)
            for (uint32_t p = 0; p < a.places; ++p) {
                const uint32_t t2 = t + c * a.transitions, p2 = p + c * a.places;
                n.pre[t2][p2] = a.pre[t][p];
                n.post[t2][p2] = a.post[t][p];
                n.cond[t2][p2] = a.cond[t][p];
                n.eft[t2][p2] = a.eft[t][p];
                n.lft[t2][p2] = a.lft[t][p];
            }
    // Markings of both copies, then (timed) the clocks of both.
    const auto half = [&](size_t from) { return Marking(a.initial.begin() + from, a.initial.begin() + from + a.places); };
    for (size_t part = 0; part < (a.timed ? 2u : 1u); ++part)
        for (int c = 0; c < 2; ++c) {
            const Marking h = half(part * a.places);
            n.initial.insert(n.initial.end(), h.begin(), h.end());
        }
    return n;
}

// The reachable states, breadth first from the initial marking (state 0); arcs in transition order.
struct Graph {
    uint32_t places = 0;
    std::vector<Marking> states;
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> arcs; // (transition index, target)
    std::map<Marking, uint32_t> index;
    bool complete = false; // all reachable states fit under the cap

    uint32_t find(const Marking& m) const {
        const auto it = index.find(m);
        return it == index.end() ? UINT32_MAX : it->second;
    }
};

inline Graph Explore(const Net& n, size_t cap) {
    Graph g;
    g.places = n.places;
    g.states.push_back(n.initial);
    g.index[n.initial] = 0;
    for (size_t i = 0; i < g.states.size(); ++i) {
        g.arcs.emplace_back();
        for (uint32_t t = 0; t < n.transitions; ++t) {
            if (!n.enabled(g.states[i], t)) continue;
            const Marking m = n.fire(g.states[i], t);
            auto [it, fresh] = g.index.emplace(m, static_cast<uint32_t>(g.states.size()));
            if (fresh) {
                if (g.states.size() >= cap) return g;
                g.states.push_back(m);
            }
            g.arcs[i].emplace_back(t, it->second);
        }
    }
    g.complete = true;
    return g;
}

struct Formula;
using F = std::shared_ptr<const Formula>;

struct Formula {
    enum Kind { Tokens, Sum, Clock, Not, And, Or, Impl, EX, AX, EF, AF, EG, AG, EU, AU, EB, AB } k = Tokens;
    // Tokens: m(p) >= c; Sum: m(p) + m(q) = c; Clock: u(p) >= c (place indices)
    uint32_t p = 0, q = 0, c = 0;
    F a, b;
    int tau = 0; // transition formula: 0 none, n > 0 "t<n>", n < 0 "NOT t<-n>" (transition numbers)

    bool path() const { return k >= EX; }
    bool existential() const { return k == EX || k == EF || k == EG || k == EU || k == EB; }
    bool binary() const { return k == And || k == Or || k == Impl || k >= EU; }
};

// Does the transition formula allow a step of transition number t (0: the empty step)?
inline bool Allows(int tau, uint32_t t) {
    if (tau == 0) return true;
    const bool has = t != 0 && static_cast<uint32_t>(std::abs(tau)) == t;
    return tau > 0 ? has : !has;
}

inline std::string Text(const F& f) {
    const auto pl = [](uint32_t p) { return "p" + std::to_string(p + 1); };
    std::string q = f->existential() ? "E" : "A";
    if (f->tau > 0) q += " t" + std::to_string(f->tau) + " ";
    if (f->tau < 0) q += " NOT t" + std::to_string(-f->tau) + " ";
    switch (f->k) {
    case Formula::Tokens: return f->c == 1 ? pl(f->p) : "m(" + pl(f->p) + ")>=" + std::to_string(f->c);
    case Formula::Sum: return "m(" + pl(f->p) + ")+m(" + pl(f->q) + ")=" + std::to_string(f->c);
    case Formula::Clock: return "u(" + pl(f->p) + ")>=" + std::to_string(f->c);
    case Formula::Not: return "NOT " + Text(f->a);
    case Formula::And: return "(" + Text(f->a) + " AND " + Text(f->b) + ")";
    case Formula::Or: return "(" + Text(f->a) + " OR " + Text(f->b) + ")";
    case Formula::Impl: return "(" + Text(f->a) + " IMPL " + Text(f->b) + ")";
    case Formula::EX: case Formula::AX: return q + "X " + Text(f->a);
    case Formula::EF: case Formula::AF: return q + "F " + Text(f->a);
    case Formula::EG: case Formula::AG: return q + "G " + Text(f->a);
    case Formula::EU: case Formula::AU: return q + "[" + Text(f->a) + " U " + Text(f->b) + "]";
    case Formula::EB: case Formula::AB: return q + "[" + Text(f->a) + " B " + Text(f->b) + "]";
    }
    return "?";
}

// A random formula of at most `depth` levels of operators. partner (may be empty) pairs each place
// with its symmetric one; sums over such a pair are invariant under the symmetry.
inline F RandomFormula(Rng& r, const Net& n, uint32_t depth, bool pathTop, const std::vector<uint32_t>& partner) {
    auto f = std::make_shared<Formula>();
    if (depth == 0 || (!pathTop && r.chance(25))) {
        f->p = r.below(n.places);
        if (n.timed && r.chance(20)) {
            f->k = Formula::Clock;
            f->c = 1 + r.below(2);
        } else if (r.chance(35)) {
            f->k = Formula::Sum;
            f->q = !partner.empty() && r.chance(60) ? partner[f->p] : r.below(n.places);
            f->c = r.below(3);
        } else {
            f->k = Formula::Tokens;
            f->c = 1 + (r.chance(25) ? 1 : 0);
        }
        return f;
    }
    static const Formula::Kind pathKinds[] = {Formula::EX, Formula::AX, Formula::EF, Formula::AF, Formula::EG,
                                              Formula::AG, Formula::EU, Formula::AU, Formula::EB, Formula::AB};
    static const Formula::Kind logic[] = {Formula::Not, Formula::And, Formula::Or, Formula::Impl};
    f->k = pathTop || r.chance(65) ? pathKinds[r.below(10)] : logic[r.below(4)];
    if (f->path() && r.chance(15)) {
        const int t = static_cast<int>(1 + r.below(n.transitions));
        f->tau = r.chance(50) ? t : -t;
    }
    f->a = RandomFormula(r, n, depth - 1, false, partner);
    if (f->binary()) f->b = RandomFormula(r, n, depth - 1, false, partner);
    return f;
}

// The value of f in every state of a complete graph.
inline std::vector<char> Evaluate(const Graph& g, const F& f) {
    const size_t n = g.states.size();
    std::vector<char> v(n, 0), a, b;
    if (f->a) a = Evaluate(g, f->a);
    if (f->b) b = Evaluate(g, f->b);
    // Successors allowed by the transition formula; none: the state itself.
    std::vector<std::vector<uint32_t>> succ(n);
    for (size_t s = 0; s < n; ++s) {
        for (const auto& [t, x] : g.arcs[s])
            if (Allows(f->tau, t + 1)) succ[s].push_back(x);
        if (succ[s].empty() && f->k != Formula::EX && f->k != Formula::AX) succ[s].push_back(static_cast<uint32_t>(s));
    }
    const auto least = [&](auto step) { // least fixpoint from all FALSE
        std::vector<char> z(n, 0);
        for (bool changed = true; changed;) {
            changed = false;
            for (size_t s = 0; s < n; ++s)
                if (!z[s] && step(s, z)) z[s] = changed = true;
        }
        return z;
    };
    const auto any = [&](size_t s, const std::vector<char>& z) {
        return std::any_of(succ[s].begin(), succ[s].end(), [&](uint32_t x) { return z[x] != 0; });
    };
    const auto all = [&](size_t s, const std::vector<char>& z) {
        return std::all_of(succ[s].begin(), succ[s].end(), [&](uint32_t x) { return z[x] != 0; });
    };
    const auto negate = [](std::vector<char> z) {
        for (char& x : z) x = !x;
        return z;
    };
    switch (f->k) {
    case Formula::Tokens:
        for (size_t s = 0; s < n; ++s) v[s] = g.states[s][f->p] >= f->c;
        return v;
    case Formula::Sum:
        for (size_t s = 0; s < n; ++s) v[s] = g.states[s][f->p] + g.states[s][f->q] == f->c;
        return v;
    case Formula::Clock:
        for (size_t s = 0; s < n; ++s) v[s] = g.states[s][g.places + f->p] >= f->c;
        return v;
    case Formula::Not: return negate(a);
    case Formula::And: for (size_t s = 0; s < n; ++s) v[s] = a[s] && b[s]; return v;
    case Formula::Or: for (size_t s = 0; s < n; ++s) v[s] = a[s] || b[s]; return v;
    case Formula::Impl: for (size_t s = 0; s < n; ++s) v[s] = !a[s] || b[s]; return v;
    case Formula::EX:
    case Formula::AX:
        for (size_t s = 0; s < n; ++s) {
            if (succ[s].empty()) {
                const bool loop = g.arcs[s].empty() && Allows(f->tau, 0);
                v[s] = loop ? a[s] : f->k == Formula::AX;
            } else {
                v[s] = f->k == Formula::EX ? any(s, a) : all(s, a);
            }
        }
        return v;
    case Formula::EF: return least([&](size_t s, auto& z) { return a[s] || any(s, z); });
    case Formula::AF: return least([&](size_t s, auto& z) { return a[s] || all(s, z); });
    case Formula::EG: return negate(least([&](size_t s, auto& z) { return !a[s] || all(s, z); }));
    case Formula::AG: return negate(least([&](size_t s, auto& z) { return !a[s] || any(s, z); }));
    case Formula::EU: return least([&](size_t s, auto& z) { return b[s] || (a[s] && any(s, z)); });
    case Formula::AU: return least([&](size_t s, auto& z) { return b[s] || (a[s] && all(s, z)); });
    // Before: not A[NOT phi1 U phi2], not E[NOT phi1 U phi2].
    case Formula::EB: return negate(least([&](size_t s, auto& z) { return b[s] || (!a[s] && all(s, z)); }));
    case Formula::AB: return negate(least([&](size_t s, auto& z) { return b[s] || (!a[s] && any(s, z)); }));
    }
    return v;
}

} // namespace torv::diff
