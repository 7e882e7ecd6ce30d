// Writing nets in the canonical layout: exact texts worked out from the layout, and round trips.
#include "FilesTestSupport.h"
#include "engine/files/NetFile.h"

namespace torv::test {
namespace {

using NetWrite = FilesTest;

// Builds the runs of blanks that pad the fixed-width fields in the expected texts.
std::string Sp(size_t n) { return std::string(n, ' '); }

// Lines joined with CR LF, as the writer ends them.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string s;
    // Every line ends in CR LF, the last one too, so a written file that closes with "@" is
    // expected to end in "@\r\n".
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// Everything the net file carries, in one text, to compare two nets.
std::string Dump(Engine& e) {
    // Places come first, as "p<nr> <name> m<marking> c<clock>", followed by their predecessor and
    // successor bags. Transitions follow, then the coarse nodes. Two nets that differ in any of
    // these give different texts.
    std::string s = std::to_string(e.PN.NETNR) + ":" + e.PN.NETNAME + "\n";
    // Each bag entry becomes " place:multiplicity" in stored order, so the same arcs in another
    // order also count as a difference.
    auto bag = [](const NBagRec& b) {
        std::string t;
        for (const auto& x : b) t += " " + std::to_string(x.PL) + ":" + std::to_string(x.MLT);
        return t;
    };
    e.PN.forEachPlace([&](const NDREC* p) {
        s += "p" + std::to_string(p->NR) + " " + p->NAME + " m" + std::to_string(p->MARK) + " c" +
             std::to_string(p->Clock) + " <" + bag(p->PRED) + " >" + bag(p->SUCC) + "\n";
    });
    e.PN.forEachTrans([&](const NDREC* t) {
        // A greedy transition adds " g" and a conjunctive one adds " &". After the bags come the
        // condition bag and the plain signal numbers.
        s += "t" + std::to_string(t->NR) + " " + t->NAME + " pri" + std::to_string(t->PRIO) + (t->GRDY ? " g" : "") +
             (t->KONJ ? " &" : "") + " <" + bag(t->PRED) + " >" + bag(t->SUCC) + " cond" + bag(t->COND) + " sig";
        for (uint32_t x : t->SIG) s += " " + std::to_string(x);
        s += "\n";
    });
    // Coarse places are listed before coarse transitions. A null son is shown as "-" so that a
    // missing son still takes up its position.
    for (bool place : {true, false})
        for (const auto& cn : e.CPN.nodes(place)) {
            s += (place ? "cp" : "ct") + std::to_string(cn->ENR) + " " + cn->NAME;
            for (const NDREC* son : cn->SONS) s += " " + (son ? std::to_string(son->NR) : "-");
            s += "\n";
        }
    return s;
}

// The expected text spells out the canonical layout. Names are padded to 16 columns ("Start" plus
// 11 blanks). An empty name becomes 16 blanks, also in the header after "NET 1:". The transition
// number and priority are right-aligned, and the mode column is "v" or "g".
TEST_F(NetWrite, CanonicalLayoutOfASmallNet) {
    ASSERT_TRUE(AutoREADNET(e(), Fixture("desktop.pnt"), 9));
    e().io.SetDefault(Path("out.pnt"));
    ASSERT_TRUE(SaveNet(e(), 109));
    EXPECT_EQ(Read(Path("out.pnt")),
              Lines({"P   M   PRE,POST  NET 1:" + Sp(16),
                     "  1 1    2 , 1 ",
                     "  2 0    1 , 2:2 ",
                     "@",
                     "pl-nr. name" + Sp(12) + " icp",
                     "    1: Start" + Sp(11) + "   0",
                     "    2: Stop" + Sp(12) + "   0",
                     "@",
                     "tr-nr. name" + Sp(12) + " pri md conditions; signals;",
                     "    1: " + Sp(16) + "   0 v  1:1 ; 2;",
                     "    2: " + Sp(16) + "   3 g  ;;",
                     "@"}));
}

// The input has 11 predecessors for place 1 and exactly 10 for place 2. These show how the writer
// wraps a list and that the wrapped text still reads back.
TEST_F(NetWrite, LongListsAreBrokenAfterTenEntries) {
    ASSERT_TRUE(AutoREADNET(e(), Write("long.pnt", "P 1:x\n  1 0    1 2 3 4 5 6 7 8 9 10 11 , 12\n"
                                                   "  2 0    1 2 3 4 5 6 7 8 9 10\n@\n@\n@\n"), 9));
    e().io.SetDefault(Path("out.pnt"));
    ASSERT_TRUE(SaveNet(e(), 109));
    const std::string text = Read(Path("out.pnt"));
    // After ten entries the writer ends the line with " <". The eleventh entry and the successor
    // list follow on a continuation line indented by five blanks.
    EXPECT_NE(text.find("\r\n  1 0    1 2 3 4 5 6 7 8 9 10 <\r\n     11 , 12 \r\n"), std::string::npos) << text;
    // Exactly ten entries still cause a break, which leaves a continuation line of only five
    // blanks before the "@".
    EXPECT_NE(text.find("\r\n  2 0    1 2 3 4 5 6 7 8 9 10 <\r\n     \r\n@\r\n"), std::string::npos) << text;
    // A fresh engine makes sure the counts below come from the written file alone.
    NewEngine();
    ASSERT_TRUE(AutoREADNET(e(), Path("out.pnt"), 9));
    EXPECT_EQ(e().PN.SEARCH(1, true)->PRED.size(), 11u);
    EXPECT_EQ(Pairs(e().PN.SEARCH(1, true)->SUCC), (P{{12, 1}}));
    EXPECT_EQ(e().PN.SEARCH(2, true)->PRED.size(), 10u);
}

// Only places 1 and 3 and transitions 1 and 4 are selected. The header keeps the net number and
// the name "demo" padded to 16 columns.
TEST_F(NetWrite, SelectedNodesOnly) {
    ASSERT_TRUE(AutoREADNET(e(), Fixture("full.pnt"), 9));
    PTREC places, trans;
    // INEXCL with true puts each number into the selection set.
    for (uint32_t p : {1, 3}) INEXCL(places, p, true);
    for (uint32_t t : {1, 4}) INEXCL(trans, t, true);
    e().io.SetDefault(Path("out.pnt"));
    ASSERT_TRUE(SaveNet(e(), 109, true, &places, &trans));
    EXPECT_EQ(Read(Path("out.pnt")),
              Lines({"P   M   PRE,POST  NET 7:demo" + Sp(12),
                     "  1 1    , 1 ",
                     "  3 2    1:3 , 4 ",
                     "@",
                     "pl-nr. name" + Sp(12) + " icp",
                     "    1: start" + Sp(11) + "   3",
                     "    3: abcdefghijklmnop   5",
                     "@",
                     "tr-nr. name" + Sp(12) + " pri md conditions; signals;",
                     "    1: t1" + Sp(14) + "   2 g  ;;",
                     "    4: t4" + Sp(14) + "   0 v  ; 1;",
                     "@"}));
}

// Reading the written file must give the same dump. Writing that net again must give the same
// bytes, so the canonical layout reproduces itself.
TEST_F(NetWrite, ReadingTheWrittenNetGivesTheSameNet) {
    ASSERT_TRUE(AutoREADNET(e(), Fixture("full.pnt"), 9));
    const std::string original = Dump(e());
    e().io.SetDefault(Path("a.pnt"));
    ASSERT_TRUE(SaveNet(e(), 109));
    NewEngine();
    ASSERT_TRUE(AutoREADNET(e(), Path("a.pnt"), 9));
    EXPECT_EQ(Dump(e()), original);
    e().io.SetDefault(Path("b.pnt"));
    ASSERT_TRUE(SaveNet(e(), 109));
    // The second file is compared with the first, not with the fixture, because only written files
    // are expected to be in canonical layout.
    EXPECT_EQ(Read(Path("b.pnt")), Read(Path("a.pnt")));
}

// Nine successors on one place give transition lists long enough to wrap in the aggregation
// section.
TEST_F(NetWrite, AggregationSectionAndItsRoundTrip) {
    NewEngine("A");
    e().opts.TOKTYP = 'C';
    ASSERT_TRUE(AutoREADNET(e(), Write("nine.cnt", "P 1:x\n  1 1    1 2 3 4 5 6 7 8 9\n@\n@\n@\n"), 20));
    e().io.SetDefault(Path("out.cnt"));
    ASSERT_TRUE(SaveNet(e(), 120));
    const std::string text = Read(Path("out.cnt"));
    // Entries here are five columns wide. The list breaks after eight entries with " >", and the
    // ninth goes on a line indented by 23 blanks.
    const std::string aggregation = Lines({"@",
                                           "AGGREGATION:",
                                           "places:",
                                           "    1:" + Sp(16) + "    1 ",
                                           "@",
                                           "transitions:",
                                           "    1:" + Sp(16) + "    1     2     3     4     5     6     7     8  >",
                                           Sp(23) + "    9 ",
                                           "@"});
    // This guard keeps substr from being called with a start before the beginning of the text.
    ASSERT_GE(text.size(), aggregation.size());
    EXPECT_EQ(text.substr(text.size() - aggregation.size()), aggregation) << text;

    const std::string original = Dump(e());
    NewEngine();
    e().opts.TOKTYP = 'C';
    ASSERT_TRUE(AutoREADNET(e(), Path("out.cnt"), 20));
    EXPECT_EQ(Dump(e()), original);
    // Reading the written file back must not show any message containing "Fold".
    EXPECT_EQ(shown().find("Fold"), std::string::npos);
}

} // namespace
} // namespace torv::test
