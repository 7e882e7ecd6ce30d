// Verdicts and proof texts of the path operators on small nets whose state graphs are worked out by
// hand. In mode "S" the steps of a state are listed in reverse order of their transitions, and the
// checker numbers states in the order in which it computes them (state 1 is the initial state).
#include "CheckerFixture.h"

namespace torv::test {
namespace {

class Proofs : public CheckerTest {
protected:
    // p1 -> t1 -> p2 -> t2 -> p3 (dead); p4, p5 and p6 stay empty. States s1 {p1}, s2 {p2}, s3 {p3}.
    void chain() {
        fresh();
        for (uint32_t p = 1; p <= 6; ++p) place(p, p == 1 ? 1 : 0);
        move(1, 1, 2);
        move(2, 2, 3);
    }
};

struct Case {
    const char* formula;
    bool result;
    const char* proof; // "" when none is written
};

TEST_F(Proofs, ChainWitnessesAndCounterexamples) {
    chain();
    const Case cases[] = {
        {"EF p1", true, "Path: single state witness for top level formula EF p1\ns1\n"},
        {"EF p3", true, "Path: witness for top level formula EF p3\ns1 =={t1}==> s2\ns2 =={t2}==> s3\n"},
        {"EF p4", false, ""},
        {"AG p2", false, "Path: single state counterexample for top level formula AG p2\ns1\n"},
        {"AG p1", false, "Path: counterexample for top level formula AG p1\ns1 =={t1}==> s2\n"},
        {"AG NOT p3", false, "Path: counterexample for top level formula AG NOT p3\ns1 =={t1}==> s2\ns2 =={t2}==> s3\n"},
        {"AG NOT p4", true, ""},
        {"AX p2", true, ""},
        {"AX p1", false, "Path: counterexample for top level formula AX p1\ns1 =={t1}==> s2\n"},
        {"EX p2", true, "Path: witness for top level formula EX p2\ns1 =={t1}==> s2\n"},
        {"EX p3", false, ""},
        {"AF p3", true, ""},
        {"AF p4", false,
         "Path: infinite counterexample for top level formula AF p4\ns1 =={t1}==> s2\ns2 =={t2}==> s3s3<==> selfloop on "
         "terminal state\n"},
        {"EG NOT p4", true,
         "Path: infinite witness for top level formula EG NOT p4\ns1 =={t1}==> s2\ns2 =={t2}==> s3s3<==> selfloop on "
         "terminal state\n"},
        {"EG (p1 OR p2)", false, ""},
        {"E[p1 U p2]", true, "Path: witness for top level formula E[p1 U p2]\ns1 =={t1}==> s2\n"},
        {"E[p1 U p3]", false, ""},
        {"E[p2 U p1]", true, "Path: single state witness for top level formula E[p2 U p1]\ns1\n"},
        {"A[(p1 OR p2) U p3]", true, ""},
        {"A[p1 U p3]", false, "Path: counterexample for top level formula A[p1 U p3]\ns1 =={t1}==> s2\n"},
        {"A[p2 U p3]", false, "Path: single state counterexample for top level formula A[p2 U p3]\ns1\n"},
        {"A[NOT p4 U p4]", false,
         "Path: infinite counterexample for top level formula A[NOT p4 U p4]\ns1 =={t1}==> s2\ns2 =={t2}==> "
         "s3s3<==> selfloop on terminal state\n"},
        // Before: phi1 in a state before phi2 holds (or phi2 never holds on the path).
        {"E[p2 B p3]", true, ""},
        {"E[p1 B p3]", true, ""},
        {"E[p4 B p3]", false, ""},
        {"E[p4 B p5]", true, "Path: witness for top level formula E[p4 B p5]\ns1 =={t1}==> s2\ns2 =={t2}==> s3\n"},
        {"E[p4 B p1]", false, ""},
        {"A[p2 B p3]", true, ""},
        {"A[p4 B p3]", false, "Path: counterexample for top level formula A[p4 B p3]\ns1 =={t1}==> s2\ns2 =={t2}==> s3\n"},
        {"A[p4 B p1]", false, "Path: single state counterexample for top level formula A[p4 B p1]\ns1\n"},
        // Proofs are written for the top-level operator only.
        {"NOT EF p3", false, ""},
        {"EF AG p3", true, "Path: witness for top level formula EF AG p3\ns1 =={t1}==> s2\ns2 =={t2}==> s3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        const Run r = check(c.formula);
        EXPECT_TRUE(r.ok) << r.text;
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.proof(), c.proof) << r.text;
        EXPECT_NE(r.text.find(c.result ? "\nThe formula is TRUE.\n" : "\nThe formula is FALSE.\n"), std::string::npos);
    }
}

TEST_F(Proofs, WholeReportOfOneCheck) {
    chain();
    const Run r = check("EF m(p1)");
    EXPECT_EQ(r.text, "\nChecking a CTL-formula\nParsing formula:\nEF p1\n\n"
                      "\n\nPath: single state witness for top level formula EF p1\ns1\n"
                      "\nThe formula is TRUE.\n");
    // With proofs off ("CheckCTL") nothing of them is written.
    const Run quiet = check("EF p3", false);
    EXPECT_TRUE(quiet.result);
    EXPECT_EQ(quiet.text.find("Path:"), std::string::npos) << quiet.text;
}

TEST_F(Proofs, LoopsAndSelfLoops) {
    // A self-loop arc: the witness is the arc back to s1, written as the state's self-loop.
    fresh();
    place(1, 1);
    move(1, 1, 1);
    Run r = check("EG TRUE");
    EXPECT_TRUE(r.result);
    EXPECT_EQ(r.proof(), "Path: infinite witness for top level formula EG TRUE\n"
                         "s1 =={t1}==> s1s1<==> selfloop due to transition formula\n");

    // A single cycle s1 -> s2 -> s3 -> s1: the last arc closes the loop at the start state.
    fresh();
    for (uint32_t p = 1; p <= 4; ++p) place(p, p == 1 ? 1 : 0);
    move(1, 1, 2);
    move(2, 2, 3);
    move(3, 3, 1);
    const char* cycle = "s1 =={t1}==> s2\ns2 =={t2}==> s3\ns3 =={t3}==> s1 ==> loop\n";
    r = check("EG TRUE");
    EXPECT_TRUE(r.result);
    EXPECT_EQ(r.proof(), std::string("Path: infinite witness for top level formula EG TRUE\n") + cycle);
    r = check("AF p4");
    EXPECT_FALSE(r.result);
    EXPECT_EQ(r.proof(), std::string("Path: infinite counterexample for top level formula AF p4\n") + cycle);
    r = check("A[TRUE U p4]");
    EXPECT_FALSE(r.result);
    EXPECT_EQ(r.proof(), std::string("Path: infinite counterexample for top level formula A[TRUE U p4]\n") + cycle);

    // A lasso s1 -> s2 -> s3 -> s2: the loop closes at the second state of the path.
    fresh();
    for (uint32_t p = 1; p <= 3; ++p) place(p, p == 1 ? 1 : 0);
    move(1, 1, 2);
    move(2, 2, 3);
    move(3, 3, 2);
    r = check("EG TRUE");
    EXPECT_TRUE(r.result);
    EXPECT_EQ(r.proof(), "Path: infinite witness for top level formula EG TRUE\n"
                         "s1 =={t1}==> s2 <== loop\ns2 =={t2}==> s3\ns3 =={t3}==> s2 ==> loop\n");
}

TEST_F(Proofs, DeadInitialState) {
    fresh();
    place(1, 0);
    move(1, 1, 0);
    Run r = check("EX TRUE");
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.result);
    EXPECT_EQ(r.proof(), "Path: witness for top level formula EX TRUE\ns1 <==> selfloop on terminal state\n");
    EXPECT_NE(term.out.find("The initial state is dead!"), std::string::npos);
    r = check("AX FALSE");
    EXPECT_FALSE(r.result);
    EXPECT_EQ(r.proof(), "Path: counterexample for top level formula AX FALSE\ns1 <==> selfloop on terminal state\n");
    r = check("EG TRUE");
    EXPECT_TRUE(r.result);
    EXPECT_EQ(r.proof(), "Path: infinite witness for top level formula EG TRUE\ns1 <==> selfloop on terminal state\n");
    r = check("AF p1");
    EXPECT_FALSE(r.result);
    EXPECT_EQ(r.proof(), "Path: infinite counterexample for top level formula AF p1\ns1 <==> selfloop on terminal state\n");
    r = check("E[TRUE B p1]");
    EXPECT_TRUE(r.result);
    EXPECT_EQ(r.proof(), "Path: single state witness for top level formula E[TRUE B p1]\ns1\n");
    for (const char* f : {"EF p1", "E[TRUE U p1]"}) EXPECT_FALSE(check(f).result) << f;
    for (const char* f : {"AG NOT p1", "A[p1 B p1]"}) EXPECT_TRUE(check(f).result) << f;
    // The empty step satisfies no transition: E t1 X has no self-loop to follow.
    EXPECT_FALSE(check("E t1 X TRUE").result);
    EXPECT_TRUE(check("E NOT t1 X TRUE").result);

