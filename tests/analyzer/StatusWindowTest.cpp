// The status window with the command loop on its own thread: the window's texts and controls, Stop
// and Exit (buttons, accelerators, close box) acting as SIGINT and SIGTERM do without a window, Stop
// during a long state-graph generation, and the end of standard input leaving the window open.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "analyzer/Arguments.h"
#include "analyzer/Windowed.h"
#include "engine/Engine.h"
#include "tests/engine/support/TempDir.h"

namespace torv {
namespace {

using test::ReadText;

// Exercises the StatusDialog alone, without a command loop. Stop starts disabled and Exit enabled.
// SetCounter(0) blanks the counter instead of showing "0". A caption shows as "TORV - caption",
// while an empty caption leaves the plain title.
TEST(StatusDialogTest, TextsAndControls) {
    StatusDialog d;
    EXPECT_EQ(d.windowTitle(), "TORV");
    EXPECT_EQ(d.stopButton()->text(), "Stop");
    EXPECT_EQ(d.exitButton()->text(), "Exit");
    EXPECT_FALSE(d.stopButton()->isEnabled());
    EXPECT_TRUE(d.exitButton()->isEnabled());
    EXPECT_EQ(d.results()->accessibleName(), "Results...");
    EXPECT_EQ(d.results()->selectionMode(), QAbstractItemView::NoSelection);
    EXPECT_EQ(d.counter()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(d.counterLabel()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    d.SetCounter(4711);
    EXPECT_EQ(d.counter()->text(), "4711");
    d.SetCounter(0);
    EXPECT_EQ(d.counter()->text(), "");
    d.SetWindowCaption("ready");
    EXPECT_EQ(d.windowTitle(), "TORV - ready");
    d.SetWindowCaption("");
    EXPECT_EQ(d.windowTitle(), "TORV");
    d.AddResult("live=true");
    d.AddResult("error: could not read net");
    ASSERT_EQ(d.results()->count(), 2);
    EXPECT_EQ(d.results()->item(1)->text(), "error: could not read net");
}

// One run of the command loop beside its window, fed through a pipe; its standard output is a file.
class Windowed : public InTempDir {
protected:
    // The test writes to in_[1], and the run reads in_[0] as its standard input. "-single" is the
    // only option given, after the program name.
    void SetUp() override {
        InTempDir::SetUp();
        ASSERT_EQ(pipe(in_), 0);
        out_.open("stdout.txt", std::ios::binary);
        InitOptions(engine_, {"torvwinr", "-single"});
    }
    // A run that a test left going is sent Exit first. Wait then joins it before the engine,
    // stream and pipe it uses go away. Pipe ends already closed hold -1 and are skipped.
    void TearDown() override {
        if (run_ && !run_->finished()) run_->dialog().Exit();
        if (run_) run_->Wait();
        run_.reset();
        for (int fd : in_)
            if (fd >= 0) close(fd);
        InTempDir::TearDown();
    }
    // inputFd lets a test hand the run another descriptor. Waiting until the dialog is exposed
    // ensures that clicks and keys reach it.
    void start(int inputFd = -1) {
        run_ = std::make_unique<WindowedRun>(engine_, term_, inputFd >= 0 ? inputFd : in_[0], out_);
        run_->Start({});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&run_->dialog()));
    }
    // ASSERT in this helper returns only from the helper, not from the test.
    void send(const std::string& s) { ASSERT_EQ(write(in_[1], s.data(), s.size()), static_cast<ssize_t>(s.size())); }
    void closeInput() {
        close(in_[1]);
        in_[1] = -1;
    }
    // Rereads the file on every call, so each check sees what the run has written so far.
    static std::string output() { return ReadText("stdout.txt"); }
    // Lets the window work until the output ends with `tail`.
    static bool outputEndsWith(const std::string& tail) {
        // qWaitFor processes Qt events while it waits, for up to 20 seconds.
        return QTest::qWaitFor([&] { return output().ends_with(tail); }, 20000);
    }
    bool finishes() {
        return QTest::qWaitFor([&] { return run_->finished(); }, 20000);
    }
    StatusDialog& dialog() { return run_->dialog(); }

    int in_[2] = {-1, -1};
    ScriptTerminal term_;
    // Members are built in declaration order, so term_ exists before engine_ takes it.
    Engine engine_{term_, Profile::Standalone};
    std::ofstream out_;
    std::unique_ptr<WindowedRun> run_;
};

enum class How { Button, Key, Close };
// stopKey and exitKey are used only when the matching How is Key. name becomes the suffix of the
// test's name.
struct Way {
    const char* name;
    How stopHow;
    QKeySequence stopKey;
    How exitHow;
    QKeySequence exitKey;
};

class StopAndExit : public Windowed, public ::testing::WithParamInterface<Way> {};

TEST_P(StopAndExit, ActAsInterruptAndTerminate) {
    const Way& w = GetParam();
    start();
    send("Wait\n");
    ASSERT_TRUE(outputEndsWith("debug: Wait\n"));
    // Stop is enabled only while a command runs, and the title carries the status "waiting" during
    // Wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog().stopButton()->isEnabled(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog().windowTitle() == "TORV - waiting"; }));
    if (w.stopHow == How::Button) {
        QTest::mouseClick(dialog().stopButton(), Qt::LeftButton);
    } else {
        // Key sequences go to the active window, so the dialog is activated first.
        dialog().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog()));
        QTest::keySequence(&dialog(), w.stopKey);
    }
    ASSERT_TRUE(outputEndsWith("info: Stop\n"));
    EXPECT_FALSE(dialog().stopButton()->isEnabled());
    // Between commands Stop does nothing, by button or by accelerator.
    dialog().Stop();
    send("# after\n");
    ASSERT_TRUE(outputEndsWith("debug: # after\n"));
    if (w.exitHow == How::Button) {
        QTest::mouseClick(dialog().exitButton(), Qt::LeftButton);
    } else if (w.exitHow == How::Close) {
        dialog().close();
    } else {
        dialog().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog()));
        QTest::keySequence(&dialog(), w.exitKey);
    }
    ASSERT_TRUE(finishes());
    EXPECT_EQ(run_->Wait(), 0);
    // The lines of the same run without a window, stopped by SIGINT and ended by SIGTERM.
    EXPECT_EQ(output(), "debug: Wait\ninfo: Stop\ndebug: # after\ninfo: Exit\ninfo: Quit\n");
    // The report is complete even though the run was ended from the window.
    EXPECT_TRUE(ReadText("SESSION.sna").ends_with("End of Analyser session.\n"));
    // The window is hidden once the run has finished.
    EXPECT_FALSE(dialog().isVisible());
}

