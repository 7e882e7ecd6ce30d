// Tokens of the formula language: spellings, keywords resolved by length, the two name forms,
// nesting comments, the at sign, lines and columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/logic/CtlScanner.h"

namespace torv {
namespace {

// Collects the symbols of the whole text, leaving out EOFSym; starting sym at -1 makes the first
// Get run, and the cap of 100 symbols ends a scanner that never reaches the end.
std::vector<int> Tokens(const std::string& text) {
    CtlScanner s;
    EXPECT_TRUE(s.SetSource(text));
    EXPECT_TRUE(s.Reset());
    std::vector<int> out;
    for (int sym = -1; sym != EOFSym && out.size() < 100;) {
        s.Get(sym);
        if (sym != EOFSym) out.push_back(sym);
    }
    return out;
}

// One scanner case: the source text and the symbols it must yield, end excluded.
struct TokenCase {
    const char* text;
    std::vector<int> syms;
};

// Keywords are matched by length, so "EFALSE" splits into ESym and falseSym, and "ooo" gives "oo"
// then "o".
TEST(CtlScanner, SpellingsAndKeywordsResolvedByLength) {
    const TokenCase cases[] = {
        {"+ < > = <> # != <= >=", {addSym, lessSym, greaterSym, equalSym, unequalSym, unequalSym, unequalSym, lessEqualSym, greaterEqualSym}},
        {"NOT ! - AND & ^ OR V v |", {notSym, notSym, notSym, andSym, andSym, andSym, orSym, orSym, orSym, orSym}},
        {"IMPL -> EQUIV <-> oo o TRUE T FALSE", {implSym, implSym, equivSym, equivSym, infinitySym, infinitySym, trueSym, trueSym, falseSym}},
        {"()EA[UB]XFGt,Pmpu.", {lparSym, rparSym, ESym, ASym, lbrackSym, USym, BSym, rbrackSym, XSym, FSym, GSym, tSym, commaSym, PSym, mSym, pSym, uSym, pointSym}},
        // no separator needed behind a keyword; single characters end at once
        {"EX", {ESym, XSym}},
        {"AG", {ASym, GSym}},
        {"ANDNOT", {andSym, notSym}},
        {"ooo", {infinitySym, infinitySym}},
        {"EFALSE", {ESym, falseSym}},
        {"TX", {trueSym, XSym}},
        {"p12.345", {pSym, numberSym, pointSym, numberSym}},
        // incomplete multi-letter keywords form no token
        {"N", {noSym}},
        {"NO X", {noSym, XSym}},
        {"O", {noSym}},
        {"IMP", {noSym}},
        {"AN", {noSym}},
        {"EQU", {noSym}},
        {"TRU", {noSym}},
        {"FA", {noSym}},
        {"<-", {noSym}},
        {"<- >", {noSym, greaterSym}},
        {"$ ; \\ @x", {noSym, noSym, noSym}}, // the at sign ends the text
        {"b", {noSym}},
    };
    // The text is streamed behind the check so a failing case names itself.
    for (const TokenCase& c : cases) EXPECT_EQ(Tokens(c.text), c.syms) << c.text;
}

TEST(CtlScanner, NamesInBothFormsAndUnterminatedNames) {
    struct NameCase {
        const char* text;
        std::vector<int> syms;
        // For an unterminated name this is the span the scanner gave its noSym, e.g. "\"ab" when a
        // space cuts the run.
        std::string firstToken; // text of the first token
    };
    const NameCase cases[] = {
        {"\"a'b(x)\"", {nameSym}, "\"a'b(x)\""},
        {"\"\"", {nameSym}, "\"\""},
        {"'abc'", {nameSym}, "'abc'"},
        {"'abc'def'", {nameSym}, "'abc'def'"},  // the rest of the run belongs to the token
        {"'p1')", {nameSym, rparSym}, "'p1'"},  // ")" is a name character, but the run must end with "'"
        {"'abc'de X", {nameSym, noSym, noSym, XSym}, "'abc'"},
        {"''", {nameSym}, "''"},
        {"\"abc", {noSym}, "\"abc"},            // unterminated: no token, then the end
        {"\"ab c\"", {noSym, noSym, noSym}, "\"ab"},
        {"'abc", {noSym}, "'abc"},
    };
    // Each case is checked twice: the whole symbol sequence, then the span of the first token read
    // by a fresh scanner.
    for (const NameCase& c : cases) {
        EXPECT_EQ(Tokens(c.text), c.syms) << c.text;
        CtlScanner s;
        s.SetSource(c.text);
        s.Reset();
        int sym;
        s.Get(sym);
        // cur.pos and cur.len give the span of the token just read, so GetString returns its exact
        // spelling.
        EXPECT_EQ(s.GetString(s.cur.pos, s.cur.len), c.firstToken) << c.text;
    }
    // 'p1') reads as the name p1 followed by ")": the longest run that ends with an apostrophe.
    EXPECT_EQ(Tokens("m('p1') "), (std::vector<int>{mSym, lparSym, nameSym, rparSym}));
}

TEST(CtlScanner, CommentsNestAndRunToTheEndWhenOpen) {
    EXPECT_EQ(Tokens("(* a (* b *) c *) EX"), (std::vector<int>{ESym, XSym}));
    // The ")" right after "(*" does not close the comment; only "*)" does, so just X remains.
    EXPECT_EQ(Tokens("(*)*) X"), (std::vector<int>{XSym}));
    // An open comment swallows the rest of the text without yielding any token.
    EXPECT_EQ(Tokens("X (* (* *) never closed"), (std::vector<int>{XSym}));
    // With a space between them, "(" and "*" open no comment: "(" is a parenthesis and the lone
    // "*" is noSym.
    EXPECT_EQ(Tokens("( *X"), (std::vector<int>{lparSym, noSym, XSym}));
}

TEST(CtlScanner, LinesAndColumns) {
    CtlScanner s;
    ASSERT_TRUE(s.SetSource("p1\r\n  X\nF\rG\t]@ignored\r\nY"));
    ASSERT_TRUE(s.Reset());
    struct Pos {
        int sym;
        uint32_t line, col;
    };
    const Pos want[] = {{pSym, 1, 1}, {numberSym, 1, 2}, {XSym, 2, 3}, {FSym, 3, 1}, {GSym, 4, 1},
                        {rbrackSym, 4, 3}, {EOFSym, 5, 1}, {EOFSym, 5, 1}};
    for (const Pos& w : want) {
        int sym;
        s.Get(sym);
        EXPECT_EQ(sym, w.sym);
        EXPECT_EQ(s.cur.line, w.line) << w.sym;
        EXPECT_EQ(s.cur.col, w.col) << w.sym;
    }
    EXPECT_EQ(s.prev.line, 5u);
    EXPECT_EQ(s.Source(), "p1\r\n  X\nF\rG\t]\r\n");
}

TEST(CtlScanner, NumbersBeyond32BitsAreReported) {
    struct Case {
        const char* text;
        bool error;
    };
    // 4294967295 still fits in 32 bits, and leading zeros do not count; one more is reported.
    const Case cases[] = {{"4294967295", false}, {"0004294967295", false}, {"4294967296", true},
                          {"99999999999999999999999999999999999999", true}};
    for (const Case& c : cases) {
        CtlScanner s;
        s.SetSource(std::string("  ") + c.text);
        s.Reset();
        int reported = 0;
        uint32_t col = 0;
        // Only the error number and the column are kept; the other arguments are ignored.
        s.Error = [&](int nr, uint32_t, uint32_t c2, uint32_t) {
            reported = nr;
            col = c2;
        };
        int sym;
        s.Get(sym);
        EXPECT_EQ(sym, numberSym);
        EXPECT_EQ(reported, c.error ? ErrNumberTooLarge : 0) << c.text;
        if (c.error) {
            // The column is 3 because the two leading spaces put the start of the number there.
            EXPECT_EQ(col, 3u);
        }
    }
}

// Without SetSource, Reset fails and Get yields only EOFSym.
TEST(CtlScanner, NoSourceNoReset) {
    CtlScanner s;
    EXPECT_FALSE(s.Reset());
    int sym = -1;
    s.Get(sym);
    EXPECT_EQ(sym, EOFSym);
}

} // namespace
} // namespace torv
