#include "engine/logic/CtlScanner.h"

#include <new>

namespace torv {

bool IsCtlNameChar(char ch) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 33 || c > 125) return false;
    return c != '"' && c != '$' && c != ';' && c != '=' && c != '@' && c != '\\' && c != '|';
}

bool CtlScanner::SetSource(std::string_view formula) {
    hasSource_ = false;
    try {
        const size_t end = formula.find_first_of(std::string_view("@\0", 2));
        src_.assign(formula.substr(0, end));
        src_ += "\r\n";
    } catch (const std::bad_alloc&) {
        src_.clear();
        return false;
    }
    hasSource_ = true;
    return true;
}

bool CtlScanner::Reset() {
    i_ = 0;
    line_ = 1;
    lineStart_ = 0;
    cur = prev = TokenPos{};
    return hasSource_;
}

void CtlScanner::StoreError(int nr, uint32_t line, uint32_t col) {
    ErrList.push_back(ErrDesc{nr, line, col});
    ++errors;
}

std::string CtlScanner::GetString(uint32_t pos, uint32_t len) const {
    if (pos >= src_.size()) return {};
    return src_.substr(pos, len);
}

char CtlScanner::CharAt(uint32_t pos) const { return at(pos); }

// A carriage return, or a line feed not preceded by one, starts a new line; the line feed of a
// CR LF pair belongs to the line end, so the next line's first character is in column 1.
void CtlScanner::advance() {
    const char c = src_[i_++];
    if (c == '\r') {
        if (at(i_) == '\n') ++i_;
    } else if (c != '\n') {
        return;
    }
    ++line_;
    lineStart_ = i_;
}

void CtlScanner::skipBlanksAndComments() {
    while (i_ < src_.size()) {
        const char c = src_[i_];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            advance();
        } else if (c == '(' && at(i_ + 1) == '*') {
            // Comments nest; one that is never closed runs to the end of the text.
            i_ += 2;
            for (int level = 1; level > 0 && i_ < src_.size();) {
                if (src_[i_] == '(' && at(i_ + 1) == '*') {
                    ++level;
                    i_ += 2;
                } else if (src_[i_] == '*' && at(i_ + 1) == ')') {
                    --level;
                    i_ += 2;
                } else {
                    advance();
                }
            }
        } else {
            return;
        }
    }
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

// Scans the token starting at i_ and sets `end` behind it.
int CtlScanner::scanToken(size_t& end) {
    const size_t s = i_;
    end = s + 1;
    // A keyword of several letters: the token when it is complete, otherwise everything matched of
    // it forms no token.
    auto keyword = [&](std::string_view word, int sym) {
        size_t k = 0;
        while (k < word.size() && at(s + k) == word[k]) ++k;
        end = s + k;
        return k == word.size() ? sym : noSym;
    };
    const char c = src_[s];
    if (IsDigit(c)) {
        uint64_t v = 0;
        bool tooLarge = false;
        for (end = s; IsDigit(at(end)); ++end) {
            v = v * 10 + static_cast<uint64_t>(at(end) - '0');
            if (v > 0xFFFFFFFFull) {
                tooLarge = true; // kept saturated, so that further digits cannot wrap it
                v = 0xFFFFFFFFull;
            }
        }
        if (tooLarge && Error) Error(ErrNumberTooLarge, cur.line, cur.col, cur.pos);
        return numberSym;
    }
    switch (c) {
    case '"':
        while (IsCtlNameChar(at(end))) ++end;
        if (at(end) != '"') return noSym; // an unterminated name
        ++end;
        return nameSym;
    case '\'': {
        // The longest run of name characters (apostrophes among them) that ends with an apostrophe.
        size_t last = 0;
        while (IsCtlNameChar(at(end))) {
            if (at(end) == '\'') last = end;
            ++end;
        }
        if (last == 0) return noSym;
        end = last + 1;
        return nameSym;
    }
    case '+': return addSym;
    case '<':
        if (at(s + 1) == '=') { end = s + 2; return lessEqualSym; }
        if (at(s + 1) == '>') { end = s + 2; return unequalSym; }
        if (at(s + 1) == '-') return keyword("<->", equivSym);
        return lessSym;
    case '>':
        if (at(s + 1) == '=') { end = s + 2; return greaterEqualSym; }
        return greaterSym;
    case '=': return equalSym;
    case '#': return unequalSym;
    case '!':
        if (at(s + 1) == '=') { end = s + 2; return unequalSym; }
        return notSym;
    case '-':
        if (at(s + 1) == '>') { end = s + 2; return implSym; }
        return notSym;
    case '&': case '^': return andSym;
    case '|': case 'V': case 'v': return orSym;
    case 'o':
        if (at(s + 1) == 'o') end = s + 2;
        return infinitySym;
    case 'N': return keyword("NOT", notSym);
    case 'O': return keyword("OR", orSym);
    case 'I': return keyword("IMPL", implSym);
    case 'A': return at(s + 1) == 'N' ? keyword("AND", andSym) : ASym;
    case 'E': return at(s + 1) == 'Q' ? keyword("EQUIV", equivSym) : ESym;
    case 'T': return at(s + 1) == 'R' ? keyword("TRUE", trueSym) : trueSym;
    case 'F': return at(s + 1) == 'A' ? keyword("FALSE", falseSym) : FSym;
    case '(': return lparSym;
    case ')': return rparSym;
    case '[': return lbrackSym;
    case 'U': return USym;
    case 'B': return BSym;
    case ']': return rbrackSym;
    case 'X': return XSym;
    case 'G': return GSym;
    case 't': return tSym;
    case ',': return commaSym;
    case 'P': return PSym;
    case 'm': return mSym;
    case 'p': return pSym;
    case 'u': return uSym;
    case '.': return pointSym;
    default: return noSym;
    }
}

void CtlScanner::Get(int& sym) {
    prev = cur;
    skipBlanksAndComments();
    cur.line = line_;
    cur.col = static_cast<uint32_t>(i_ - lineStart_ + 1);
    cur.pos = static_cast<uint32_t>(i_);
    if (i_ >= src_.size()) {
        cur.len = 0;
        sym = EOFSym;
        return;
    }
    size_t end = i_;
    sym = scanToken(end);
    cur.len = static_cast<uint32_t>(end - i_);
    i_ = end; // tokens never contain line ends
}

} // namespace torv
