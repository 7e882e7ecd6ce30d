/*
 * Tests reading, writing, parsing and evaluating predicates over a three-place fixture net. A
 * predicate is a list of numbered conjunctions, and each conjunction holds token or clock atoms
 * with a lower and an upper bound. The fixture opens the session report and builds the net.
 * typeKeys fills the batch keystroke buffer, so the name prompts of WritePredicate and
 * ReadPredicate are answered without a terminal. File tests compare the exact text, CR LF line
 * ends included, and read it back; every refused text must leave the predicate empty.
 */
#include "engine/Engine.h"
#include "engine/logic/Predicates.h"
#include "tests/engine/support/EngineFixture.h"

using namespace torv;

namespace {

// A net of three places (5: net number) in a fresh temporary folder with the session report open.
class Predicates : public torv::test::EngineFixture {
protected:
    Predicates() : EngineFixture("torv-pred-") {}

    // The base SetUp runs first. The session report is started before the net is built, because
    // ReadPredicate logs "Predicate read from ..." to SESSION.sna and the reading tests look for
    // it there.
    void SetUp() override {
        EngineFixture::SetUp();
        e.io.StartSESSION();
        // This number appears in the file header "predicate for net:   5", and a file with another
        // number is refused.
        e.PN.NETNR = 5;
        e.PN.CREATE(1, true)->NAME = PadName("P1");
        e.PN.CREATE(2, true)->NAME = PadName("Buffer");
        // Place 3 stays unnamed, so its name column in files is written as sixteen blanks
        // (Blank16).
        e.PN.CREATE(3, true);
        e.TORVSTATE.hasNet = true;
    }

    // Keystrokes from the keystroke buffer (batch mode), as a command file gives them.
    void typeKeys(const std::string& keys) {
        // The keys overwrite the start of CB in place. BufL is the index of the last key, not a
        // count, so keys must not be empty: size() - 1 would wrap to the largest uint32_t. CI is
        // reset so that reading starts at the first key.
        e.io.CB.replace(0, keys.size(), keys);
        e.io.BufL = static_cast<uint32_t>(keys.size() - 1);
        e.io.CI = 0;
        e.io.CMD = true;
    }
    void mark(uint32_t place, uint32_t tokens, uint32_t clock = 0) {
        // SEARCH with true looks only among places and gives nullptr for a missing one, so only
        // places 1 to 3 may be marked here.
        NDREC* p = e.PN.SEARCH(place, true);
        p->MARK = tokens;
        p->Clock = clock;
    }
};

// AtomR fields in order: negation, token (true) or clock (false), place, lower bound, upper bound.
// Token and Clock differ only in the second field.
AtomR Token(uint32_t place, uint32_t low, uint32_t upp, bool neg = false) { return AtomR{neg, true, place, low, upp}; }
AtomR Clock(uint32_t place, uint32_t low, uint32_t upp, bool neg = false) { return AtomR{neg, false, place, low, upp}; }

// Names take a column of sixteen characters, so an unnamed place writes sixteen blanks after
// "p3.".
const std::string Blank16(16, ' ');
// The two conjunctions of the example file below, in file order.
const std::string ExampleFile = "predicate for net:   5 BT\r\n"
                                "Conjunction nr: 2\r\n"
                                "m + p1.P1              " "  low =  1  upp = oo\r\n"
                                "Conjunction nr: 1\r\n"
                                "m - p2.Buffer          " "  low =  0  upp = 3\r\n"
                                "t + p3." + Blank16 + "  low =  2  upp = 10\r\n"
                                "@\r\n";

} // namespace

// With TIMED set, the header carries "BT" and clock atoms are written with "t". A negated atom
// gets "-" and PredInfinity is written as "oo".
TEST_F(Predicates, WritingGivesTheFileFormat) {
    e.opts.TIMED = true;
    // Conjunctions and atoms are written in vector order, so conjunction 2 comes first in the
    // file.
    const Predicate P = {{2, {Token(1, 1, PredInfinity)}}, {1, {Token(2, 0, 3, true), Clock(3, 2, 10)}}};
    // An empty line accepts the proposed name, net00.pdc.
    typeKeys("\n"); // the proposed name
    WritePredicate(e, P);
    EXPECT_EQ(readFile("net00.pdc"), ExampleFile);
    EXPECT_TRUE(e.io.OUTTOSESS); // the session report is the output again
}

