// Reading the net file: header, places with their arcs, place names and clock positions, transitions
// with priorities, modes, conditions and signals, and the aggregation section of coloured nets.
#include "engine/files/NetFile.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/files/TextScanner.h"

namespace torv {

namespace {

// A file the reader rejects as a whole. It unwinds the reader to READNET, which shows the message and
// drops everything read so far, so that no analysis ever sees a half-read net.
struct BadNet {
    std::string message;
};

enum class End { Line, Section, File };

class NetReader {
public:
    NetReader(Engine& e, std::string fileName) : e_(e), pn_(e.PN), sc_(e.io), file_(std::move(fileName)) {}

    bool header();
    void sections();
    bool hadAggregation() const { return hadAggregation_; }

private:
    [[noreturn]] void bad(uint32_t line, const std::string& what) const {
        throw BadNet{"Net file " + file_ + ", line " + std::to_string(line) + ": " + what + "; no net loaded."};
    }
    void show(const std::string& msg) {
        e_.io.WriteText(msg);
        e_.io.WriteLn();
    }
    // Checks the number just read by the scanner.
    uint32_t value(uint32_t n) const {
        if (sc_.overflow()) bad(sc_.itemLine(), "number beyond 4294967295");
        return n;
    }
    uint32_t nodeNumber(uint32_t n) const {
        value(n);
        if (n > MaxNodeNr) bad(sc_.itemLine(), "node number " + std::to_string(n) + " is above 100000");
        return n;
    }
    NDREC* transition(uint32_t nr) {
        nodeNumber(nr);
        NDREC* t = pn_.SEARCH(nr, false);
        return t ? t : pn_.CREATE(nr, false);
    }
    NDREC* freshPlace(uint32_t nr);
    // Reads up to the next digit of the line and pushes it back; FALSE at the line end.
    bool seekDigit();

    End places();
    End arcList(NDREC* p, char c);
    std::optional<End> closing();
    End names();
    void nameLine();
    End transitions();
    void transitionLine();
    bool RdNBag(NBagRec& bag);
    void signals(NDREC* t);
    void aggregation();
    bool skipToColon();
    End RDCOLNODS(bool place);

