/*
 * Tests the ReadWrite channel layer: number formatting, file names derived from the default name
 * and a kind number, the session report, prompts and questions with no keyboard or with batch
 * keys, reading characters and numbers, counter notifications to a front end, and set writers.
 * Each test runs in a temporary folder through InTempDir, with a ScriptTerminal that has no keys
 * unless some are given. Output follows the order OPENIO, writes, CLOSEIO. A result file takes its
 * new content only on CLOSEIO, and a failed or interrupted write leaves the old file in place.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <vector>

#include "engine/Engine.h"
#include "engine/files/SetWriters.h"
#include "tests/engine/support/TempDir.h"

using namespace torv;

namespace {
struct Fixture : InTempDir {
    ScriptTerminal term;
    // Standalone engine on a keyless terminal, so every prompt takes its no-keyboard answer.
    Engine e{term, Profile::Standalone};
    // Writes through the channel layer into a result file and returns what it holds.
    template <class F> std::string written(F&& f) {
        // AutoFile lets kind 108 name the file from the default name, giving "net00.res", without
        // a prompt.
        e.io.AutoFile = true;
        e.io.OPENIO(false, true, 108);
        f();
        e.io.CLOSEIO(false, true);
        // Read only after CLOSEIO, because the result file gets its new text at close.
        return readFile("net00.res");
    }
};
} // namespace

using Channels = Fixture;

TEST_F(Channels, NumberWriters) {
    struct Case {
        std::function<void(ReadWrite&)> write;
        std::string text;
    } cases[] = {
        {[](ReadWrite& io) { io.WRITECARD(5, 0); }, "5"},
        {[](ReadWrite& io) { io.WRITECARD(5, 3); }, "  5"},
        {[](ReadWrite& io) { io.WRITECARD(123, 3); }, " 123"},
        {[](ReadWrite& io) { io.WRC(123, 2); }, "123"},
        {[](ReadWrite& io) { io.WRC(7, 3); }, "  7"},
        {[](ReadWrite& io) { io.WRCARD(7, 3, '='); }, "===7"},
        {[](ReadWrite& io) { io.WRCARD(12, 3, ':'); }, " :12"},
        {[](ReadWrite& io) { io.WRITEINT(-42, 2); }, " -42"},
        {[](ReadWrite& io) { io.WRITEINT(42, 5); }, "   42"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(written([&] { c.write(e.io); }), c.text);
    }
    // BREITE(1234) is 5, one more than its four digits.
    EXPECT_EQ(ReadWrite::BREITE(1234), 5u);
}

TEST_F(Channels, AutomaticNamingFollowsTheDefaultName) {
    e.io.AutoFile = true;
    std::string name;
    bool ok = false;
    // From the default name net00, kind 127 derives ".arc" and kind 108 derives ".res".
    e.io.GETNAME(name, ok, false, false, 127);
    EXPECT_EQ(name, "net00.arc");
    e.io.GETNAME(name, ok, false, false, 108);
    EXPECT_EQ(name, "net00.res");
    e.io.SetDefault("abc");
    e.io.GETNAME(name, ok, false, false, 127);
    EXPECT_EQ(name, "abc"); // three characters or fewer: used unchanged
}

TEST_F(Channels, SessionReportNameAndReopening) {
    e.io.AutoFile = true;
    std::string name;
    bool ok = false;
    // Kind 116 names the session report "SESSION.sna" unless "net00.sna" already exists.
    e.io.GETNAME(name, ok, false, false, 116);
    EXPECT_EQ(name, "SESSION.sna");
    writeFile("net00.sna", "");
    e.io.GETNAME(name, ok, false, false, 116);
    EXPECT_EQ(name, "net00.sna");
    std::filesystem::remove("net00.sna");

    e.io.StartSESSION();
    e.io.WRITESTRING("before");
    e.io.WRITELN();
    // OPENIO returns 2 when an output file is opened; in these tests 1 means an input file was
    // opened and 0 means the channel stayed on the terminal.
    EXPECT_EQ(e.io.OPENIO(false, true, 108), 2);
    e.io.WRITESTRING("result");
    e.io.CLOSEIO(false, true); // back to the report, appending
    EXPECT_TRUE(e.io.OUTTOSESS);
    e.io.WRITESTRING("after");
    e.io.WRITELN();
    e.io.EndSESSION();
    // Session lines end in CR LF, and StartSESSION and EndSESSION add the header and trailer. Text
    // written while the result file was open went only to "net00.res".
    EXPECT_EQ(readFile("SESSION.sna"), "Torv session report:\r\nbefore\r\nafter\r\nEnd of Analyser session.\r\n");
    EXPECT_EQ(readFile("net00.res"), "result");
}

TEST_F(Channels, PromptWithoutKeyboardBehavesAsEscape) {
    std::string name;
    bool ok = true;
    // With no keyboard, the prompt for kind 9 shows the ".pnt" proposal and ends with `ok` false,
    // as Escape would.
    e.io.GETNAME(name, ok, true, true, 9);
    EXPECT_FALSE(ok);
    EXPECT_NE(term.out.find("*.pnt Petri net input file > "), std::string::npos);
    EXPECT_NE(term.out.find("terminal"), std::string::npos);
    // Opening an input that does not exist ends on the terminal instead of asking forever.
    e.io.AutoFile = true;
    // Kind 113 with no such file returns 0 and switches input to the terminal.
    EXPECT_EQ(e.io.OPENIO(true, false, 113), 0);
    EXPECT_TRUE(e.io.INFROMTTY);
}

TEST_F(Channels, PromptTakesTypedName) {
    ScriptTerminal keys("my\n");
    Engine e2(keys, Profile::Standalone);
    std::string name;
    bool ok = false;
    // The typed "my" gets ".pnt" from the proposal and also becomes the new DEFAULT.
    e2.io.GETNAME(name, ok, true, true, 9);
    EXPECT_TRUE(ok);
    EXPECT_EQ(name, "my.pnt"); // the extension completed from the proposal
    EXPECT_EQ(e2.io.DEFAULT, "my.pnt");
}

TEST_F(Channels, QuestionsPadAndTakeBatchKeys) {
    EXPECT_FALSE(e.io.ACKN("overwrite")); // no keyboard: no
    // The question is padded with dots to 50 columns (9 characters plus 41 dots), followed by "?
    // Y/N" and the no-keyboard answer N. A longer question is written unpadded.
    EXPECT_EQ(term.out, "overwrite" + std::string(41, '.') + "? Y/N N\n");
    term.out.clear();
    EXPECT_FALSE(e.io.ACKN(std::string(60, 'x')));
    EXPECT_EQ(term.out, std::string(60, 'x') + "? Y/N N\n");

    writeFile("COMMAND.sna", "yn");
    // READCMD loads "yn" from COMMAND.sna and turns on batch mode. Each ACKN then takes one key.
    e.io.READCMD();
    EXPECT_TRUE(e.io.CMD);
    EXPECT_TRUE(e.io.ACKN("first"));
    EXPECT_FALSE(e.io.ACKN("second"));
    EXPECT_FALSE(e.io.ACKN("third")); // the buffer has ended: batch mode is off
    EXPECT_FALSE(e.io.CMD);
}

TEST_F(Channels, ReadingFiles) {
    // The file holds blanks, a plus sign, a CR LF line end and a Ctrl-Z (0x1A) before "cd", to
    // test each of these while reading.
    writeFile("in.txt", "  +12x 7\r\nab\x1A" "cd");
    e.io.SetDefault("in.txt");
    e.io.AutoFile = true;
    // Kind 109 derives "in.pnt" from "in.txt". No such file exists yet, so the open returns 0.
    ASSERT_EQ(e.io.OPENIO(true, false, 109), 0) << "kind 9 with the name in.txt derives in.pnt";
    e.io.SetDefault("in.xxx");
    e.io.CLOSEIO(true, false);
    e.io.INFN.clear();
    // Open the file directly by its kind's derived name.
    std::filesystem::rename("in.txt", "in.pnt");
    e.io.SetDefault("in.pnt");
    // Now the derived name exists and the open returns 1.
    ASSERT_EQ(e.io.OPENIO(true, false, 109), 1);
    uint32_t n = 0;
    char ch = 0;
    bool ok = false;
    // READCARD skips the blanks and the '+', reads 12, and returns the character that ended the
    // number, 'x'.
    e.io.READCARD(n, ch, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(n, 12u);
    EXPECT_EQ(ch, 'x');
    e.io.READCARD(n, ch, ok);
    EXPECT_EQ(n, 7u);
    EXPECT_EQ(ch, LF); // the carriage return is dropped
    e.io.READ(ch);
    EXPECT_EQ(ch, 'a');
    // READAGAIN makes the next READ return the last character again.
    e.io.READAGAIN();
    e.io.READ(ch);
    EXPECT_EQ(ch, 'a');
    // These two reads give 'b' and then the Ctrl-Z.
    e.io.READ(ch);
    e.io.READ(ch);
    EXPECT_EQ(ch, NUL); // Ctrl-Z ends the file
    EXPECT_FALSE(e.io.Done);
    e.io.CLOSEIO(true, false);
}

TEST_F(Channels, CounterMirrorsToTheFrontEnd) {
    std::vector<std::pair<NotifyInfoType, uint32_t>> seen;
    // Records each notification kind together with the counter value at that moment.
    e.io.Notify = [&](NotifyInfoType w) { seen.emplace_back(w, e.io.NotifyInfo.card); };
    e.io.INITZAHL();
    for (int i = 0; i < 10; ++i) e.io.ZAEHLER(true);
    EXPECT_EQ(written([&] { e.io.WRITEZAHL(); }), " 10");
    e.io.RESETZAHL(907);
    EXPECT_EQ(written([&] { e.io.WRITEZAHL(); }), " 907");
    // Twelve notifications: setCounter from INITZAHL, ten incCounter, and setCounter with 907 from
    // RESETZAHL. WRITEZAHL writes the value with a leading blank.
    ASSERT_EQ(seen.size(), 12u);
    EXPECT_EQ(seen.front().first, NotifyInfoType::setCounter);
    EXPECT_EQ(seen[1].first, NotifyInfoType::incCounter);
    EXPECT_EQ(seen.back(), std::make_pair(NotifyInfoType::setCounter, 907u));
}

TEST_F(Channels, StopRequestFromTheFrontEnd) {
    e.io.Notify = [&](NotifyInfoType w) {
        // QTOEND asks the front end with askStop; setting NotifyInfo.bool_ requests the stop.
        if (w == NotifyInfoType::askStop) e.io.NotifyInfo.bool_ = true;
    };
    EXPECT_TRUE(e.io.QTOEND());
    e.io.Notify = [](NotifyInfoType) {};
    // With a handler that sets nothing, QTOEND returns false, so the earlier request does not
    // carry over.
    EXPECT_FALSE(e.io.QTOEND());
}

TEST_F(Channels, SetWriters) {
    PTREC s;
    INEXCL(s, 3, true);
    INEXCL(s, 17, true);
    // Each element takes width 4 followed by a comma, after a CR LF and a five-column indent.
    EXPECT_EQ(written([&] { WRPTST(e.io, s, 0, 4); }), "\r\n        3,  17,");
    // A nonzero number labels the line ("  12:"), and an empty set is written as "empty".
    EXPECT_EQ(written([&] { WRPTST(e.io, PTREC{}, 12, 4); }), "\r\n  12: empty");
    PTREC many;
    for (uint32_t n = 1; n <= 20; ++n) INEXCL(many, n, true);
    // 5 + 15 * 5 = 80 columns would reach the line length: the 15th element starts a new line.
    std::string text = written([&] { WRPTST(e.io, many, 0, 4); });
    std::string first = "\r\n     ";
    for (uint32_t n = 1; n <= 14; ++n) first += ReadWrite::WrcText(n, 4) + ",";
    // Checks the first 14 elements, then the CR LF and the five-blank indent that carry the 15th
    // element to the next line.
    EXPECT_EQ(text.substr(0, first.size() + 7), first + "\r\n     ");

    NDREC* p = e.PN.CREATE(2, true);
    // A node name is stored padded by PadName.
    p->NAME = PadName("ready");
    e.PN.CREATE(4, true);
    PTREC q;
    INEXCL(q, 2, true);
    INEXCL(q, 4, true);
    // With these flags the named node 2 prints as "2.ready". Node 4 has no name and prints as the
    // bare number.
    EXPECT_EQ(written([&] { WRCOLSET(e, true, true, false, 0, 3, q); }), "\r\n       2.ready,  4,");
    // With the number 7 and the other flags, the line starts with the prefix "s7 =".
    EXPECT_EQ(written([&] { WRCOLSET(e, true, false, false, 7, 2000, q); }), "\r\ns7 =   2,   4,");
}

TEST_F(Channels, NoKeyboardNeverLoops) {
    // A number asked on the terminal takes its default.
    uint32_t n = 7;
    char ch = 0;
    bool ok = true;
    e.io.READCARD(n, ch, ok);
    EXPECT_FALSE(ok);
    // Declining to overwrite leads to a prompt, which Escape leaves: the output stays on the terminal.
    writeFile("net00.res", "keep");
    e.io.AutoFile = true;
    // With kind 8 an existing file raises the overwrite question. Its no-keyboard answer N leads
    // to a prompt, the open returns 0 and the old content stays.
    EXPECT_EQ(e.io.OPENIO(false, true, 8), 0);
    EXPECT_EQ(readFile("net00.res"), "keep");
    EXPECT_NE(term.out.find("overwrite"), std::string::npos);
}

TEST_F(Channels, FoldersAreNoFilesAndLongNamesWork) {
    std::filesystem::create_directory("dir.pnt");
    // A folder whose name ends in ".pnt" does not count as an existing file.
    EXPECT_FALSE(ReadWrite::FileExists("dir.pnt"));
    e.io.AutoFile = true;
    e.io.SetDefault("dir.pnt");
    EXPECT_EQ(e.io.OPENIO(true, false, 109), 0); // refused and not read as a file (which would end the run)

    // The path is 205 characters long, and INFN must hold it whole.
    const std::string deep = std::string(100, 'd') + "/" + std::string(100, 'n') + ".pnt";
    std::filesystem::create_directory(std::string(100, 'd'));
    writeFile(deep, "P");
    e.io.SetDefault(deep);
    EXPECT_EQ(e.io.OPENIO(true, false, 109), 1);
    EXPECT_EQ(e.io.INFN, deep);
    e.io.CLOSEIO(true, false);
}

namespace {
// Files of the current folder other than the ones named.
std::vector<std::string> Strays(std::initializer_list<std::string> known) {
    // Lists what else lies in the folder, to catch temporary files left beside a result.
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        const std::string name = entry.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end()) out.push_back(name);
    }
    return out;
}

// Runs f with writes beyond `bytes` failing as on a full disk.
template <class F> void WithFileSizeLimit(rlim_t bytes, F&& f) {
    // The limit makes writes past `bytes` fail like a full disk.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // SIGXFSZ is ignored so that an oversize write fails with an error instead of ending the test
    // process. The old handler is restored after the old limit.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim = old;
    lim.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lim);
    f();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
}
} // namespace

TEST_F(Channels, ResultFilesAppearWholeOrNotAtAll) {
    e.io.AutoFile = true;
    writeFile("net00.res", "old");
    // The file already exists, yet with kind 108 and AutoFile the open returns 2 with no question.
    ASSERT_EQ(e.io.OPENIO(false, true, 108), 2);
    e.io.WRITESTRING("new");
    e.io.WRITELN();
    EXPECT_EQ(readFile("net00.res"), "old"); // written beside it until complete
    e.io.CLOSEIO(false, true);
    EXPECT_EQ(readFile("net00.res"), "new\r\n");
    EXPECT_TRUE(Strays({"net00.res"}).empty());
    // TakeWriteErrors reports nothing after a successful write.
    EXPECT_TRUE(e.io.TakeWriteErrors().empty());

    // A full disk: the old file stays, the failure is said once and named.
    WithFileSizeLimit(16, [&] {
        ASSERT_EQ(e.io.OPENIO(false, true, 108), 2);
        for (int i = 0; i < 100; ++i) {
            e.io.WRITESTRING("a line that does not fit");
            e.io.WRITELN();
        }
        e.io.CLOSEIO(false, true);
    });
    EXPECT_EQ(readFile("net00.res"), "new\r\n");
    EXPECT_TRUE(Strays({"net00.res"}).empty());
    // The failed file is named once in TakeWriteErrors, and AnyWriteError stays true after
    // TakeWriteErrors has been called.
    EXPECT_EQ(e.io.TakeWriteErrors(), std::vector<std::string>{"net00.res"});
    EXPECT_TRUE(e.io.AnyWriteError());
    // The first and last positions of the message match, so the terminal shows it at most once.
    // The next check shows it appears at all.
    EXPECT_EQ(term.out.find(" write error net00.res\n"), term.out.rfind(" write error net00.res\n"));
    EXPECT_NE(term.out.find(" write error net00.res\n"), std::string::npos);

    // A run that ends while a result file is being written leaves no part of it.
    ASSERT_EQ(e.io.OPENIO(false, true, 108), 2);
    e.io.WRITESTRING("cut");
    // CloseAll while "cut" is pending leaves the previous content and no temporary file.
    e.io.CloseAll();
    EXPECT_EQ(readFile("net00.res"), "new\r\n");
    EXPECT_TRUE(Strays({"net00.res"}).empty());

    // A symbolic link stays one; the file it names gets the new text and keeps its permissions.
    std::filesystem::rename("net00.res", "real.res");
    std::filesystem::permissions("real.res", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::create_symlink("real.res", "net00.res");
    ASSERT_EQ(e.io.OPENIO(false, true, 108), 2);
    e.io.WRITESTRING("linked");
    e.io.CLOSEIO(false, true);
    // The link itself is kept, the target gets the text, and the target's owner-only permissions
    // survive.
    EXPECT_TRUE(std::filesystem::is_symlink("net00.res"));
    EXPECT_EQ(readFile("real.res"), "linked");
    EXPECT_EQ(std::filesystem::status("real.res").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_TRUE(Strays({"net00.res", "real.res"}).empty());
}

TEST_F(Channels, AFifoIsNoOutputFile) {
    e.io.AutoFile = true;
    // A FIFO named like the result file must be refused. Opening it for writing would wait for a
    // reader.
    ASSERT_EQ(mkfifo("net00.res", 0600), 0);
    EXPECT_EQ(e.io.OPENIO(false, true, 108), 0); // refused at once instead of waiting for a reader
    EXPECT_NE(term.out.find(" not a regular file: net00.res"), std::string::npos);
    // TakeProblems gives one message that names the file and the reason.
    EXPECT_EQ(e.io.TakeProblems(), std::vector<std::string>{"could not write net00.res (not a regular file)"});
}