// Reading prepends, so both the conjunctions and the atoms within each come out in reverse file
// order.
TEST_F(Predicates, ReadingReversesTheOrderAndWritingItBackShowsIt) {
    e.opts.TIMED = true;
    writeFile("example.pdc", ExampleFile);
    Predicate P;
    ASSERT_TRUE(ReadPredicate(e, P, "example.pdc"));
    const Predicate expected = {{1, {Clock(3, 2, 10), Token(2, 0, 3, true)}}, {2, {Token(1, 1, PredInfinity)}}};
    EXPECT_EQ(P, expected);
    EXPECT_NE(readFile("SESSION.sna").find("Predicate read from example.pdc\r\n"), std::string::npos);
    EXPECT_EQ(e.io.DEFAULT, "example.pdc"); // later files are named after it
    // After the read, the proposed name is example.pdc, so accepting it overwrites the file that
    // was read, now in the reversed order.
    typeKeys("\n");
    WritePredicate(e, P);
    EXPECT_EQ(readFile("example.pdc"), "predicate for net:   5 BT\r\n"
                                       "Conjunction nr: 1\r\n"
                                       "t + p3." + Blank16 + "  low =  2  upp = 10\r\n"
                                       "m - p2.Buffer          " "  low =  0  upp = 3\r\n"
                                       "Conjunction nr: 2\r\n"
                                       "m + p1.P1              " "  low =  1  upp = oo\r\n"
                                       "@\r\n");
}

TEST_F(Predicates, FileOfATimedNetInANetWithoutTime) {
    // Clock atoms are skipped; a conjunction left without atoms is dropped.
    const std::string text = "predicate for net:   5 BN\n"
                             "Conjunction nr: 1\n"
                             "t + p3." + Blank16 + "  low =  2  upp = 10\n"
                             "Conjunction nr: 2\n"
                             "t - p1." + Blank16 + "  low =  2  upp = 10\n"
                             "m + p1." + Blank16 + "  low =  4  upp = oo\n"
                             "Conjunction nr: 3\n"
                             "@\n";
    Predicate P;
    // Conjunction 1 loses its only atom and is dropped, conjunction 3 never had one, and
    // conjunction 2 keeps only its token atom.
    ASSERT_TRUE(ParsePredicateText(e, text, P));
    EXPECT_EQ(P, (Predicate{{2, {Token(1, 4, PredInfinity)}}}));

    // The only atom is a clock atom, so nothing is left and ReadPredicate reports failure with an
    // empty predicate.
    writeFile("clocks.pdc", "predicate for net:   5 BN\nConjunction nr: 1\nt + p3." + Blank16 + "  low = 1  upp = 2\n@\n");
    EXPECT_FALSE(ReadPredicate(e, P, "clocks.pdc")); // nothing left to read
    EXPECT_TRUE(P.empty());
}

