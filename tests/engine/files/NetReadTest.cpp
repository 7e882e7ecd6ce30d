// Reading net files: every section, the edge cases of the format, and files the reader rejects.
#include <functional>

#include "FilesTestSupport.h"
#include "engine/files/NetFile.h"

namespace torv::test {
namespace {

using NetRead = FilesTest;

// Looks up a place by number (SEARCH with true means places) and reports the number if it is
// missing.
const NDREC& Place(Engine& e, uint32_t nr) {
    const NDREC* n = e.PN.SEARCH(nr, true);
    EXPECT_NE(n, nullptr) << "place " << nr;
    return *n;
}
const NDREC& Trans(Engine& e, uint32_t nr) {
    const NDREC* n = e.PN.SEARCH(nr, false);
    EXPECT_NE(n, nullptr) << "transition " << nr;
    return *n;
}
// The node numbers in the order forEachNode visits them; the tests expect that order to be
// ascending.
std::vector<uint32_t> Ring(Engine& e, bool place) {
    std::vector<uint32_t> v;
    e.PN.forEachNode(place, [&](const NDREC* n) { v.push_back(n->NR); });
    return v;
}

TEST_F(NetRead, EverySectionOfAPlaceTransitionNet) {
    const std::string file = Fixture("full.pnt");
    // TORVSTATE.hasNet, the echo of the path and io.DEFAULT are all expected to record a
    // successful read.
    ASSERT_TRUE(AutoREADNET(e(), file, 9));
    EXPECT_TRUE(e().TORVSTATE.hasNet);
    EXPECT_EQ(shown(), "\nNet read from " + file + "\n");
    EXPECT_EQ(e().io.DEFAULT, file);

    // NETNR and NETNAME come from the header line of the file.
    EXPECT_EQ(e().PN.NETNR, 7u);
    EXPECT_EQ(e().PN.NETNAME, PadName("demo"));
    EXPECT_EQ(Ring(e(), true), (T{1, 2, 3, 4, 5}));
    // 7 and 8 come from the first line of place 5, which the second one replaces; 12 only from its line.
    EXPECT_EQ(Ring(e(), false), (T{1, 2, 3, 4, 7, 8, 12}));
    // NUMTR is 7 because transitions are counted from the arcs and lines that name them: 1 to 4,
    // 7, 8 and 12.
    EXPECT_EQ(e().PN.NUMPL, 5u);
    EXPECT_EQ(e().PN.NUMTR, 7u);

    // Places: marking, input list (transitions that put tokens on it), output list.
    EXPECT_EQ(Place(e(), 1).MARK, 1u);
    // PRED holds (transition, multiplicity) pairs for the transitions that put tokens on the
    // place; an entry without ":count" gets multiplicity 1.
    EXPECT_EQ(Pairs(Place(e(), 1).PRED), (P{{3, 1}}));
    EXPECT_EQ(Pairs(Place(e(), 1).SUCC), (P{{1, 1}, {2, 2}}));
    EXPECT_EQ(Pairs(Place(e(), 2).SUCC), (P{{3, 4}})) << "\"3:0 4\" takes 4 as the multiplicity";
    EXPECT_EQ(Pairs(Place(e(), 3).PRED), (P{{1, 3}, {2, 1}})) << "the list goes on after \"<\"";
    EXPECT_EQ(Pairs(Place(e(), 3).SUCC), (P{{4, 1}}));
    EXPECT_EQ(Place(e(), 3).MARK, 2u);
    EXPECT_TRUE(Place(e(), 4).PRED.empty());
    EXPECT_TRUE(Place(e(), 4).SUCC.empty());
    EXPECT_EQ(Place(e(), 5).MARK, 1u);
    EXPECT_EQ(Pairs(Place(e(), 5).PRED), (P{{2, 1}}));
    EXPECT_TRUE(Place(e(), 5).SUCC.empty());
    // Place 2 has two input arcs and one output arc.
    EXPECT_EQ(Place(e(), 2).NUMPRE, 2u);
    EXPECT_EQ(Place(e(), 2).NUMSUC, 1u);
    // The same arcs seen from the transitions.
    EXPECT_EQ(Pairs(Trans(e(), 2).PRED), (P{{1, 2}}));
    EXPECT_EQ(Pairs(Trans(e(), 2).SUCC), (P{{2, 1}, {3, 1}, {5, 1}}));
    // Transitions 7 and 8 keep no arcs: their arcs came from a place line that a later line for
    // the same place replaced.
    EXPECT_TRUE(Trans(e(), 7).PRED.empty() && Trans(e(), 7).SUCC.empty());
    EXPECT_TRUE(Trans(e(), 8).PRED.empty() && Trans(e(), 8).SUCC.empty());

    // Names and clock positions; a name stops after 16 characters and the clock is the next number.
    EXPECT_EQ(Place(e(), 1).NAME, PadName("start"));
    EXPECT_EQ(Place(e(), 1).Clock, 3u);
    EXPECT_EQ(Place(e(), 2).NAME, PadName("p-two"));
    // A name of exactly 16 characters fills the field and needs no padding.
    EXPECT_EQ(Place(e(), 3).NAME, "abcdefghijklmnop");
    EXPECT_EQ(Place(e(), 3).Clock, 5u);
    // Places without a name line get the blank name.
    EXPECT_EQ(Place(e(), 4).NAME, BlankName());
    EXPECT_EQ(Place(e(), 5).NAME, BlankName());
    EXPECT_EQ(e().PN.SEARCH(99, true), nullptr) << "a name line creates no place";

    // Transitions: name, priority, mode, conditions, signals.
    const NDREC& t1 = Trans(e(), 1);
    // PRIO, GRDY and KONJ come from the transition line: priority and the mode letter that follows
    // it.
    EXPECT_EQ(t1.NAME, PadName("t1"));
    EXPECT_EQ(t1.PRIO, 2u);
    EXPECT_TRUE(t1.GRDY);
    EXPECT_FALSE(t1.KONJ);
    const NDREC& t2 = Trans(e(), 2);
    EXPECT_TRUE(t2.KONJ);
    EXPECT_FALSE(t2.GRDY);
    // COND and SIG.Trs are the two ";"-separated lists that close a transition line.
    EXPECT_EQ(Pairs(t2.COND), (P{{4, 1}}));
    EXPECT_EQ(t2.SIG.Trs, (T{1, 3}));
    const NDREC& t3 = Trans(e(), 3);
    EXPECT_EQ(t3.NAME, PadName("go"));
    EXPECT_EQ(t3.PRIO, 1u);
    EXPECT_FALSE(t3.GRDY || t3.KONJ);
    EXPECT_EQ(Pairs(t3.COND), (P{{1, 2}, {2, 1}}));
    EXPECT_EQ(t3.SIG.Trs, (T{3})) << "a transition may signal itself";
    EXPECT_FALSE(Trans(e(), 4).GRDY) << "receiving a signal clears the greedy mode";
    EXPECT_EQ(Trans(e(), 4).SIG.Trs, (T{1}));
    EXPECT_EQ(Trans(e(), 7).NAME, PadName("seven"));
    EXPECT_EQ(Trans(e(), 7).PRIO, 0u);
    EXPECT_TRUE(Trans(e(), 7).COND.empty() && Trans(e(), 7).SIG.empty());
    EXPECT_EQ(Trans(e(), 12).PRIO, 5u);
    EXPECT_EQ(Trans(e(), 8).NAME, BlankName());
    // A place/transition net creates no coloured nodes.
    EXPECT_TRUE(e().CPN.nodes(true).empty());
}

TEST_F(NetRead, CarriageReturnsChangeNothing) {
    std::string text = Read(Fixture("full.pnt")), crlf;
    // Every "\n" becomes "\r\n", so the two files differ only by carriage returns.
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    ASSERT_TRUE(AutoREADNET(e(), Write("crlf.pnt", crlf), 9));
    Engine& withCr = e();
    ScriptTerminal t2;
    // A second engine on its own terminal reads the original file for comparison.
    Engine plain(t2, Profile::Standalone);
    ASSERT_TRUE(AutoREADNET(plain, Fixture("full.pnt"), 9));
    std::vector<std::string> a, b;
    for (auto* x : {&withCr, &plain})
        for (bool place : {true, false})
            x->PN.forEachNode(place, [&](const NDREC* n) {
                (x == &plain ? b : a).push_back(n->NAME + std::to_string(n->NR) + "/" + std::to_string(n->MARK) + "/" +
                                                std::to_string(n->Clock) + "/" + std::to_string(n->PRIO) + "/" +
                                                std::to_string(n->SUCC.size()) + std::to_string(n->COND.size()));
            });
    EXPECT_EQ(a, b);
}

TEST_F(NetRead, TheLayoutOfTheDesktopProgram) {
    // The layout of the desktop program has no net number or name in its header, so NETNR is 1 and
    // the name stays blank.
    ASSERT_TRUE(AutoREADNET(e(), Fixture("desktop.pnt"), 9));
    EXPECT_EQ(e().PN.NETNR, 1u);
    EXPECT_EQ(e().PN.NETNAME, BlankName());
    EXPECT_EQ(Pairs(Place(e(), 1).PRED), (P{{2, 1}}));
    EXPECT_EQ(Pairs(Place(e(), 1).SUCC), (P{{1, 1}}));
    EXPECT_EQ(Pairs(Place(e(), 2).SUCC), (P{{2, 2}}));
    EXPECT_EQ(Place(e(), 1).NAME, PadName("Start"));
    EXPECT_EQ(Place(e(), 2).NAME, PadName("Stop"));
    EXPECT_EQ(Place(e(), 2).Clock, 0u);
    // "1 :    0 v ..." : the blank before the colon leaves the name empty.
    EXPECT_EQ(Trans(e(), 1).NAME, BlankName());
    EXPECT_EQ(Pairs(Trans(e(), 1).COND), (P{{1, 1}}));
    EXPECT_EQ(Trans(e(), 1).SIG.Trs, (T{2}));
    EXPECT_EQ(Trans(e(), 2).PRIO, 3u);
    EXPECT_TRUE(Trans(e(), 2).GRDY);
    // The file is expected to read without any error text.
    EXPECT_EQ(shown().find("error"), std::string::npos);
}

TEST_F(NetRead, AggregationSectionOfAColouredNet) {
    // TOKTYP 'C' makes the reader take in the aggregation section.
    e().opts.TOKTYP = 'C';
    ASSERT_TRUE(AutoREADNET(e(), Fixture("coloured.cnt"), 20));
    // A single colour error is expected for the whole section.
    EXPECT_EQ(Count(shown(), " read colours error "), 1u);
    EXPECT_EQ(shown().find("Fold"), std::string::npos) << "no folding when the file has the section";
    const auto& cp = e().CPN.nodes(true);
    ASSERT_EQ(cp.size(), 2u);
    EXPECT_EQ(cp[0]->ENR, 1u);
    EXPECT_EQ(cp[0]->NAME, PadName("buffer"));
    // Place 9 does not exist: its colour stays without node.
    ASSERT_EQ(cp[0]->CNUM, 4u);
    EXPECT_EQ(cp[0]->SONS[0], e().PN.SEARCH(1, true));
    EXPECT_EQ(cp[0]->SONS[2], e().PN.SEARCH(3, true));
    EXPECT_EQ(cp[0]->SONS[3], nullptr);
    // Place 3 belongs to the first coloured place already.
    EXPECT_EQ(cp[1]->NAME, PadName("rest"));
    ASSERT_EQ(cp[1]->CNUM, 1u);
    EXPECT_EQ(cp[1]->SONS[0], e().PN.SEARCH(4, true));
    // Place 3 is expected in coloured place 1, as colour 3.
    EXPECT_EQ(Place(e(), 3).FATHER, cp[0].get());
    const Origin o = ORIGIN(e().PN, true, 3);
    EXPECT_EQ(o.colour, 3u);
    // The node list continued with ">"; colours ascend by node number.
    const auto& ct = e().CPN.nodes(false);
    ASSERT_EQ(ct.size(), 1u);
    EXPECT_EQ(ct[0]->ENR, 5u);
    ASSERT_EQ(ct[0]->CNUM, 3u);
    // The colours of the coloured transition are transitions 1 to 3, in ascending order.
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ct[0]->SONS[i], e().PN.SEARCH(i + 1, false));
    EXPECT_EQ(ORIGIN(e().PN, false, 2).colour, 2u);
}

TEST_F(NetRead, BlackTokensIgnoreTheAggregationSection) {
    // Read without TOKTYP 'C', the aggregation section of the same file is skipped: no coloured
    // nodes, no FATHER and no colour message.
    ASSERT_TRUE(AutoREADNET(e(), Copy("coloured.cnt", "col.pnt"), 9));
    EXPECT_TRUE(e().CPN.nodes(true).empty());
    EXPECT_EQ(Place(e(), 1).FATHER, nullptr);
    EXPECT_EQ(shown().find("colours"), std::string::npos);
}

TEST_F(NetRead, ConditionListsWithBadItems) {
    // Bad items are reported and skipped without rejecting the file.
    ASSERT_TRUE(AutoREADNET(e(), Fixture("bag_errors.pnt"), 9));
    // "9:1" (no such place), "x", "2:x" (no count) and "1 " (no colon) are each an error.
    EXPECT_EQ(Count(shown(), " Bag error!"), 4u);
    // The good items of the condition list are still kept.
    EXPECT_EQ(Pairs(Trans(e(), 1).COND), (P{{1, 2}, {2, 1}}));
    EXPECT_EQ(Trans(e(), 1).SIG.Trs, (T{4})) << "the rest of the line is still read";
    EXPECT_TRUE(e().TORVSTATE.hasNet);
}

// Small nets written for one edge case each.
struct EdgeCase {
    const char* what;
    const char* text;
    std::function<void(Engine&, const std::string& shown)> check;
};

TEST_F(NetRead, EdgeCasesOfTheFormat) {
    const EdgeCase cases[] = {
        {"a header without a number", "P\n  1 1\n@\n",
         [](Engine& e, const std::string&) {
             EXPECT_EQ(e.PN.NETNR, 0u);
             EXPECT_EQ(e.PN.NETNAME, BlankName());
             EXPECT_EQ(e.PN.NUMPL, 1u);
         }},
        {"\"Q\" at the start of a line ends the place section", "P 1:x\n  1 1\nQ\n  2 0\n@\n@\n",
         [](Engine& e, const std::string&) {
             EXPECT_EQ(e.PN.NUMPL, 1u);
             EXPECT_EQ(e.PN.SEARCH(2, true), nullptr);
         }},
        {"\"@\" inside a list ends the section", "P 1:x\n  1 1    2 @ 3\n    1: nm  4\n@\n@\n",
         [](Engine& e, const std::string&) {
             EXPECT_EQ(Pairs(Place(e, 1).PRED), (P{{2, 1}}));
             EXPECT_EQ(e.PN.SEARCH(3, false), nullptr);
             EXPECT_EQ(Place(e, 1).NAME, PadName("nm"));
             EXPECT_EQ(Place(e, 1).Clock, 4u);
         }},
        {"blanks between number and \":\" of an entry", "P 1:x\n  1 1    2 :3 , 4  : 5\n@\n",
         [](Engine& e, const std::string&) {
             EXPECT_EQ(Pairs(Place(e, 1).PRED), (P{{2, 3}}));
             EXPECT_EQ(Pairs(Place(e, 1).SUCC), (P{{4, 5}}));
         }},
        {"a repeated entry sets the arc anew", "P 1:x\n  1 1    2:3 2:1\n@\n",
         [](Engine& e, const std::string&) { EXPECT_EQ(Pairs(Place(e, 1).PRED), (P{{2, 1}})); }},
        {"a file that ends after the places", "P 1:x\n  1 1    2\n  2 0 , 2",
         [](Engine& e, const std::string&) {
             EXPECT_EQ(e.PN.NUMPL, 2u);
             EXPECT_EQ(Pairs(Place(e, 2).SUCC), (P{{2, 1}}));
         }},
        {"a name containing digits after \"number blank colon\" changes the priority",
         "P 1:x\n@\n@\n    5 : ab3 v  ;;\n@\n",
         [](Engine& e, const std::string&) {
             EXPECT_EQ(Trans(e, 5).NAME, BlankName());
             // The digit inside the name ends up as the priority, and the name stays blank.
             EXPECT_EQ(Trans(e, 5).PRIO, 3u);
         }},
        {"a mode given as a number keeps the flags; signals clear greedy only for receivers",
         "P 1:x\n@\n@\n    1: a   0 g  ;;\n    1: a   0 7  ;;\n    2: b  0 & ;2 ;\n@\n",
         [](Engine& e, const std::string&) {
             // The numeric mode "7" leaves transition 1 greedy from its first line; transition 2
             // is conjunctive and still signals itself.
             EXPECT_TRUE(Trans(e, 1).GRDY);
             EXPECT_TRUE(Trans(e, 2).KONJ);
             EXPECT_EQ(Trans(e, 2).SIG.Trs, (T{2}));
         }},
        {"a repeated transition line keeps a receiver of signals from being greedy",
         "P 1:x\n@\n@\n    1: a  0 v  ; 2;\n    1: a  0 g  ;;\n@\n",
         [](Engine& e, const std::string&) {
             EXPECT_EQ(Trans(e, 1).SIG.Trs, (T{2}));
             EXPECT_FALSE(Trans(e, 1).GRDY);
         }},
        {"a count directly followed by \";\" is an error", "P 1:x\n  1 1\n@\n@\n    1: a  0 v  1:1; 3;\n@\n",
         [](Engine& e, const std::string& shown) {
             // The bad item takes the whole condition list with it, while the signal list after it
             // is still read.
             EXPECT_EQ(Count(shown, " Bag error!"), 1u);
             EXPECT_TRUE(Trans(e, 1).COND.empty());
             EXPECT_EQ(Trans(e, 1).SIG.Trs, (T{3}));
         }},
        {"a line that is only the number gives a bare transition", "P 1:x\n@\n@\n    6\n    7:\n@\n",
         [](Engine& e, const std::string&) {
             // Both "6" and "7:" create a transition with a blank name and priority 0.
             EXPECT_EQ(Trans(e, 6).NAME, BlankName());
             EXPECT_EQ(Trans(e, 7).PRIO, 0u);
         }},
        {"place names of a place that does not exist are skipped", "P 1:x\n  1 1\n@\n  7: seven 3\n@\n@\n",
         [](Engine& e, const std::string&) {
             // A name line for place 7 neither creates the place nor names place 1.
             EXPECT_EQ(e.PN.NUMPL, 1u);
             EXPECT_EQ(Place(e, 1).NAME, BlankName());
         }},
    };
    // A fresh engine for each case keeps one case's net from carrying into the next; edge.pnt is
    // overwritten each time.
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.what);
        NewEngine();
        ASSERT_TRUE(AutoREADNET(e(), Write("edge.pnt", c.text), 9));
        c.check(e(), shown());
    }
}