    // Without AssumeTotal the dead state leaves the check undecided; AF still writes its proof.
    r = check("EX TRUE", true, false);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.result);
    EXPECT_NE(r.text.find("\nNo decision because dead graph nodes exist.\n"), std::string::npos) << r.text;
    r = check("AF p1", true, false);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.proof(), "Path: infinite counterexample for top level formula AF p1\ns1 <==> selfloop on terminal state\n");
    EXPECT_NE(r.text.find("No decision because dead graph nodes exist."), std::string::npos);
    r = check("AG TRUE", true, false);
    EXPECT_FALSE(r.ok);
}

TEST_F(Proofs, WithoutAssumeTotalDecidedUnlessADeadStateIsMet) {
    chain();
    Run r = check("EF p2", true, false);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.result);
    r = check("AG NOT p4", true, false);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.text.find("No decision because dead graph nodes exist."), std::string::npos);
}

TEST_F(Proofs, TransitionFormulas) {
    // s1 {p1} offers t2 (to p3) before t1 (to p2); t3 never has concession.
    fresh();
    for (uint32_t p = 1; p <= 4; ++p) place(p, p == 1 ? 1 : 0);
    move(1, 1, 2);
    move(2, 1, 3);
    move(3, 4, 1);
    const Case cases[] = {
        {"AX p2", false, "Path: counterexample for top level formula AX p2\ns1 =={t2}==> s2\n"},
        {"EX p2", true, "Path: witness for top level formula EX p2\ns1 =={t1}==> s3\n"},
        {"E t1 X TRUE", true, "Path: witness for top level formula E t1 X TRUE\ns1 =={t1}==> s3\n"},
        {"A t2 X p3", true, ""},
        {"A t2 X p2", false, "Path: counterexample for top level formula A t2 X p2\ns1 =={t2}==> s2\n"},
        {"A (t1 OR t2) X (p2 OR p3)", true, ""},
        // Every arc excluded: no successor and, since s1 has arcs, no self-loop for EX and AX.
        {"E t3 X TRUE", false, ""},
        {"A t3 X FALSE", true, ""},
        // The other operators let such a state loop on itself.
        {"E t3 G p1", true,
         "Path: infinite witness for top level formula E t3 G p1\ns1 <==> selfloop due to transition formula\n"},
        {"A t3 F p2", false,
         "Path: infinite counterexample for top level formula A t3 F p2\ns1 <==> selfloop due to transition formula\n"},
        {"E t1 F p3", false, ""},
        {"E t2 F p3", true, "Path: witness for top level formula E t2 F p3\ns1 =={t2}==> s2\n"},
        // s2 and s3 are dead: with t1 allowed only, the path ends at s3 and loops there.
        {"E t1 G NOT p3", true,
         "Path: infinite witness for top level formula E t1 G NOT p3\ns1 =={t1}==> s3s3<==> selfloop on terminal "
         "state\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        const Run r = check(c.formula);
        EXPECT_TRUE(r.ok) << r.text;
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.proof(), c.proof) << r.text;
    }
}

