#include "engine/firing/Weighting.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace torv {

namespace {

// The linear program is solved in floating point on a dense tableau; nets whose tableau would be
// larger than this many entries are left to the exact quick check alone.
constexpr size_t MaxTableau = 6'000'000;
constexpr double Eps = 1e-9;

// y·C(t) <= 0 for every transition, in exact arithmetic (weights by place number).
bool NonIncreasing(const std::vector<int64_t>& w, const std::vector<Effect>& effects) {
    for (const Effect& eff : effects) {
        __int128 s = 0;
        for (const auto& [p, d] : eff) s += static_cast<__int128>(w[p]) * d;
        if (s > 0) return false;
    }
    return true;
}

// Maximises c·x subject to A x <= b, x >= 0, with b >= 0 (the origin is feasible), by the simplex
// method with Bland's rule, which cannot cycle on the many degenerate vertices these programs have.
// The tableau holds the rows of A with the slack columns and b last. False when it gives up.
class Simplex {
public:
    Simplex(size_t rows, size_t vars) : m_(rows), n_(vars), w_(vars + rows + 1), t_(rows * w_, 0.0), obj_(w_, 0.0), basis_(rows) {
        for (size_t i = 0; i < m_; ++i) {
            at(i, n_ + i) = 1.0;
            basis_[i] = n_ + i;
        }
    }
    double& at(size_t i, size_t j) { return t_[i * w_ + j]; }
    double& rhs(size_t i) { return at(i, w_ - 1); }
    void cost(size_t j, double c) { obj_[j] = -c; }

    bool maximise(size_t maxPivots) {
        for (size_t pivots = 0; pivots < maxPivots; ++pivots) {
            size_t enter = w_;
            for (size_t j = 0; j + 1 < w_; ++j)
                if (obj_[j] < -Eps) {
                    enter = j;
                    break;
                }
            if (enter == w_) return true;
            size_t leave = m_;
            double best = 0;
            for (size_t i = 0; i < m_; ++i) {
                const double a = at(i, enter);
                if (a <= Eps) continue;
                const double r = rhs(i) / a;
                if (leave == m_ || r < best - Eps || (r <= best + Eps && basis_[i] < basis_[leave])) {
                    leave = i;
                    best = r;
                }
            }
            if (leave == m_) return false; // unbounded: cannot happen with the bounds given
            pivot(leave, enter);
        }
        return false;
    }
    // The value of variable j at the current vertex.
    double value(size_t j) const {
        for (size_t i = 0; i < m_; ++i)
            if (basis_[i] == j) return t_[i * w_ + w_ - 1];
        return 0.0;
    }

private:
    void pivot(size_t r, size_t c) {
        double* pr = &t_[r * w_];
        const double inv = 1.0 / pr[c];
        for (size_t j = 0; j < w_; ++j) pr[j] *= inv;
        pr[c] = 1.0;
        auto eliminate = [&](double* row) {
            const double f = row[c];
            if (f == 0.0) return;
            for (size_t j = 0; j < w_; ++j) row[j] -= f * pr[j];
            row[c] = 0.0;
        };
        for (size_t i = 0; i < m_; ++i)
            if (i != r) eliminate(&t_[i * w_]);
        eliminate(obj_.data());
        basis_[r] = c;
    }

    size_t m_, n_, w_;
    std::vector<double> t_, obj_;
    std::vector<size_t> basis_;
};

// The fraction p/q with q <= maxDen nearest to x >= 0 (continued fractions).
std::pair<int64_t, int64_t> Rational(double x, int64_t maxDen) {
    int64_t p0 = 0, q0 = 1, p1 = 1, q1 = 0;
    double v = x;
    for (int k = 0; k < 40; ++k) {
        const double a = std::floor(v);
        if (a > 1e12) break;
        const int64_t ai = static_cast<int64_t>(a);
        const int64_t p2 = ai * p1 + p0, q2 = ai * q1 + q0;
        if (q2 > maxDen) break;
        p0 = p1, q0 = q1, p1 = p2, q1 = q2;
        const double frac = v - a;
        if (frac < 1e-12 || std::fabs(static_cast<double>(p1) / static_cast<double>(q1) - x) < 1e-12) break;
        v = 1.0 / frac;
    }
    if (q1 == 0) return {0, 1};
    return {p1, q1};
}

} // namespace