TEST_F(NetRead, RejectedFilesLeaveNoNet) {
    struct Broken {
        const char* file;
        std::string message;
    };
    // A message that begins with "," follows "Net file <path>"; "FILE" stands where the path goes
    // in a full message.
    const Broken cases[] = {
        {"broken_header.pnt", "Wrong file!\nNet file FILE is not a net: its first line must begin with \"P\"; no net loaded."},
        {"broken_node_number.pnt", ", line 3: node number 100001 is above 100000; no net loaded."},
        {"broken_marking_overflow.pnt", ", line 2: number beyond 4294967295; no net loaded."},
        {"broken_no_marking.pnt", ", line 3: place 3 has no initial marking; no net loaded."},
        {"broken_no_multiplicity.pnt", ", line 2: no multiplicity after \"2:\"; no net loaded."},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.file);
        NewEngine();
        // A good net is loaded first, so the checks below show that a rejected file also removes
        // the net loaded before.
        ASSERT_TRUE(AutoREADNET(e(), Fixture("full.pnt"), 9));
        shown().clear();
        const std::string file = Fixture(c.file);
        EXPECT_FALSE(AutoREADNET(e(), file, 9));
        std::string expected = c.message[0] == ',' ? "Net file " + file + c.message : c.message;
        if (const size_t at = expected.find("FILE"); at != std::string::npos) expected.replace(at, 4, file);
        // Only the refusal is shown, between newlines.
        EXPECT_EQ(shown(), "\n" + expected + "\n");
        EXPECT_FALSE(e().TORVSTATE.hasNet);
        EXPECT_EQ(e().PN.NUMPL, 0u);
        EXPECT_EQ(e().PN.NUMTR, 0u);
        // No node list remains: NUMPL and NUMTR are 0 and PENTRY is null.
        EXPECT_EQ(e().PN.PENTRY, nullptr);
        // The reader leaves the file even when it rejects it.
        EXPECT_FALSE(e().io.InputIsFile()) << "the file is closed";
    }
}

