// The checker against an independent evaluation: for every benchmark family, the full state graph
// is generated, every formula is evaluated on it by plain fixpoint iteration over all states, and the
// value in the initial state must be the checker's, both on the complete graph and on a graph
// built on the fly (one checker for all formulas, so later checks reuse and complete the graph).
// Single steps, AssumeTotal: a state without successors loops on itself.
#include <functional>
#include <memory>

#include "CheckerFixture.h"
#include "engine/firing/StateGraph.h"

namespace torv::test {
namespace {

struct Fm;
using FP = std::shared_ptr<const Fm>;
using Marking = std::vector<uint32_t>;

struct Fm {
    enum Kind { Atom, Not, And, Or, Impl, EX, AX, EF, AF, EG, AG, EU, AU, EB, AB } k = Atom;
    uint32_t place = 0; // Atom: the place holds a token
    FP a, b;
    int tau = 0;        // 0: no transition formula; n > 0: "t<n>"; n < 0: "NOT t<-n>"
};

FP At(uint32_t p) { return std::make_shared<Fm>(Fm{Fm::Atom, p, nullptr, nullptr, 0}); }
FP Un(Fm::Kind k, FP a, int tau = 0) { return std::make_shared<Fm>(Fm{k, 0, std::move(a), nullptr, tau}); }
FP Bin(Fm::Kind k, FP a, FP b, int tau = 0) { return std::make_shared<Fm>(Fm{k, 0, std::move(a), std::move(b), tau}); }

std::string Text(const FP& f) {
    static const char* letter[] = {"", "", "", "", "", "X", "X", "F", "F", "G", "G", "U", "U", "B", "B"};
    const bool exists = f->k == Fm::EX || f->k == Fm::EF || f->k == Fm::EG || f->k == Fm::EU || f->k == Fm::EB;
    std::string q = exists ? "E" : "A";
    if (f->tau > 0) q += " t" + std::to_string(f->tau) + " ";
    if (f->tau < 0) q += " NOT t" + std::to_string(-f->tau) + " ";
    switch (f->k) {
    case Fm::Atom: return "p" + std::to_string(f->place);
    case Fm::Not: return "NOT " + Text(f->a);
    case Fm::And: return "(" + Text(f->a) + " AND " + Text(f->b) + ")";
    case Fm::Or: return "(" + Text(f->a) + " OR " + Text(f->b) + ")";
    case Fm::Impl: return "(" + Text(f->a) + " IMPL " + Text(f->b) + ")";
    case Fm::EU: case Fm::AU: case Fm::EB: case Fm::AB:
        return q + "[" + Text(f->a) + " " + letter[f->k] + " " + Text(f->b) + "]";
    default: return q + letter[f->k] + " " + Text(f->a);
    }
}

// The full graph: markings and arcs (the transitions of the step, the target) of states 1..N.
struct FullGraph {
    std::vector<Marking> mark;
    std::vector<std::vector<std::pair<std::vector<uint32_t>, uint32_t>>> arcs;
    size_t size() const { return mark.size(); }
};

class Evaluator {
public:
    explicit Evaluator(const FullGraph& g) : g_(g) {}