std::vector<uint8_t> NonIncreasingSupport(const std::vector<uint32_t>& places, uint32_t maxPlace,
                                          const std::vector<Effect>& effects) {
    std::vector<uint8_t> support(static_cast<size_t>(maxPlace) + 1, 0);
    std::vector<int64_t> w(support.size(), 0);
    for (uint32_t p : places) w[p] = 1;
    if (NonIncreasing(w, effects)) { // no transition puts out more tokens than it takes
        for (uint32_t p : places) support[p] = 1;
        return support;
    }

    // Places that no transition changes may weigh anything; the program is over the others.
    std::vector<uint32_t> col(support.size(), UINT32_MAX), lpPlaces;
    std::vector<const Effect*> rows;
    for (const Effect& eff : effects) {
        if (eff.empty()) continue;
        rows.push_back(&eff);
        for (const auto& [p, d] : eff) {
            (void)d;
            if (col[p] == UINT32_MAX) {
                col[p] = static_cast<uint32_t>(lpPlaces.size());
                lpPlaces.push_back(p);
            }
        }
    }
    const size_t np = lpPlaces.size();
    std::vector<int64_t> found(support.size(), 0);
    for (uint32_t p : places)
        if (col[p] == UINT32_MAX) found[p] = 1;

    // A solution in floating point counts once rounded to small fractions and checked exactly.
    auto proven = [&](const std::vector<double>& y) {
        double top = 0;
        for (double v : y) top = std::max(top, v);
        if (top <= Eps) return false;
        std::vector<std::pair<int64_t, int64_t>> q(np);
        int64_t lcm = 1;
        for (size_t k = 0; k < np; ++k) {
            q[k] = y[k] / top > 1e-7 ? Rational(y[k] / top, 100000) : std::pair<int64_t, int64_t>{0, 1};
            lcm = std::lcm(lcm, q[k].second);
            if (lcm > (int64_t{1} << 40)) return false;
        }
        for (size_t k = 0; k < np; ++k) found[lpPlaces[k]] = q[k].first * (lcm / q[k].second);
        if (!NonIncreasing(found, effects)) return false;
        for (uint32_t p : places) support[p] = found[p] > 0;
        return true;
    };

    // Maximise the sum of y over the places not yet given weight, with y_p <= 1, y >= 0 and
    // y·C(t) <= 0, and add the solution to the ones before (a sum of such weightings is one, with
    // the union of their supports). A round that gives none of its places weight proves that no
    // weighting can: the sum then has the largest support. Each round adds at least one place.
    const size_t m1 = rows.size() + np;
    if (m1 * (np + m1 + 1) <= MaxTableau) {
        std::vector<double> sum(np, 0.0);
        std::vector<uint8_t> open(np, 1);
        for (size_t round = 0; round < np; ++round) {
            Simplex lp(m1, np);
            size_t r = 0;
            for (const Effect* eff : rows) {
                for (const auto& [p, d] : *eff) lp.at(r, col[p]) = static_cast<double>(d);
                ++r;
            }
            for (size_t k = 0; k < np; ++k, ++r) {
                lp.at(r, k) = 1.0;
                lp.rhs(r) = 1.0;
            }
            for (size_t k = 0; k < np; ++k) lp.cost(k, open[k] ? 1.0 : 0.0);
            if (!lp.maximise(50 * (m1 + np) + 1000)) break;
            bool more = false, left = false;
            for (size_t k = 0; k < np; ++k) {
                const double v = lp.value(k);
                sum[k] += v;
                if (open[k] && v > 1e-7) open[k] = 0, more = true;
                left = left || open[k];
            }
            if (!more || !left) break;
        }
        if (proven(sum)) return support;
    }
    // Without a proven weighting over the changed places, only the places no transition changes
    // are certain (they never differ between a marking and its ancestors).
    for (uint32_t p : places) support[p] = col[p] == UINT32_MAX;
    return support;
}

} // namespace torv
