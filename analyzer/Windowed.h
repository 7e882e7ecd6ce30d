#pragma once
// The analyzer with its status window. The window lives on the program's main (window) thread; the
// command loop with the engine runs on its own thread, reads standard input there and reaches the
// window only through queued calls. Stop and Exit reach the command loop as the requests SIGINT and
// SIGTERM give without a window; they wake a wait for input. The end of standard input leaves the
// window open and the loop idle until Exit.
#include <atomic>
#include <functional>
#include <ostream>
#include <thread>

#include "analyzer/StatusDialog.h"
#include "analyzer/Windowless.h"

namespace torv {

struct Engine;
class Terminal;

// The status operations of the command loop's thread, passed on to a StatusDialog.
class Windowed : public Windowless {
public:
    Windowed(int inputFd, std::function<void(NotifyInfoType)> notify, StatusDialog& dialog);
    ~Windowed() override;

    void SetStatus(const std::string& text) override;
    void SetCounter(uint32_t n) override;
    void SetCounterLabel(const std::string& text) override;
    void AddResult(const std::string& text) override;
    void SetWindowCaption(const std::string& text) override;
    void SetStopButton() override;
    void UnSetStopButton() override;
    void PollMessage() override;
    void SpecialReadString(std::string& line) override;
    void Idle() override;

private:
    void wake();
    template <class F> void post(F f);

    std::function<void(NotifyInfoType)> notify_;
    StatusDialog* dialog_;
    int wakePipe_[2] = {-1, -1};
    std::atomic<bool> stopPressed_{false}, exitPressed_{false}, exitHandled_{false};
    std::atomic<uint32_t> counter_{0};
    std::atomic<bool> counterPosted_{false};
    QMetaObject::Connection onStop_, onExit_;
};

// One run of the command loop beside a status window: Start shows the window and starts the loop's
// thread; OnFinished is called on that thread when the loop has ended and the report is closed.
class WindowedRun {
public:
    WindowedRun(Engine& e, Terminal& terminal, int inputFd, std::ostream& out);
    ~WindowedRun();
    StatusDialog& dialog() { return dialog_; }
    void Start(std::function<void()> onFinished);
    bool finished() const { return finished_.load(); }
    // Waits for the loop's thread; 0, 1 (an output file could not be written) or 9 (fatal condition).
    int Wait();

private:
    void body();
    Engine& e_;
    Terminal& terminal_;
    std::ostream& out_;
    StatusDialog dialog_;
    Windowed window_;
    std::function<void()> onFinished_;
    std::thread thread_;
    std::atomic<bool> finished_{false};
    int exitCode_ = 0;
};

// Whether a window can be shown: a display (DISPLAY, WAYLAND_DISPLAY) or a platform chosen in
// QT_QPA_PLATFORM, but not the invisible "offscreen" and "minimal" ones (nobody could press Exit).
bool DisplayAvailable();

// The whole run with the window; returns the program's exit code.
int RunWithWindow(Engine& e, Terminal& terminal, int argc, char** argv);

} // namespace torv
