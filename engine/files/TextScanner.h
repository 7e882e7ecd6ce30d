#pragma once
// Character-level reading shared by the net file and its side files: one character of push-back, the
// number reader and the name reader of the net file format, and a line count for messages. It reads
// only from an input FILE: while the input channel is the terminal every read yields the end of input,
// so a reader can never start consuming keystrokes as file content.
#include <cstdint>
#include <string>

#include "engine/files/ReadWrite.h"

namespace torv {

class TextScanner {
public:
    explicit TextScanner(ReadWrite& io) : io_(io) {}

    // The next character: a line end reads as LF, the end of the file as NUL. Once the end has been
    // met (also a NUL byte or Ctrl-Z inside the file) every further read yields NUL.
    char get();
    // The next get() returns the last character again.
    void unget() { again_ = true; }
    char last() const { return last_; }
    // The last character read ended the line (or the file).
    bool lineEnded() const { return last_ == LF || last_ == NUL; }
    // Reads up to and including the line end, unless the last character read ended the line already.
    void skipLine();

    // The number reader: skips blanks (codes up to 32) but stops at a line end or the end of the file,
    // accepts one "+", then reads decimal digits. It always consumes the character after the digits
    // (or the first non-digit) and returns it in ch; the result tells whether a number was read.
    // A number beyond 32 bits is returned as 0FFFFFFFFH with overflow() set.
    bool card(uint32_t& n, char& ch);
    bool overflow() const { return overflow_; }
    // The line on which the last number (or the item in its place) began.
    uint32_t itemLine() const { return itemLine_; }

    // The name reader: at most 16 characters from "!" to "z", stopping at (and consuming) the first
    // character outside that range; blank padded to 16 characters.
    std::string name();

    uint32_t line() const { return line_; }

    static bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' ' && c != LF && c != NUL; }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

private:
    ReadWrite& io_;
    char last_ = ' ';
    bool again_ = false;
    bool ended_ = false;
    bool overflow_ = false;
    uint32_t line_ = 1;
    uint32_t itemLine_ = 1;
};

// One answer typed on the terminal (keystrokes through ReadB), upper-cased and echoed, up to the line
// end. FALSE when Escape ends it, which is also what a run without keyboard and keystrokes delivers.
bool ReadAnswer(ReadWrite& io, std::string& answer);

} // namespace torv