    Engine& e_;
    PETRINET& pn_;
    TextScanner sc_;
    std::string file_;
    bool hadAggregation_ = false;
    std::vector<char> usedPlaces_, usedTrans_; // node numbers already given to a coloured node
};

bool NetReader::header() {
    if (sc_.get() != 'P') return false;
    if (!seekDigit()) return true;
    uint32_t n;
    char ch;
    sc_.card(n, ch);
    pn_.NETNR = value(n);
    if (sc_.lineEnded()) return true;
    pn_.NETNAME = sc_.name();
    sc_.skipLine();
    return true;
}

bool NetReader::seekDigit() {
    for (;;) {
        const char c = sc_.get();
        if (TextScanner::isDigit(c)) {
            sc_.unget();
            return true;
        }
        if (sc_.lineEnded()) return false;
    }
}

void NetReader::sections() {
    if (places() == End::File) return;
    if (names() == End::File) return;
    if (transitions() == End::File) return;
    if (e_.opts.TOKTYP == 'C') aggregation();
}

// A place line that repeats a number replaces the earlier place. The place section comes first, so
// no condition refers to the place yet: cutting its arcs and clearing its fields is all that
// destroying and creating it anew would do, without a walk over every transition.
NDREC* NetReader::freshPlace(uint32_t nr) {
    nodeNumber(nr);
    NDREC* p = pn_.SEARCH(nr, true);
    if (!p) return pn_.CREATE(nr, true);
    pn_.CUTOFF(p);
    p->NAME = BlankName();
    p->FATHER = nullptr;
    p->Clock = p->MARK = p->MA1 = p->MA2 = 0;
    return p;
}

End NetReader::places() {
    for (;;) {
        char c = sc_.get();
        while (TextScanner::isBlank(c)) c = sc_.get();
        if (c == NUL) return End::File;
        if (c == '@' || c == 'Q' || c == 'q') {
            sc_.skipLine();
            return End::Section;
        }
        sc_.unget();
        if (!seekDigit()) {
            if (sc_.last() == NUL) return End::File;
            continue; // a line without a place number adds nothing
        }
        uint32_t nr, mark;
        char ch;
        sc_.card(nr, ch);
        NDREC* p = freshPlace(nr);
        const uint32_t line = sc_.itemLine();
        if (sc_.lineEnded() || !seekDigit()) bad(line, "place " + std::to_string(nr) + " has no initial marking");
        sc_.card(mark, ch);
        p->MARK = value(mark);
        const End end = arcList(p, ch);
        if (end == End::Section) sc_.skipLine();
        if (end != End::Line) return end;
    }
}

// The input list up to "," and the output list up to the line end; c is the character after the
// marking.
End NetReader::arcList(NDREC* p, char c) {
    bool input = true;
    for (;;) {
        if (c == LF) return End::Line;
        if (c == NUL) return End::File;
        if (c == '@' || c == 'Q' || c == 'q') return End::Section;
        if (c == '<') { // the list goes on in the next line
            sc_.skipLine();
            c = sc_.get();
            continue;
        }
        if (c == ',') input = false;
        if (!TextScanner::isDigit(c)) {
            c = sc_.get();
            continue;
        }
        sc_.unget();
        uint32_t nr, m = 1;
        sc_.card(nr, c);
        NDREC* t = transition(nr);
        const uint32_t line = sc_.itemLine();
        while (TextScanner::isBlank(c)) c = sc_.get();
        if (c == ':') {
            // A multiplicity of 0 is passed over and the next number taken.
            for (;;) {
                if (!sc_.card(m, c)) bad(line, "no multiplicity after \"" + std::to_string(nr) + ":\"");
                if (value(m) > 0) break;
                if (!TextScanner::isBlank(c)) bad(line, "no multiplicity after \"" + std::to_string(nr) + ":0\"");
            }
        }
        if (input) pn_.CNNCT(t, p, m);
        else pn_.CNNCT(p, t, m);
    }
}

// At the start of a line: the end of the section when the file ends there or the line begins with
// "@" (that line is skipped); otherwise nothing, and the line is left unread.
std::optional<End> NetReader::closing() {
    const char c = sc_.get();
    if (c == NUL) return End::File;
    if (c == '@') {
        sc_.skipLine();
        return End::Section;
    }
    sc_.unget();
    return std::nullopt;
}

End NetReader::names() {
    for (;;) {
        if (const std::optional<End> end = closing()) return *end;
        nameLine();
    }
}

// Numbers one by one; a number directly followed by ":" names a place: its name follows after one
// more character, then its clock position. Entries for places that do not exist are read and dropped.
void NetReader::nameLine() {
    for (;;) {
        uint32_t nr;
        char ch;
        const bool ok = sc_.card(nr, ch);
        if (sc_.lineEnded()) return;
        if (!ok || ch != ':') continue;
        NDREC* p = pn_.SEARCH(nodeNumber(nr), true);
        sc_.get();
        std::string name = BlankName();
        uint32_t clock = 0;
        if (!sc_.lineEnded()) {
            name = sc_.name();
            uint32_t n;
            while (!sc_.lineEnded())
                if (sc_.card(n, ch)) {
                    clock = value(n);
                    break;
                }
        }
        if (p) {
            p->NAME = name;
            p->Clock = clock;
        }
        if (sc_.lineEnded()) return;
    }
}

End NetReader::transitions() {
    for (;;) {
        if (const std::optional<End> end = closing()) return *end;
        transitionLine();
        sc_.skipLine();
    }
}

void NetReader::transitionLine() {
    if (!seekDigit()) return; // the heading line, or any line without a number
    uint32_t nr, n;
    char ch;
    sc_.card(nr, ch);
    NDREC* t = transition(nr);
    t->PRIO = 0;
    if (sc_.lineEnded()) return;
    sc_.get(); // normally the blank after the ":", which the number reader took
    if (sc_.lineEnded()) return;
    t->NAME = sc_.name();
    if (sc_.lineEnded() || !seekDigit()) return;
    sc_.card(n, ch);
    t->PRIO = value(n);
    if (sc_.lineEnded()) return;
    if (!sc_.card(n, ch)) { // a mode letter; a number leaves both flags as they are
        if (sc_.lineEnded()) return;
        // A receiver of signals is never greedy, also when an earlier line of the same number gave
        // it its senders.
        t->GRDY = ch == 'g' && t->SIG.empty();
        t->KONJ = ch == '&';
    } else if (sc_.lineEnded()) {
        return;
    }
    if (!RdNBag(t->COND)) return;
    signals(t);
}

// Condition pairs "place:count " up to ";". FALSE when the line ended instead.
bool NetReader::RdNBag(NBagRec& bag) {
    // Skips the rest of a bad item: up to a blank, ";" or the line end.
    auto skipItem = [&](char c) {
        while (!TextScanner::isBlank(c) && c != ';' && c != LF && c != NUL) c = sc_.get();
        return c;
    };
    for (;;) {
        char c = sc_.get();
        if (TextScanner::isBlank(c)) continue;
        if (c == LF || c == NUL) return false;
        if (c == ';') return true;
        if (TextScanner::isDigit(c)) {
            sc_.unget();
            uint32_t nr, count;
            sc_.card(nr, c);
            const NDREC* p = pn_.SEARCH(nodeNumber(nr), true);
            if (p && c == ':') {
                if (sc_.card(count, c) && TextScanner::isBlank(c)) {
                    const uint64_t sum = uint64_t{NBagMult(nr, bag)} + value(count);
                    if (sum > 0xFFFFFFFFull) bad(sc_.itemLine(), "condition count beyond 4294967295");
                    NBagINEXCL(nr, count, true, bag);
                    continue;
                }
            }
        }
        show(" Bag error!");
        c = skipItem(c);
        if (c == ';') return true;
        if (c == LF || c == NUL) return false;
    }
}

// Senders separated by blanks up to ";"; anything else ends the list.
void NetReader::signals(NDREC* t) {
    for (;;) {
        uint32_t nr;
        char ch;
        if (!sc_.card(nr, ch)) return;
        transition(nr);
        StepInsert(nr, t->SIG);
        t->GRDY = false;
        if (ch == ';' || sc_.lineEnded()) return;
    }
}

bool NetReader::skipToColon() {
    for (;;) {
        const char c = sc_.get();
        if (c == ':') return true;
        if (c == NUL) return false;
    }
}

void NetReader::aggregation() {
    if (sc_.get() != 'A') return;
    hadAggregation_ = true;
    sc_.skipLine(); // "AGGREGATION:"
    if (!skipToColon()) return; // "places:"
    sc_.skipLine();
    if (RDCOLNODS(true) == End::File) return;
    if (!skipToColon()) return; // "transitions:"
    sc_.skipLine();
    RDCOLNODS(false);
}

// Coloured node lines "number:name node node ..." up to a line beginning with "@"; ">" continues the
// node list in the next line.
End NetReader::RDCOLNODS(bool place) {
    std::vector<char>& used = place ? usedPlaces_ : usedTrans_;
    used.assign(MaxNodeNr + 1, 0);
    for (;;) {
        if (const std::optional<End> end = closing()) return *end;
        char c = 0;
        uint32_t enr;
        if (!sc_.card(enr, c) || c != ':') {
            show(" read colours error ");
            sc_.skipLine();
            continue;
        }
        value(enr);
        const uint32_t line = sc_.itemLine();
        const std::string name = sc_.name();
        std::vector<uint32_t> nodes;
        bool more = !sc_.lineEnded();
        while (more) {
            uint32_t nr;
            if (sc_.card(nr, c)) nodes.push_back(nodeNumber(nr));
            if (c == '>') {
                sc_.skipLine();
                more = sc_.last() != NUL;
            } else {
                more = !sc_.lineEnded();
            }
        }
        std::sort(nodes.begin(), nodes.end());
        nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
        std::erase_if(nodes, [&](uint32_t nr) { return used[nr] != 0; });
        if (nodes.size() > MaxColours)
            bad(line, "coloured node " + std::to_string(enr) + " has more than 10000 colours");
        for (uint32_t nr : nodes) used[nr] = 1;
        if (!nodes.empty()) AGGRE(e_, place, enr, name, nodes);
        if (sc_.last() == NUL) return End::File;
    }
}

} // namespace

CNDREC* AGGRE(Engine& e, bool place, uint32_t nr, const std::string& name, const std::vector<uint32_t>& nodes) {
    auto cn = COLNET::NEWCND(nr, static_cast<uint32_t>(nodes.size()));
    cn->NAME = PadName(name);
    for (size_t i = 0; i < nodes.size(); ++i) {
        NDREC* n = e.PN.SEARCH(nodes[i], place);
        cn->SONS[i] = n;
        if (n) n->FATHER = cn.get();
    }
    return e.CPN.INCLUDCND(place, std::move(cn));
}

bool AutoREADNET(Engine& e, const std::string& name, uint32_t kind) {
    // A folder opens like a file here but fails on the first read, which would end the program.
    // "could not read net" alone leaves the user guessing: the reason goes to the terminal.
    std::error_code ec;
    if (std::filesystem::is_directory(name, ec)) {
        e.io.WriteText("Net file " + name + " is a folder; no net loaded.");
        e.io.WriteLn();
        return false;
    }
    if (!ReadWrite::FileExists(name)) {
        e.io.WriteText("Net file " + name + " not found; no net loaded.");
        e.io.WriteLn();
        return false;
    }
    e.io.SetDefault(name);
    e.opts.AutoPntFile = true;
    READNET(e, kind);
    return e.TORVSTATE.hasNet;
}

void READNET(Engine& e, uint32_t kind) {
    ReadWrite& io = e.io;
    e.ReleaseNet();
    if (e.opts.AutoPntFile && kind < 100) kind += 100;
    io.OPENIO(true, false, kind);
    if (io.INFROMTTY) return; // no file chosen: a net is never typed in
    const std::string fileName = io.INFN;
    NetReader reader(e, fileName);
    try {
        if (!reader.header()) {
            io.WriteText("Wrong file!");
            io.WriteLn();
            io.WriteText("Net file " + fileName + " is not a net: its first line must begin with \"P\"; no net loaded.");
            io.WriteLn();
            io.CLOSEIO(true, false);
            return;
        }
        reader.sections();
    } catch (const BadNet& b) {
        io.CLOSEIO(true, false);
        e.ReleaseNet();
        io.WriteText(b.message);
        io.WriteLn();
        return;
    } catch (...) {
        e.ReleaseNet();
        throw;
    }
    io.CLOSEIO(true, false);
    io.WRITESTRING("Net read from ");
    for (char c : fileName) io.WRITE(c);
    io.WRITELN();
    e.TORVSTATE.hasNet = true;
    if (e.opts.TOKTYP == 'C' && !reader.hadAggregation()) FOLDNET(e);
}

} // namespace torv
