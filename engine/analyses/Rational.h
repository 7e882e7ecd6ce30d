#pragma once
// Exact arithmetic for the invariant computation: checked 64-bit integers and normalised rationals
// (RatArith). Every result is exact or the computation ends with InvOverflow; a wrong number is
// never produced.
#include <cstdint>
#include <stdexcept>

namespace torv {

// A value of the invariant computation left the 64-bit range. Caught by the entry points of the
// invariant module, never beyond them.
struct InvOverflow : std::runtime_error {
    InvOverflow() : std::runtime_error("invariant arithmetic overflow") {}
};

// Checked 64-bit operations. The range is kept symmetric (the smallest 64-bit value counts as an
// overflow), so negation and absolute values never overflow afterwards.
namespace chk {
int64_t Add(int64_t a, int64_t b);
int64_t Sub(int64_t a, int64_t b);
int64_t Mul(int64_t a, int64_t b);
// Greatest common divisor of |a| and |b|; 0 only when both are 0.
int64_t Gcd(int64_t a, int64_t b);
} // namespace chk

// A rational number; in normal form n > 0, gcd(|z|, n) = 1 and zero is 0/1.
struct RATIONAL {
    int64_t z = 0;
    int64_t n = 1;
    friend bool operator==(const RATIONAL&, const RATIONAL&) = default;
};

// Greatest common divisor of |a| and |b|; 1 at once when either is +-1. Neither may be 0.
int64_t ggT(int64_t a, int64_t b);
RATIONAL Ratio(int64_t i);
void Normiere(RATIONAL& q);
void A(const RATIONAL& a, const RATIONAL& b, RATIONAL& res); // res := a + b
void S(const RATIONAL& a, const RATIONAL& b, RATIONAL& res); // res := a - b
void M(const RATIONAL& a, const RATIONAL& b, RATIONAL& res); // res := a * b
// res := a / b. Division by zero is a fault of the caller and ends the analyzer (FatalError).
void D(const RATIONAL& a, const RATIONAL& b, RATIONAL& res);
bool Kg(const RATIONAL& a, const RATIONAL& b); // a <= b
bool G(const RATIONAL& a, const RATIONAL& b);  // a = b (both normalised)

} // namespace torv
