// Formulas of the formula language: the canonical forms (worked out by hand from the printing
// rules), the trees the parser builds, their binding to the net and their numbering.
#include "CtlFixture.h"

namespace torv::test {
namespace {

using K = CTLNodeTypes;

struct FormCase {
    const char* formula;
    const char* canonical;
};

class CtlParse : public CtlFixture {
protected:
    // Every canonical form parses again to a tree with the same canonical form.
    void checkTable(const FormCase* cases, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            EXPECT_EQ(canonical(cases[i].formula), cases[i].canonical) << cases[i].formula;
            EXPECT_EQ(canonical(cases[i].canonical), cases[i].canonical) << "again: " << cases[i].formula;
        }
    }
};

TEST_F(CtlParse, CanonicalFormsInAnUntimedNet) {
    const FormCase cases[] = {
        // a token count alone prints in its long form, inside a connective or operator in its short one
        {"p1", "m(p1)"},
        {"m(p1)", "m(p1)"},
        {"m(p1)>0", "m(p1)>0"},
        {"m(p1)+m(p2)=1", "m(p1)+m(p2)=1"},
        {"m(p1) AND m(p2)", "(p1 AND p2)"},
        {"m(p1)+2 >= 3+m(p7)", "m(p1)+2>=3+m(p7)"},
        {"1 < m(p1) < 5", "1<m(p1)<5"},
        {"m(p1)#2", "m(p1)<>2"},
        {"m(p1) != 2", "m(p1)<>2"},
        {"m(p1)<=oo", "m(p1)<=oo"},
        {"m(p1)>=o", "m(p1)>=oo"},
        {"m(p1)=4294967294", "m(p1)=4294967294"},
        // names keep their quotes; the apostrophe form ends at the second apostrophe
        {"m(\"two\") = 3", "m(p\"two\")=3"},
        {"p'two'", "m(p\"two\")"},
        {"p'two'junk' AND p\"seven\"", "(p\"two\" AND p\"seven\")"},
        // connectives: and/or chains share one pair of parentheses, equiv/impl always have their own
        {"p1 AND p2 AND p7", "(p1 AND p2 AND p7)"},
        {"p1 & (p2 | p7)", "(p1 AND (p2 OR p7))"},
        {"p1 V p2 v p7", "(p1 OR p2 OR p7)"},
        {"p1 ^ p2 OR p7", "((p1 AND p2) OR p7)"},
        {"NOT p1 AND p2", "(NOT p1 AND p2)"},
        {"!p1", "NOT p1"},
        {"-p1", "NOT p1"},
        {"p1 -> p2", "(p1 IMPL p2)"},
        {"(p1 IMPL p2) IMPL p7", "((p1 IMPL p2) IMPL p7)"},
        {"p1 <-> p2 EQUIV p7", "((p1 EQUIV p2) EQUIV p7)"},
        {"p1 OR p2 IMPL p7 AND p1", "((p1 OR p2) IMPL (p7 AND p1))"},
        {"T", "TRUE"},
        {"TRUE AND FALSE", "(TRUE AND FALSE)"},
        // path operators
        {"EX TRUE", "EX TRUE"},
        {"AF FALSE", "AF FALSE"},
        {"AG T", "AG TRUE"},
        {"EG NOT (p1 AND p2)", "EG NOT (p1 AND p2)"},
        {"EX EX p1", "EX EX p1"},
        {"NOT EF p1", "NOT EF p1"},
        {"AX p1 AND EF p2", "(AX p1 AND EF p2)"},
        {"E[p1 U p2]", "E[p1 U p2]"},
        {"A[ p1 B NOT p2 ]", "A[p1 B NOT p2]"},
        {"E [m(p1)>1 U E[p1 B p2]]", "E[m(p1)>1 U E[p1 B p2]]"},
        {"EF[0,oo] p1", "EF p1"}, // the whole time line is allowed without time
        // transition formulas after the quantifier
        {"E t1 X TRUE", "E t1 X TRUE"},
        {"E 1 X TRUE", "E t1 X TRUE"},
        {"A (t\"one\" OR t\"two\") G p1", "A (t\"one\" OR t\"two\") G p1"},
        {"E NOT t1 AND t3 F p1", "E (NOT t1 AND t3) F p1"},
        {"E TRUE [p1 U p2]", "E TRUE [p1 U p2]"},
        {"A t1 -> t2 [p1 B p2]", "A (t1 IMPL t2) [p1 B p2]"},
        {"E (t1 <-> FALSE) G p2", "E (t1 EQUIV FALSE) G p2"},
        // comments, line ends and the at sign
        {"(* a (* nested *) comment *) EX TRUE", "EX TRUE"},
        {"p1\r\nAND\np2\r", "(p1 AND p2)"},
        {"EF p1 @ anything (* ( here", "EF p1"},
        {"EX TRUE (* never closed", "EX TRUE"},
    };
    checkTable(cases, std::size(cases));
}

TEST_F(CtlParse, CanonicalFormsInATimedNet) {
    e.opts.TIMED = true;
    const FormCase cases[] = {
        {"EF[1,oo] m(p1)", "EF[1,oo] p1"},
        {"E[ m(p1) U[0,1] m(p2) ]", "E[p1 U[0,1] p2]"},
        {"A[p1 U [2,7] p2]", "A[p1 U[2,7] p2]"},
        {"AX[2,3] p1", "AX[2,3] p1"},
        {"EX[0,5] p1", "EX[0,5] p1"},
        {"A t1 F[0,4] p2", "A t1 F[0,4] p2"},
        {"EF[0,oo] p1", "EF p1"},
        {"EF[0,4294967295] p1", "EF p1"},
        {"u(p1) < 5", "u(p1)<5"},
        {"u(1)", "u(p1)"},
        {"u(\"two\")+m(p2) = 3", "u(p\"two\")+m(p2)=3"},
        {"NOT u(p1) AND p1", "(NOT u(p1) AND p1)"},
    };
    checkTable(cases, std::size(cases));
}

TEST_F(CtlParse, CanonicalFormsInAColouredNet) {
    coloured();
    const FormCase cases[] = {
        {"p10.2", "m(p10.2)"},
        {"m(\"lamp\".\"green\") AND E t20.1 X TRUE", "(p\"lamp\".\"green\" AND E t20.1 X TRUE)"},
        {"A t\"switch\".\"off\" F p10.'blue'", "A t\"switch\".\"off\" F p10.\"blue\""},
    };
    checkTable(cases, std::size(cases));
    // The references are bound to the places and transitions of their colours.
    auto root = parse("m(\"lamp\".\"green\") AND E t20.1 X p10.3");
    ASSERT_TRUE(root);
    const CTLNode* pv = root->Operand1.get();
    EXPECT_EQ(pv->PlacePtr, e.PN.SEARCH(2, true));
    EXPECT_EQ(pv->PlaceNr, 10u);
    EXPECT_EQ(pv->ColorNr, 2u);
    const CTLNode* ex = root->Operand2.get();
    EXPECT_EQ(ex->TransitionFormula->TransitionPtr, e.PN.SEARCH(1, false));
    EXPECT_EQ(ex->TransitionFormula->ColorNr, 1u);
    EXPECT_EQ(ex->Operand1->PlacePtr, e.PN.SEARCH(7, true));
}

TEST_F(CtlParse, TreesOfTheEdgeCases) {
    e.opts.TIMED = true;
    auto ef = parse("EF[1,oo] m(p1)");
    ASSERT_TRUE(ef);
    EXPECT_EQ(ef->NodeType, K::ef);
    EXPECT_EQ(ef->ulimit, 1u);
    EXPECT_EQ(ef->olimit, CtlInfinity);
    EXPECT_FALSE(ef->pure);
    EXPECT_FALSE(ef->TransitionFormula);
    EXPECT_EQ(ef->Operand1->NodeType, K::pvar);
    EXPECT_TRUE(ef->Operand1->m_c);
    EXPECT_EQ(ef->Operand1->PlacePtr, e.PN.SEARCH(1, true));

    auto eu = parse("E[ m(p1) U[0,1] m(p2) ]");
    ASSERT_TRUE(eu);
    EXPECT_EQ(eu->NodeType, K::eu);
    EXPECT_EQ(eu->ulimit, 0u);
    EXPECT_EQ(eu->olimit, 1u);
    EXPECT_EQ(eu->Operand1->PlacePtr, e.PN.SEARCH(1, true));
    EXPECT_EQ(eu->Operand2->PlacePtr, e.PN.SEARCH(2, true));

    // p1, m(p1) and m(p1)>0: a bare token count is kept as it is; the comparison with zero is the
    // evaluation's business.
    for (const char* f : {"p1", "m(p1)"}) {
        auto r = parse(f);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->NodeType, K::pvar);
        EXPECT_TRUE(r->pure);
    }
    auto gt = parse("m(p1)>0");
    ASSERT_TRUE(gt);
    EXPECT_EQ(gt->NodeType, K::cond);
    EXPECT_EQ(gt->CondType, CondTypes::greater);
    EXPECT_EQ(gt->Operand2->NodeType, K::cconst);