TEST_F(Predicates, WrongFiles) {
    const std::string atom = "m + p1." + Blank16 + "  low =  1  upp = 2\n";
    const std::string head = "predicate for net:   5 BN\nConjunction nr: 1\n";
    // why labels each case in the trace output of a failed expectation.
    const struct {
        const char* why;
        std::string text;
    } cases[] = {
        {"other net number", "predicate for net:   6 BN\nConjunction nr: 1\n" + atom + "@\n"},
        {"other token type", "predicate for net:   5 CN\nConjunction nr: 1\n" + atom + "@\n"},
        {"other time letter", "predicate for net:   5 BT\nConjunction nr: 1\n" + atom + "@\n"},
        {"no blank after the net number", "predicate for net:   5BN\nConjunction nr: 1\n" + atom + "@\n"},
        {"not a predicate file", "Petri net\n"},
        {"empty", ""},
        {"no conjunction", "predicate for net:   5 BN\n@\n"},
        {"no end line", head + atom},
        {"conjunction number with more behind it", "predicate for net:   5 BN\nConjunction nr: 1 x\n" + atom + "@\n"},
        {"atom of another kind", head + "x + p1." + Blank16 + "  low =  1  upp = 2\n@\n"},
        {"no sign", head + "m * p1." + Blank16 + "  low =  1  upp = 2\n@\n"},
        {"no place letter", head + "m + q1." + Blank16 + "  low =  1  upp = 2\n@\n"},
        {"unknown place", head + "m + p9." + Blank16 + "  low =  1  upp = 2\n@\n"},
        {"place number beyond 32 bits", head + "m + p99999999999." + Blank16 + "  low =  1  upp = 2\n@\n"},
        {"no dot after the place", head + "m + p1 " + Blank16 + "  low =  1  upp = 2\n@\n"},
        {"no lower bound", head + "m + p1." + Blank16 + "  low =  x  upp = 2\n@\n"},
        {"no upper bound", head + "m + p1." + Blank16 + "  low =  1  upp = \n@\n"},
        {"bound beyond 32 bits", head + "m + p1." + Blank16 + "  low =  1  upp = 4294967296\n@\n"},
        {"line cut short", head + "m + p1.P1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The predicate starts out non-empty, so each refusal must also clear what was there
        // before, not just leave it unfilled.
        Predicate P = {{9, {Token(1, 0, 0)}}};
        EXPECT_FALSE(ParsePredicateText(e, c.text, P));
        EXPECT_TRUE(P.empty());
    }

    // The first case, a header with net number 6, is used to see how ReadPredicate reports a
    // refused file.
    writeFile("wrong.pdc", cases[0].text);
    Predicate P;
    term.out.clear();
    EXPECT_FALSE(ReadPredicate(e, P, "wrong.pdc"));
    EXPECT_TRUE(P.empty());
    // A refused file is reported on the terminal, and nothing is logged to the session report.
    EXPECT_EQ(term.out, " wrong file! \n");
    EXPECT_EQ(readFile("SESSION.sna").find("Predicate read from"), std::string::npos);

    term.out.clear();
    // A file that cannot be opened is reported by its name.
    EXPECT_FALSE(ReadPredicate(e, P, "missing.pdc"));
    EXPECT_EQ(term.out, "missing.pdc: file not found\n");
}

// Each case is one atom on place 1 in conjunction 7. It is checked twice: against the engine's
// marking and clock of place 1, and against plain vectors indexed by place number, where index 0
// is unused.
TEST_F(Predicates, Evaluation) {
    struct Case {
        const char* what;
        AtomR atom;
        uint32_t tokens, clock;
        bool holds;
    } cases[] = {
        {"tokens in [1, oo], none", Token(1, 1, PredInfinity), 0, 0, false},
        {"tokens in [1, oo], one", Token(1, 1, PredInfinity), 1, 0, true},
        {"tokens in [1, oo], very many", Token(1, 1, PredInfinity), 4000000000u, 0, true},
        {"tokens in [2, 3], four", Token(1, 2, 3), 4, 0, false},
        {"not tokens in [0, 3], two", Token(1, 0, 3, true), 2, 0, false},
        {"not tokens in [0, 3], four", Token(1, 0, 3, true), 4, 0, true},
        {"clock of an unmarked place", Clock(1, 2, 10), 0, 99, true},
        {"negated clock of an unmarked place", Clock(1, 2, 10, true), 0, 5, false},
        {"clock 5 in [2, 10]", Clock(1, 2, 10), 1, 5, true},
        {"clock 11 in [2, 10]", Clock(1, 2, 10), 1, 11, false},
        {"clock 1 in [2, 10]", Clock(1, 2, 10), 3, 1, false},
        {"not clock 1 in [2, 10]", Clock(1, 2, 10, true), 3, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Predicate P = {{7, {c.atom}}};
        mark(1, c.tokens, c.clock);
        uint32_t nr = 0;
        EXPECT_EQ(CheckPredicate(e, P, nr), c.holds);
        // nr is only compared when the predicate holds, and then it gives the number of the
        // conjunction that held.
        if (c.holds) {
            EXPECT_EQ(nr, 7u);
        }
        const std::vector<uint32_t> m = {0, c.tokens}, t = {0, c.clock};
        EXPECT_EQ(CheckPredicate(P, m, t, nr), c.holds);
    }
    uint32_t nr = 0;
    EXPECT_FALSE(CheckPredicate(e, Predicate{}, nr)); // the empty predicate holds nowhere
    const std::vector<uint32_t> none;
    // Place 3 lies beyond both empty vectors and reads as 0 tokens, so [0, 0] holds.
    EXPECT_TRUE(CheckPredicate(Predicate{{1, {Token(3, 0, 0)}}}, none, none, nr)); // beyond the vector: 0
}

TEST_F(Predicates, TheConjunctionReadLastIsReported) {
    const std::string text = "predicate for net:   5 BN\n"
                             "Conjunction nr: 1\n"
                             "m + p1." + Blank16 + "  low =  1  upp = oo\n"
                             "Conjunction nr: 2\n"
                             "m + p2." + Blank16 + "  low =  1  upp = oo\n"
                             "Conjunction nr: 3\n"
                             "m + p1." + Blank16 + "  low =  0  upp = 5\n"
                             "m - p3." + Blank16 + "  low =  1  upp = 1\n"
                             "@\n";
    Predicate P;
    ASSERT_TRUE(ParsePredicateText(e, text, P));
    ASSERT_EQ(P.size(), 3u);
    // The conjunctions were parsed in reverse file order, so conjunction 3 is first.
    EXPECT_EQ(P[0].Pnr, 3u);
    EXPECT_EQ(P[2].Pnr, 1u);
    // With place 1 at 1 token and places 2 and 3 empty, conjunction 3 holds (p1 in [0, 5], p3 not
    // in [1, 1]) and is reported even though conjunction 1 holds as well.
    mark(1, 1);
    uint32_t nr = 0;
    ASSERT_TRUE(CheckPredicate(e, P, nr));
    EXPECT_EQ(nr, 3u);
    mark(3, 1); // conjunction 3 fails now, 2 still does, 1 holds
    ASSERT_TRUE(CheckPredicate(e, P, nr));
    EXPECT_EQ(nr, 1u);
}

TEST_F(Predicates, ColouredNet) {
    // Token type 'C' turns the header letters into "CN".
    e.opts.TOKTYP = 'C';
    // Coloured place 4 has two colours. Its sons, places 2 and 3, are colours 1 and 2, so place 3
    // is written as "p4.Cp ;2.".
    auto cn = COLNET::NEWCND(4, 2);
    cn->NAME = PadName("Cp");
    cn->SONS = {e.PN.SEARCH(2, true), e.PN.SEARCH(3, true)};
    CNDREC* father = e.CPN.INCLUDCND(true, std::move(cn));
    // INCLUDCND leaves the sons' FATHER links unset here, so each son is pointed back at its
    // coloured place by hand.
    for (NDREC* son : father->SONS) son->FATHER = father;
    const std::string line = "m + p4.Cp              ;2." + Blank16 + "  low =  1  upp = 2\r\n";
    typeKeys("\n");
    WritePredicate(e, Predicate{{1, {Token(3, 1, 2)}}});
    EXPECT_EQ(readFile("net00.pdc"), "predicate for net:   5 CN\r\nConjunction nr: 1\r\n" + line + "@\r\n");
    Predicate P;
    // Reading maps colour 2 of p4 back to place 3.
    ASSERT_TRUE(ReadPredicate(e, P, "net00.pdc"));
    EXPECT_EQ(P, (Predicate{{1, {Token(3, 1, 2)}}}));

    const std::string third = "predicate for net:   5 CN\nConjunction nr: 1\nm + p4.Cp              ;3." + Blank16 +
                              "  low =  1  upp = 2\n@\n";
    EXPECT_FALSE(ParsePredicateText(e, third, P)); // the coloured place has two colours
}

TEST_F(Predicates, TerminalEntry) {
    // Escape at the file prompt; conjunction 1: place 1 in [2, oo], not negated; place 2 with an
    // upper bound below the lower one (dropped); then no place. Conjunction 2: place 1 in [0, oo]
    // (dropped, holds everywhere), an unknown place, then no place: not created. No file.
    const std::string keys = "\x1b"
                             "1\n2\non"
                             "2\n5\n3\n"
                             "\n"
                             "y"
                             "1\n0\non"
                             "9\n\n"
                             "n"
                             "n";
    // A separate engine runs on a scripted terminal, so its prompts can be checked in t.out.
    ScriptTerminal t(keys);
    Engine te{t, Profile::Standalone};
    te.PN.CREATE(1, true);
    te.PN.CREATE(2, true);
    // With AutoFile off, no name is proposed, and the Escape at the start of the keys leaves the
    // file prompt for entry at the terminal.
    te.io.AutoFile = false;
    Predicate P;
    ASSERT_TRUE(ReadPredicate(te, P, ""));
    // Only conjunction 1 survives, with its first atom: the atom with upper 3 below lower 5 and
    // the conjunction whose atoms all vanished leave nothing behind.
    EXPECT_EQ(P, (Predicate{{1, {Token(1, 2, PredInfinity)}}}));
    for (const char* shown : {"Please, give the conjunction nr.  1\n", "Token atoms:\n", "lower bound = 2",
                              "   upper bound = oo", "<lower??", " no such place", "Please, give the conjunction nr.  2\n",
                              "Negate the atom"})
        EXPECT_NE(t.out.find(shown), std::string::npos) << shown << "\n" << t.out;
    // Only token atoms are asked for here.
    EXPECT_EQ(t.out.find("Time atoms:"), std::string::npos);
}

TEST_F(Predicates, WrongFileFromTheDialogueAsksAgain) {
    // Automatic naming finds the wrong file; the second attempt must really prompt (and, with no
    // keyboard, ends at the terminal with nothing read) instead of reading the same file forever.
    writeFile("net00.pdc", "predicate for net:   6 BN\nConjunction nr: 1\n@\n");
    Predicate P;
    EXPECT_FALSE(ReadPredicate(e, P, ""));
    EXPECT_TRUE(P.empty());
    EXPECT_NE(term.out.find(" wrong file! "), std::string::npos);
    EXPECT_NE(term.out.find("input file > "), std::string::npos);
    // AutoFile is still on after the failed attempt, so the next call again names net00.pdc by
    // itself, as the second part below relies on.
    EXPECT_TRUE(e.io.AutoFile);
    EXPECT_NE(readFile("SESSION.sna").find("Predicate read from terminal\r\n"), std::string::npos);

    // The same automatic name now points to a valid file, and it is read and logged by its name.
    writeFile("net00.pdc", "predicate for net:   5 BN\nConjunction nr: 1\nm + p2." + Blank16 + "  low =  1  upp = 1\n@\n");
    ASSERT_TRUE(ReadPredicate(e, P, ""));
    EXPECT_EQ(P, (Predicate{{1, {Token(2, 1, 1)}}}));
    EXPECT_NE(readFile("SESSION.sna").find("Predicate read from net00.pdc\r\n"), std::string::npos);
}

TEST(PredicateFiles, DevicesAndFoldersAreNoPredicateFiles) {
    ScriptTerminal term;
    Engine e(term, Profile::Standalone);
    Predicate P;
    // A device and a folder are refused before any reading.
    EXPECT_FALSE(ReadPredicate(e, P, "/dev/zero")); // would never end if it were read
    EXPECT_FALSE(ReadPredicate(e, P, "/tmp"));
}
