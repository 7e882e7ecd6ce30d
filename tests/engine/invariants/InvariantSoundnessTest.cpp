// Bases and covering verdicts checked against computations written independently for the test:
// the incidence matrix taken from the arcs, the base from a reduced row echelon form over exact
// fractions, and the covering from a search of small vectors on both sides of Stiemke's
// alternative (either some y > 0 with yC = 0, or some x with Cx >= 0 and Cx != 0, never both).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "InvFixture.h"

using namespace torv;
using namespace torv::test;

namespace {

using Vector = std::vector<int64_t>;
using Matrix = std::vector<Vector>; // [place][transition]

struct Frac {
    int64_t z = 0, n = 1;
    Frac(int64_t a = 0, int64_t b = 1) : z(a), n(b) {
        if (n < 0) z = -z, n = -n;
        const int64_t g = std::gcd(z, n);
        if (g > 1) z /= g, n /= g;
    }
    Frac operator-(const Frac& o) const { return Frac(z * o.n - o.z * n, n * o.n); }
    Frac operator*(const Frac& o) const { return Frac(z * o.z, n * o.n); }
    Frac operator/(const Frac& o) const { return Frac(z * o.n, n * o.z); }
};

class Soundness : public InvFixture {
protected:
    std::vector<uint32_t> placeNrs, transNrs;

    Matrix incidence() const {
        Matrix c(placeNrs.size(), Vector(transNrs.size(), 0));
        for (size_t p = 0; p < placeNrs.size(); ++p)
            for (size_t t = 0; t < transNrs.size(); ++t) {
                const NDREC* pl = e.PN.SEARCH(placeNrs[p], true);
                const NDREC* tr = e.PN.SEARCH(transNrs[t], false);
                c[p][t] = int64_t{e.PN.GETMULT(tr, pl)} - int64_t{e.PN.GETMULT(pl, tr)};
            }
        return c;
    }

    // Builds a net with the given incidence parts: pre[p][t] = m(p->t), post[p][t] = m(t->p).
    void build(const Matrix& pre, const Matrix& post) {
        e.PN.INITPN();
        placeNrs.clear();
        transNrs.clear();
        for (size_t p = 0; p < pre.size(); ++p) placeNrs.push_back(static_cast<uint32_t>(2 * p + 1));
        for (size_t t = 0; t < pre[0].size(); ++t) transNrs.push_back(static_cast<uint32_t>(3 * t + 2));
        for (uint32_t nr : placeNrs) place(nr);
        for (uint32_t nr : transNrs) trans(nr);
        for (size_t p = 0; p < pre.size(); ++p)
            for (size_t t = 0; t < pre[p].size(); ++t) {
                NDREC* pl = e.PN.SEARCH(placeNrs[p], true);
                NDREC* tr = e.PN.SEARCH(transNrs[t], false);
                if (pre[p][t]) arc(pl, tr, static_cast<uint32_t>(pre[p][t]));
                if (post[p][t]) arc(tr, pl, static_cast<uint32_t>(post[p][t]));
            }
        preAnalysed();
    }
};

// The canonical base of the solutions v of a.v = 0 (rows of a are the equations): one vector per
// free column x of the echelon form, with v_x != 0 and every other free entry 0, as a primitive
// integer vector whose first non-zero entry is positive.
std::vector<Vector> CanonicalBase(const Matrix& a, size_t cols) {
    std::vector<std::vector<Frac>> r;
    for (const Vector& row : a) {
        std::vector<Frac> f;
        for (int64_t v : row) f.emplace_back(v);
        r.push_back(f);
    }
    std::vector<int> pivotRow(cols, -1);
    size_t rank = 0;
    for (size_t c = 0; c < cols && rank < r.size(); ++c) {
        size_t k = rank;
        while (k < r.size() && r[k][c].z == 0) ++k;
        if (k == r.size()) continue;
        std::swap(r[k], r[rank]);
        const Frac piv = r[rank][c];
        for (Frac& f : r[rank]) f = f / piv;
        for (size_t i = 0; i < r.size(); ++i)
            if (i != rank && r[i][c].z != 0) {
                const Frac m = r[i][c];
                for (size_t j = 0; j < cols; ++j) r[i][j] = r[i][j] - m * r[rank][j];
            }
        pivotRow[c] = static_cast<int>(rank++);
    }
    std::vector<Vector> base;
    for (size_t x = 0; x < cols; ++x) {
        if (pivotRow[x] >= 0) continue;
        std::vector<Frac> v(cols, Frac(0));
        v[x] = Frac(1);
        for (size_t c = 0; c < cols; ++c)
            if (pivotRow[c] >= 0) v[c] = Frac(0) - r[static_cast<size_t>(pivotRow[c])][x];
        int64_t l = 1;
        for (const Frac& f : v) l = std::lcm(l, f.n);
        Vector iv;
        int64_t g = 0;
        for (const Frac& f : v) iv.push_back(f.z * (l / f.n)), g = std::gcd(g, iv.back());
        for (int64_t& i : iv) i /= g;
        const auto first = std::find_if(iv.begin(), iv.end(), [](int64_t i) { return i != 0; });
        if (*first < 0)
            for (int64_t& i : iv) i = -i;
        base.push_back(iv);
    }
    return base;
}

// Calls f with every vector of the given length whose entries lie in lo..hi; stops when f says so.
bool AnyVector(size_t len, int64_t lo, int64_t hi, const std::function<bool(const Vector&)>& f) {
    Vector v(len, lo);
    for (;;) {
        if (f(v)) return true;
        size_t i = 0;
        while (i < len && v[i] == hi) v[i++] = lo;
        if (i == len) return false;
        ++v[i];
    }
}

Matrix Transposed(const Matrix& c, size_t cols) {
    Matrix t(cols, Vector(c.size()));
    for (size_t i = 0; i < c.size(); ++i)
        for (size_t j = 0; j < cols; ++j) t[j][i] = c[i][j];
    return t;
}

// Stiemke's alternative for the equations a.v = 0 (rows of a): 'Y' when a vector v > 0 solves them,
// 'N' when some u gives u.a >= 0 and u.a != 0, '?' when neither turns up among small vectors.
char BruteCovering(const Matrix& a, size_t cols) {
    const bool positive = AnyVector(cols, 1, 4, [&](const Vector& v) {
        for (const Vector& row : a)
            if (std::inner_product(row.begin(), row.end(), v.begin(), int64_t{0}) != 0) return false;
        return true;
    });
    const bool alternative = AnyVector(a.size(), -2, 2, [&](const Vector& u) {
        bool nonZero = false;
        for (size_t j = 0; j < cols; ++j) {
            int64_t s = 0;
            for (size_t i = 0; i < a.size(); ++i) s += u[i] * a[i][j];
            if (s < 0) return false;
            nonZero = nonZero || s != 0;
        }
        return nonZero;
    });
    EXPECT_FALSE(positive && alternative) << "the test's own search is wrong";
    return positive ? 'Y' : alternative ? 'N' : '?';
}

} // namespace