    // a op1 b op2 c: the outer cond holds op2 and the inner cond of a and b.
    auto chain = parse("1 < m(p1) <= 5");
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->CondType, CondTypes::less_equal);
    EXPECT_EQ(chain->Operand1->NodeType, K::cond);
    EXPECT_EQ(chain->Operand1->CondType, CondTypes::less);
    EXPECT_EQ(chain->Operand1->Operand1->cval, 1u);
    EXPECT_EQ(chain->Operand2->cval, 5u);

    auto add = parse("m(p1)+m(p2)+oo = 1");
    ASSERT_TRUE(add);
    ASSERT_EQ(add->Operand1->NodeType, K::add);
    EXPECT_EQ(add->Operand1->Operand1->NodeType, K::add); // nesting to the left
    EXPECT_EQ(add->Operand1->Operand2->cval, CtlInfinity);

    auto clock = parse("u(p7) > 2");
    ASSERT_TRUE(clock);
    EXPECT_FALSE(clock->Operand1->m_c);
    EXPECT_EQ(clock->Operand1->PlacePtr, e.PN.SEARCH(7, true));
    EXPECT_EQ(clock->Operand1->ColorNr, NoColour);

    // and, or and equiv nest to the left.
    auto ors = parse("p1 OR p2 OR p7");
    ASSERT_TRUE(ors);
    EXPECT_EQ(ors->Operand1->NodeType, K::or_);
    EXPECT_EQ(ors->Operand2->PlacePtr, e.PN.SEARCH(7, true));
}

