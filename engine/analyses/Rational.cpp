/*
 * Checked 64-bit operations and rational arithmetic both compute in 128 bits and narrow only at
 * the end. Make normalises the sign, cancels the gcd and then narrows. A, S, M and D route their
 * results through Make, after shortcuts for zero and ±1 operands. Any value outside ±Top ends the
 * computation with InvOverflow.
 */
#include "engine/analyses/Rational.h"

#include "engine/core/FatalError.h"

namespace torv {

namespace {

__extension__ typedef __int128 Wide;
__extension__ typedef unsigned __int128 UWide;

constexpr int64_t Top = INT64_MAX; // the symmetric range is -Top..Top

int64_t Narrow(Wide v) {
    // INT64_MIN is rejected as well, so negating any accepted value stays in range.
    if (v > Top || v < -Top) throw InvOverflow();
    return static_cast<int64_t>(v);
}

UWide Mag(Wide v) { return v < 0 ? static_cast<UWide>(-v) : static_cast<UWide>(v); }

// Euclid's algorithm: WideGcd(a, 0) is a, and WideGcd(0, 0) is 0.
UWide WideGcd(UWide a, UWide b) {
    while (b != 0) {
        const UWide t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// Brings z/n (n != 0) to normal form, exactly in 128 bits, and only then checks the range: a result
// that fits after cancelling is never refused because an unreduced intermediate value was large.
RATIONAL Make(Wide z, Wide n) {
    // The sign moves to the numerator: 3/-6 becomes -3/6, cancels by 3 and gives -1/2.
    if (n < 0) {
        z = -z;
        n = -n;
    }
    if (z == 0) return RATIONAL{0, 1};
    const UWide g = WideGcd(Mag(z), static_cast<UWide>(n));
    if (g > 1) {
        z /= static_cast<Wide>(g);
        n /= static_cast<Wide>(g);
    }
    return RATIONAL{Narrow(z), Narrow(n)};
}

} // namespace

namespace chk {
// Two 64-bit operands cannot overflow 128 bits, so only Narrow can refuse the result.
int64_t Add(int64_t a, int64_t b) { return Narrow(static_cast<Wide>(a) + b); }
int64_t Sub(int64_t a, int64_t b) { return Narrow(static_cast<Wide>(a) - b); }
int64_t Mul(int64_t a, int64_t b) { return Narrow(static_cast<Wide>(a) * b); }
int64_t Gcd(int64_t a, int64_t b) {
    // The gcd is at most the larger magnitude, so it fits back into 64 bits.
    return static_cast<int64_t>(WideGcd(Mag(a), Mag(b))); // both within the symmetric range
}
} // namespace chk

int64_t ggT(int64_t a, int64_t b) {
    if (a == 1 || a == -1 || b == 1 || b == -1) return 1;
    return chk::Gcd(a, b);
}

RATIONAL Ratio(int64_t i) { return RATIONAL{i, 1}; }

void Normiere(RATIONAL& q) { q = Make(q.z, q.n); }

void A(const RATIONAL& a, const RATIONAL& b, RATIONAL& res) {
    // A zero operand returns the other one as it stands, without renormalising it.
    if (a.z == 0) {
        res = b;
        return;
    }
    if (b.z == 0) {
        res = a;
        return;
    }
    const Wide g = ggT(a.n, b.n);
    // Dividing by g first keeps the denominator at the lcm: 1/6 + 1/4 has g = 2, numerator 1*2 +
    // 1*3 = 5, denominator 3*4 = 12, giving 5/12.
    res = Make(static_cast<Wide>(a.z) * (b.n / g) + static_cast<Wide>(b.z) * (a.n / g), static_cast<Wide>(a.n / g) * b.n);
}

void S(const RATIONAL& a, const RATIONAL& b, RATIONAL& res) {
    if (b.z == 0) {
        res = a;
        return;
    }
    // Because the range is symmetric, negating b.z cannot overflow.
    A(a, RATIONAL{-b.z, b.n}, res);
}

void M(const RATIONAL& a, const RATIONAL& b, RATIONAL& res) {
    if (a.z == 0 || b.z == 0) {
        res = RATIONAL{0, 1};
        return;
    }
    // Example: (2/3) * (9/4) gives 18/12, which Make reduces to 3/2.
    res = Make(static_cast<Wide>(a.z) * b.z, static_cast<Wide>(a.n) * b.n);
}

void D(const RATIONAL& a, const RATIONAL& b, RATIONAL& res) {
    if (b.z == 0) throw FatalError("rational division by zero");
    if (a.z == 0 || (b.z == 1 && b.n == 1)) {
        res = a;
        return;
    }
    if (b.z == -1 && b.n == 1) {
        res = RATIONAL{-a.z, a.n};
        return;
    }
    // A negative b.z is moved to the numerator by Make: (1/2) / (-3/4) gives 4/-6, then -2/3.
    res = Make(static_cast<Wide>(a.z) * b.n, static_cast<Wide>(a.n) * b.z);
}

bool Kg(const RATIONAL& a, const RATIONAL& b) {
    // Cross-multiplying keeps the order only because both denominators are positive.
    return static_cast<Wide>(a.z) * b.n <= static_cast<Wide>(b.z) * a.n; // denominators are positive
}

bool G(const RATIONAL& a, const RATIONAL& b) { return a == b; }

} // namespace torv