// Random small nets, place and transition invariants: the base is the canonical one, every vector
// annihilates the incidence matrix, and the covering verdict agrees with the search.
TEST_F(Soundness, RandomNetsAgreeWithIndependentComputations) {
    std::mt19937 rng(20240611);
    int decided[2][2] = {{0, 0}, {0, 0}}; // [place][covered]
    int undecided = 0;
    for (int round = 0; round < 600; ++round) {
        const size_t np = 1 + rng() % 5, nt = 1 + rng() % 5;
        Matrix pre(np, Vector(nt)), post(np, Vector(nt));
        for (size_t p = 0; p < np; ++p)
            for (size_t t = 0; t < nt; ++t) {
                pre[p][t] = rng() % 5 == 0 ? 2 : rng() % 3 == 0;
                post[p][t] = rng() % 5 == 0 ? 2 : rng() % 3 == 0;
            }
        for (bool placeInv : {true, false}) {
            SCOPED_TRACE("round " + std::to_string(round) + (placeInv ? " place" : " transition"));
            ResetProperties(e);
            build(pre, post);
            const Matrix c = incidence();
            // Place invariants y solve y.C = 0 (one equation per transition), transition invariants
            // x solve C.x = 0 (one per place).
            const Matrix eqs = placeInv ? Transposed(c, nt) : c;
            const std::vector<uint32_t>& nodes = placeInv ? placeNrs : transNrs;
            ASSERT_TRUE(AutoINVARIANTS(e, placeInv, false, base));

            std::vector<Vector> got;
            for (const InvRec& inv : base.invs) {
                Vector v;
                for (uint32_t nr : nodes) v.push_back(inv.Vec(nr));
                for (const Vector& row : eqs)
                    EXPECT_EQ(std::inner_product(row.begin(), row.end(), v.begin(), int64_t{0}), 0);
                got.push_back(v);
            }
            std::vector<Vector> want = CanonicalBase(eqs, nodes.size());
            std::sort(got.begin(), got.end());
            std::sort(want.begin(), want.end());
            EXPECT_EQ(got, want);

            const char verdict = GetProp(e, placeInv ? prop::PInvariantCovered : prop::TInvariantCovered);
            const char brute = BruteCovering(eqs, nodes.size());
            if (brute == '?') {
                ++undecided;
                continue;
            }
            EXPECT_EQ(verdict, brute);
            ++decided[placeInv][brute == 'Y'];
        }
    }
    // The search must settle most nets, and both verdicts must occur on both sides.
    EXPECT_LT(undecided, 40);
    for (auto& side : decided)
        for (int n : side) EXPECT_GT(n, 10);
}

