#include "engine/logic/Predicates.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <new>

#include "engine/Engine.h"
#include "engine/net/ColouredNet.h"

namespace torv {

namespace {

constexpr char PredicateEnd = '@';
constexpr uint32_t PredicateKind = 25;

bool Coloured(const Engine& e) { return e.opts.TOKTYP == 'C'; }

const CNDREC* ColouredPlace(const Engine& e, uint32_t nr) {
    for (const auto& cn : e.CPN.nodes(true))
        if (cn->ENR == nr) return cn.get();
    return nullptr;
}

// The place of colour `colour` (1-based) of coloured place `nr`, or nullptr.
const NDREC* ColourPlace(const Engine& e, uint32_t nr, uint32_t colour) {
    const CNDREC* cn = ColouredPlace(e, nr);
    if (!cn || colour == 0 || colour > cn->CNUM || colour > cn->SONS.size()) return nullptr;
    return cn->SONS[colour - 1];
}

// Characters of a predicate file with the reading primitives of the input channel: a line end reads
// as LF, the end of the text (or a NUL in it) as NUL and stays there.
class Cursor {
public:
    explicit Cursor(std::string_view t) : t_(t) {}
    char get() {
        while (i_ < t_.size() && t_[i_] == '\r') ++i_;
        if (i_ >= t_.size() || t_[i_] == NUL) return NUL;
        return t_[i_++];
    }
    bool skipTo(char wanted) {
        for (char c = get();; c = get()) {
            if (c == wanted) return true;
            if (c == NUL) return false;
        }
    }
    void skipLine() {
        for (char c = get(); c != LF && c != NUL; c = get()) {}
    }
    void skip(int n) {
        for (int k = 0; k < n; ++k)
            if (get() == NUL) return;
    }
    // Like READCARD on a file: blanks before the number are skipped (a line end or the end of the
    // text stops with no number), one "+" is allowed; `after` gets the character behind the number.
    // A number beyond 32 bits is no number.
    bool card(uint32_t& n, char& after) {
        n = 0;
        char ch = get();
        while (static_cast<unsigned char>(ch) <= ' ') {
            if (ch == NUL || ch == LF) {
                after = ch;
                return false;
            }
            ch = get();
        }
        if (ch == '+') ch = get();
        if (!std::isdigit(static_cast<unsigned char>(ch))) {
            after = get();
            return false;
        }
        uint64_t v = 0;
        while (std::isdigit(static_cast<unsigned char>(ch))) {
            v = v * 10 + static_cast<uint64_t>(ch - '0');
            if (v > 0xFFFFFFFFull) return false;
            ch = get();
        }
        n = static_cast<uint32_t>(v);
        after = ch;
        return true;
    }
    // Blanks, then "o" (two characters) for infinity, or a number.
    bool upperBound(uint32_t& n, char& after) {
        size_t save = i_;
        char ch = get();
        while (ch == ' ' || ch == '\t') {
            save = i_;
            ch = get();
        }
        if (ch == 'o') {
            after = get();
            n = PredInfinity;
            return true;
        }
        i_ = save;
        return card(n, after);
    }

private:
    std::string_view t_;
    size_t i_ = 0;
};

// A predicate file is a small text: only regular files are read, and at most this much of them, so a
// name such as a device or a folder cannot hang the run or use up memory.
constexpr size_t MaxPredicateFile = 64u << 20;

bool LoadText(const std::string& name, std::string& text) {
    struct stat st {};
    if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) return false;
    for (int c; (c = std::fgetc(f)) != EOF;) {
        if (text.size() >= MaxPredicateFile) {
            std::fclose(f);
            return false;
        }
        if (c == 0x1A) break; // Ctrl-Z ends a text file
        text += static_cast<char>(c);
    }
    const bool bad = std::ferror(f) != 0;
    std::fclose(f);
    return !bad;
}

std::string Field(const std::string& name) { return PadName(name); }

std::string AtomLine(const Engine& e, const AtomR& a) {
    std::string s = a.Mark ? "m " : "t ";
    s += a.Neg ? "- " : "+ ";
    s += 'p';
    const Origin o = Coloured(e) ? ORIGIN(e.PN, true, a.Nod) : Origin{};
    const NDREC* pl = e.PN.SEARCH(a.Nod, true);
    const std::string plName = Field(pl ? pl->NAME : BlankName());
    if (o.father) {
        s += std::to_string(o.father->ENR) + "." + Field(o.father->NAME) + ";" + std::to_string(o.colour) + "." + plName;
    } else {
        s += std::to_string(a.Nod) + "." + plName;
    }
    s += "  low =" + ReadWrite::WrcText(a.low, 3);
    s += "  upp = " + (a.upp == PredInfinity ? std::string("oo") : std::to_string(a.upp));
    return s;
}

void WriteLine(ReadWrite& io, const std::string& s) {
    for (char c : s) io.WRITE(c);
    io.WRITELN();
}

// ---------------------------------------------------------------- terminal entry

// A number typed at the terminal; blanks before it are skipped. With allowInfinity a letter "o"
// gives infinity and echoes "oo". FALSE when no number was typed (a line end, Escape, another
// character, or more than 32 bits).
bool ReadTermNumber(ReadWrite& io, uint32_t& n, bool allowInfinity) {
    char ch;
    io.ReadB(ch);
    while (ch == ' ') {
        io.Write(ch);
        io.ReadB(ch);
    }
    if (allowInfinity && (ch == 'o' || ch == 'O')) {
        io.WriteText("oo");
        n = PredInfinity;
        return true;
    }
    uint64_t v = 0;
    bool any = false, overflow = false;
    while (std::isdigit(static_cast<unsigned char>(ch))) {
        any = true;
        v = v * 10 + static_cast<uint64_t>(ch - '0');
        if (v > 0xFFFFFFFFull) overflow = true;
        io.Write(ch);
        io.ReadB(ch);
    }
    n = static_cast<uint32_t>(std::min<uint64_t>(v, 0xFFFFFFFFull));
    return any && !overflow;
}

// The node dialogue for a place: its number (in a coloured net the coloured place and the colour).
// No number ends the atom list; a number that names no place is asked again.
bool AskPlace(Engine& e, uint32_t& nod) {
    ReadWrite& io = e.io;
    for (;;) {
        uint32_t nr = 0;
        io.WriteText(Coloured(e) ? "coloured place > " : "place > ");
        if (!ReadTermNumber(io, nr, false)) return false;
        const NDREC* pl = nullptr;
        if (Coloured(e)) {
            uint32_t colour = 0;
            io.WriteText(" colour > ");
            if (!ReadTermNumber(io, colour, false)) return false;
            pl = ColourPlace(e, nr, colour);
        } else {
            pl = e.PN.SEARCH(nr, true);
        }
        if (pl) {
            nod = pl->NR;
            return true;
        }
        io.WriteText(" no such place");
        io.WriteLn();
    }
}

void AskAtoms(Engine& e, bool mark, uint32_t pnr, Predicate& P, bool& created) {
    ReadWrite& io = e.io;
    uint32_t nod = 0;
    while (AskPlace(e, nod)) {
        io.Write(':');
        if (Coloured(e)) io.WriteLn();
        else io.Write(' ');
        AtomR a;
        a.Mark = mark;
        a.Nod = nod;
        io.WriteText("lower bound = ");
        bool ok = ReadTermNumber(io, a.low, false);
        io.WriteText("   upper bound = ");
        ok = ReadTermNumber(io, a.upp, true) && ok;
        if (ok && a.upp < a.low) {
            io.WriteText("<lower??");
            ok = false;
        }
        io.WriteLn();
        if (!ok) continue;
        a.Neg = io.ACKN("Negate the atom");
        if (a.low == 0 && a.upp == PredInfinity) continue; // every state satisfies it
        if (!created) {
            P.insert(P.begin(), PrdctR{pnr, {}});
            created = true;
        }
        P.front().Ato.insert(P.front().Ato.begin(), a);
    }
}

void ReadFromTerminal(Engine& e, Predicate& P) {
    ReadWrite& io = e.io;
    try {
        uint32_t pnr = 0;
        do {
            ++pnr;
            io.WriteText("Please, give the conjunction nr." + ReadWrite::WrcText(pnr, 3));
            io.WriteLn();
            bool created = false;
            io.WriteText("Token atoms:");
            io.WriteLn();
            AskAtoms(e, true, pnr, P, created);
            if (e.opts.TIMED) {
                io.WriteText("Time atoms:");
                io.WriteLn();
                AskAtoms(e, false, pnr, P, created);
            }
        } while (io.ACKN("Next conjunction"));
    } catch (const std::bad_alloc&) {
        io.WriteText(" no memory");
        io.WriteLn();
        P.clear();
    }
    WriteLine(io, "Predicate read from terminal");
    if (!P.empty() && io.ACKN("Write a file")) WritePredicate(e, P);
}

// Reads a predicate file; FALSE for a wrong file.
bool ReadFromFile(Engine& e, const std::string& name, Predicate& P) {
    std::string text;
    bool ok = false;
    try {
        ok = LoadText(name, text) && ParsePredicateText(e, text, P);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) {
        P.clear();
        e.io.WriteText(" wrong file! ");
        e.io.WriteLn();
        return false;
    }
    WriteLine(e.io, "Predicate read from " + name);
    return true;
}

} // namespace

