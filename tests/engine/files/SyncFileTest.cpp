// The synchronisation file: reading, its error messages, and writing.
#include "FilesTestSupport.h"
#include "engine/files/NetFile.h"
#include "engine/files/SideFiles.h"

namespace torv::test {
namespace {

// The net numbered 4 has the transitions 1..12.
class SyncFile : public FilesTest {
protected:
    // Each case starts from a fresh engine with the given keystrokes queued and the net copied to
    // net.pnt. The side files used by the tests take the net's base name (net.syn, d.syn).
    // Clearing the shown text leaves only the messages of the step under test.
    void LoadNet(const std::string& keys = {}, bool autoFile = true) {
        NewEngine(keys);
        e().io.AutoFile = autoFile;
        ASSERT_TRUE(AutoREADNET(e(), Copy("sync.pnt", "net.pnt"), 9));
        shown().clear();
    }
    // Returns the transition sets in list order so that whole lists can be compared.
    static std::vector<T> Sets(const SyncList& l) {
        std::vector<T> v;
        for (const auto& s : l) v.push_back(s.Trs);
        return v;
    }
};

TEST_F(SyncFile, ReadingAndItsMessages) {
    struct Case {
        const char* file;
        std::vector<T> sets; // in list order: the reverse of the file
        std::string messages;
    };
    const Case cases[] = {
        {"sync_good.syn", {{3, 5}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}, ""},
        {"sync_line_end.syn", {{1, 3}}, ""}, // "2" right before the line end is dropped
        {"sync_gap.syn", {{1, 2}}, "Wrong file\n"},
        {"sync_mismatch.syn", {{1, 2}}, "Net number mismatch!\n"},
        {"sync_no_t.syn", {}, "Wrong file\n"},
        {"sync_bad_header.syn", {}, "Wrong File\n"},
        {"sync_empty_set.syn", {{}}, "Wrong file\n"},
        {"sync_separator.syn", {{}}, "Wrong file\n"},
        {"sync_unknown.syn", {{1, 2}}, "transition not found\n"},
        {"sync_no_at.syn", {{1, 2}}, "Wrong file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        LoadNet();
        Copy(c.file, "net.syn");
        // The list starts with a stray set {7}, so a reader that fails to empty it first would
        // show up in the comparison.
        SyncList sets{TrListR{{7}}}; // emptied first
        // Reading reports success even when it prints an error. The sets read before the error
        // stay in the list, for example {1,2} on a net number mismatch.
        EXPECT_TRUE(ReadSyncFile(e(), sets));
        EXPECT_EQ(Sets(sets), c.sets);
        EXPECT_EQ(shown(), "\n" + c.messages);
        // After every case, faulty files included, input comes from the terminal again.
        EXPECT_FALSE(e().io.InputIsFile());
    }
}

TEST_F(SyncFile, TheDesktopLayout) {
    NewEngine();
    e().io.AutoFile = true;
    ASSERT_TRUE(AutoREADNET(e(), Copy("desktop.pnt", "d.pnt"), 9));
    Copy("desktop.syn", "d.syn");
    SyncList sets;
    EXPECT_TRUE(ReadSyncFile(e(), sets));
    EXPECT_EQ(Sets(sets), (std::vector<T>{{1, 2}}));
}

TEST_F(SyncFile, NoFileLeavesTheInputOnTheTerminal) {
    // With no file and no answer to the prompt, the reader returns false and adds no set.
    LoadNet(); // no net.syn and no keystrokes for the prompt
    SyncList sets;
    EXPECT_FALSE(ReadSyncFile(e(), sets));
    EXPECT_TRUE(sets.empty());
}

TEST_F(SyncFile, WrittenFileHasTheLayoutAndReadsBack) {
    LoadNet("\n", false); // the key takes the proposed name, net.syn
    const SyncList sets = {TrListR{{3, 5}}, TrListR{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}};
    WriteSyncFile(e(), sets);
    // The prompt text "Synchro-list " must come first in what is shown.
    EXPECT_EQ(shown().rfind("Synchro-list ", 0), 0u);
    // Writing the two sets gives exactly the good fixture, and the reading test has shown that
    // this fixture reads back as the same two sets.
    EXPECT_EQ(Read(Path("net.syn")), Read(Fixture("sync_good.syn")));
    LoadNet();
    SyncList back;
    ASSERT_TRUE(ReadSyncFile(e(), back));
    EXPECT_EQ(back, sets);
}

} // namespace
} // namespace torv::test