TEST_F(Proofs, BeforeThroughACycleIsNotMissed) {
    // A state machine: s0 -> x, s0 -> y; x -> a; a -> c, a -> b; c -> a; y -> c. phi1 holds in x
    // only, phi2 in b only. The path s0 y c a b reaches phi2 through states without phi1, so
    // A[phi1 B phi2] is false. The search meets c first below x, where the cycle c -> a -> c and
    // the later exit a -> b must not leave c marked as settled when y reaches it.
    fresh();
    // Places: 1 s0, 2 x, 3 y, 4 a, 5 c, 6 b.
    for (uint32_t p = 1; p <= 6; ++p) place(p, p == 1 ? 1 : 0);
    move(1, 1, 3); // s0 -> y
    move(2, 1, 2); // s0 -> x, listed first
    move(3, 2, 4); // x -> a
    move(4, 4, 6); // a -> b
    move(5, 4, 5); // a -> c, listed first
    move(6, 5, 4); // c -> a
    move(7, 3, 5); // y -> c
    const Run r = check("A[p2 B p6]");
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.result);
    // x is settled by phi1 and not expanded; y is s3, c s4, a s5, b s6.
    EXPECT_EQ(r.proof(), "Path: counterexample for top level formula A[p2 B p6]\n"
                         "s1 =={t1}==> s3\ns3 =={t7}==> s4\ns4 =={t6}==> s5\ns5 =={t4}==> s6\n");
    EXPECT_TRUE(check("E[NOT p2 U p6]").result);
    EXPECT_FALSE(check("A[p3 B p6]").result);
}