bool ParsePredicateText(const Engine& e, std::string_view text, Predicate& P) {
    P.clear();
    Cursor in(text);
    const bool timed = e.opts.TIMED;
    uint32_t n = 0;
    char after = NUL;

    // Header: the net number, the token type and the time letter must be those of the loaded net.
    if (in.get() != 'p' || !in.skipTo(':')) return false;
    if (!in.card(n, after) || after != ' ' || n != e.PN.NETNR) return false;
    if (in.get() != (Coloured(e) ? 'C' : 'B')) return false;
    if (in.get() != (timed ? 'T' : 'N')) return false;
    in.skipLine();
    char c = in.get();
    if (c != 'C') return false;

    // Atoms and conjunctions are each put in front of those read before; building them at the end
    // and reversing once gives the same order.
    while (c == 'C') {
        if (!in.skipTo(':') || !in.card(n, after) || after != LF) return false;
        PrdctR conj{n, {}};
        for (;;) {
            c = in.get();
            if (c == 'C' || c == PredicateEnd) break;
            if (c != 'm' && c != 't') return false;
            if (c == 't' && !timed) { // no clocks in this net
                in.skipLine();
                continue;
            }
            AtomR a;
            a.Mark = c == 'm';
            in.get();
            c = in.get();
            if (c != '+' && c != '-') return false;
            a.Neg = c == '-';
            in.get();
            if (in.get() != 'p') return false;
            if (!in.card(n, after) || after != '.') return false;
            in.skip(17);
            const NDREC* pl = nullptr;
            if (Coloured(e)) {
                uint32_t colour = 0;
                if (!in.card(colour, after) || after != '.') return false;
                in.skip(17);
                pl = ColourPlace(e, n, colour);
            } else {
                pl = e.PN.SEARCH(n, true);
            }
            if (!pl) return false;
            a.Nod = pl->NR;
            if (!in.skipTo('=') || !in.card(a.low, after)) return false;
            if (after != '=' && !in.skipTo('=')) return false;
            if (!in.upperBound(a.upp, after)) return false;
            if (after != LF) in.skipLine();
            conj.Ato.push_back(a);
        }
        // A conjunction without atoms would hold in every state although nothing in the file says
        // so; it is left out.
        if (!conj.Ato.empty()) {
            std::reverse(conj.Ato.begin(), conj.Ato.end());
            P.push_back(std::move(conj));
        }
    }
    std::reverse(P.begin(), P.end());
    return true;
}

