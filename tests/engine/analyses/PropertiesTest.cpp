/*
 * Tests how net properties are settled by number to 'Y' or 'N': the sentence each value yields,
 * that a value is announced once, how a contradicting value is reported, and the rules by which
 * settling one property settles others. AnalysisFixture supplies the engine `e`, the `announced`
 * list, the terminal output `term.out`, `results` and `report()`. RunRules drives the rule tables,
 * and each case starts again from reset properties. Under Profile::InProcess, extra rules apply
 * that the default profile leaves out.
 */
#include <gtest/gtest.h>

#include "AnalysisFixture.h"
#include "engine/analyses/Properties.h"

using namespace torv;
using namespace torv::test;

namespace {

// Uses the fixture's default profile. The last two DerivationRules cases show that the in-process
// rules do not fire under it.
struct Properties : AnalysisFixture {};
struct InProcessProperties : AnalysisFixture {
    // Profile::InProcess enables the rules checked in ThreeMoreRules.
    InProcessProperties() : AnalysisFixture(Profile::InProcess) {}
};

// One settlement with the values known before it, and every announcement it must cause, in order.
struct RuleCase {
    const char* name;
    Announcements known;
    uint32_t nr;
    char value;
    Announcements expected;
};

// `f` is not used; the case runs only against `e` and `announced`.
void RunRules(AnalysisFixture& f, Engine& e, const RuleCase& c, Announcements& announced) {
    SCOPED_TRACE(c.name);
    ResetProperties(e);
    // Known values are written straight into the PROP array. This seeds them without announcing
    // them or deriving anything from them.
    for (auto [nr, v] : c.known) Props(e).PROP[nr] = v;
    // Drops announcements left from earlier cases, so the comparison sees only what this one
    // settlement causes.
    announced.clear();
    SetProp(e, c.nr, c.value);
    // Compared as a sequence, so order matters. For example, "9 no" must announce 9, 10, 18, 7, 27
    // in that order.
    EXPECT_EQ(announced, c.expected);
    // Every announced value must also be stored, not just reported.
    for (auto [nr, v] : c.expected) EXPECT_EQ(GetProp(e, nr), v) << "property " << nr;
    (void)f;
}

} // namespace

TEST_F(Properties, SentencesOfBothValues) {
    struct Case {
        uint32_t nr;
        char value;
        const char* sentence;
    } cases[] = {
        {9, 'N', "The net is not bounded."},
        {9, 'Y', "The net is bounded."},
        {12, 'N', "The net has no dead reachable states."},
        {3, 'Y', "The net has spontaneous transitions without pre-place and pre-condition."},
        {14, 'Y', "The net has dead transitions at the initial marking."},
        {25, 'Y', "The net has no nonempty clean trap."},
        {25, 'N', "The net has a nonempty clean trap."},
        {11, 'Y', "The net is reversible (resetable)."},
        {17, 'N', "The net is not live, if dead transitions are ignored."},
        {26, 'N', "The net is not covered by one minimal T-invariant."},
        {21, 'Y', ""},
        {0, 'Y', ""},
        {30, 'Y', ""},
    };
    // Properties 21, 0 and 30 yield an empty sentence for 'Y'.
    for (const Case& c : cases) EXPECT_EQ(PropSentence(e, c.nr, c.value), c.sentence) << c.nr;
    // Token type 'C' switches to coloured wording: "dead transitions" becomes "dead transition
    // colours".
    e.opts.TOKTYP = 'C';
    EXPECT_EQ(PropSentence(e, 14, 'Y'), "The net has dead transition colours at the initial marking.");
}

// Settling properties 12 and 13 yields two report lines and two terminal lines, but only 12 adds
// an entry to `results`.
TEST_F(Properties, SettlingStatesAnnouncesOnceAndKeepsTheValue) {
    SetProp(e, 12, 'N');
    SetProp(e, 12, 'N'); // already known: nothing
    SetProp(e, 13, 'Y');
    EXPECT_EQ(announced, (Announcements{{12, 'N'}, {13, 'Y'}}));
    EXPECT_EQ(report(), "The net has no dead reachable states.\nThe net has bad reachable states.\n");
    EXPECT_EQ(term.out, "The net has no dead reachable states.\nThe net has bad reachable states.\n");
    EXPECT_EQ(results, (std::vector<std::string>{"dead_states=false"}));
}