TEST_F(NetRead, FilesThatCannotBeRead) {
    ASSERT_TRUE(AutoREADNET(e(), Fixture("desktop.pnt"), 9));
    EXPECT_FALSE(AutoREADNET(e(), Path("missing.pnt"), 9));
    // A missing file and a folder are refused before reading, so the net loaded from desktop.pnt
    // is kept.
    EXPECT_FALSE(AutoREADNET(e(), dir_, 9)) << "a folder is no net file";
    EXPECT_TRUE(e().TORVSTATE.hasNet) << "nothing was read, so the loaded net stays";
    // The empty file is refused too; of the three refusals, only one is expected to show "Wrong
    // file!".
    EXPECT_FALSE(AutoREADNET(e(), Write("empty.pnt", ""), 9));
    EXPECT_EQ(Count(shown(), "Wrong file!"), 1u);
    // The reason of each refusal is shown.
    EXPECT_EQ(Count(shown(), "Net file " + Path("missing.pnt") + " not found; no net loaded."), 1u);
    EXPECT_EQ(Count(shown(), "Net file " + dir_ + " is a folder; no net loaded."), 1u);
}

TEST_F(NetRead, ReadnetAsksForTheNameWhenNotMarked) {
    const std::string file = Copy("desktop.pnt", "d.pnt");
    // The keys answer the name prompt with the path, which replaces the default set next.
    NewEngine(file + "\n");
    e().io.SetDefault(Path("other.pnt"));
    READNET(e(), 9);
    EXPECT_TRUE(e().TORVSTATE.hasNet);
    // The file that was read becomes the new default name.
    EXPECT_EQ(e().io.DEFAULT, file);
    EXPECT_NE(shown().find("*.pnt Petri net input file > "), std::string::npos);

    // No keystrokes: the prompt is left with Escape and nothing is read.
    NewEngine();
    READNET(e(), 9);
    EXPECT_FALSE(e().TORVSTATE.hasNet);
}

} // namespace
} // namespace torv::test
