// Group orders of scalable nets worked out by hand, the enumeration of the place permutations (each
// checked independently to be a symmetry of the net), and the arc-time case that counting by
// multiplicity and kind alone would get wrong.
#include <algorithm>
#include <functional>
#include <set>

#include "SymFixture.h"
#include "engine/firing/StateSpace.h"

namespace torv::test {
namespace {

// n processes in a directed ring: process i takes the token of its place tok_i to become busy and
// passes it to tok_(i+1) when it ends. Only the rotations are symmetries.
void SimpleRing(Engine& e, uint32_t n) {
    bench::NetBuilder b(e);
    for (uint32_t i = 0; i < n; ++i) {
        b.place(1 + 3 * i, 1);                 // idle
        b.place(2 + 3 * i, 0);                 // busy
        b.place(3 + 3 * i, i == 0 ? 1 : 0);    // tok
    }
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t j = (i + 1) % n;
        b.trans(1 + 2 * i); // start
        b.trans(2 + 2 * i); // end
        b.in(1 + 3 * i, 1 + 2 * i);
        b.in(3 + 3 * i, 1 + 2 * i);
        b.out(1 + 2 * i, 2 + 3 * i);
        b.in(2 + 3 * i, 2 + 2 * i);
        b.out(2 + 2 * i, 1 + 3 * i);
        b.out(2 + 2 * i, 3 + 3 * j);
    }
}

// A place permutation is a symmetry of the net when some transition permutation carries every
// transition's input, output and condition bags onto another transition's: compared here as
// multisets of the transitions' permuted signatures.
using Signature = std::vector<std::vector<std::pair<uint32_t, uint32_t>>>;
std::multiset<Signature> Signatures(const Engine& e, const std::vector<uint32_t>& perm) {
    std::multiset<Signature> out;
    e.PN.forEachTrans([&](const NDREC* t) {
        Signature s(3);
        for (const BagEntry& a : t->PRED) s[0].push_back({perm[a.PL], a.MLT});
        for (const BagEntry& a : t->SUCC) s[1].push_back({perm[a.PL], a.MLT});
        for (const BagEntry& a : t->COND) s[2].push_back({perm[a.PL], a.MLT});
        for (auto& v : s) std::sort(v.begin(), v.end());
        out.insert(s);
    });
    return out;
}

TEST_F(SymTest, GroupOrdersOfScalableNets) {
    struct Case {
        const char* name;
        std::function<void(Engine&)> build;
        uint32_t generators, order;
    };
    // Ring of n: the rotations, n - 1 images of the first place. Philosophers and token ring: the
    // rotations times a swap per process (eat/rightHeld, crit/holds have the same arcs): n * 2^n, the
    // first level with n - 1 images, then one level of one image per process.
    const std::vector<Case> cases = {
        {"ring 5", [](Engine& en) { SimpleRing(en, 5); }, 4, 5},
        {"ring 7", [](Engine& en) { SimpleRing(en, 7); }, 6, 7},
        {"philosophers 3", [](Engine& en) { bench::DiningPhilosophers(en, 3); }, 5, 24},
        {"philosophers 4", [](Engine& en) { bench::DiningPhilosophers(en, 4); }, 7, 64},
        {"token ring 3", [](Engine& en) { bench::TokenRing(en, 3); }, 5, 24},
        // 3 stages of 4-cycles: the stages permuted and each cycle rotated, 3! * 4^3; the images of
        // place 1 are all 12 places, then those of place 5 the 8 places of stages 2 and 3, then 4.
        {"pipeline 3", [](Engine& en) { bench::Pipeline(en, 3, 4); }, 11 + 7 + 3, 12 * 8 * 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.build(e);
        term.out.clear();
        ASSERT_TRUE(AutoSYMMETRY(e, false, false));
        EXPECT_EQ(Symm(e).CardSymmetryGenerators, c.generators);
        EXPECT_EQ(Symm(e).CardSymm, c.order);
        EXPECT_NE(term.out.find(ReadWrite::CardText(c.generators, 1) + " generators for" +
                                ReadWrite::CardText(c.order, 1) + " symmetries found!\n"),
                  std::string::npos);

        // Every element once, the identity first, each a symmetry of the net.
        const auto original = Signatures(e, [&] {
            std::vector<uint32_t> id(e.PN.MaxPlaceNr() + 1);
            for (uint32_t k = 0; k < id.size(); ++k) id[k] = k;
            return id;
        }());
        std::set<std::vector<uint32_t>> seen;
        bool identityFirst = false;
        ForAllPlaceSymsDo(
            e,
            [&](const std::vector<uint32_t>& perm, uint32_t, uint32_t&) {
                if (seen.empty()) identityFirst = std::is_sorted(perm.begin(), perm.end());
                EXPECT_TRUE(seen.insert(perm).second);
                EXPECT_EQ(Signatures(e, perm), original);
                return false;
            },
            true);
        EXPECT_TRUE(identityFirst);
        // The place part of these groups is faithful: as many place permutations as symmetries.
        EXPECT_EQ(seen.size(), c.order);
        uint32_t withoutId = 0;
        ForAllPlaceSymsDo(e, [&](const std::vector<uint32_t>&, uint32_t, uint32_t&) { return ++withoutId, false; }, false);
        EXPECT_EQ(withoutId, c.order - 1);
    }
}

// Philosophers 3: levels with base points 1 (two images), 3, 9 and 15 (one image each). A body that
// always lowers the bound to 8 keeps the levels of places 9 and 15 still: after the first call (the
// deepest level, varied before any bound was set) only the five other combinations of the levels of
// places 1 and 3 follow. A body returning true ends the walk at once.
TEST_F(SymTest, BoundAndStopOfTheEnumeration) {
    bench::DiningPhilosophers(e, 3);
    ASSERT_TRUE(AutoSYMMETRY(e, false, false));
    std::vector<uint32_t> bases;
    for (const SymLevel& L : Symm(e).Lager[0]) bases.push_back(L.arg);
    EXPECT_EQ(bases, (std::vector<uint32_t>{1, 3, 9, 15}));
    std::vector<uint32_t> firsts;
    ForAllPlaceSymsDo(
        e,
        [&](const std::vector<uint32_t>&, uint32_t first, uint32_t& bound) {
            EXPECT_EQ(bound, 0xFFFFFFFFu);
            firsts.push_back(first);
            bound = 8;
            return false;
        },
        false);
    EXPECT_EQ(firsts, (std::vector<uint32_t>{15, 3, 1, 3, 1, 3}));
    uint32_t calls = 0;
    ForAllPlaceSymsDo(e, [&](const std::vector<uint32_t>&, uint32_t, uint32_t&) { return ++calls == 2; }, true);
    EXPECT_EQ(calls, 2u);
}

// The walk over distinct readings against all permutations, on vectors whose orbits are worked out
// by hand. Philosophers 4 (places 6i+1.. of process i: think, hasLeft, eat, fork, leftHeld,
// rightHeld; 64 symmetries, the rotations times a swap of eat and rightHeld per process): the
// initial marking is the same under every rotation (1 reading); process 0 eating with its right fork
// gives the 4 rotations; eat0 marked without rightHeld0 tells the swaps apart as well (8); all places
// valued differently give the whole group (64). Pipeline 3 (384 symmetries, the stages permuted and
// each 4-cycle rotated): the initial marking, one token per stage, reads as the 4^3 rotations.
TEST_F(SymTest, DistinctReadingsAreWalkedOnceEach) {
    struct Case {
        const char* name;
        std::function<void(Engine&)> build;
        std::vector<std::pair<uint32_t, uint32_t>> changes; // on the initial marking; place 0: v[p] = p
        size_t readings;
    };
    const auto philosophers = [](Engine& en) { bench::DiningPhilosophers(en, 4); };
    const std::vector<Case> cases = {
        {"philosophers, initial", philosophers, {}, 1},
        {"philosophers, 0 eats", philosophers, {{1, 0}, {3, 1}, {4, 0}, {5, 1}, {6, 1}, {10, 0}}, 4},
        {"philosophers, eat0 alone", philosophers, {{3, 1}}, 8},
        {"philosophers, all distinct", philosophers, {{0, 0}}, 64},
        {"pipeline, initial", [](Engine& en) { bench::Pipeline(en, 3, 4); }, {}, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.build(e);
        ASSERT_TRUE(AutoSYMMETRY(e, false, false));
        std::vector<uint32_t> v(e.PN.MaxPlaceNr() + 1, 0);
        e.PN.forEachPlace([&](const NDREC* p) { v[p->NR] = p->MARK; });
        for (auto [place, value] : c.changes) {
            if (place == 0)
                for (uint32_t k = 0; k < v.size(); ++k) v[k] = k;
            else
                v[place] = value;
        }
        auto reading = [&](const std::vector<uint32_t>& perm) {
            std::vector<uint32_t> r(v.size());
            for (uint32_t k = 0; k < v.size(); ++k) r[k] = v[perm[k]];
            return r;
        };
        std::set<std::vector<uint32_t>> all, distinct, perms;
        ForAllPlaceSymsDo(e, [&](const std::vector<uint32_t>& perm, uint32_t, uint32_t&) { return all.insert(reading(perm)), false; }, true);
        size_t calls = 0;
        bool identityFirst = false;
        ForDistinctPlaceSymsDo(
            e, {&v},
            [&](const std::vector<uint32_t>& perm, uint32_t, uint32_t&) {
                if (calls++ == 0) identityFirst = std::is_sorted(perm.begin(), perm.end());
                EXPECT_TRUE(perms.insert(perm).second);
                distinct.insert(reading(perm));
                return false;
            },
            true);
        EXPECT_TRUE(identityFirst);
        EXPECT_EQ(all.size(), c.readings);
        EXPECT_EQ(distinct, all);
        EXPECT_EQ(calls, c.readings);
    }
}

// Random nets of 2 to 4 copies of a random piece, and random vectors over their places (one or two,
// values 0 to 2): the walk over distinct readings gives each reading of the whole group exactly once.
TEST_F(SymTest, DistinctReadingsOfRandomNetsAndVectors) {
    Random rnd(777);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        fresh();
        const uint32_t k = 2 + rnd(3), pp0 = 1 + rnd(3), tt0 = 1 + rnd(2);
        for (uint32_t p = 1; p <= k * pp0; ++p) place(p, 1);
        for (uint32_t t = 1; t <= k * tt0; ++t) trans(t);
        for (uint32_t p = 1; p <= pp0; ++p)
            for (uint32_t t = 1; t <= tt0; ++t) {
                const uint32_t r = rnd(4);
                for (uint32_t c = 0; c < k; ++c) {
                    if (r == 0) in(p + c * pp0, t + c * tt0);
                    else if (r == 1) out(t + c * tt0, p + c * pp0);
                    else if (r == 2) cond(p + c * pp0, t + c * tt0);
                }
            }
        if (!AutoSYMMETRY(e, false, false) || Symm(e).CardSymm > 20000) continue; // all of them are walked below
        const uint32_t n = e.PN.MaxPlaceNr() + 1;
        std::vector<uint32_t> v(n), w(n);
        for (uint32_t p = 1; p < n; ++p) v[p] = rnd(3), w[p] = rnd(2);
        SymReadings readings{&v};
        if (round % 2 == 1) readings.push_back(&w);
        auto reading = [&](const std::vector<uint32_t>& perm) {
            std::vector<uint32_t> r;
            for (const std::vector<uint32_t>* x : readings)
                for (uint32_t p = 0; p < n; ++p) r.push_back((*x)[perm[p]]);
            return r;
        };
        std::set<std::vector<uint32_t>> all, distinct;
        ForAllPlaceSymsDo(e, [&](const std::vector<uint32_t>& perm, uint32_t, uint32_t&) { return all.insert(reading(perm)), false; }, true);
        size_t calls = 0;
        ForDistinctPlaceSymsDo(
            e, readings,
            [&](const std::vector<uint32_t>& perm, uint32_t, uint32_t&) {
                ++calls;
                EXPECT_TRUE(distinct.insert(reading(perm)).second);
                return false;
            },
            true);
        EXPECT_EQ(distinct, all);
        EXPECT_EQ(calls, all.size());
    }
}

// Two places and two transitions, every place feeding every transition; the arcs carry the intervals
// p1->t1 [0,1], p2->t1 [2,3], p1->t2 [2,3], p2->t2 [0,1]. Every node has the same arc labels, but
// swapping the places keeps the intervals only when the transitions are swapped with them.
TEST_F(SymTest, ArcTimesTieThePlacesToTheTransitions) {
    fresh();
    place(1, 1);
    place(2, 1);
    trans(1);
    trans(2);
    for (uint32_t p : {1u, 2u})
        for (uint32_t t : {1u, 2u}) in(p, t);
    ASSERT_TRUE(bench::WriteNetFiles(e, "net", {{1, 1, 0, 1}, {2, 1, 2, 3}, {1, 2, 2, 3}, {2, 2, 0, 1}}));
    e.opts.TIMED = true;
    ASSERT_TRUE(AutoSYMMETRY(e, false, false));
    const TorvSymm& S = Symm(e);
    EXPECT_EQ(S.CardSymm, 2u);
    ASSERT_EQ(S.Lager[0].size(), 1u);
    EXPECT_EQ(S.Lager[0][0].bild[0].symmTrans, (std::vector<uint32_t>{0, 2, 1}));
    ASSERT_EQ(S.TZRL.size(), 1u);
    EXPECT_EQ(S.TZRL[0].CLSS.count(), 2u);

    // The same net with equal intervals: places and transitions swap independently.
    ASSERT_TRUE(bench::WriteNetFiles(e, "net", {{1, 1, 0, 1}, {2, 1, 0, 1}, {1, 2, 0, 1}, {2, 2, 0, 1}}));
    e.stateSpace.reset(); // firing reads the arc times afresh
    e.ArcTim.ClearArcTim();
    ASSERT_TRUE(AutoSYMMETRY(e, false, false));
    EXPECT_EQ(Symm(e).CardSymm, 4u);
}

TEST_F(SymTest, TransitionsWithoutFiredEquivalent) {
    copies(2);
    place(3);
    trans(3);
    in(3, 3, 2);
    ASSERT_TRUE(AutoSYMMETRY(e, false, false));
    PTREC notFired, fired;
    INEXCL(notFired, 2, true);
    INEXCL(notFired, 3, true);
    INEXCL(fired, 1, true);
    PTREC rest = WithoutFiredEquivalent(e, notFired, fired);
    PTREC only3;
    INEXCL(only3, 3, true);
    EXPECT_EQ(rest, only3); // 2 has its equivalent 1 fired, 3 stands alone
}

} // namespace
} // namespace torv::test