TEST_F(Properties, ContradictionIsReportedAndTheNewValueWins) {
    // The derived values come from the "9 no" rule. Among them is 7 'N', which produces the "not
    // safe" line that the report check below expects before the inconsistency.
    SetProp(e, 9, 'N'); // derives 10, 18, 7 and 27 no
    announced.clear();
    term.out.clear();
    SetProp(e, 9, 'Y');
    EXPECT_EQ(GetProp(e, 9), 'Y');
    // Announced twice: once for the change and once by the repeated settlement.
    EXPECT_EQ(announced, (Announcements{{9, 'Y'}, {9, 'Y'}}));
    const std::string rep = report();
    EXPECT_NE(rep.find("The net is not safe.\nInconsistency: Reset of property 9 N->Y.\nThe net is bounded.\n"),
              std::string::npos)
        << rep;
    // The terminal pads the property number to two columns ("property  9"), while the report
    // writes "property 9".
    EXPECT_EQ(term.out, "Inconsistency: Reset of property  9 N->Y.\nThe net is bounded.\n");
}

TEST_F(Properties, ResetInATimedNetBlamesTheTimeAssignment) {
    // In a timed net the reset message drops the "Inconsistency:" prefix and adds the
    // time-assignment hint.
    e.opts.TIMED = true;
    SetProp(e, 24, 'Y');
    SetProp(e, 24, 'N');
    EXPECT_EQ(report(), "The net is marked with exactly one token.\n"
                        "Reset of property 24 Y->N (maybe because time assignment has changed).\n"
                        "The net is not marked with exactly one token.\n");
    EXPECT_NE(term.out.find("Reset of property 24 Y->N (maybe because time assignment has changed).\n"),
              std::string::npos);
}

TEST_F(Properties, DerivationRules) {
    // Each case gives a name, the values seeded beforehand, the property and value settled, and
    // every expected announcement in order. For example, "1 yes" with 22 'N' and 24 'Y' known also
    // settles 16 'N', 18 'N' and 27 'Y', beyond the 10 and 9 that "1 yes alone" gives.
    const RuleCase cases[] = {
        {"1 yes", {{22, 'N'}, {24, 'Y'}}, 1, 'Y', {{1, 'Y'}, {10, 'Y'}, {9, 'Y'}, {16, 'N'}, {18, 'N'}, {27, 'Y'}}},
        {"1 yes alone", {}, 1, 'Y', {{1, 'Y'}, {10, 'Y'}, {9, 'Y'}}},
        {"2 yes", {}, 2, 'Y', {{2, 'Y'}, {15, 'Y'}}},
        {"7 yes", {}, 7, 'Y', {{7, 'Y'}, {10, 'Y'}, {9, 'Y'}}},
        {"9 yes, live", {{16, 'Y'}}, 9, 'Y', {{9, 'Y'}, {8, 'Y'}, {18, 'Y'}}},
        {"9 yes alone", {}, 9, 'Y', {{9, 'Y'}}},
        {"9 no", {}, 9, 'N', {{9, 'N'}, {10, 'N'}, {18, 'N'}, {7, 'N'}, {27, 'N'}}},
        {"10 yes", {}, 10, 'Y', {{10, 'Y'}, {9, 'Y'}}},
        {"11 yes, no dead transitions", {{14, 'N'}}, 11, 'Y', {{11, 'Y'}, {12, 'N'}, {16, 'Y'}, {17, 'Y'}, {8, 'Y'}}},
        {"11 yes alone", {}, 11, 'Y', {{11, 'Y'}, {12, 'N'}}},
        {"12 yes", {}, 12, 'Y', {{12, 'Y'}, {16, 'N'}, {18, 'N'}, {11, 'N'}}},
        {"14 yes", {}, 14, 'Y', {{14, 'Y'}, {16, 'N'}, {18, 'N'}}},
        {"14 no, reversible", {{11, 'Y'}}, 14, 'N', {{14, 'N'}, {16, 'Y'}, {12, 'N'}, {17, 'Y'}}},
        {"14 no, not live", {{16, 'N'}}, 14, 'N', {{14, 'N'}, {17, 'N'}}},
        {"15 no", {}, 15, 'N', {{15, 'N'}, {2, 'N'}}},
        {"16 yes, bounded", {{9, 'Y'}}, 16, 'Y', {{16, 'Y'}, {14, 'N'}, {12, 'N'}, {17, 'Y'}, {18, 'Y'}, {8, 'Y'}}},
        {"16 no", {}, 16, 'N', {{16, 'N'}, {18, 'N'}}},
        // The two conclusions left open: not live without dead transitions is not reversible, not
        // live but reversible has a dead transition.
        {"16 no, no dead transitions", {{14, 'N'}}, 16, 'N', {{16, 'N'}, {18, 'N'}, {11, 'N'}}},
        {"16 no, reversible", {{11, 'Y'}}, 16, 'N', {{16, 'N'}, {18, 'N'}, {14, 'Y'}}},
        {"17 yes, no dead transitions", {{14, 'N'}}, 17, 'Y', {{17, 'Y'}, {16, 'Y'}, {12, 'N'}}},
        {"17 no", {}, 17, 'N', {{17, 'N'}, {16, 'N'}, {18, 'N'}}},
        {"18 yes", {}, 18, 'Y', {{18, 'Y'}, {16, 'Y'}, {14, 'N'}, {12, 'N'}, {17, 'Y'}, {9, 'Y'}, {8, 'Y'}}},
        {"22 yes, one token", {{24, 'Y'}}, 22, 'Y', {{22, 'Y'}, {1, 'Y'}, {10, 'Y'}, {9, 'Y'}, {27, 'Y'}}},
        {"27 yes", {}, 27, 'Y', {{27, 'Y'}, {9, 'Y'}}},
        {"settlements without consequences", {}, 23, 'Y', {{23, 'Y'}}},
        // The in-process rules do not apply here.
        {"9 yes, not live and bounded", {{18, 'N'}}, 9, 'Y', {{9, 'Y'}}},
        {"18 no, bounded", {{9, 'Y'}}, 18, 'N', {{18, 'N'}}},
    };
    for (const RuleCase& c : cases) RunRules(*this, e, c, announced);
}

