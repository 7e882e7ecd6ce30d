#pragma once
// An independent reference for the formula checker, written apart from the engine (nothing here
// includes engine code): place/transition nets with condition arcs under the single-step rule, their
// full explicit state graph, random CTL formulas with their text, and their values by the textbook
// fixpoints over that graph.
//
// The rule: transition t may fire in marking m when every input place holds at least the arc's
// multiplicity and every condition place at least the condition's; firing takes the inputs and adds
// the outputs (condition tokens stay). A state without successors loops on itself (for EX and AX
// only when it has no arc at all and the transition formula allows the empty step).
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

using Marking = std::vector<uint32_t>; // by place index; place number = index + 1

struct Net {
    uint32_t places = 0, transitions = 0;
    std::vector<std::vector<uint32_t>> pre, post, cond; // [transition index][place index]
    Marking initial;

    bool enabled(const Marking& m, uint32_t t) const {
        for (uint32_t p = 0; p < places; ++p)
            if (m[p] < pre[t][p] || m[p] < cond[t][p]) return false;
        return true;
    }
    Marking fire(const Marking& m, uint32_t t) const {
        Marking r = m;
        for (uint32_t p = 0; p < places; ++p) r[p] = r[p] - pre[t][p] + post[t][p];
        return r;
    }
    std::string describe() const {
        std::string s = "net: m0 =";
        for (uint32_t p = 0; p < places; ++p) s += " " + std::to_string(initial[p]);
        for (uint32_t t = 0; t < transitions; ++t) {
            s += "; t" + std::to_string(t + 1) + ":";
            for (uint32_t p = 0; p < places; ++p) {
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
    return n;
}

// Two disjoint copies of a net: place p and transition t of the first copy are swapped with p + k
// and t + j of the second by a symmetry.
inline Net Doubled(const Net& a) {
    Net n;
    n.places = 2 * a.places;
    n.transitions = 2 * a.transitions;
    n.pre.assign(n.transitions, std::vector<uint32_t>(n.places, 0));
    n.post = n.cond = n.pre;
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t t = 0; t < a.transitions; ++t)
            for (uint32_t p = 0; p < a.places; ++p) {
                n.pre[t + c * a.transitions][p + c * a.places] = a.pre[t][p];
                n.post[t + c * a.transitions][p + c * a.places] = a.post[t][p];
                n.cond[t + c * a.transitions][p + c * a.places] = a.cond[t][p];
            }
    n.initial = a.initial;
    n.initial.insert(n.initial.end(), a.initial.begin(), a.initial.end());
    return n;
}

// The reachable states, breadth first from the initial marking (state 0); arcs in transition order.
struct Graph {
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
    enum Kind { Tokens, Sum, Not, And, Or, Impl, EX, AX, EF, AF, EG, AG, EU, AU, EB, AB } k = Tokens;
    uint32_t p = 0, q = 0, c = 0; // Tokens: m(p) >= c; Sum: m(p) + m(q) = c (place indices)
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
        if (r.chance(35)) {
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