    std::vector<char> eval(const FP& f) const {
        const size_t n = g_.size();
        std::vector<char> v(n, 0);
        auto a = f->a ? eval(f->a) : v;
        auto b = f->b ? eval(f->b) : v;
        auto pass = [&](const std::vector<uint32_t>& step) {
            const bool has = f->tau && std::find(step.begin(), step.end(), static_cast<uint32_t>(std::abs(f->tau))) != step.end();
            return f->tau == 0 || (f->tau > 0 ? has : !has);
        };
        // Successors allowed by the transition formula; for all but EX and AX a state without
        // any loops on itself.
        auto succ = [&](size_t s, bool loop) {
            std::vector<size_t> r;
            for (const auto& [step, t] : g_.arcs[s])
                if (pass(step)) r.push_back(t);
            if (r.empty() && loop) r.push_back(s);
            return r;
        };
        auto any = [&](size_t s, const std::vector<char>& z) {
            for (size_t t : succ(s, true))
                if (z[t]) return true;
            return false;
        };
        auto all = [&](size_t s, const std::vector<char>& z) {
            for (size_t t : succ(s, true))
                if (!z[t]) return false;
            return true;
        };
        auto fix = [&](std::vector<char> z, const std::function<bool(size_t, const std::vector<char>&)>& step) {
            for (bool changed = true; changed;) {
                changed = false;
                for (size_t s = 1; s < n; ++s) {
                    const char x = step(s, z) ? 1 : 0;
                    if (x != z[s]) {
                        z[s] = x;
                        changed = true;
                    }
                }
            }
            return z;
        };
        const std::vector<char> none(n, 0), every(n, 1);
        for (size_t s = 1; s < n; ++s) {
            switch (f->k) {
            case Fm::Atom: v[s] = f->place < g_.mark[s].size() && g_.mark[s][f->place] > 0; break;
            case Fm::Not: v[s] = !a[s]; break;
            case Fm::And: v[s] = a[s] && b[s]; break;
            case Fm::Or: v[s] = a[s] || b[s]; break;
            case Fm::Impl: v[s] = !a[s] || b[s]; break;
            case Fm::EX:
            case Fm::AX: {
                const auto r = succ(s, false);
                const bool selfLoop = g_.arcs[s].empty() && f->tau <= 0;
                if (r.empty()) v[s] = selfLoop ? a[s] : f->k == Fm::AX;
                else if (f->k == Fm::EX) v[s] = std::any_of(r.begin(), r.end(), [&](size_t t) { return a[t]; });
                else v[s] = std::all_of(r.begin(), r.end(), [&](size_t t) { return a[t]; });
                break;
            }
            default: break;
            }
        }
        switch (f->k) {
        case Fm::EF: return fix(none, [&](size_t s, auto& z) { return a[s] || any(s, z); });
        case Fm::AF: return fix(none, [&](size_t s, auto& z) { return a[s] || all(s, z); });
        case Fm::EG: return fix(every, [&](size_t s, auto& z) { return a[s] && any(s, z); });
        case Fm::AG: return fix(every, [&](size_t s, auto& z) { return a[s] && all(s, z); });
        case Fm::EU: return fix(none, [&](size_t s, auto& z) { return b[s] || (a[s] && any(s, z)); });
        case Fm::AU: return fix(none, [&](size_t s, auto& z) { return b[s] || (a[s] && all(s, z)); });
        case Fm::EB: { // not A[NOT a U b]
            auto z = fix(none, [&](size_t s, auto& x) { return b[s] || (!a[s] && all(s, x)); });
            for (size_t s = 1; s < n; ++s) z[s] = !z[s];
            return z;
        }
        case Fm::AB: { // not E[NOT a U b]
            auto z = fix(none, [&](size_t s, auto& x) { return b[s] || (!a[s] && any(s, x)); });
            for (size_t s = 1; s < n; ++s) z[s] = !z[s];
            return z;
        }
        default: return v;
        }
    }

private:
    const FullGraph& g_;
};

// The formulas for places a, b, c (empty at first) and d (marked at first), and transitions t, u.
std::vector<FP> Formulas(uint32_t pa, uint32_t pb, uint32_t pc, uint32_t pd, int t, int u) {
    const FP a = At(pa), b = At(pb), c = At(pc), d = At(pd);
    using K = Fm::Kind;
    return {
        Un(K::EF, a), Un(K::AG, a), Un(K::EG, a), Un(K::AF, a), Un(K::EX, a), Un(K::AX, a),
        Bin(K::EU, a, b), Bin(K::AU, a, b), Bin(K::EB, a, b), Bin(K::AB, a, b),
        Un(K::EF, Bin(K::And, a, b)), Un(K::AG, Bin(K::Or, Bin(K::Or, a, b), c)), Un(K::EG, Un(K::Not, a)),
        Un(K::AF, Un(K::Not, a)), Un(K::AG, Un(K::EF, a)), Un(K::EF, Un(K::AG, a)), Un(K::AG, Bin(K::Impl, a, Un(K::AF, b))),
        Un(K::EG, Un(K::EF, c)), Un(K::AF, Un(K::AG, Un(K::Not, c))), Bin(K::EU, Un(K::Not, a), Bin(K::And, b, Un(K::EX, c))),
        Bin(K::AU, Un(K::Not, b), a), Un(K::AX, Un(K::EX, a)), Un(K::EX, Un(K::AX, a)), Un(K::Not, Un(K::EF, Bin(K::And, a, c))),
        Un(K::AG, Un(K::AF, a)), Bin(K::EU, a, Un(K::AG, b)), Bin(K::AU, Un(K::EF, a), b), Un(K::EF, Un(K::EG, a)),
        Un(K::AG, Bin(K::EB, b, a)), Bin(K::AB, Un(K::Not, a), Bin(K::Or, b, c)), Un(K::EG, Bin(K::AU, Un(K::Not, c), b)),
        // Transition formulas.
        Un(K::EF, a, t), Un(K::AG, Un(K::Not, a), t), Un(K::EG, a, -t), Un(K::AF, a, -u), Un(K::EX, a, t), Un(K::AX, a, t),
        Un(K::EX, Un(K::Not, a), -t), Un(K::AX, b, -u), Bin(K::EU, Un(K::Not, a), b, u), Bin(K::AU, Un(K::Not, a), b, -t),
        Un(K::AG, Un(K::EF, a, t)), Un(K::EF, Un(K::AG, b, u)), Un(K::EG, Un(K::Not, c), t),
        // From a state where d holds.
        Un(K::EG, d), Un(K::AF, Un(K::Not, d)), Un(K::AG, Un(K::EF, d)), Bin(K::AU, d, a), Bin(K::EU, d, b),
        Un(K::EG, Bin(K::Or, d, b)), Un(K::AX, Un(K::EF, d)), Un(K::AG, Bin(K::Impl, d, Un(K::EF, a))), Bin(K::EB, d, a),
        Bin(K::AB, d, Un(K::Not, d)), Un(K::AG, Bin(K::Or, d, Un(K::Not, d))), Un(K::EX, d, -t), Un(K::AF, Un(K::Not, d), t),
        Bin(K::AU, Bin(K::Or, d, a), Un(K::Not, d), u), Un(K::EG, Un(K::AF, d)), Un(K::AG, Un(K::AF, Un(K::Not, d))),
    };
}

class Agreement : public CheckerTest {
protected:
    FullGraph full() {
        FullGraph g;
        const StateStore& st = Space(e).store;
        g.mark.resize(st.NumSt + 1);
        g.arcs.resize(st.NumSt + 1);
        std::vector<uint32_t> clocks(e.PN.MaxPlaceNr() + 1, 0);
        for (uint32_t s = 1; s <= st.NumSt; ++s) {
            g.mark[s].assign(e.PN.MaxPlaceNr() + 1, 0);
            st.ReSetState(s, g.mark[s], &clocks);
            for (uint32_t k = st.FirstA(s); k < st.FirstA(s) + st.ArcNum(s); ++k) {
                const auto step = st.Steps.Step(st.Arc(k).StpNr);
                g.arcs[s].emplace_back(std::vector<uint32_t>(step.begin(), step.end()), st.Arc(k).target);
            }
        }
        return g;
    }

