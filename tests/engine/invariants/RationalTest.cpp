#include <gtest/gtest.h>

#include <cstdint>

#include "engine/analyses/Rational.h"
#include "engine/core/FatalError.h"

using namespace torv;

TEST(Rational, OperationsGiveNormalForms) {
    const RATIONAL half{1, 2}, third{1, 3}, minusTwoThirds{-2, 3};
    RATIONAL r;
    A(half, third, r);
    EXPECT_EQ(r, (RATIONAL{5, 6}));
    S(third, half, r);
    EXPECT_EQ(r, (RATIONAL{-1, 6}));
    M(minusTwoThirds, RATIONAL{3, 4}, r);
    EXPECT_EQ(r, (RATIONAL{-1, 2}));
    D(half, minusTwoThirds, r);
    EXPECT_EQ(r, (RATIONAL{-3, 4}));
    A(half, RATIONAL{-1, 2}, r);
    EXPECT_EQ(r, (RATIONAL{0, 1}));
    RATIONAL q{6, -4};
    Normiere(q);
    EXPECT_EQ(q, (RATIONAL{-3, 2}));
    q = RATIONAL{0, -7};
    Normiere(q);
    EXPECT_EQ(q, (RATIONAL{0, 1}));
    EXPECT_TRUE(Kg(minusTwoThirds, third));
    EXPECT_TRUE(Kg(third, third));
    EXPECT_FALSE(Kg(half, third));
    EXPECT_EQ(ggT(-12, 18), 6);
    EXPECT_EQ(ggT(7, -1), 1);
}

// Exact results that fit are kept even when the unreduced intermediate values would not; results
// beyond 64 bits raise the overflow instead of wrapping.
TEST(Rational, RangeIsCheckedAfterCancelling) {
    const int64_t big = INT64_MAX / 3;
    RATIONAL r;
    M(RATIONAL{big, 7}, RATIONAL{7, big}, r);
    EXPECT_EQ(r, (RATIONAL{1, 1}));
    EXPECT_TRUE(Kg(RATIONAL{big, big - 1}, RATIONAL{big - 1, big - 2})); // products far beyond 64 bits
    EXPECT_THROW(M(RATIONAL{big, 1}, RATIONAL{4, 1}, r), InvOverflow);
    EXPECT_THROW(A(RATIONAL{INT64_MAX, 1}, RATIONAL{1, 1}, r), InvOverflow);
    EXPECT_THROW(chk::Mul(INT64_MAX / 2 + 1, 2), InvOverflow);
    EXPECT_THROW(chk::Sub(-INT64_MAX, 1), InvOverflow); // the smallest value counts as overflow
    EXPECT_EQ(chk::Add(INT64_MAX - 1, 1), INT64_MAX);
    EXPECT_THROW(D(RATIONAL{1, 1}, RATIONAL{0, 1}, r), FatalError);
}