// The four sets cover Stop by button, Enter, Ctrl+C and Ctrl+S, and Exit by button, Ctrl+Q, Ctrl+E
// and the close box.
INSTANTIATE_TEST_SUITE_P(
    Ways, StopAndExit,
    ::testing::Values(Way{"Buttons", How::Button, {}, How::Button, {}},
                      Way{"EnterAndCtrlQ", How::Key, QKeySequence(Qt::Key_Return), How::Key, QKeySequence(Qt::CTRL | Qt::Key_Q)},
                      Way{"CtrlCAndCtrlE", How::Key, QKeySequence(Qt::CTRL | Qt::Key_C), How::Key, QKeySequence(Qt::CTRL | Qt::Key_E)},
                      Way{"CtrlSAndCloseBox", How::Key, QKeySequence(Qt::CTRL | Qt::Key_S), How::Close, {}}),
    [](const ::testing::TestParamInfo<Way>& i) { return std::string(i.param.name); });

// 24 independent two-place cycles: 2^24 states under single steps, far more than a test waits for.
std::string LargeNet() {
    // For pair i with i 1: the line "  1 1    2 , 1" marks place 1, lists transition 2 as filling
    // it and transition 1 as taking from it, and the next line mirrors this for place 2. Each pair
    // has two states and the 24 pairs are independent, hence 2^24.
    std::string pnt = "P   M   PRE,POST  NET 1:cycles\n";
    for (int i = 1; i <= 24; ++i) {
        const int a = 2 * i - 1, b = 2 * i; // places a (marked) and b; transitions a (a->b) and b (b->a)
        pnt += "  " + std::to_string(a) + " 1    " + std::to_string(b) + " , " + std::to_string(a) + "\n";
        pnt += "  " + std::to_string(b) + " 0    " + std::to_string(a) + " , " + std::to_string(b) + "\n";
    }
    return pnt + "@\n@\n@\n";
}

