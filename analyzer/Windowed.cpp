#include "analyzer/Windowed.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QMetaObject>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "analyzer/Interpreter.h"
#include "engine/Engine.h"
#include "engine/core/FatalError.h"

namespace torv {

Windowed::Windowed(int inputFd, std::function<void(NotifyInfoType)> notify, StatusDialog& dialog)
    : Windowless(inputFd, notify), notify_(std::move(notify)), dialog_(&dialog) {
    if (pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) == 0) wakeFd_ = wakePipe_[0];
    exitAtEndOfInput_ = false;
    // These run on the window's thread: they only set flags and wake the loop's thread.
    onStop_ = QObject::connect(&dialog, &StatusDialog::stopCommand, &dialog, [this] {
        stopPressed_ = true;
        wake();
    });
    onExit_ = QObject::connect(&dialog, &StatusDialog::exitCommand, &dialog, [this] {
        exitPressed_ = true;
        wake();
    });
}

Windowed::~Windowed() {
    QObject::disconnect(onStop_);
    QObject::disconnect(onExit_);
    for (int fd : wakePipe_)
        if (fd >= 0) close(fd);
}

void Windowed::wake() {
    if (wakePipe_[1] < 0) return;
    const char c = 1;
    const ssize_t n = write(wakePipe_[1], &c, 1); // a full pipe is already a pending wake-up
    (void)n;
}

template <class F> void Windowed::post(F f) {
    QMetaObject::invokeMethod(dialog_, [d = dialog_, f = std::move(f)] { f(*d); }, Qt::QueuedConnection);
}

void Windowed::SetStatus(const std::string& text) {
    post([t = QString::fromStdString(text)](StatusDialog& d) { d.SetStatus(t); });
}
void Windowed::SetCounterLabel(const std::string& text) {
    post([t = QString::fromStdString(text)](StatusDialog& d) { d.SetCounterLabel(t); });
}
void Windowed::SetCounter(uint32_t n) {
    // One state after another raises the counter: the window is sent at most one update at a time
    // and shows the latest value when it gets to it.
    counter_ = n;
    if (counterPosted_.exchange(true)) return;
    post([this](StatusDialog& d) {
        counterPosted_ = false;
        d.SetCounter(counter_.load());
    });
}
void Windowed::AddResult(const std::string& text) {
    post([t = QString::fromStdString(text)](StatusDialog& d) { d.AddResult(t); });
}
void Windowed::SetWindowCaption(const std::string& text) {
    Windowless::SetWindowCaption(text);
    post([t = QString::fromStdString(text)](StatusDialog& d) { d.SetWindowCaption(t); });
}
void Windowed::SetStopButton() {
    post([](StatusDialog& d) { d.SetStopEnabled(true); });
}
void Windowed::UnSetStopButton() {
    post([](StatusDialog& d) { d.SetStopEnabled(false); });
}

void Windowed::PollMessage() {
    Windowless::PollMessage(); // SIGINT and SIGTERM act as with no window
    if (stopPressed_.exchange(false)) notify_(NotifyInfoType::requestStop);
    if (exitPressed_ && !exitHandled_.exchange(true)) {
        // Exit: the loop ends after the running command; the window is already gone.
        notify_(NotifyInfoType::requestExit);
        notify_(NotifyInfoType::doExit);
    }
}

void Windowed::SpecialReadString(std::string& line) {
    Windowless::SpecialReadString(line);
    // Input has ended (or cannot be read): the loop idles, and waits here for the window.
    if (line.empty() && inputEnded()) Idle();
}

void Windowed::Idle() {
    pollfd p{wakeFd_, POLLIN, 0};
    if (wakeFd_ >= 0 && poll(&p, 1, 100) > 0) {
        char buf[64];
        const ssize_t n = read(wakeFd_, buf, sizeof buf);
        (void)n;
    } else if (wakeFd_ < 0) {
        Windowless::Idle();
    }
    PollMessage();
}

WindowedRun::WindowedRun(Engine& e, Terminal& terminal, int inputFd, std::ostream& out)
    : e_(e), terminal_(terminal), out_(out),
      window_(inputFd, [&e](NotifyInfoType what) { e.io.Notify(what); }, dialog_) {}

WindowedRun::~WindowedRun() {
    if (thread_.joinable()) thread_.join();
}

void WindowedRun::Start(std::function<void()> onFinished) {
    onFinished_ = std::move(onFinished);
    dialog_.show();
    thread_ = std::thread([this] { body(); });
}

void WindowedRun::body() {
    // Signals belong to this thread: they interrupt its waits as they do without a window.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    try {
        Interpreter interpreter(e_, window_, out_);
        interpreter.Start();
        interpreter.Run();
        interpreter.End();
        window_.EndRun();
        exitCode_ = interpreter.writeFailed() ? 1 : 0;
    } catch (const FatalError& err) {
        terminal_.write(std::string(err.what()) + "\n");
        e_.io.CloseAll();
        window_.EndRun();
        exitCode_ = FatalError::ExitCode;
    }
    finished_ = true;
    if (onFinished_) onFinished_();
}

int WindowedRun::Wait() {
    if (thread_.joinable()) thread_.join();
    return exitCode_;
}

bool DisplayAvailable() {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (set("QT_QPA_PLATFORM")) {
        const std::string p = std::getenv("QT_QPA_PLATFORM");
        if (p.rfind("offscreen", 0) == 0 || p.rfind("minimal", 0) == 0) return false;
        return true;
    }
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

int RunWithWindow(Engine& e, Terminal& terminal, int argc, char** argv) {
    // Only the loop's thread takes SIGINT and SIGTERM (the window's threads inherit this mask).
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // The analyzer's own arguments are not Qt's ("-session" would mean something to it).
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    WindowedRun run(e, terminal, STDIN_FILENO, std::cout);
    run.Start([&app] { QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection); });
    app.exec();
    return run.Wait();
}

} // namespace torv