bool ReadPredicate(Engine& e, Predicate& P, const std::string& FileName) {
    ReadWrite& io = e.io;
    P.clear();
    if (!FileName.empty()) {
        if (!ReadWrite::FileExists(FileName)) {
            io.WriteText(FileName + ": file not found");
            io.WriteLn();
            return false;
        }
        io.SetDefault(FileName);
        return ReadFromFile(e, FileName, P) && !P.empty();
    }
    for (bool again = false;; again = true) {
        io.WriteText("Predicate ");
        // After a wrong file the dialogue must really ask: automatic naming would find the same
        // file again and again.
        const bool autoFile = io.AutoFile;
        if (again) io.AutoFile = false;
        const int code = io.OPENIO(true, false, PredicateKind);
        io.AutoFile = autoFile;
        if (!(code & 1)) {
            ReadFromTerminal(e, P);
            return !P.empty();
        }
        const std::string name = io.INFN;
        io.CLOSEIO(true, false);
        if (ReadFromFile(e, name, P)) return !P.empty();
    }
}

void WritePredicate(Engine& e, const Predicate& P) {
    ReadWrite& io = e.io;
    io.WriteText("Predicate ");
    io.OPENIO(false, true, PredicateKind);
    WriteLine(io, "predicate for net: " + ReadWrite::WrcText(e.PN.NETNR, 3) + " " + (Coloured(e) ? "C" : "B") +
                      (e.opts.TIMED ? "T" : "N"));
    for (const PrdctR& c : P) {
        WriteLine(io, "Conjunction nr: " + std::to_string(c.Pnr));
        for (const AtomR& a : c.Ato) WriteLine(io, AtomLine(e, a));
    }
    WriteLine(io, std::string(1, PredicateEnd));
    io.CLOSEIO(false, true);
}

bool CheckPredicate(const Engine& e, const Predicate& P, uint32_t& PrNr) {
    auto place = [&](uint32_t nr) { return e.PN.SEARCH(nr, true); };
    return CheckPredicateWith(
        P, [&](uint32_t nr) { const NDREC* p = place(nr); return p ? p->MARK : 0u; },
        [&](uint32_t nr) { const NDREC* p = place(nr); return p ? p->Clock : 0u; }, PrNr);
}

bool CheckPredicate(const Predicate& P, std::span<const uint32_t> markByPlaceNr,
                    std::span<const uint32_t> clockByPlaceNr, uint32_t& PrNr) {
    return CheckPredicateWith(
        P, [&](uint32_t nr) { return nr < markByPlaceNr.size() ? markByPlaceNr[nr] : 0u; },
        [&](uint32_t nr) { return nr < clockByPlaceNr.size() ? clockByPlaceNr[nr] : 0u; }, PrNr);
}

void DeletePredicate(Predicate& P) { P.clear(); }

} // namespace torv
