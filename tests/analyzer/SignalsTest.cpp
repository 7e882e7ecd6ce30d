/*
 * Runs the analyzer as a child process with pipes on its standard input and output, and checks how
 * it handles signals. SIGINT during Wait ends that command with "info: Stop", while SIGTERM, or a
 * second SIGINT during the next running command, ends the run with Exit and Quit and exit status
 * 0. Child spawns the program, send writes command text, readUntil collects output up to an
 * expected tail, and wait reaps the process. Each test waits for an echoed line before it signals,
 * so the signal arrives while the command loop already runs.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/engine/support/TempDir.h"

extern char** environ;

namespace {

// The analyzer as a child with pipes for standard input and output.
class Child {
public:
    // Through dup2, the child reads in[0] as descriptor 0 and writes out[1] as descriptor 1, and
    // it closes the parent's ends. Closing the unused ends on both sides means the child sees end
    // of input once closeInput closes in_, and read on out_ returns 0 once the child exits.
    Child() {
        int in[2], out[2];
        EXPECT_EQ(pipe(in), 0);
        EXPECT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, in[1]);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        // argv[0] is the program path itself, followed by -nowindow.
        char* argv[] = {const_cast<char*>(TORVWINR), const_cast<char*>("-nowindow"), nullptr};
        EXPECT_EQ(posix_spawn(&pid_, TORVWINR, &fa, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&fa);
        close(in[0]);
        close(out[1]);
        in_ = in[1];
        out_ = out[0];
    }
    // A child that was not reaped through wait (pid_ still positive) is killed with SIGKILL and
    // reaped here, so no process outlives the test.
    ~Child() {
        if (in_ >= 0) close(in_);
        close(out_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // A short write fails the test, because the expectation compares the returned count with the
    // full length.
    void send(const std::string& s) { EXPECT_EQ(write(in_, s.data(), s.size()), static_cast<ssize_t>(s.size())); }
    void closeInput() {
        close(in_);
        in_ = -1;
    }
    void signal(int sig) { kill(pid_, sig); }
    // Reads standard output until it ends with `tail` or five seconds pass.
    std::string readUntil(const std::string& tail) {
        // text_ accumulates across calls, so the tail is matched against all output read so far,
        // and the whole text is returned, not only the new part.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!text_.ends_with(tail) && std::chrono::steady_clock::now() < end) {
            pollfd p{out_, POLLIN, 0};
            // The 50 ms poll lets the loop recheck the five-second deadline. A timeout or a poll
            // error simply retries.
            if (poll(&p, 1, 50) <= 0) continue;
            char buf[256];
            const ssize_t n = read(out_, buf, sizeof buf);
            // Zero means the child closed its output (end of file), and a negative value is a read
            // error. Either way, nothing more can arrive.
            if (n <= 0) break;
            text_.append(buf, static_cast<size_t>(n));
        }
        return text_;
    }
    int wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        // Reset so that the destructor does not kill or wait again.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string text_;
};

} // namespace

using Signals = InTempDir;

// Stop from SIGINT leaves the loop running, so "# after" is still read and echoed. SIGTERM then
// produces Exit and Quit.
TEST_F(Signals, InterruptStopsWaitAndTerminateExits) {
    Child c;
    c.send("Wait\n");
    c.readUntil("debug: Wait\n");
    c.signal(SIGINT);
    c.readUntil("info: Stop\n");
    c.send("# after\n");
    c.readUntil("debug: # after\n");
    c.signal(SIGTERM);
    EXPECT_EQ(c.readUntil("info: Quit\n"), "debug: Wait\ninfo: Stop\ndebug: # after\ninfo: Exit\ninfo: Quit\n");
    EXPECT_EQ(c.wait(), 0);
    EXPECT_TRUE(readFile("SESSION.sna").ends_with("End of Analyser session.\r\n"));
}

TEST_F(Signals, SecondInterruptExits) {
    Child c;
    c.send("Wait\n");
    c.readUntil("debug: Wait\n");
    c.signal(SIGINT);
    c.readUntil("info: Stop\n");
    c.signal(SIGINT); // the same command line is still the current one
    EXPECT_EQ(c.readUntil("info: Quit\n"), "debug: Wait\ninfo: Stop\ninfo: Exit\ninfo: Quit\n");
    EXPECT_EQ(c.wait(), 0);
}

// Both Waits and the comment line are queued at once. The first SIGINT stops only the running Wait
// and the second Wait starts. The second SIGINT then ends the run, so "# never run" is never
// echoed.
TEST_F(Signals, SecondInterruptInAQueuedBatchExits) {
    Child c;
    c.send("Wait\nWait\n# never run\n");
    c.readUntil("debug: Wait\n");
    c.signal(SIGINT); // stops the first command; the batch goes on with the next
    c.readUntil("info: Stop\ndebug: Wait\n");
    c.signal(SIGINT);
    EXPECT_EQ(c.readUntil("info: Quit\n"), "debug: Wait\ninfo: Stop\ndebug: Wait\ninfo: Exit\ninfo: Quit\n");
    EXPECT_EQ(c.wait(), 0);
}
