// The invariant commands on large bases: a stop request is seen in every phase, the work stays within
// the engine's memory budget, and the table of a huge base is bounded.
#include <gtest/gtest.h>

#include <string>

#include "InvFixture.h"
#include "engine/firing/StateSpace.h"

using namespace torv;
using namespace torv::test;

namespace {

struct InvariantLimits : InvFixture {
    // n places without arcs: n place invariants of one place each, and the net is covered by them.
    void isolatedPlaces(uint32_t n) {
        for (uint32_t i = 1; i <= n; ++i) place(i);
        preAnalysed();
    }
    // t1 and t2 both move a token from p1 to p2, and n transitions t3.. have no arcs: the transition
    // invariants are (1, -1) on t1, t2 and one invariant per transition without arcs. The column of t2
    // sums to -1, so the covering needs work lines over all n + 2 transitions.
    void parallelAndIsolatedTransitions(uint32_t n) {
        NDREC *p1 = place(1), *p2 = place(2), *t1 = trans(1), *t2 = trans(2);
        arc(p1, t1), arc(t1, p2), arc(p1, t2), arc(t2, p2);
        for (uint32_t i = 3; i < n + 3; ++i) trans(i);
        preAnalysed();
    }
    // Answers every stop poll from the k-th on with a stop request; counts the polls.
    void stopFromPoll(uint64_t k) {
        polls = 0;
        e.io.Notify = [this, k](NotifyInfoType what) {
            if (what == NotifyInfoType::askStop && ++polls >= k) e.io.NotifyInfo.bool_ = true;
        };
    }
    uint64_t polls = 0;
};

} // namespace

// The covering of a base of 3000 invariants is decided after the base is found. A stop request made
// at the first poll after the base was found leaves the property unknown; the base stands and the
// command goes on with its analysis lines.
TEST_F(InvariantLimits, StopRequestAfterTheBaseReachesTheCovering) {
    isolatedPlaces(3000);
    Props(e).PROP[prop::PInvariantCovered] = 'N'; // known: the covering is skipped
    stopFromPoll(UINT64_MAX);
    ASSERT_TRUE(AutoINVARIANTS(e, true, false, base));
    const uint64_t basePolls = polls;
    ASSERT_GE(basePolls, 1u);

    Props(e).PROP[prop::PInvariantCovered] = '?';
    stopFromPoll(basePolls + 1);
    ASSERT_TRUE(AutoINVARIANTS(e, true, false, base));
    EXPECT_EQ(base.invs.size(), 3000u);
    EXPECT_EQ(polls, basePolls + 1); // nothing polls after the stop
    EXPECT_EQ(GetProp(e, prop::PInvariantCovered), '?');
    const std::string r = report();
    EXPECT_EQ(r.find("Covering place-invariant:"), std::string::npos);
    EXPECT_NE(r.find("Covered (bounded) places:"), std::string::npos) << r.substr(0, 300);

    // Without a stop the same base is found covered.
    stopFromPoll(UINT64_MAX);
    ASSERT_TRUE(AutoINVARIANTS(e, true, false, base));
    EXPECT_EQ(GetProp(e, prop::PInvariantCovered), 'Y');
    EXPECT_GT(polls, basePolls);
}

// With a small memory budget each stage ends with its own message and gives back what it charged.
TEST_F(InvariantLimits, MemoryBudgetEndsTheCommandCleanly) {
    parallelAndIsolatedTransitions(300);
    MemBudget& budget = Space(e).budget;
    const size_t used = budget.used();
    struct Case {
        size_t extra;       // bytes the budget allows beyond what is in use
        const char* shown;  // the message on the console
        bool computed;      // the command found the base
    } cases[] = {
        {1000, " no memory free", false},             // the incidence matrix (about 15 KB) does not fit
        {20000, " No space", false},                  // the base (about 15 KB more) does not fit
        {100000, "Sorry, not enough space.", true},  // the work lines of the covering (about 740 KB) do not
    };
    for (const Case& c : cases) {
        budget.setLimit(used + c.extra);
        term.out.clear();
        EXPECT_EQ(AutoINVARIANTS(e, false, false, base), c.computed) << c.extra;
        EXPECT_NE(term.out.find(c.shown), std::string::npos) << c.extra << ": " << term.out;
        EXPECT_EQ(base.invs.size(), c.computed ? 301u : 0u) << c.extra;
        EXPECT_EQ(GetProp(e, prop::TInvariantCovered), '?') << c.extra;
        EXPECT_EQ(budget.used(), used) << c.extra;
    }
    budget.setLimit(0);
    ASSERT_TRUE(AutoINVARIANTS(e, false, false, base));
    EXPECT_EQ(GetProp(e, prop::TInvariantCovered), 'N'); // t2 is never positive
}

// 1200 places without arcs: 1200 invariants over 1200 places. The table keeps within a million
// entries: 1,000,000 / 1200 = 833 invariants are listed, and a line says so.
TEST_F(InvariantLimits, TableOfAHugeBaseIsBounded) {
    isolatedPlaces(1200);
    ASSERT_TRUE(AutoINVARIANTS(e, true, false, base));
    ASSERT_EQ(base.invs.size(), 1200u);
    term.out.clear();
    AutoOutputInv(e, true, 'T', base);
    const std::string r = report();
    EXPECT_NE(r.find("\n 833|"), std::string::npos);
    EXPECT_EQ(r.find("\n 834|"), std::string::npos);
    const std::string note = "Only the first 833 of the 1200 place-invariants are listed.\n";
    ASSERT_GE(r.size(), note.size());
    EXPECT_EQ(r.substr(r.size() - note.size() - 1), "\n" + note); // after the table's last line end
    EXPECT_NE(term.out.find("Only the first 833 of the 1200 place-invariants are listed."), std::string::npos);
}
