// The arc-time file: reading in arc order, interactive entry, writing, and malformed files.
#include "FilesTestSupport.h"
#include "engine/files/NetFile.h"
#include "engine/files/SideFiles.h"

namespace torv::test {
namespace {

constexpr uint32_t oo = NotSet;
using Intervals = std::vector<std::pair<uint32_t, uint32_t>>;

// The net has the arcs 1->1, 1->2, 2->1 and 2->3 from places to transitions, in this order.
class ArcTimesTest : public FilesTest {
protected:
    void LoadNet(const std::string& keys = {}, Profile profile = Profile::Standalone, bool autoFile = true) {
        NewEngine(keys, profile);
        e().io.AutoFile = autoFile;
        ASSERT_TRUE(AutoREADNET(e(), Copy("timed.pnt", "net.pnt"), 9));
        shown().clear();
    }
    Intervals Times() {
        Intervals v;
        for (auto [p, t] : {std::pair{1u, 1u}, {1u, 2u}, {2u, 1u}, {2u, 3u}}) {
            uint32_t eft, lft;
            e().ArcTim.GetTime(p, t, eft, lft);
            v.emplace_back(eft, lft);
        }
        return v;
    }
};

TEST_F(ArcTimesTest, FilesInArcOrderAndMalformedOnes) {
    struct Case {
        const char* file; // a fixture, or the text of the file when text is set
        bool text;
        Intervals times;
        const char* where; // the arc a malformed file fails at; empty for a good file
    };
    const Intervals all = {{2, 5}, {0, oo}, {1, 1}, {3, oo}};
    const Intervals none = {{oo, oo}, {oo, oo}, {oo, oo}, {oo, oo}};
    const Intervals first = {{2, 5}, {oo, oo}, {oo, oo}, {oo, oo}};
    const Case cases[] = {
        {"timed.tmd", false, all, ""},
        {"timed_desktop.tmd", false, all, ""},
        {"timed_no_at.tmd", false, all, ""},
        // Ordered by transition: the second line names arc 2->1 where 1->2 is due.
        {"timed_by_transition.tmd", false, first, "place 1 to transition 2"},
        {"timed_heading.tmd", false, none, "place 1 to transition 1"},
        {"timed_lft_before_eft.tmd", false, first, "place 1 to transition 2"},
        {"timed_separator.tmd", false, none, "place 1 to transition 1"},
        {"", true, none, "place 1 to transition 1"},
        {"\x01\x02\xff\xfe binary\x1a", true, none, "place 1 to transition 1"},
        {"1-1:2,5\n1-2:0,oo\n2-1:1,", true, {{2, 5}, {0, oo}, {oo, oo}, {oo, oo}}, "place 2 to transition 1"},
        {"1-1:2,5\n1-2:0,4294967296\n", true, first, "place 1 to transition 2"},
        {"1-1:4294967296,oo\n", true, none, "place 1 to transition 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        LoadNet();
        if (c.text) Write("net.tmd", c.file);
        else Copy(c.file, "net.tmd");
        const bool good = *c.where == '\0';
        // Without keystrokes nobody can name another file: the reading fails and says where.
        EXPECT_EQ(ReadTimes(e()), good);
        EXPECT_EQ(Times(), c.times);
        EXPECT_EQ(shown(), "arc times\n\n" + (good ? std::string()
                                                    : " wrong file\nArc-time file " + Path("net.tmd") +
                                                          " is malformed at the arc from " + c.where + "\n"));
        EXPECT_FALSE(e().io.InputIsFile());
        const auto problems = e().io.TakeProblems();
        EXPECT_EQ(problems.size(), good ? 0u : 1u);
        if (!good) {
            EXPECT_EQ(problems[0], "could not read arc times from " + Path("net.tmd"));
        }
    }
}

TEST_F(ArcTimesTest, AMalformedFileChosenAtThePromptIsAskedForAgain) {
    Copy("timed_by_transition.tmd", "bad.tmd");
    Copy("timed.tmd", "good.tmd");
    LoadNet(Path("bad.tmd") + "\n" + Path("good.tmd") + "\n", Profile::Standalone, false);
    ReadTimes(e());
    EXPECT_EQ(Count(shown(), "arc times\n"), 2u);
    EXPECT_EQ(Count(shown(), " wrong file\n"), 1u);
    EXPECT_EQ(Times(), (Intervals{{2, 5}, {0, oo}, {1, 1}, {3, oo}}));
}

TEST_F(ArcTimesTest, InteractiveEntry) {
    // Escape at the name prompt keeps the input on the terminal.
    LoadNet("\x1b" "1\n5\n" "\no\n" "3\n2\n" "3\nq\n", Profile::Standalone, false);
    ReadTimes(e());
    EXPECT_EQ(Times(), (Intervals{{1, 5}, {0, oo}, {3, oo}, {0, oo}}));
    const std::string dialogue = "Please,  give the arc time intervals [eft,lft].\n"
                                 "Default: eft = 0, lft = oo.  For 'oo' type 'o'.\n"
                                 "From place 1 to transition 1: eft := 1\n lft := 5\n"
                                 "From place 1 to transition 2: eft := \n lft := O\n"
                                 "From place 2 to transition 1: eft := 3\n lft := 2\nwrong lft\n"
                                 "From place 2 to transition 1: eft := 3\n lft := Q\n"
                                 "Write the arc time intervals to a file............? Y/N N\n";
    ASSERT_GE(shown().size(), dialogue.size());
    EXPECT_EQ(shown().substr(shown().size() - dialogue.size()), dialogue) << shown();
    EXPECT_EQ(shown().rfind("arc times\n", 0), 0u);
}

TEST_F(ArcTimesTest, ColouredNetsNameArcsByColour) {
    // "C" folds every node into a coloured node of its own number; Escape leaves the name prompt.
    NewEngine("C\x1b" "\n5\n");
    e().opts.TOKTYP = 'C';
    ASSERT_TRUE(AutoREADNET(e(), Copy("timed.pnt", "net.cnt"), 20));
    ReadTimes(e());
    EXPECT_NE(shown().find("From place.colour 1.1 to transition.colour 1.1: eft := \n lft := 5\n"
                           "From place.colour 1.1 to transition.colour 2.1: eft := \n"),
              std::string::npos)
        << shown();
    EXPECT_EQ(Times(), (Intervals{{0, 5}, {0, oo}, {0, oo}, {0, oo}}));
}

TEST_F(ArcTimesTest, InProcessTextsAndNoKeystrokes) {
    LoadNet("", Profile::InProcess);
    EXPECT_TRUE(ReadTimes(e())); // no net.tmd: the prompt and the dialogue both meet Escape
    EXPECT_EQ(shown().rfind("Arc times\nNo arc-time file " + Path("net.tmd") + "\n", 0), 0u) << shown();
    EXPECT_NE(shown().find("Arc times not given: every arc gets [0, oo]\n"), std::string::npos);
    EXPECT_NE(shown().find("Default: eft = 0, lft = oo.  For \"oo\" type \"o\".\n"), std::string::npos);
    EXPECT_EQ(Times(), (Intervals{{0, oo}, {0, oo}, {0, oo}, {0, oo}}));
}

TEST_F(ArcTimesTest, WrittenFileHasTheLayoutAndReadsBack) {
    LoadNet("\n", Profile::Standalone, false);
    e().ArcTim.InitArcTim(e().PN);
    const Intervals want = {{2, 5}, {0, oo}, {1, 1}, {3, oo}};
    (*e().ArcTim.records(1))[0] = {1, 2, 5};
    (*e().ArcTim.records(1))[1] = {2, 0, oo};
    (*e().ArcTim.records(2))[0] = {1, 1, 1};
    (*e().ArcTim.records(2))[1] = {3, 3, oo};
    WriteTimes(e()); // the key takes the proposed name, net.tmd
    std::string expected;
    for (char c : Read(Fixture("timed.tmd"))) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(Read(Path("net.tmd")), expected);

    LoadNet();
    ReadTimes(e());
    EXPECT_EQ(Times(), want);
}

} // namespace
} // namespace torv::test
