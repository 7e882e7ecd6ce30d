/*
 * Tests the set, step and bag containers. PTREC is a set of numbers kept as words and trimmed of
 * empty trailing words. TrListR keeps transition numbers sorted without repeats. NBagRec maps
 * places to multiplicities. Each test builds values through the insert functions, then checks the
 * operations against hand-worked results.
 */
#include <gtest/gtest.h>

#include "engine/net/Bags.h"
#include "engine/net/Sets.h"
#include "engine/net/Steps.h"

using namespace torv;

TEST(Sets, GrowAndShrinkKeepTheCanonicalForm) {
    PTREC s;
    INEXCL(s, 192, true);
    EXPECT_EQ(s.words().size(), 7u); // 192 lies in the second block of six words
    EXPECT_TRUE(EL(192, s));
    EXPECT_FALSE(EL(191, s));
    INEXCL(s, 192, false);
    // Removing the only element must trim the words back to the empty form, so it equals a default
    // PTREC.
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(EQUAL(s, PTREC{}));
    INEXCL(s, 5000, false); // excluding from a missing block does nothing
    EXPECT_TRUE(s.empty());
}

TEST(Sets, Operations) {
    PTREC a, b;
    for (uint32_t n : {1u, 40u, 300u}) INEXCL(a, n, true);
    for (uint32_t n : {40u, 300u}) INEXCL(b, n, true);
    EXPECT_TRUE(INCLUSIO(b, a));
    EXPECT_FALSE(INCLUSIO(a, b));
    EXPECT_TRUE(NonEmptyInters(a, b));
    EXPECT_EQ(MINEL(a), 1u);
    EXPECT_EQ(MAXEL(a), 300u);
    PTREC d = a;
    DIFF(d, b);
    EXPECT_EQ(d.count(), 1u);
    EXPECT_TRUE(EL(1, d));
    EXPECT_EQ(d.words().size(), 1u); // trailing empty words dropped
    PTREC i = d;
    INTERS(i, b);
    EXPECT_TRUE(i.empty());
    UNION(d, b);
    EXPECT_TRUE(EQUAL(d, a));
}

TEST(Steps, SortedWithoutRepetition) {
    TrListR s;
    // The second 5 is ignored and each insert keeps the order.
    for (uint32_t t : {5u, 2u, 9u, 5u}) StepInsert(t, s);
    EXPECT_EQ(s.Trs, (std::vector<uint32_t>{2, 5, 9}));
    TrListR o;
    StepInsert(9, o);
    StepInsert(10, o);
    EXPECT_TRUE(NonEmptyStepInters(s, o));
    TrListR u = CopyStep(s);
    StepUnion(u, o);
    EXPECT_EQ(u.Trs, (std::vector<uint32_t>{2, 5, 9, 10}));
    StepDiff(u, s);
    EXPECT_EQ(u.Trs, (std::vector<uint32_t>{10}));
    EXPECT_FALSE(StepInclusion(o, s));
    StepRemove(10, o);
    EXPECT_TRUE(StepInclusion(o, s));
}

TEST(Bags, IncludeExclude) {
    NBagRec b;
    // The arguments are the place, a count, include or exclude, and the bag. Place 3 added after 7
    // still comes first, since the bag is kept sorted by place.
    NBagINEXCL(7, 5, true, b);
    NBagINEXCL(3, 1, true, b);
    EXPECT_EQ(b.e.front().PL, 3u);
    // Excluding 2 of 5 leaves 3. Excluding 5 of those 3 then removes place 7 completely.
    NBagINEXCL(7, 2, false, b);
    EXPECT_EQ(NBagMult(7, b), 3u);
    NBagINEXCL(7, 5, false, b);
    EXPECT_FALSE(NBagEL(7, b));
    // BagRemoveAll removes the place whatever its multiplicity.
    NBagINEXCL(3, BagRemoveAll, false, b);
    EXPECT_TRUE(b.empty());
}

TEST(Bags, SetOperations) {
    NBagRec a, b;
    NBagINEXCL(1, 2, true, a);
    NBagINEXCL(4, 1, true, a);
    NBagINEXCL(4, 3, true, b);
    EXPECT_FALSE(NBagInclusion(a, b));
    // The union adds multiplicities: place 4 has 1 in a and 3 in b, giving 4.
    NBagRec u = NBagUnion(a, b);
    EXPECT_EQ(NBagMult(4, u), 4u);
    EXPECT_EQ(NBagMult(1, u), 2u);
    EXPECT_TRUE(NBagInclusion(a, u));
    // The intersection keeps only places found in both bags, here place 4.
    NBagRec i = NBagInters(a, b);
    ASSERT_EQ(i.size(), 1u);
    EXPECT_EQ(i.e[0].PL, 4u);
    PTREC s = NBagSupport(u);
    EXPECT_TRUE(EL(1, s) && EL(4, s) && s.count() == 2);
}