// The wait for the status text, an enabled Stop and a non-empty counter ensures that the click
// hits a generation in progress. After Stop, the queued "# next" still runs and the title returns
// to "TORV - ready".
TEST_F(Windowed, StopEndsALongStateGraphThenTheNextCommandRunsAndEndOfInputKeepsTheWindow) {
    writeFile("cycles.pnt", LargeNet());
    start();
    send("ReadNet\ncycles.pnt\nPreAnalyse\nStateGraph\n# next\n");
    ASSERT_TRUE(outputEndsWith("debug: StateGraph\n")) << output();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return dialog().status()->text() == "generating stategraph" && dialog().stopButton()->isEnabled() &&
               !dialog().counter()->text().isEmpty();
    }, 20000));
    EXPECT_EQ(dialog().counterLabel()->text(), "computed states");
    QTest::mouseClick(dialog().stopButton(), Qt::LeftButton);
    ASSERT_TRUE(outputEndsWith("debug: # next\n"));
    const std::string out = output();
    EXPECT_TRUE(out.starts_with("debug: ReadNet\ndebug: cycles.pnt\ndebug: PreAnalyse\n")) << out;
    EXPECT_NE(out.find("debug: StateGraph\ninfo: Stop\n"), std::string::npos) << out;
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog().windowTitle() == "TORV - ready"; }));

    // Standard input ends without "Quit": the loop idles with the window open until Exit.
    closeInput();
    // After input is closed, the run must neither finish nor write anything for 300 ms. Only Exit
    // then adds the Exit and Quit lines.
    QTest::qWait(300);
    EXPECT_FALSE(run_->finished());
    EXPECT_TRUE(dialog().isVisible());
    EXPECT_EQ(output(), out);
    QTest::mouseClick(dialog().exitButton(), Qt::LeftButton);
    ASSERT_TRUE(finishes());
    EXPECT_EQ(output(), out + "info: Exit\ninfo: Quit\n");
}

TEST_F(Windowed, UnreadableInputSaysNotConnectedAndWaitsForExit) {
    // A folder opened read-only gives a descriptor on which read fails. The run then shows "not
    // connected to stdio", writes nothing and waits until Exit, which adds only Exit and Quit.
    const int dir = open(".", O_RDONLY | O_DIRECTORY); // reading a folder fails
    ASSERT_GE(dir, 0);
    start(dir);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog().windowTitle() == "TORV - not connected to stdio"; }));
    EXPECT_FALSE(run_->finished());
    dialog().Exit();
    ASSERT_TRUE(finishes());
    EXPECT_EQ(output(), "info: Exit\ninfo: Quit\n");
    close(dir);
}

// According to the table, a window needs DISPLAY or WAYLAND_DISPLAY set and non-empty. The
// offscreen and minimal platforms deny one even with DISPLAY set, and xcb with DISPLAY allows one.
TEST(DisplayTest, OnlyARealDisplayGivesAWindow) {
    struct Case {
        const char *platform, *display, *wayland;
        bool window;
    } cases[] = {
        {nullptr, nullptr, nullptr, false}, {nullptr, ":1", nullptr, true},     {nullptr, nullptr, "wayland-0", true},
        {"offscreen", ":1", nullptr, false}, {"minimal", nullptr, nullptr, false}, {"xcb", ":1", nullptr, true},
        {nullptr, "", "", false},
    };
    // The variables as they were, put back at the end.
    std::vector<std::pair<const char*, std::optional<std::string>>> kept;
    // An unset variable is saved as nullopt so that the restore step unsets it again. This matters
    // because main relies on QT_QPA_PLATFORM for the other tests.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        kept.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    // A null value unsets the variable; otherwise it is overwritten.
    auto set = [](const char* name, const char* v) { v ? setenv(name, v, 1) : unsetenv(name); };
    for (const Case& c : cases) {
        set("QT_QPA_PLATFORM", c.platform);
        set("DISPLAY", c.display);
        set("WAYLAND_DISPLAY", c.wayland);
        EXPECT_EQ(DisplayAvailable(), c.window) << (c.platform ? c.platform : "-") << " " << (c.display ? c.display : "-");
    }
    for (const auto& [name, v] : kept) set(name, v ? v->c_str() : nullptr);
}

} // namespace
} // namespace torv

namespace torv {
namespace {

// Pictures of the window during and after a stopped generation, for a look by eye
// (TORV_SCREENSHOTS names the folder; skipped without).
TEST_F(Windowed, Pictured) {
    // Waits up to 60 seconds for more than 20000 counted states so that the first picture shows a
    // running generation. After Stop, a failing ReadNet puts an error line in the results for the
    // second picture, and the 200 ms wait lets the window repaint first.
    const char* dir = std::getenv("TORV_SCREENSHOTS");
    if (!dir) GTEST_SKIP() << "TORV_SCREENSHOTS not set";
    writeFile("cycles.pnt", LargeNet());
    start();
    send("ReadNet\ncycles.pnt\nPreAnalyse\nStateGraph\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog().counter()->text().toInt() > 20000; }, 60000));
    EXPECT_TRUE(dialog().grab().save(QString("%1/status-running.png").arg(dir)));
    QTest::mouseClick(dialog().stopButton(), Qt::LeftButton);
    send("ReadNet\nmissing.pnt\n");
    ASSERT_TRUE(outputEndsWith("error: could not read net\n"));
    QTest::qWait(200);
    EXPECT_TRUE(dialog().grab().save(QString("%1/status-stopped.png").arg(dir)));
}

} // namespace
} // namespace torv

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // This has to happen before QApplication is built. With overwrite 0 it only sets offscreen
    // when no platform is chosen, so the tests need no display unless one is asked for.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