// A chain in which each transition turns one token into 1000: the place invariant needs the
// weights 1000^6 .. 1, beyond 32 bits; one place more needs 1000^7, beyond 64 bits, and the command
// fails with its message instead of giving a wrong base.
TEST_F(Soundness, LargeCoefficientsAndOverflow) {
    auto chain = [&](uint32_t places) {
        e.PN.INITPN();
        for (uint32_t i = 1; i <= places; ++i) place(i);
        for (uint32_t i = 1; i < places; ++i) {
            NDREC* t = trans(i);
            arc(e.PN.SEARCH(i, true), t);
            arc(t, e.PN.SEARCH(i + 1, true), 1000);
        }
        preAnalysed();
    };
    chain(7);
    ASSERT_TRUE(AutoINVARIANTS(e, true, false, base));
    ASSERT_EQ(base.invs.size(), 1u);
    int64_t w = 1;
    for (uint32_t i = 7; i >= 1; --i, w *= (i ? 1000 : 1)) EXPECT_EQ(base.invs[0].Vec(i), w) << i;
    EXPECT_EQ(GetProp(e, prop::PInvariantCovered), 'Y');

    ResetProperties(e);
    chain(8);
    const std::string before = report();
    term.out.clear();
    EXPECT_FALSE(AutoINVARIANTS(e, true, false, base));
    EXPECT_TRUE(base.empty());
    const std::string message = "Arithmetic overflow: the place-invariants need numbers beyond 64 bits.\n";
    EXPECT_EQ(report().substr(before.size()), message);
    EXPECT_EQ(term.out, message);
    EXPECT_EQ(GetProp(e, prop::PInvariantCovered), '?');
}

// Two invariants (K^2, K, 1, 0) and (K^2, K, 0, 1) with K = 3 000 000 000 fit in 64 bits, their sum
// does not: the base stands, the covering stays undecided and the covered places are listed.
TEST_F(Soundness, OverflowInTheCoveringLeavesThePropertyUnknown) {
    const uint32_t K = 3000000000u;
    NDREC *z = place(1), *a = place(2), *b = place(3), *c = place(4), *t0 = trans(1), *t = trans(2);
    arc(z, t0);
    arc(t0, a, K);
    arc(a, t);
    arc(t, b, K);
    arc(t, c, K);
    preAnalysed();
    ASSERT_TRUE(AutoINVARIANTS(e, true, false, base));
    ASSERT_EQ(base.invs.size(), 2u);
    const int64_t k = K;
    EXPECT_EQ(base.invs[0].entries, (std::vector<std::pair<uint32_t, int64_t>>{{1, k * k}, {2, k}, {3, 1}}));
    EXPECT_EQ(base.invs[1].entries, (std::vector<std::pair<uint32_t, int64_t>>{{1, k * k}, {2, k}, {4, 1}}));
    EXPECT_EQ(GetProp(e, prop::PInvariantCovered), '?');
    EXPECT_EQ(report(),
              "Arithmetic overflow: the covering by place-invariants is not decided.\n"
              "Covered (bounded) places:\n"
              "        1,   2,   3,   4,\n");
}

// Mutual exclusion, worked out by hand: the base has a vector with a negative entry, and the covering
// is found only after diagonalisation and the removal of the semipositive lines.
TEST_F(Soundness, HandWorkedMutualExclusion) {
    // Two processes p1/p2 and q1/q2 sharing a semaphore s: t1 takes s and p1 to p2, t2 returns
    // them; u1, u2 the same for q. Invariants p1+p2, q1+q2 and p2+q2+s cover every place.
    NDREC *p1 = place(1), *p2 = place(2), *q1 = place(3), *q2 = place(4), *s = place(5);
    NDREC *t1 = trans(1), *t2 = trans(2), *u1 = trans(3), *u2 = trans(4);
    arc(p1, t1), arc(s, t1), arc(t1, p2);
    arc(p2, t2), arc(t2, p1), arc(t2, s);
    arc(q1, u1), arc(s, u1), arc(u1, q2);
    arc(q2, u2), arc(u2, q1), arc(u2, s);
    preAnalysed();
    ASSERT_TRUE(AutoINVARIANTS(e, true, false, base));
    std::vector<Vector> got;
    for (const InvRec& inv : base.invs) {
        Vector v;
        for (uint32_t i = 1; i <= 5; ++i) v.push_back(inv.Vec(i));
        got.push_back(v);
    }
    // Equations: t1: -p1 + p2 - s = 0, u1: -q1 + q2 - s = 0 (t2, u2 repeat them). Pivots p1, q1;
    // free p2, q2, s. v(p2) = (1, 1, 0, 0, 0); v(q2) = (0, 0, 1, 1, 0); v(s) = (-1, 0, -1, 0, 1),
    // made positive at its first entry: (1, 0, 1, 0, -1).
    EXPECT_EQ(got, (std::vector<Vector>{{1, 1, 0, 0, 0}, {0, 0, 1, 1, 0}, {1, 0, 1, 0, -1}}));
    EXPECT_EQ(GetProp(e, prop::PInvariantCovered), 'Y');
}