    // make builds the net; the checker's results in both modes must match the evaluation.
    void agree(const std::function<void(Engine&)>& make, bool timed, const std::vector<FP>& formulas, uint32_t minStates) {
        e.opts.TIMED = timed;
        make(e);
        e.TORVSTATE.didPreAnalysis = true;
        ASSERT_TRUE(AutoSTATEGRAPH(e, false));
        const FullGraph g = full();
        ASSERT_GE(g.size(), minStates + 1);
        const Evaluator ev(g);

        ScriptTerminal term2;
        Engine fly(term2, Profile::Standalone);
        fly.io.AutoFile = true;
        fly.io.SetDefault("net.pnt");
        fly.opts.TIMED = timed;
        fly.opts.FMOD = 'S';
        make(fly);
        fly.TORVSTATE.didPreAnalysis = true;

        for (const FP& f : formulas) {
            const std::string text = Text(f);
            SCOPED_TRACE(text);
            const bool expected = ev.eval(f)[1];
            bool result = !expected;
            EXPECT_TRUE(AutoCheckCTL(e, text, true, false, result));
            EXPECT_EQ(result, expected) << "on the complete graph";
            result = !expected;
            EXPECT_TRUE(AutoCheckCTL(fly, text, true, true, result));
            EXPECT_EQ(result, expected) << "on the fly";
        }
        // By now some check has computed every state.
        EXPECT_TRUE(fly.TORVSTATE.hasGraph);
        EXPECT_EQ(Space(fly).store.NumSt, Space(e).store.NumSt);
    }
};

TEST_F(Agreement, Philosophers) {
    // eat0 = 3, hasLeft1 = 8, think2 = 13, think0 = 1; t1 takes the left fork of 0, t2 its right one.
    agree([](Engine& x) { bench::DiningPhilosophers(x, 3); }, false, Formulas(3, 8, 13, 1, 1, 2), 10);
}

TEST_F(Agreement, TokenRing) {
    // crit0 = 3, want1 = 7, token2 = 14, idle0 = 1; t1 asks for station 0, t2 enters it.
    agree([](Engine& x) { bench::TokenRing(x, 3); }, false, Formulas(3, 7, 14, 1, 1, 2), 10);
}

TEST_F(Agreement, Pipeline) {
    agree([](Engine& x) { bench::Pipeline(x, 3, 4); }, false, Formulas(3, 6, 12, 1, 1, 5), 64);
}

TEST_F(Agreement, TimedPipeline) {
    std::vector<bench::ArcInterval> times;
    {
        ScriptTerminal t;
        Engine w(t, Profile::Standalone);
        w.io.AutoFile = true;
        times = bench::TimedPipeline(w, 2, 4);
        ASSERT_TRUE(bench::WriteNetFiles(w, "net", times));
    }
    agree([](Engine& x) { bench::TimedPipeline(x, 2, 4); }, true, Formulas(3, 6, 8, 1, 1, 5), 10);
}

} // namespace
} // namespace torv::test
