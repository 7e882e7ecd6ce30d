/*
 * Turns SIGINT and SIGTERM into the engine's stop and exit requests and reads command lines from
 * an input descriptor. The handlers only raise counters; PollMessage compares them with the counts
 * already handled and calls notify once for each new signal. SpecialReadString splits buffered
 * input into lines and refills the buffer through fill. fill also returns early when a signal
 * interrupts it or the wake descriptor becomes readable, so the caller can poll before reading on.
 * EndRun sets both signals to be ignored; the destructor restores their default actions only if
 * EndRun was never called.
 */
#include "analyzer/Windowless.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <sys/stat.h>

namespace torv {

namespace {
// Signal counts: the only state a signal handler may touch.
volatile std::sig_atomic_t interrupts = 0;
volatile std::sig_atomic_t terminations = 0;

extern "C" void onInterrupt(int) { interrupts = interrupts + 1; }
extern "C" void onTerminate(int) { terminations = terminations + 1; }

void install(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0; // no SA_RESTART: a blocked read returns so the request is seen at once
    sigaction(sig, &sa, nullptr);
}
} // namespace

Windowless::Windowless(int inputFd, std::function<void(NotifyInfoType)> notify)
    : fd_(inputFd), notify_(std::move(notify)) {
    struct stat st {};
    inputIsFile_ = fstat(inputFd, &st) == 0 && S_ISREG(st.st_mode);
    // Start from the current counts, so signals counted before this object existed are not
    // reported again.
    handledInts_ = static_cast<unsigned>(interrupts);
    handledTerms_ = static_cast<unsigned>(terminations);
    install(SIGINT, onInterrupt);
    install(SIGTERM, onTerminate);
}

Windowless::~Windowless() {
    if (ended_) return;
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

void Windowless::EndRun() {
    ended_ = true;
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGTERM, SIG_IGN);
}

void Windowless::PollMessage() {
    // Each new signal gives one request. Two SIGINTs since the last poll give requestStop and then
    // requestExit, and every later SIGINT in this run gives requestExit.
    while (handledTerms_ != static_cast<unsigned>(terminations)) {
        ++handledTerms_;
        notify_(NotifyInfoType::requestExit);
    }
    while (handledInts_ != static_cast<unsigned>(interrupts)) {
        ++handledInts_;
        notify_(stopSeen_ ? NotifyInfoType::requestExit : NotifyInfoType::requestStop);
        stopSeen_ = true;
    }
}

bool Windowless::fill() {
    char buf[4096];
    for (;;) {
        if (wakeFd_ >= 0) {
            pollfd p[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
            const int r = poll(p, 2, -1);
            // EINTR from poll means a signal arrived. The function returns true with nothing
            // appended, which the callers read as an interruption.
            if ((r < 0 && errno == EINTR) || (r > 0 && (p[1].revents & POLLIN))) {
                if (r > 0) {
                    const ssize_t drained = read(wakeFd_, buf, sizeof buf);
                    (void)drained;
                }
                PollMessage();
                return true; // the window asked for something: the caller looks before reading on
            }
        }
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n > 0) {
            pending_.append(buf, static_cast<size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR) {
            PollMessage();
            return true; // let the caller look at the requests before reading on
        }
        // A read error and the end of input both return false and end reading; only the error
        // changes the caption.
        if (n < 0) SetWindowCaption("not connected to stdio");
        return false;
    }
}

void Windowless::SpecialReadString(std::string& line) {
    line.clear();
    lineCut_ = false;
    while (!stopReading_) {
        if (discarding_) {
            // The rest of a line that did not fit: dropped up to its line end, never run as a line.
            const size_t nl = pending_.find('\n');
            if (nl != std::string::npos) {
                pending_.erase(0, nl + 1);
                discarding_ = false;
            } else {
                pending_.clear();
                if (eof_) {
                    discarding_ = false;
                    continue;
                }
                // A successful fill that appended nothing was an interruption: return an empty
                // line so the caller polls first.
                if (!fill()) eof_ = true;
                else if (pending_.empty()) return;
                continue;
            }
        }
        // Skip line ends, then take a line of at most MaxLine characters.
        size_t start = 0;
        while (start < pending_.size() && (pending_[start] == '\n' || pending_[start] == '\r')) ++start;
        pending_.erase(0, start);
        const size_t nl = pending_.find('\n');
        // Take a line when a line end is buffered, when more than MaxLine bytes wait with no line
        // end, or when a last line has no line end. For example, 1200 bytes with no line end give
        // their first 1000 as the line, and the rest up to the next '\n' is dropped.
        if (nl != std::string::npos || pending_.size() > MaxLine || (eof_ && !pending_.empty())) {
            size_t len = nl == std::string::npos ? pending_.size() : nl;
            if (len > 0 && pending_[len - 1] == '\r') --len;
            if (len > MaxLine) {
                line = pending_.substr(0, MaxLine);
                pending_.erase(0, MaxLine);
                lineCut_ = true;
                discarding_ = true;
                return;
            }
            line = pending_.substr(0, len);
            // The '\n' stays in the buffer; the skip above removes it on the next pass.
            pending_.erase(0, nl == std::string::npos ? pending_.size() : nl);
            if (!line.empty()) return;
            continue;
        }
        if (eof_) {
            stopReading_ = true;
            // stopReading_ stays set, so every later call returns an empty line at once.
            if (exitAtEndOfInput_) notify_(NotifyInfoType::requestExit);
            return;
        }
        const size_t before = pending_.size();
        if (!fill()) eof_ = true;
        else if (pending_.size() == before) return; // interrupted: the caller polls and reads again
    }
}

void Windowless::Idle() {
    timespec t{0, 50 * 1000 * 1000};
    nanosleep(&t, nullptr);
}

} // namespace torv