namespace torv::test {
namespace {

// Small random nets against a count of all arc-preserving permutations of places and transitions,
// tried one by one: the group order must match; a trivial transition partition must mean that no
// symmetry moves a transition, and "only the identity" that there is none besides it.
TEST_F(SymTest, GroupOrderMatchesBruteForceOnRandomNets) {
    Random rnd(12345);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        fresh();
        // Half of the nets are copies of one random piece with a random arc added, so that the search
        // has symmetries to find and some to lose.
        const bool copied = round % 2 == 1;
        const uint32_t k = copied ? 2 + rnd(2) : 1, pp0 = copied ? 2 : 2 + rnd(4);
        const uint32_t tt0 = k == 3 ? 1 : copied ? 1 + rnd(2) : 1 + rnd(4);
        const uint32_t np = k * pp0, nt = k * tt0;
        for (uint32_t p = 1; p <= np; ++p) place(p, copied ? 1 : rnd(2));
        for (uint32_t t = 1; t <= nt; ++t) trans(t);
        for (uint32_t p = 1; p <= pp0; ++p)
            for (uint32_t t = 1; t <= tt0; ++t) {
                const uint32_t r = rnd(8);
                for (uint32_t c = 0; c < k; ++c) {
                    const uint32_t cp = p + c * pp0, ct = t + c * tt0;
                    if (r == 0) in(cp, ct);
                    else if (r == 1) out(ct, cp);
                    else if (r == 2) in(cp, ct, 2);
                    else if (r == 3) cond(cp, ct);
                }
            }
        if (copied && rnd(2) == 0) out(1 + rnd(nt), 1 + rnd(np));
        if (nt > 1 && rnd(3) == 0) signal(1, 2);
        term.out.clear();
        const bool found = AutoSYMMETRY(e, false, false);

        std::vector<uint32_t> pp(np + 1), tp(nt + 1);
        for (uint32_t i = 0; i <= np; ++i) pp[i] = i;
        uint64_t all = 0, movingTrans = 0;
        do {
            for (uint32_t i = 0; i <= nt; ++i) tp[i] = i;
            do {
                bool ok = true;
                for (uint32_t t = 1; t <= nt && ok; ++t) {
                    const NDREC *a = T(t), *b = T(tp[t]);
                    auto same = [&](const NBagRec& x, const NBagRec& y) {
                        if (x.size() != y.size()) return false;
                        for (const BagEntry& en : x)
                            if (NBagMult(pp[en.PL], y) != en.MLT) return false;
                        return true;
                    };
                    ok = same(a->PRED, b->PRED) && same(a->SUCC, b->SUCC) && same(a->COND, b->COND) &&
                         a->SIG.size() == b->SIG.size() && a->KONJ == b->KONJ;
                    for (uint32_t s : a->SIG) ok = ok && StepEl(tp[s], b->SIG);
                }
                if (ok) {
                    ++all;
                    if (!std::is_sorted(tp.begin(), tp.end())) ++movingTrans;
                }
            } while (std::next_permutation(tp.begin() + 1, tp.end()));
        } while (std::next_permutation(pp.begin() + 1, pp.end()));

        if (found) {
            EXPECT_EQ(Symm(e).CardSymm, all);
        } else if (Symm(e).GOEND == 'T' && term.out.find("Trivial") != std::string::npos) {
            EXPECT_EQ(movingTrans, 0u);
        } else {
            EXPECT_EQ(Symm(e).GOEND, 'T');
            EXPECT_EQ(all, 1u);
        }
    }
}

} // namespace
} // namespace torv::test
