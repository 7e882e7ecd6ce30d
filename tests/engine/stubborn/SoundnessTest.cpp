// With the reduction the graph must keep what the generator concludes from it: every dead state of
// the full graph is found, no other one, and so the verdict of "StateGraph" (deadlock or not) stays;
// every reduced state is a state of the full graph. Checked on the small instances of every
// benchmark family and on a few hundred random nets with signals (conjunctive or not), conditions and
// multiplicities, in single-step mode and, in-process, in the maximal-step modes.
#include <functional>
#include <random>

#include "StubFixture.h"
#include "tests/engine/support/SmallFamilies.h"

namespace torv::test {
namespace {

class Soundness : public StubTest {
  protected:
    // Full and reduced graph of the loaded net in the engine's firing mode.
    void compare(const std::string &what) {
        SCOPED_TRACE(what);
        const Graph full = graph(false);
        const Graph red = graph(true);
        ASSERT_TRUE(full.ok && red.ok);
        ASSERT_TRUE(full.complete);
        EXPECT_TRUE(red.complete);
        EXPECT_EQ(red.dead, full.dead);
        EXPECT_EQ(red.dead.empty(), full.dead.empty());
        EXPECT_TRUE(std::includes(full.markings.begin(), full.markings.end(), red.markings.begin(),
                                  red.markings.end()));
        EXPECT_LE(red.states, full.states);
        EXPECT_TRUE(e->UseStubbornSets) << "the reduction gave up:\n" << term->out;
        EXPECT_EQ(term->out.find("inconsistent"), std::string::npos) << term->out;
        reducedStates += red.states;
        fullStates += full.states;
    }
    uint64_t reducedStates = 0, fullStates = 0;
};

TEST_F(Soundness, BenchmarkFamiliesInSingleStepMode) {
    for (const NamedNet &f : SmallFamilies()) {
        f.make(*e);
        compare(f.name);
    }
    EXPECT_LT(reducedStates, fullStates);
}

TEST_F(Soundness, BenchmarkFamiliesInProcessInMaximalStepModes) {
    for (char mode : {'N', 'D'}) {
        make(Profile::InProcess);
        for (const NamedNet &f : SmallFamilies()) {
            f.make(*e);
            e->opts.FMOD = mode;
            ASSERT_TRUE(StubbornSetsPossible(*e));
            compare(std::string(f.name) + " mode " + mode);
        }
    }
    EXPECT_LT(reducedStates, fullStates);
}

TEST_F(Soundness, TimedFamilyIsRefused) {
    const auto times = bench::TimedPipeline(*e, 2, 3);
    ASSERT_TRUE(bench::WriteNetFiles(*e, "timed", times));
    e->opts.TIMED = true;
    EXPECT_FALSE(StubbornSetsPossible(*e));
}

// Two nets in which a forced transition decides between steps, with their dead markings worked out
// by hand (as sets of marked places, one token each).
//  A: t1 (p1 -> p3) signals t2 (p2 -> p4); t3 (p5 -> p2) can enable t2 after t1 has left it out.
//     Dead: {p2, p3} (t1 before t3) and {p3, p4} (t3 before t1 with t2).
//  B: t1 reads p6 (p7 -> p8); t2 (p1, p6 -> p3) signals t3 (p2 -> p4, p6), which gives p6 back;
//     t4 (p2 -> p5) can take t3's token. Dead: {p3, p4, p6, p8}, {p3, p5, p8} and {p3, p5, p7}
//     (t4, then t2 alone, which takes the p6 that t1 reads).
TEST_F(Soundness, ForcedTransitionsThatDecideBetweenSteps) {
    auto toMarking = [&](std::initializer_list<uint32_t> marked) {
        Marking m(static_cast<size_t>(e->PN.MaxPlaceNr()) + 1, 0);
        for (uint32_t p : marked)
            m[p] = 1;
        return m;
    };
    for (const auto &[profile, mode] :
         {std::pair{Profile::Standalone, 'S'}, std::pair{Profile::InProcess, 'N'},
          std::pair{Profile::InProcess, 'D'}}) {
        make(profile);
        e->opts.FMOD = mode;
        fresh();
        for (uint32_t p = 1; p <= 5; ++p)
            place(p, p == 1 || p == 5 ? 1 : 0);
        for (uint32_t t = 1; t <= 3; ++t)
            trans(t);
        in(1, 1), out(1, 3), in(2, 2), out(2, 4), signal(1, 2), in(5, 3), out(3, 2);
        compare(std::string("net A mode ") + mode);
        EXPECT_EQ(graph(true).dead, (std::set<Marking>{toMarking({2, 3}), toMarking({3, 4})})) << mode;

        fresh();
        for (uint32_t p = 1; p <= 8; ++p)
            place(p, p == 1 || p == 2 || p == 6 || p == 7 ? 1 : 0);
        for (uint32_t t = 1; t <= 4; ++t)
            trans(t);
        cond(6, 1), in(7, 1), out(1, 8);
        in(1, 2), in(6, 2), out(2, 3);
        in(2, 3), out(3, 4), out(3, 6), signal(2, 3);
        in(2, 4), out(4, 5);
        compare(std::string("net B mode ") + mode);
        EXPECT_EQ(graph(true).dead,
                  (std::set<Marking>{toMarking({3, 4, 6, 8}), toMarking({3, 5, 8}), toMarking({3, 5, 7})}))
            << mode;
    }
}

// A random bounded net: no transition puts out more tokens than it takes, so the token count never
// grows. Transition 1 is spontaneous; the others are forced with some probability, signalled by one
// or two transitions (conjunctively or not), and may read a condition place.
void RandomNet(Engine &e, std::mt19937 &rng) {
    bench::NetBuilder b(e);
    auto pick = [&](uint32_t lo, uint32_t hi) {
        return std::uniform_int_distribution<uint32_t>(lo, hi)(rng);
    };
    const uint32_t np = pick(3, 8), nt = pick(3, 8);
    for (uint32_t p = 1; p <= np; ++p)
        b.place(p, pick(0, 2));
    for (uint32_t t = 1; t <= nt; ++t)
        b.trans(t);
    for (uint32_t t = 1; t <= nt; ++t) {
        uint32_t taken = 0;
        const uint32_t ins = pick(t == 1 ? 1 : 0, 2);
        for (uint32_t k = 0; k < ins; ++k) {
            const uint32_t p = pick(1, np), m = pick(1, 2);
            if (NBagMult(p, b.T(t)->PRED) != 0)
                continue;
            b.in(p, t, m);
            taken += m;
        }
        while (taken > 0 && pick(0, 2) != 0) {
            const uint32_t m = pick(1, taken), p = pick(1, np);
            if (NBagMult(p, b.T(t)->SUCC) != 0)
                break;
            b.out(t, p, m);
            taken -= m;
        }
        if (pick(0, 3) == 0)
            b.cond(pick(1, np), t, pick(1, 2));
        if (t > 1 && pick(0, 2) == 0) {
            b.signal(pick(1, nt), t);
            if (pick(0, 1) == 0)
                b.signal(pick(1, nt), t);
            b.T(t)->KONJ = pick(0, 1) == 0;
        }
    }
}

TEST_F(Soundness, RandomNetsWithSignalsAndConditions) {
    for (const auto &[profile, mode] :
         {std::pair{Profile::Standalone, 'S'}, std::pair{Profile::InProcess, 'N'},
          std::pair{Profile::InProcess, 'D'}}) {
        std::mt19937 rng(20240 + mode);
        for (int i = 0; i < 300; ++i) {
            make(profile);
            RandomNet(*e, rng);
            e->opts.FMOD = mode;
            compare(std::string("net ") + std::to_string(i) + " mode " + mode);
            if (HasFailure())
                return;
        }
    }
}

} // namespace
} // namespace torv::test
