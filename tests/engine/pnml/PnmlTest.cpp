// PNML in and out: hand-made documents read as worked out by hand, documents that must be refused,
// and nets that come back unchanged from a written PNML document.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/files/NetFile.h"
#include "engine/files/SideFiles.h"
#include "engine/pnml/Pnml.h"
#include "tests/engine/support/EngineFixture.h"
#include "tests/engine/support/NetDump.h"

using namespace torv;

namespace {

using test::NetDump;

std::string Pnml(const std::string& net, const std::string& type = "http://www.pnml.org/version-2009/grammar/ptnet") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- made by hand -->\n"
           "<pnml xmlns=\"http://www.pnml.org/version-2009/grammar/pnml\">\n<net id=\"n\" type=\"" +
           type + "\">\n" + net + "</net>\n</pnml>\n";
}

class PnmlTest : public test::EngineFixture {
protected:
    PnmlTest() : EngineFixture("torv-pnml-") {}
};

} // namespace

TEST_F(PnmlTest, NestedPagesMultiplicitiesNamesAndNumbering) {
    // p1 "tank level" (2 tokens) -t1 (weight 3)-> p2 (no marking) on an inner page, which an arc
    // reaches through a reference place; t2 "t" repeats after t1 "t"; a long id keeps 12 characters
    // and the number.
    writeFile("plant.xml", Pnml(R"(
<page id="top">
  <place id="level"><name><text>tank level</text></name><initialMarking><text> 2 </text></initialMarking></place>
  <transition id="fill"><name><text>t</text></name></transition>
  <page id="inner">
    <place id="averyveryverylongplaceid"/>
    <transition id="drain"><name><text>t</text></name></transition>
    <referencePlace id="ref1" ref="level"/>
  </page>
  <arc id="a1" source="level" target="fill"><inscription><text>3</text></inscription></arc>
  <arc id="a2" source="fill" target="averyveryverylongplaceid"/>
  <arc id="a3" source="ref1" target="drain"/>
  <arc id="a4" source="ref1" target="drain"><inscription><text>2</text></inscription></arc>
</page>)"));
    ASSERT_TRUE(IsPnmlFile("plant.xml"));
    ASSERT_TRUE(AutoREADPNML(e, "plant.xml")) << term.out;
    EXPECT_EQ(NetDump(e),
              "0[n               ]\n"
              "p1[tank_level      ]2/0/0 < > 1:3 2:3 c\n"
              "p2[averyveryveryl#2]0/0/0 < 1:1 > c\n"
              "t1[t               ]0/0/0 < 1:3 > 2:1 c\n"
              "t2[t#2             ]0/0/0 < 1:3 > c\n");
    EXPECT_EQ(readFile("plant.names"), "p1 level\r\np2 averyveryverylongplaceid\r\nt1 fill\r\nt2 drain\r\n");
    EXPECT_EQ(term.out, "Net read from plant.xml\n");

    // Made names, "#" included, come back as they are from a written document.
    std::string reason;
    ASSERT_TRUE(WritePNML(e, "again.pnml", reason)) << reason;
    ScriptTerminal term2;
    Engine back(term2, Profile::Standalone);
    ASSERT_TRUE(AutoREADPNML(back, "again.pnml")) << term2.out;
    EXPECT_EQ(NetDump(back), NetDump(e));
}

TEST_F(PnmlTest, ValuesAreTheFirstPieceOfTextOfTheFirstElement) {
    // A name or value is the first piece of text of the first <text> of the first <name> (or
    // <initialMarking>, <inscription>): blanks alone are no piece, a CDATA section is one, a comment or
    // an element ends one, text inside an inner element is not the element's own. Nodes are read only on
    // the net and its pages, not inside other elements.
    writeFile("edge.pnml", Pnml(R"(
<name><text>  a &amp; b </text></name>
<page id="pg"><page id="pg2">
  <place id="p a"><name><text>x<!--c-->y</text></name><initialMarking><text><![CDATA[ 3 ]]></text></initialMarking></place>
  <place id="q"><name><text> <![CDATA[cd]]>z</text><text>second</text></name><initialMarking><text>
     2
  </text></initialMarking></place>
  <place id="r"><name><text><b>in</b>out</text></name></place>
  <place id="s"><name><text>a b	c</text></name></place>
 </page>
 <transition id="t1"><name><text>fire&#33;</text></name></transition>
 <referencePlace id="rp" ref="q"/>
 <referenceTransition id="rt" ref="t1"/>
 <arc id="a1" source="p a" target="t1"><inscription><text>2</text></inscription></arc>
 <arc id="a2" source="rt" target="rp"/>
 <arc id="a3" source="t1" target="rp"><type value="normal"/></arc>
 <arc id="a4" source="r" target="rt"><inscription><text> 1 </text><text>9</text></inscription></arc>
</page>
<graphics><place id="ghost"/></graphics>
)"));
    ASSERT_TRUE(AutoREADPNML(e, "edge.pnml")) << term.out;
    EXPECT_EQ(NetDump(e),
              "0[__a_&_b_        ]\n"
              "p1[x               ]3/0/0 < > 1:2 c\n"
              "p2[cd              ]2/0/0 < 1:2 > c\n"
              "p3[out             ]0/0/0 < > 1:1 c\n"
              "p4[a_b_c           ]0/0/0 < > c\n"
              "t1[fire!           ]0/0/0 < 1:2 3:1 > 2:2 c\n");
}

TEST_F(PnmlTest, WhatIsNotAPlaceTransitionNetIsRefused) {
    const std::string p = "<place id=\"p\"/><place id=\"q\"/><transition id=\"t\"/>";
    const struct {
        std::string file, reason;
    } cases[] = {
        {Pnml(p + "<arc id=\"a\" source=\"p\" target=\"t\"><type value=\"inhibitor\"/></arc>"), "of type \"inhibitor\""},
        {Pnml(p + "<arc id=\"a\" source=\"p\" target=\"t\" type=\"reset\"/>"), "of type \"reset\""},
        {Pnml(p, "http://www.pnml.org/version-2009/grammar/symmetricnet"), "is not a place/transition net"},
        {Pnml("<declaration/>" + p), "coloured net"},
        {Pnml("<place id=\"p\"><hlinitialMarking><text>x</text></hlinitialMarking></place>"), "coloured net"},
        {Pnml(p + "<arc id=\"a\" source=\"p\" target=\"q\"/>"), "joins two places"},
        {Pnml(p + "<arc id=\"a\" source=\"p\" target=\"x\"/>"), "names \"x\", which is no place or transition"},
        {Pnml(p + "<arc id=\"a\" target=\"t\"/>"), "arc \"a\" names \"\", which is no place or transition"},
        {Pnml(p + "<arc id=\"a\" source=\"p\" target=\"t\"><inscription><text>0</text></inscription></arc>"),
         "inscription \"0\""},
        {Pnml(p + "<arc id=\"a\" source=\"p\" target=\"t\"><inscription><text>4294967296</text></inscription></arc>"),
         "inscription \"4294967296\""},
        {Pnml("<place id=\"p\"><initialMarking><text>two</text></initialMarking></place>"), "initial marking \"two\""},
        {Pnml("<place id=\"p\"/><transition id=\"p\"/>"), "the id \"p\" is used twice"},
        {Pnml("<page id=\"g\"><referencePlace id=\"r\" ref=\"s\"/><referencePlace id=\"s\" ref=\"r\"/>"
              "<transition id=\"t\"/><arc id=\"a\" source=\"r\" target=\"t\"/></page>"),
         "in a circle"},
        {"<?xml version=\"1.0\"?>\n<pnml>\n<net id=\"n\" type=\"ptnet\"><place id=\"p\">\n</net></pnml>\n",
         "malformed XML at line 4, column"},
        {"<pnml><net id=\"a\"/><net id=\"b\"/></pnml>", "more than one net"},
        // What XML forbids though a parser may pass it: bytes that are no UTF-8, control characters,
        // an encoding without a reader, a second document element.
        {Pnml("<place id=\"p\xFF\"/>"), "malformed XML at line 5, column 13: "},
        {Pnml("<place id=\"p\"><name><text>a\x01</text></name></place>"), "malformed XML at line 5, column 28: "},
        {Pnml("<place id=\"p\xED\xA0\x80\"/>"), "malformed XML at line 5, column 13: "},
        {"<?xml version=\"1.0\" encoding=\"EBCDIC\"?><pnml/>", "unknown encoding \"EBCDIC\""},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"x?><pnml/>", "XML declaration not well-formed"},
        {Pnml("<place id=\"p&#0;q\"/>"), "column 13: reference to invalid character number"},
        {Pnml("<place id=\"p\"><name><text>&e;</text></name></place>"), "column 27: undefined entity"},
        {Pnml("") + "<pnml/>", "malformed XML at line 7, column 1: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        writeFile("bad.pnml", c.file);
        term.out.clear();
        EXPECT_FALSE(AutoREADPNML(e, "bad.pnml"));
        EXPECT_FALSE(e.TORVSTATE.hasNet);
        EXPECT_EQ(e.PN.NUMPL + e.PN.NUMTR, 0u);
        EXPECT_NE(term.out.find("PNML file bad.pnml: "), std::string::npos) << term.out;
        EXPECT_NE(term.out.find(c.reason), std::string::npos) << term.out;
        EXPECT_NE(term.out.find("no net loaded"), std::string::npos) << term.out;
    }
}

TEST_F(PnmlTest, DeclaredEncodingsAndDeepNesting) {
    // ISO-8859-1: the name "caf\xE9" has two bytes outside "!".."z" once read as UTF-8, and the id
    // goes into the name map in UTF-8.
    writeFile("latin.pnml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<pnml><net id=\"n\" type=\"ptnet\">"
                            "<place id=\"p\xE9\"><name><text>caf\xE9</text></name></place></net></pnml>\n");
    ASSERT_TRUE(AutoREADPNML(e, "latin.pnml")) << term.out;
    EXPECT_EQ(NetDump(e), "0[n               ]\np1[caf__           ]0/0/0 < > c\n");
    EXPECT_EQ(readFile("latin.names"), "p1 p\xC3\xA9\r\n");

    // "&" is text in comments, CDATA sections and instructions.
    writeFile("amp.pnml", Pnml("<!-- a & b &#0; --><?x &y;?><place id=\"p\"><name><text><![CDATA[&e;]]></text></name></place>"));
    ASSERT_TRUE(AutoREADPNML(e, "amp.pnml")) << term.out;
    EXPECT_EQ(NetDump(e), "0[n               ]\np1[&e;             ]0/0/0 < > c\n");

    // Pages nested 100000 deep, a place at the bottom and an arc at the top.
    std::string open, close;
    for (int i = 0; i < 100000; ++i) {
        open += "<page id=\"g" + std::to_string(i) + "\">";
        close += "</page>";
    }
    writeFile("deep.pnml", Pnml(open + "<place id=\"p\"/>" + close + "<transition id=\"t\"/><arc id=\"a\" source=\"t\" target=\"p\"/>"));
    ASSERT_TRUE(AutoREADPNML(e, "deep.pnml")) << term.out;
    EXPECT_EQ(NetDump(e), "0[n               ]\np1[p               ]0/0/0 < 1:1 > c\nt1[t               ]0/0/0 < > 1:1 c\n");
}

TEST_F(PnmlTest, OnlyPnmlContentIsTakenForPnml) {
    writeFile("a.pnt", Pnml(""));
    writeFile("b.pnml", "P   M   PRE,POST  NET 1:x\n@\n@\n@\n");
    writeFile("c", "\xEF\xBB\xBF  <?xml version=\"1.0\"?>  <!-- <x> --> \n <pnml/>");
    EXPECT_TRUE(IsPnmlFile("a.pnt"));
    EXPECT_FALSE(IsPnmlFile("b.pnml"));
    EXPECT_TRUE(IsPnmlFile("c"));
    EXPECT_FALSE(IsPnmlFile("missing.pnml"));
    EXPECT_EQ(NameMapFile("dir/net.pnml"), "dir/net.names");
    EXPECT_EQ(NameMapFile("net"), "net.names");
}

// Every field of the net file and the arc intervals, with gaps in the numbers and blank names.
TEST_F(PnmlTest, EverythingComesBackFromTheWrittenDocument) {
    writeFile("full.pnt", "P   M   PRE,POST  NET 7:machine\n"
                          "  1 2    4:2 , 2:3 4\n"
                          "  5 0    2 , 4\n"
                          "  9 1    , 2\n"
                          "@\npl-nr. name             icp\n"
                          "    1: buffer              3\n"
                          "    5:                     0\n"
                          "    9: sensor              1\n"
                          "@\ntr-nr. name             pri md conditions; signals;\n"
                          "    2: load                2 g  9:1 ;;\n"
                          "    4: unload              0 &  1:2 5:1 ; 2 3;\n"
                          "    3:                     1 v  ;;\n"
                          "@\n");
    writeFile("full.tmd", "   1-   2:   2,   5\n   1-   4:   0,  oo\n   5-   4:   1,   1\n@\n");
    ASSERT_TRUE(AutoREADNET(e, "full.pnt", 9)) << term.out;
    ReadTimes(e);
    std::string reason;
    ASSERT_TRUE(WritePNML(e, "full.pnml", reason)) << reason;

    ScriptTerminal term2;
    Engine back(term2, Profile::Standalone);
    ASSERT_TRUE(AutoREADPNML(back, "full.pnml")) << term2.out;
    EXPECT_EQ(NetDump(back), NetDump(e));
    EXPECT_TRUE(back.NetCarriesTimes);
    uint32_t eft, lft;
    back.ArcTim.GetTime(1, 2, eft, lft);
    EXPECT_EQ(eft, 2u);
    EXPECT_EQ(lft, 5u);
    back.ArcTim.GetTime(1, 4, eft, lft);
    EXPECT_EQ(eft, 0u);
    EXPECT_EQ(lft, NotSet);
    back.ArcTim.GetTime(9, 2, eft, lft);
    EXPECT_EQ(eft, NotSet);

    // Another tool sees the P/T part only: without the tool data the nodes are numbered in document
    // order (t2, t3, t4 become 1, 2, 3) and named by their names or ids.
    std::string text = readFile("full.pnml");
    for (size_t at; (at = text.find("<toolspecific")) != std::string::npos;)
        text.erase(at, text.find("</toolspecific>", at) + 15 - at);
    writeFile("foreign.pnml", text);
    ScriptTerminal term3;
    Engine other(term3, Profile::Standalone);
    ASSERT_TRUE(AutoREADPNML(other, "foreign.pnml")) << term3.out;
    EXPECT_EQ(NetDump(other),
              "0[machine         ]\n"
              "p1[buffer          ]2/0/0 < 3:2 > 1:3 3:1 c\n"
              "p2[p5              ]0/0/0 < 1:1 > 3:1 c\n"
              "p3[sensor          ]1/0/0 < > 1:1 c\n"
              "t1[load            ]0/0/0 < 1:3 3:1 > 2:1 c\n"
              "t2[t3              ]0/0/0 < > c\n"
              "t3[unload          ]0/0/0 < 1:1 2:1 > 1:2 c\n");
    EXPECT_EQ(readFile("foreign.names"), "p1 p1\r\np2 p5\r\np3 p9\r\nt1 t2\r\nt2 t3\r\nt3 t4\r\n");
}

// Random nets of the net file's whole range: read from a net file, written as PNML, read back.
TEST_F(PnmlTest, RandomNetsComeBackUnchanged) {
    std::mt19937 rng(20261213);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        fresh();
        auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
        const uint32_t np = 1 + pick(8), nt = 1 + pick(8);
        for (uint32_t i = 0; i < np; ++i) place(i * 3 + pick(3), pick(3) ? pick(4) : 4000000000u, pick(5));
        for (uint32_t i = 0; i < nt; ++i) {
            NDREC* t = trans(i * 2 + pick(2));
            t->PRIO = pick(3);
            t->GRDY = pick(4) == 0;
            t->KONJ = !t->GRDY && pick(4) == 0;
        }
        std::vector<NDREC*> ps, ts;
        e.PN.forEachPlace([&](NDREC* p) { ps.push_back(p); });
        e.PN.forEachTrans([&](NDREC* t) { ts.push_back(t); });
        for (int k = pick(20); k > 0; --k) {
            NDREC* p = ps[pick(ps.size())];
            NDREC* t = ts[pick(ts.size())];
            const uint32_t m = pick(5) ? 1 + pick(3) : 300000;
            if (pick(2)) arc(p, t, m);
            else arc(t, p, m);
            if (pick(4) == 0) NBagINEXCL(p->NR, 1 + pick(2), true, t->COND);
            if (pick(5) == 0) StepInsert(ts[pick(ts.size())]->NR, t->SIG);
        }
        e.PN.NETNR = pick(100);
        e.PN.NETNAME = PadName("r" + std::to_string(round));
        std::remove("r.pnt");
        e.io.SetDefault("r.pnt");
        ASSERT_TRUE(SaveNet(e, 109));
        ScriptTerminal ta, tb;
        Engine a(ta, Profile::Standalone), b(tb, Profile::Standalone);
        ASSERT_TRUE(AutoREADNET(a, "r.pnt", 9)) << ta.out;
        std::string reason;
        ASSERT_TRUE(WritePNML(a, "r.pnml", reason)) << reason;
        ASSERT_TRUE(AutoREADPNML(b, "r.pnml")) << tb.out;
        EXPECT_EQ(NetDump(b), NetDump(a));
    }
}

TEST_F(PnmlTest, WritingRefusesWhatIsNotARegularFile) {
    place(1, 1);
    std::string reason;
    EXPECT_FALSE(WritePNML(e, ".", reason));
    EXPECT_NE(reason.find("not a regular file"), std::string::npos) << reason;
    EXPECT_FALSE(WritePNML(e, "no-such-folder/x.pnml", reason));
}

// A large document is parsed in pieces (runs of sibling elements, one tree at a time): wherever the
// pieces are cut, what is read, and every refusal with its line and column, is what the document
// read in one gives.
TEST_F(PnmlTest, PiecesReadAsTheWholeDocument) {
    // Markup that a cut must not take for the end of an element: "</place>" and ">" in a comment, a
    // CDATA section, an instruction and quoted attribute values; nodes on the net and on nested pages.
    const std::string page = R"(
<place id="p1"><name><text>a<!-- </place> --></text></name><initialMarking><text>2</text></initialMarking></place>
<!-- <place id="ghost"/> </page> -->
<place id="p&gt;2" note='x > "y"'><name><text><![CDATA[</place><b>]]></text></name></place>
<?keep </place> > ?>
<page id="inner">
  <transition id="t1"><toolspecific tool="other"><arc id="x" source="p1" target="t1"/></toolspecific></transition>
  <transition id="t2" note="/>"/>
</page>
<arc id="a1" source="p1" target="t1"><inscription><text>3</text></inscription></arc>
<arc id="a2" source="t2" target="p&gt;2"/>
)";
    const struct {
        const char* what;
        std::string file;
        bool read;
    } cases[] = {
        {"markup inside values", Pnml("<page id=\"pg\">" + page + "</page>\n<place id=\"top\"/>\n"), true},
        // The second and later pieces hold the faults; the line and column are those of the file.
        {"an unclosed element in a later piece",
         Pnml("<page id=\"pg\">" + page + "<place id=\"q\"><name></place>\n</page>\n"), false},
        {"a mismatched end tag at the end", Pnml("<page id=\"pg\">" + page + "</pag>\n"), false},
        {"an id used twice", Pnml("<page id=\"pg\">" + page + "<place id=\"p1\"/></page>\n"), false},
        {"an inhibitor arc", Pnml("<page id=\"pg\">" + page + "<arc id=\"i\" source=\"p1\" target=\"t2\" type=\"inhibitor\"/></page>\n"), false},
        {"a second document element", Pnml("<page id=\"pg\">" + page + "</page>\n") + "<pnml/>\n", false},
        {"a document type inside", Pnml("<page id=\"pg\">" + page + "<!DOCTYPE x></page>\n"), false},
        // The parser keeps both; the place in the file is found by the read in one.
        {"an arc's source given twice",
         Pnml("<page id=\"pg\">" + page + "<arc id=\"d\" source=\"p1\" target=\"t2\" source=\"t1\"/></page>\n"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile("doc.pnml", c.file);
        term.out.clear();
        size_t pieces = 1;
        ASSERT_EQ(AutoREADPNML(e, "doc.pnml", 0, &pieces), c.read) << term.out;
        EXPECT_EQ(pieces, 0u);
        const std::string whole = term.out, net = NetDump(e), names = c.read ? readFile("doc.names") : "";
        size_t cut = 0;
        std::vector<size_t> sizes;
        for (size_t bytes = 1; bytes <= 120; ++bytes) sizes.push_back(bytes);
        for (size_t bytes = 150; bytes < c.file.size(); bytes += bytes / 2) sizes.push_back(bytes);
        for (const size_t bytes : sizes) {
            SCOPED_TRACE(bytes);
            term.out.clear();
            std::remove("doc.names");
            ASSERT_EQ(AutoREADPNML(e, "doc.pnml", bytes, &pieces), c.read) << term.out;
            cut = std::max(cut, pieces);
            ASSERT_EQ(term.out, whole);
            ASSERT_EQ(NetDump(e), net);
            if (c.read) {
                ASSERT_EQ(readFile("doc.names"), names);
            }
        }
        // One byte a piece makes every element without child elements a piece: the four <text>, the
        // <arc> inside the foreign tool data, t2, a2 and "top".
        if (c.read) {
            EXPECT_EQ(cut, 8u);
        }
    }
    // Worked out from the fixture: the first case gives this net, the second is refused where the
    // <name> of "q" is closed by </place>: the position is that of its name, in the whole file.
    writeFile("doc.pnml", cases[0].file);
    ASSERT_TRUE(AutoREADPNML(e, "doc.pnml", 100, nullptr)) << term.out;
    EXPECT_EQ(NetDump(e),
              "0[n               ]\n"
              "p1[a               ]2/0/0 < > 1:3 c\n"
              "p2[</place><b>     ]0/0/0 < 2:1 > c\n"
              "p3[top             ]0/0/0 < > c\n"
              "t1[t1              ]0/0/0 < 1:3 > c\n"
              "t2[t2              ]0/0/0 < > 2:1 c\n");
    writeFile("doc.pnml", cases[1].file);
    term.out.clear();
    EXPECT_FALSE(AutoREADPNML(e, "doc.pnml", 100, nullptr));
    EXPECT_NE(term.out.find("malformed XML at line 16, column 23: "), std::string::npos) << term.out;
}

// A written net of some size: every piece size gives the net the document gives in one.
TEST_F(PnmlTest, WrittenNetReadInPieces) {
    for (uint32_t i = 1; i <= 40; ++i) place(i, i % 3, i % 4);
    for (uint32_t i = 1; i <= 40; ++i) {
        NDREC* t = trans(i);
        t->PRIO = i % 3;
        arc(e.PN.SEARCH(i, true), t, 1 + i % 2);
        arc(t, e.PN.SEARCH(i % 40 + 1, true), 1);
        if (i % 5 == 0) NBagINEXCL(i, 1, true, t->COND);
        if (i % 10 == 0) StepInsert(i - 1, t->SIG);
    }
    e.TORVSTATE.hasNet = true;
    std::string reason;
    ASSERT_TRUE(WritePNML(e, "w.pnml", reason)) << reason;
    const size_t size = readFile("w.pnml").size();
    for (const size_t bytes : {size_t{1}, size_t{64}, size_t{500}, size_t{4096}, size / 2}) {
        SCOPED_TRACE(bytes);
        ScriptTerminal t2;
        Engine back(t2, Profile::Standalone);
        size_t pieces = 0;
        ASSERT_TRUE(AutoREADPNML(back, "w.pnml", bytes, &pieces)) << t2.out;
        EXPECT_GT(pieces, 1u);
        EXPECT_EQ(NetDump(back), NetDump(e));
    }
}

// A chain of reference nodes is followed once, however many arcs go through it: 20,000 references
// leading to p and 20,000 arcs from the last of them to t give one arc of multiplicity 20,000. (Followed
// again for every arc, the chain took minutes.)
TEST_F(PnmlTest, LongReferenceChainsAreFollowedOnce) {
    constexpr int N = 20000;
    std::string net = "<place id=\"p\"/><transition id=\"t\"/><referencePlace id=\"r0\" ref=\"p\"/>";
    for (int i = 1; i < N; ++i)
        net += "<referencePlace id=\"r" + std::to_string(i) + "\" ref=\"r" + std::to_string(i - 1) + "\"/>";
    for (int i = 0; i < N; ++i)
        net += "<arc id=\"a" + std::to_string(i) + "\" source=\"r" + std::to_string(N - 1) + "\" target=\"t\"/>";
    writeFile("chain.pnml", Pnml(net));
    ASSERT_TRUE(AutoREADPNML(e, "chain.pnml")) << term.out;
    EXPECT_EQ(NetDump(e), "0[n               ]\n"
                          "p1[p               ]0/0/0 < > 1:20000 c\n"
                          "t1[t               ]0/0/0 < 1:20000 > c\n");
}