TEST_F(CtlParse, NodesAreNumberedInPreorderUpToPureSubtrees) {
    auto r = parse("EF (p1 AND p2) AND EX p1");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Nr, 0u);                       // and
    EXPECT_EQ(r->Operand1->Nr, 1u);             // EF
    EXPECT_EQ(r->Operand1->Operand1->Nr, 2u);   // the pure (p1 AND p2)
    EXPECT_EQ(r->Operand1->Operand1->Operand1->Nr, CtlUnnumbered);
    EXPECT_EQ(r->Operand2->Nr, 3u);             // EX
    EXPECT_EQ(r->Operand2->Operand1->Nr, 4u);   // p1
    EXPECT_FALSE(r->pure);
    EXPECT_TRUE(r->Operand1->Operand1->pure);

    auto n = parse("NOT p1");
    ASSERT_TRUE(n);
    EXPECT_TRUE(n->pure);
    EXPECT_EQ(n->Nr, 0u);
    EXPECT_EQ(n->Operand1->Nr, CtlUnnumbered);
}

TEST_F(CtlParse, ReportOfASuccessfulParse) {
    CTL(e).Done = true;
    auto r = parse("m(p1) AND m(p2)");
    ASSERT_TRUE(r);
    EXPECT_EQ(written, "Parsing formula:\n(p1 AND p2)\n\n");
    EXPECT_TRUE(CTL(e).SynSemOK);
    EXPECT_TRUE(CTL(e).Done);
}