TEST_F(Proofs, ColouredStepsNameColouredTransitionAndColour) {
    // Unfolded: t1 moves p1 to p3, t2 moves p2 to p4, t7 never fires. Coloured transition 3 has the
    // colours t7 (1) and t1 (2), coloured transition 5 the colour t2 (1); coloured place 10 has
    // p1..p5 as colours 1..5. In mode "N" the joint step {t1,t2} leads to {p3,p4}.
    fresh();
    for (uint32_t p = 1; p <= 5; ++p) place(p, p <= 2 ? 1 : 0);
    move(1, 1, 3);
    move(2, 2, 4);
    move(7, 5, 1);
    e.opts.TOKTYP = 'C';
    e.opts.FMOD = 'N';
    auto fold = [&](bool isPlace, uint32_t nr, std::vector<uint32_t> sons) {
        auto cn = COLNET::NEWCND(nr, static_cast<uint32_t>(sons.size()));
        for (size_t i = 0; i < sons.size(); ++i) {
            cn->SONS[i] = e.PN.SEARCH(sons[i], isPlace);
            cn->SONS[i]->FATHER = cn.get();
        }
        e.CPN.INCLUDCND(isPlace, std::move(cn));
    };
    fold(true, 10, {1, 2, 3, 4, 5});
    fold(false, 3, {7, 1});
    fold(false, 5, {2});
    const Run r = check("EX (p10.3 AND p10.4)");
    EXPECT_TRUE(r.result);
    // The successor's number is its arc's position among the arcs of s1, plus one.
    const StateStore& st = Space(e).store;
    uint32_t k = 0;
    while (k < st.ArcNum(1) && st.Steps.Step(st.Arc(st.FirstA(1) + k).StpNr).size() != 2) ++k;
    ASSERT_LT(k, st.ArcNum(1));
    EXPECT_EQ(r.proof(), "Path: witness for top level formula EX (p10.3 AND p10.4)\ns1 =={t3;c2,t5;c1}==> s" +
                             std::to_string(k + 2) + "\n");
}

} // namespace
} // namespace torv::test
