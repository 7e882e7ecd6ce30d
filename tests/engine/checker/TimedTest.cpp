// Time windows in a timed net: the delays of the states along a path give the moment at which each
// successor is entered, and the arcs of a proof carry the moment at which their step fires.
#include "CheckerFixture.h"

namespace torv::test {
namespace {

class Timed : public CheckerTest {
protected:
    // p1 -t1[1,1]-> p2 (and p5) -t2[1,1]-> p3 -t3[3,3]-> p4 (dead). The delays are 1, 1 and 3, so s2
    // is entered at time 1, s3 at 2 and s4 at 5; the token on p5 stays from time 1 on.
    void chain() {
        fresh();
        for (uint32_t p = 1; p <= 5; ++p) place(p, p == 1 ? 1 : 0);
        move(1, 1, 2);
        out(1, 5);
        move(2, 2, 3);
        move(3, 3, 4);
        e.opts.TIMED = true;
        writeFile("net.tmd", "   1-   1:   1,   1\n   2-   2:   1,   1\n   3-   3:   3,   3\n@\n");
    }
    static constexpr const char* ToS2 = "s1 ==1:{t1}==> s2\n";
    static constexpr const char* ToS3 = "s1 ==1:{t1}==> s2\ns2 ==2:{t2}==> s3\n";
    static constexpr const char* ToS4 = "s1 ==1:{t1}==> s2\ns2 ==2:{t2}==> s3\ns3 ==5:{t3}==> s4\n";
};

TEST_F(Timed, Windows) {
    chain();
    const struct {
        const char* formula;
        bool result;
        std::string proof;
    } cases[] = {
        // A goal state reached too early ends its branch: p5 holds from s2 on, but s2 comes at 1.
        {"EF[2,5] p5", false, ""},
        {"EF[1,5] p5", true, std::string("Path: witness for top level formula EF[1,5] p5\n") + ToS2},
        {"EF[2,5] p3", true, std::string("Path: witness for top level formula EF[2,5] p3\n") + ToS3},
        {"EF[3,4] p4", false, ""},
        {"EF[0,5] p4", true, std::string("Path: witness for top level formula EF[0,5] p4\n") + ToS4},
        {"EF[1,oo] p1", false, ""},
        {"EF[0,3] p1", true, ""},
        // Without a window the delays still add up along the path.
        {"EF p4", true, std::string("Path: witness for top level formula EF p4\n") + ToS4},
        {"AF[0,4] p4", false, std::string("Path: counterexample for top level formula AF[0,4] p4\n") + ToS4},
        {"AF[0,5] p4", true, ""},
        {"AF[6,9] p4", false, std::string("Path: counterexample for top level formula AF[6,9] p4\n") + ToS4},
        {"AF[1,3] p1", false, ""},
        {"EX[1,1] p2", true, std::string("Path: witness for top level formula EX[1,1] p2\n") + ToS2},
        {"EX[2,3] p2", false, ""},
        {"AX[0,0] p2", false, ""},
        {"AX[0,1] p2", true, ""},
        {"E[(p1 OR p2) U[2,2] p3]", true, std::string("Path: witness for top level formula E[(p1 OR p2) U[2,2] p3]\n") + ToS3},
        {"E[p1 U[1,5] p3]", false, ""},
        {"A[(p1 OR p2) U[0,1] p3]", false,
         std::string("Path: counterexample for top level formula A[(p1 OR p2) U[0,1] p3]\n") + ToS3},
        {"A[(p1 OR p2) U[2,3] p3]", true, ""},
        {"A[p1 U[0,5] p3]", false, std::string("Path: counterexample for top level formula A[p1 U[0,5] p3]\n") + ToS2},
        {"A[p2 U[0,5] p3]", false, "Path: single state counterexample for top level formula A[p2 U[0,5] p3]\ns1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        const Run r = check(c.formula);
        EXPECT_TRUE(r.ok) << r.text;
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.proof(), c.proof) << r.text;
    }
}

TEST_F(Timed, DeadStateInWindows) {
    chain();
    // A transition formula that excludes every arc of s1 leaves it looping on itself.
    Run r = check("AF[0,oo] p5");
    EXPECT_TRUE(r.result);
    r = check("A t1 F[0,9] p5");
    EXPECT_TRUE(r.result); // s2 at time 1 has p5
    r = check("A t2 F[0,9] p5");
    EXPECT_FALSE(r.result);
    EXPECT_EQ(r.proof(), "Path: infinite counterexample for top level formula A t2 F[0,9] p5\n"
                         "s1 <==> selfloop due to transition formula\n");
    // Without AssumeTotal a window search that reaches s4 cannot be decided.
    r = check("AF[0,9] (p4 AND NOT p5)", true, false);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.text.find("No decision because dead graph nodes exist."), std::string::npos);
}

TEST_F(Timed, ClockPositions) {
    // p6 holds a token whose clock runs until t5 takes and returns it at 20: its clock is 0, 1, 2
    // and 5 in the four states of the chain; then t5 fires after 15 more and resets it to 0.
    chain();
    place(6, 1);
    move(5, 6, 6);
    writeFile("net.tmd", "   1-   1:   1,   1\n   2-   2:   1,   1\n   3-   3:   3,   3\n   6-   5:  20,  20\n@\n");
    for (auto [f, v] : {std::pair{"EF (p4 AND u(p6)=5)", true}, {"EF (p4 AND u(p6)=4)", false},
                        {"AG u(p6)<=5", true}, {"EF u(p6)=3", false}, {"EF (p3 AND u(p6)=2 AND u(p3)=0)", true}}) {
        SCOPED_TRACE(f);
        const Run r = check(f);
        EXPECT_TRUE(r.ok) << r.text;
        EXPECT_EQ(r.result, v);
    }
}

} // namespace
} // namespace torv::test
