/*
 * Reads characters, numbers and names from the ReadWrite channel, and reads typed answers. get()
 * is the one source of characters: it keeps the push-back, the end latch and the line count, and
 * skipLine, card and name all build on it.
 */
#include "engine/files/TextScanner.h"

#include <cctype>

namespace torv {

char TextScanner::get() {
    if (again_) {
        again_ = false;
        return last_;
    }
    char c = NUL;
    // Once the end is met the channel is no longer read; while the input is the terminal, c stays
    // NUL and so reads as the end.
    if (!ended_ && !io_.INFROMTTY) io_.READ(c);
    if (c == NUL) ended_ = true;
    else if (c == LF) ++line_;
    last_ = c;
    return c;
}

void TextScanner::skipLine() {
    again_ = false; // a character pushed back counts as read
    while (!lineEnded()) get();
}

bool TextScanner::card(uint32_t& n, char& ch) {
    n = 0;
    overflow_ = false;
    ch = get();
    while (isBlank(ch)) ch = get();
    // A line end met while skipping blanks has already raised line_, so the item counts on the
    // line it ends: line_ 3 gives itemLine 2.
    itemLine_ = ch == LF ? line_ - 1 : line_;
    if (ch == LF || ch == NUL) return false;
    if (ch == '+') ch = get();
    if (!isDigit(ch)) return false;
    uint64_t v = 0;
    while (isDigit(ch)) {
        v = v * 10 + static_cast<uint64_t>(ch - '0');
        // Digits are still consumed after clamping, so ch is the first non-digit: "4294967296"
        // clamps at its last digit to 0FFFFFFFFH.
        if (v > 0xFFFFFFFFull) {
            overflow_ = true;
            v = 0xFFFFFFFFull;
        }
        ch = get();
    }
    n = static_cast<uint32_t>(v);
    return true;
}

std::string TextScanner::name() {
    std::string s;
    while (s.size() < 16) {
        const char c = get();
        if (c < '!' || c > 'z') break; // char may be signed: bytes above 127 are outside as well
        s += c;
    }
    s.resize(16, ' ');
    return s;
}

bool ReadAnswer(ReadWrite& io, std::string& answer) {
    answer.clear();
    for (;;) {
        char ch;
        io.ReadB(ch);
        if (ch == ESC) return false;
        if (ch == LF) {
            io.WriteLn();
            return true;
        }
        // "?" erases like Backspace; on an empty answer both do nothing.
        if (ch == BS || ch == '?') {
            if (!answer.empty()) {
                answer.pop_back();
                io.Write(BS);
            }
            continue;
        }
        // Control characters and anything past 80 characters are dropped, while Escape, line end
        // and erasing still work.
        if (static_cast<unsigned char>(ch) < ' ' || answer.size() >= 80) continue;
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        answer += ch;
        io.Write(ch);
    }
}

} // namespace torv