TEST_F(CtlParse, PredicateReferencesAreReadOnceForTheCheck) {
    // One conjunction: place 1 holds at least one token.
    writeFile("invar.pdc", "predicate for net:   0 BN\r\nConjunction nr: 1\r\nm + p1." + PadName("one") +
                               "  low =  1  upp = oo\r\n@\r\n");
    auto r = parse("A (t\"one\" OR t\"two\") G P\"invar.pdc\"");
    ASSERT_TRUE(r) << written;
    EXPECT_EQ(r->NodeType, K::ag);
    const TFNode* tf = r->TransitionFormula.get();
    ASSERT_TRUE(tf);
    EXPECT_EQ(tf->NodeType, K::or_);
    EXPECT_EQ(tf->Operand1->NodeType, K::tvar);
    EXPECT_EQ(tf->Operand1->TransitionPtr, e.PN.SEARCH(1, false));
    EXPECT_EQ(tf->Operand2->TransitionPtr, e.PN.SEARCH(2, false));
    EXPECT_EQ(r->Operand1->NodeType, K::dpred);
    ASSERT_TRUE(r->Operand1->PredPtr);
    const Predicate& p = r->Operand1->PredPtr->pred;
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].Ato[0].Nod, 1u);
    EXPECT_EQ(p[0].Ato[0].low, 1u);
    EXPECT_EQ(CtlText(e, r.get()), "A (t\"one\" OR t\"two\") G P\"invar.pdc\"");
    EXPECT_NE(term.out.find("Read file invar.pdc"), std::string::npos);

    // Without an extension the name gets ".pdc"; two references share one loaded predicate.
    auto twice = parse("P'invar' AND NOT P\"invar\"");
    ASSERT_TRUE(twice) << written;
    EXPECT_EQ(twice->Operand1->PredPtr, twice->Operand2->Operand1->PredPtr);
    EXPECT_EQ(CTL(e).PrL.size(), 1u);

    // By number, through the predicate dialogue: with automatic naming the file named after the
    // default name (reading invar.pdc made that the default).
    e.io.SetDefault("net00.pnt");
    writeFile("net00.pdc", "predicate for net:   0 BN\r\nConjunction nr: 4\r\nm - p2." + PadName("two") +
                               "  low =  0  upp =  0\r\n@\r\n");
    auto nr = parse("P3 OR P3");
    ASSERT_TRUE(nr) << written;
    EXPECT_EQ(CtlText(e, nr.get()), "(P3 OR P3)");
    EXPECT_EQ(nr->Operand1->PredPtr, nr->Operand2->PredPtr);
    EXPECT_EQ(nr->Operand1->PredPtr->pred[0].Pnr, 4u);
    EXPECT_EQ(written.rfind("Parsing formula:\nPredicate nr.3:", 0), 0u) << written;
}

TEST_F(CtlParse, ProfileQuotesSingleCharactersInMessages) {
    EXPECT_EQ(CtlErrorMessage(20, false, Profile::Standalone), "'E' expected");
    EXPECT_EQ(CtlErrorMessage(20, false, Profile::InProcess), "\"E\" expected");
    EXPECT_EQ(CtlErrorMessage(35, false, Profile::InProcess), "\".\" expected");
    EXPECT_EQ(CtlErrorMessage(7, false, Profile::InProcess), "unequal expected");
    EXPECT_EQ(CtlErrorMessage(202, true, Profile::InProcess), "color not found");
    EXPECT_EQ(CtlErrorMessage(202, false, Profile::Standalone), "colors not allowed for an uncolored net");
    EXPECT_EQ(CtlErrorMessage(36, false, Profile::Standalone), "not expected");
    EXPECT_EQ(CtlErrorMessage(77, false, Profile::Standalone), "Error: 77");
    EXPECT_EQ(CtlErrorMessage(-1, false, Profile::Standalone), "Error: -1");
}

} // namespace
} // namespace torv::test
