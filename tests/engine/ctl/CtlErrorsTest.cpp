// Formulas with errors: the error listing with its carets (columns counted by hand), the rule that
// keeps echoes of an error out of the listing, binding errors against the net, and hostile input.
#include "CtlFixture.h"

namespace torv::test {
namespace {

struct ErrCase {
    const char* formula;
    const char* listing; // between "Parsing formula:" and "The formula has errors."
};

class CtlErrors : public CtlFixture {
protected:
    void checkTable(const ErrCase* cases, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            CTL(e).Done = true;
            EXPECT_FALSE(parse(cases[i].formula)) << cases[i].formula;
            EXPECT_EQ(written, std::string("Parsing formula:\n") + cases[i].listing + "The formula has errors.\n")
                << cases[i].formula;
            EXPECT_FALSE(CTL(e).Done);
            EXPECT_FALSE(CTL(e).SynSemOK);
        }
    }
    // The messages of the listing (the text after "^ " on each caret line).
    std::vector<std::string> messages() {
        std::vector<std::string> m;
        std::istringstream in(written);
        for (std::string line; std::getline(in, line);) {
            const size_t caret = line.find("^ ");
            if (caret != std::string::npos && line.find_first_not_of(" \t") == caret) m.push_back(line.substr(caret + 2));
        }
        return m;
    }
};

TEST_F(CtlErrors, SyntaxErrorListings) {
    const ErrCase cases[] = {
        // the end of the formula lies on the line after its text
        {"", "\n^ invalid factor\n"},
        {"EF @ p1", "EF \n^ invalid factor\n"},
        {"p1 AND", "p1 AND\n^ invalid factor\n"},
        {"m(p1", "m(p1\n^ ')' expected\n"},
        {"(p1 AND p2", "(p1 AND p2\n^ ')' expected\n"},
        {"E[p1 U p2", "E[p1 U p2\n^ ']' expected\n"},
        // at most one implication without parentheses
        {"p1 IMPL p2 IMPL p7", "p1 IMPL p2 IMPL p7\n           ^ EOF expected\n"},
        // "FA" followed by a blank is no token
        {"FA p1", "FA p1\n^ invalid factor\n"},
        {"E p1", "E p1\n  ^ invalid factor\n"},
        {"E[p1 X p2]", "E[p1 X p2]\n     ^ invalid factor\n"},
        {"EF[x,2] p1", "EF[x,2] p1\n   ^ number expected\n"},
        {"EF[1 1] p1", "EF[1 1] p1\n     ^ ',' expected\n"},
        {"EF[1,x] p2", "EF[1,x] p2\n     ^ invalid interval\n"},
        {"E NOT X p1", "E NOT X p1\n      ^ invalid transition_factor\n"},
        {"P AND p1", "P AND p1\n  ^ invalid def_pred\n"},
        {"m(p1) + AND p2", "m(p1) + AND p2\n        ^ invalid atomic_factor\n"},
        {"m()", "m()\n  ^ invalid node\n"},
        {"m(p1.)", "m(p1.)\n     ^ invalid node\n"},
        // errors at least two tokens apart are both listed
        {"m p1", "m p1\n  ^ '(' expected\n^ ')' expected\n"},
        {"m(p1 AND E Y p2", "m(p1 AND E Y p2\n     ^ ')' expected\n           ^ invalid factor\n"},
        // an error right after another one is not listed (here "EOF expected" at the same ")")
        {"EX )", "EX )\n   ^ invalid factor\n"},
        // a tab before the error column is copied, so that the caret stays under the token
        {"p1 AND\n\tNOT )", "p1 AND\n\tNOT )\n\t    ^ invalid factor\n"},
        {"p1 AND\r\n\r\n  )", "p1 AND\n\n  )\n  ^ invalid factor\n"},
    };
    checkTable(cases, std::size(cases));
}

TEST_F(CtlErrors, BindingErrorsPointAtTheLastTokenOfTheReference) {
    const ErrCase cases[] = {
        {"EF[1,oo] m(p1)", "EF[1,oo] m(p1)\n             ^ time intervalls not allowed for an untimed net\n"},
        {"u(p1)", "u(p1)\n    ^ time intervalls not allowed for an untimed net\n"},
        {"m(\"nowhere\")", "m(\"nowhere\")\n           ^ place not found\n"},
        {"EF p\"nowhere\"", "EF p\"nowhere\"\n    ^ place not found\n"},
        {"p3", "p3\n ^ place not found\n"},
        {"E t9 X TRUE", "E t9 X TRUE\n   ^ transition not found\n"},
        {"E t\"four\" X TRUE", "E t\"four\" X TRUE\n   ^ transition not found\n"},
        {"p1.2", "p1.2\n   ^ colors not allowed for an uncolored net\n"},
        // node names have at most 16 characters; a longer name binds nothing
        {"p\"oneoneoneoneoneone\"", "p\"oneoneoneoneoneone\"\n ^ place not found\n"},
        {"P\"missing\"", "P\"missing\"\n ^ could not read the predicate\n"},
    };
    checkTable(cases, std::size(cases));
    EXPECT_NE(term.out.find("Read file missing.pdc"), std::string::npos);
}

TEST_F(CtlErrors, BindingErrorsInAColouredNet) {
    coloured();
    const ErrCase cases[] = {
        {"p10", "p10\n ^ color not found\n"},
        {"p10.7", "p10.7\n    ^ place not found\n"},
        {"p1.1", "p1.1\n   ^ place not found\n"}, // 1 is an ordinary place, not a coloured one
        {"p\"lamp\".0", "p\"lamp\".0\n        ^ place not found\n"},
        {"p\"lamp\".\"red \"", "p\"lamp\".\"red \"\n        ^ invalid node\n"},
        {"E t20.\"dim\" X TRUE", "E t20.\"dim\" X TRUE\n      ^ transition not found\n"},
        {"E t20 X TRUE", "E t20 X TRUE\n   ^ color not found\n"},
    };
    checkTable(cases, std::size(cases));
}

TEST_F(CtlErrors, NumbersBeyond32BitsAreErrors) {
    const ErrCase cases[] = {
        {"m(p1) > 4294967296", "m(p1) > 4294967296\n        ^ number too large (more than 32 bits)\n"},
        {"p4294967297", "p4294967297\n ^ number too large (more than 32 bits)\n"},
        {"EF[0,99999999999999999999999] p1",
         "EF[0,99999999999999999999999] p1\n     ^ number too large (more than 32 bits)\n"},
    };
    checkTable(cases, std::size(cases));
    // The largest number is still one (and reads as infinity).
    EXPECT_TRUE(parse("m(p1) < 4294967295"));
}

TEST_F(CtlErrors, DeepNestingIsBoundedNotOverflowed) {
    auto repeat = [](const std::string& s, size_t n) {
        std::string r;
        for (size_t i = 0; i < n; ++i) r += s;
        return r;
    };
    // The deepest accepted formula: 999 prefixes and the proposition, 1000 levels.
    EXPECT_TRUE(parse(repeat("NOT ", CtlMaxHeight - 1) + "p1"));
    EXPECT_TRUE(parse(repeat("(", CtlMaxHeight - 1) + "p1" + repeat(")", CtlMaxHeight - 1)));

    const std::string hostile[] = {
        repeat("NOT ", CtlMaxHeight) + "p1",
        repeat("(", 100000) + "p1" + repeat(")", 100000),
        repeat("EX ", 50000) + "p1",
        repeat("p1 AND ", 5000) + "p1",                 // deep to the left without any nesting
        "m(p1)" + repeat("+1", 5000) + ">0",
        repeat("1<", 5000) + "2",
        "E " + repeat("t1 OR ", 5000) + "t1 X TRUE",   // in a transition formula
        "E " + repeat("(", 5000) + "t1 X TRUE",
        repeat("E[", 5000) + "p1",
    };
    for (const std::string& f : hostile) {
        EXPECT_FALSE(parse(f)) << f.substr(0, 40);
        EXPECT_EQ(messages(), std::vector<std::string>{"formula nested too deeply"}) << f.substr(0, 40);
    }
    // The caret stands under the token that went one level too deep: the 1001st "(".
    parse(repeat("(", 2000) + "p1");
    const std::string caretLine = written.substr(written.find('\n', written.find('\n') + 1) + 1);
    EXPECT_EQ(caretLine.find('^'), CtlMaxHeight);
}

TEST_F(CtlErrors, HostileText) {
    struct Case {
        std::string formula;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"(* only an open comment", {"invalid factor"}},
        {"p\"abc", {"invalid node"}},
        {"p'abc", {"invalid node"}},
        {std::string("EX\0 p1", 6), {"invalid factor"}}, // a NUL ends the text
        {"\x01\x02\xff\xfe", {"invalid factor"}},
        {"]]]]]]", {"invalid factor"}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(parse(c.formula));
        EXPECT_EQ(messages(), c.messages) << c.formula;
    }
    // A source line is listed with at most 1023 characters; the caret line still finds its column.
    const std::string longLine = "p1 AND " + std::string(2000, ' ') + ")";
    EXPECT_FALSE(parse(longLine));
    std::istringstream in(written);
    std::string head, line, caret;
    std::getline(in, head);
    std::getline(in, line);
    std::getline(in, caret);
    EXPECT_EQ(line, longLine.substr(0, 1023));
    EXPECT_EQ(caret, std::string(2007, ' ') + "^ invalid factor");
}

} // namespace
} // namespace torv::test
