#pragma once
// The scanner of the formula language (module ctlS): turns the formula text into tokens, counting
// lines and columns, skipping blanks and nesting comments "(* ... *)". The formula ends at its first
// at sign; the text is scanned from memory as if it had been written to a file with a line end
// behind it, so that the end of the formula lies at column 1 of the line after the text.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace torv {

// Token numbers; when the parser expects a token and misses it, the number is also the error number.
enum CtlSym : int {
    EOFSym = 0, numberSym, nameSym, addSym, lessSym, greaterSym, equalSym, unequalSym,
    lessEqualSym, greaterEqualSym, notSym, andSym, orSym, implSym, equivSym, infinitySym,
    trueSym, falseSym,
    lparSym, rparSym, ESym, ASym, lbrackSym, USym, BSym, rbrackSym, XSym, FSym, GSym, tSym,
    commaSym, PSym, mSym, pSym, uSym, pointSym,
    noSym // any text that forms none of the tokens above
};

// Error numbers beyond those of the parser's productions.
constexpr int ErrNumberTooLarge = 205; // a number beyond 32 bits
constexpr int ErrTooDeep = 206;        // a formula nested deeper than CtlMaxHeight

// One stored error, in order of detection.
struct ErrDesc {
    int nr = 0;
    uint32_t line = 0;
    uint32_t col = 0; // 1-based column of the token's first character
};

class CtlScanner {
public:
    // Takes the formula text up to its first at sign (or NUL) and a line end as the source. FALSE
    // when no source could be set up.
    bool SetSource(std::string_view formula);
    // Starts reading the source from its beginning. FALSE when there is no source.
    bool Reset();
    // The next token; at the end of the source EOFSym again and again.
    void Get(int& sym);
    std::string GetString(uint32_t pos, uint32_t len) const;
    char CharAt(uint32_t pos) const; // NUL beyond the source
    const std::string& Source() const { return src_; }

    // The token just read (the parser's look-ahead) and the one before it (the last one consumed).
    struct TokenPos {
        uint32_t line = 1, col = 1, pos = 0, len = 0;
    };
    TokenPos cur, prev;

    // How lexical errors are reported (a number beyond 32 bits); ParseFormula stores them.
    std::function<void(int nr, uint32_t line, uint32_t col, uint32_t pos)> Error;

    // The stored errors and their count.
    std::vector<ErrDesc> ErrList;
    uint32_t errors = 0;
    void StoreError(int nr, uint32_t line, uint32_t col);

private:
    char at(size_t i) const { return i < src_.size() ? src_[i] : '\0'; }
    void advance(); // one character, counting line ends
    void skipBlanksAndComments();
    int scanToken(size_t& end);

    std::string src_;
    bool hasSource_ = false;
    size_t i_ = 0;
    uint32_t line_ = 1;
    size_t lineStart_ = 0;
};

// Whether c may occur in a name: codes 33 to 125 except '"', '$', ';', '=', '@', '\' and '|'.
bool IsCtlNameChar(char c);

} // namespace torv
