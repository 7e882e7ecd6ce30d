// Folding a place/transition net into coloured nodes when the file has no aggregation section.
#include "FilesTestSupport.h"
#include "engine/files/NetFile.h"

namespace torv::test {
namespace {

// A net of five places and transitions 1 and 2 whose file has three "@" sections but no
// aggregation section, so reading it as a coloured net brings up the fold menu.
const char* const FoldNet = "P 1:x\n  1 1    1\n  2 0    , 1 2\n  3 0\n  4 0\n  5 0\n@\n    1: one  0\n@\n    2: tee  0 v ;;\n@\n";
// The three folding choices, shown again before every key read; the tests look for the menu
// followed by the echo of the chosen key.
const std::string Menu = "Fold the P/T-net to a 1-place;1-transition CPN.....A\n"
                         "                 by hand...........................B\n"
                         "                 to a trivially coloured CPN.......C\n";

class NetFold : public FilesTest {
protected:
    // A fresh engine with the given keystrokes reads FoldNet with TOKTYP 'C', so every fold
    // question is answered from keys.
    void ReadColoured(const std::string& keys) {
        NewEngine(keys);
        e().opts.TOKTYP = 'C';
        ASSERT_TRUE(AutoREADNET(e(), Write("fold.cnt", FoldNet), 20));
    }
    // Each coloured node of a kind as "ENR:node,node".
    std::vector<std::string> Nodes(bool place) {
        // Each son is followed by a comma, so a coloured node holding places 1 and 3 becomes
        // "1:1,3,".
        std::vector<std::string> v;
        for (const auto& cn : e().CPN.nodes(place)) {
            std::string s = std::to_string(cn->ENR) + ":";
            for (const NDREC* son : cn->SONS) s += std::to_string(son->NR) + ",";
            v.push_back(s);
        }
        return v;
    }
    using S = std::vector<std::string>;
};

// With no keys left, the menu settles on choice C and echoes "C".
TEST_F(NetFold, WithoutKeystrokesEveryNodeIsAColouredNode) {
    ReadColoured("");
    EXPECT_NE(shown().find(Menu + "C\nP/T-net folded to a trivially coloured CPN"), std::string::npos) << shown();
    EXPECT_EQ(Nodes(true), (S{"1:1,", "2:2,", "3:3,", "4:4,", "5:5,"}));
    EXPECT_EQ(Nodes(false), (S{"1:1,", "2:2,"}));
    // The coloured nodes take over the names of the nodes they fold, padded as PadName pads them.
    EXPECT_EQ(e().CPN.nodes(true)[0]->NAME, PadName("one"));
    EXPECT_EQ(e().CPN.nodes(false)[1]->NAME, PadName("tee"));
    // The folded place points back at its coloured node through FATHER.
    EXPECT_EQ(e().PN.SEARCH(4, true)->FATHER, e().CPN.nodes(true)[3].get());
}

TEST_F(NetFold, OneColouredPlaceAndOneColouredTransition) {
    // "x" matches no choice, so the menu appears twice before "a" is taken.
    ReadColoured("xa"); // a key that is no choice asks again
    EXPECT_NE(shown().find(Menu + Menu + "A\nP/T-net folded to a 1-place;1-transition CPN"), std::string::npos);
    EXPECT_EQ(Nodes(true), (S{"1:1,2,3,4,5,"}));
    EXPECT_EQ(Nodes(false), (S{"1:1,2,"}));
    // Inside the single coloured place, place 4 is expected to carry colour 4.
    EXPECT_EQ(ORIGIN(e().PN, true, 4).colour, 4u);
}

TEST_F(NetFold, ByHand) {
    // "b" chooses folding by hand; "7" is refused as an unknown place and "3 2" because place 3 is
    // already in coloured place 1; the answer "unique" is echoed in capitals.
    ReadColoured("b1,3\n7\n3 2\nunique\n\n");
    EXPECT_NE(shown().find(Menu + "B\n"
                                  "coloured place 1: 1,3\n"
                                  "coloured place 2: 7\nplace 7 not found\n"
                                  "coloured place 2: 3 2\nplace 3 is already folded\n"
                                  "coloured place 3: UNIQUE\n"
                                  "coloured transition 1: \n"
                                  "P/T-net folded by hand"),
              std::string::npos)
        << shown();
    // Places 4 and 5, the ones still unfolded, end up together in coloured place 3.
    EXPECT_EQ(Nodes(true), (S{"1:1,3,", "2:2,", "3:4,5,"}));
    // The empty answer gives every transition left a coloured node of its own.
    EXPECT_EQ(Nodes(false), (S{"1:1,", "2:2,"}));
}

TEST_F(NetFold, ByHandEndsWithoutKeystrokes) {
    // The answer "allplaces" puts all five places into one coloured place; the keys then run out,
    // and every transition gets a coloured node of its own.
    ReadColoured("Ballplaces\n");
    EXPECT_EQ(Nodes(true), (S{"1:1,2,3,4,5,"}));
    EXPECT_EQ(Nodes(false), (S{"1:1,", "2:2,"}));
}

TEST_F(NetFold, WayAIsRefusedBeyondTenThousandColours) {
    std::string text = "P 1:x\n";
    // 10001 places, one more than choice A accepts.
    for (int p = 1; p <= 10001; ++p) text += "  " + std::to_string(p) + " 0\n";
    NewEngine("A");
    e().opts.TOKTYP = 'C';
    ASSERT_TRUE(AutoREADNET(e(), Write("big.cnt", text + "@\n@\n@\n"), 20));
    // After A is refused the menu returns, and with no keys left it falls back to C.
    EXPECT_NE(shown().find(Menu + "A\nmore than 10000 colours\n" + Menu + "C\n"), std::string::npos);
    // Choice C gives one colour per place, so 10001 colours are expected.
    EXPECT_EQ(e().CPN.NUMCPL(), 10001u);
}

} // namespace
} // namespace torv::test
