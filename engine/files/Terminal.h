#pragma once
// The engine's console: where prompts, questions and short messages are shown and where single
// keystrokes come from when no keystroke buffer supplies them.
#include <chrono>
#include <string>
#include <string_view>

namespace torv {

class Terminal {
public:
    virtual ~Terminal() = default;
    virtual void write(std::string_view text) = 0;
    // The next keystroke, or -1 when there is no keyboard to read from (the run must not block).
    virtual int readKey() = 0;
    // A keystroke that is already waiting, without blocking; -1 when there is none.
    virtual int pollKey() = 0;
    // Whether redrawing (backspaces for the counter) makes sense.
    virtual bool interactive() const = 0;
    // Whether keystrokes can come at all; without a keyboard every read answers -1.
    virtual bool hasKeyboard() const { return false; }
};

// Standard error for output; keystrokes from the controlling terminal when there is one, otherwise
// none. With useKeyboard false the keyboard is never touched (windowless runs fed by a pipe).
class ConsoleTerminal : public Terminal {
public:
    explicit ConsoleTerminal(bool useKeyboard = true);
    ~ConsoleTerminal() override;
    void write(std::string_view text) override;
    int readKey() override;
    int pollKey() override;
    bool interactive() const override { return stderrIsTty_; }
    bool hasKeyboard() const override { return ttyFd_ >= 0; }

private:
    int ttyFd_ = -1;
    bool stderrIsTty_ = false;
    std::chrono::steady_clock::time_point lastPoll_{}; // the last look at the keyboard
};

// A terminal for tests and embedding: output collected in a string, keystrokes from a script.
class ScriptTerminal : public Terminal {
public:
    explicit ScriptTerminal(std::string keys = {}) : keys_(std::move(keys)) {}
    void write(std::string_view text) override { out += text; }
    int readKey() override { return pos_ < keys_.size() ? static_cast<unsigned char>(keys_[pos_++]) : -1; }
    int pollKey() override { return -1; }
    bool interactive() const override { return false; }
    bool hasKeyboard() const override { return pos_ < keys_.size(); }
    std::string out;

private:
    std::string keys_;
    size_t pos_ = 0;
};

} // namespace torv
