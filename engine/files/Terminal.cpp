#include "engine/files/Terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace torv {

ConsoleTerminal::ConsoleTerminal(bool useKeyboard) {
    stderrIsTty_ = isatty(STDERR_FILENO) == 1;
    if (useKeyboard) ttyFd_ = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
}

ConsoleTerminal::~ConsoleTerminal() {
    if (ttyFd_ >= 0) close(ttyFd_);
}

void ConsoleTerminal::write(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

namespace {
// Reads one byte from the terminal with echo and line buffering switched off for the read.
int readRaw(int fd, bool wait) {
    termios old{};
    const bool isTerm = tcgetattr(fd, &old) == 0;
    if (isTerm) {
        termios raw = old;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        raw.c_cc[VMIN] = wait ? 1 : 0;
        raw.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSANOW, &raw);
    }
    unsigned char c = 0;
    ssize_t n = 0;
    if (wait || !isTerm) {
        n = read(fd, &c, 1);
    } else {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 0) > 0) n = read(fd, &c, 1);
    }
    if (isTerm) tcsetattr(fd, TCSANOW, &old);
    return n == 1 ? c : -1;
}
} // namespace

int ConsoleTerminal::readKey() {
    if (ttyFd_ < 0) return -1;
    const int c = readRaw(ttyFd_, true);
    if (c < 0) {
        close(ttyFd_);
        ttyFd_ = -1;
    }
    return c;
}

// The analyses poll once per state; a terminal-mode round trip each time would make a run from a
// terminal many times slower than one through a pipe. A keystroke waits in the terminal's buffer, so
// looking at most every few milliseconds loses none and costs nothing a user can notice.
int ConsoleTerminal::pollKey() {
    if (ttyFd_ < 0) return -1;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPoll_ < std::chrono::milliseconds(5)) return -1;
    lastPoll_ = now;
    return readRaw(ttyFd_, false);
}

} // namespace torv