TEST_F(Properties, LiveColouredNetIsWeaklyAndCollectivelyLive) {
    // With coloured tokens, settling 16 to yes also settles 19 and 20 to yes. Because 9 is
    // unknown, 18 and 8 stay unsettled.
    e.opts.TOKTYP = 'C';
    RunRules(*this, e,
             {"16 yes coloured", {}, 16, 'Y', {{16, 'Y'}, {14, 'N'}, {12, 'N'}, {17, 'Y'}, {19, 'Y'}, {20, 'Y'}}},
             announced);
    EXPECT_NE(report().find("The net has no dead transition colours at the initial marking.\n"), std::string::npos);
}

TEST_F(InProcessProperties, ThreeMoreRules) {
    // Under the in-process profile, "9 yes" with 18 'N' known also settles 16 'N', whereas the
    // default profile settles only 9.
    const RuleCase cases[] = {
        {"9 yes, not live and bounded", {{18, 'N'}}, 9, 'Y', {{9, 'Y'}, {16, 'N'}}},
        {"16 yes, not live and bounded", {{18, 'N'}}, 16, 'Y',
         {{16, 'Y'}, {14, 'N'}, {12, 'N'}, {17, 'Y'}, {9, 'N'}, {10, 'N'}, {7, 'N'}, {27, 'N'}}},
        {"18 no, bounded", {{9, 'Y'}}, 18, 'N', {{18, 'N'}, {16, 'N'}}},
        {"18 no, live", {{16, 'Y'}}, 18, 'N', {{18, 'N'}, {9, 'N'}, {10, 'N'}, {7, 'N'}, {27, 'N'}}},
    };
    for (const RuleCase& c : cases) RunRules(*this, e, c, announced);
}

TEST_F(Properties, ReleasingTheNetForgetsEverything) {
    SetProp(e, 9, 'Y');
    // The pre-analysis state is written directly as '+', so the release must clear values that
    // were set outside SetProp too.
    Props(e).PROP[prop::PreAnalysisState] = '+';
    e.ReleaseNet();
    // After ReleaseNet, every one of the PropSize properties reads '?'.
    for (uint32_t i = 0; i < PropSize; ++i) EXPECT_EQ(GetProp(e, i), '?') << i;
}
