#include "engine/files/SideFiles.h"

#include <algorithm>
#include <new>
#include <string>

#include "engine/Engine.h"
#include "engine/files/TextScanner.h"

namespace torv {

namespace {

void Show(ReadWrite& io, const std::string& s) {
    io.WriteText(s);
    io.WriteLn();
}

// The name automatic naming gives a file of this extension: the default name with its last three
// characters replaced.
std::string DerivedName(const ReadWrite& io, const std::string& ext) {
    const std::string& d = io.DEFAULT;
    return d.size() > 3 ? d.substr(0, d.size() - 3) + ext : d;
}

// One line "place-transition:eft,lft"; the interval is stored only when the whole line matches.
bool ReadArcLine(TextScanner& sc, uint32_t place, IntRec& r) {
    uint32_t n, eft, lft;
    char ch;
    if (!sc.card(n, ch) || sc.overflow() || n != place || ch != '-') return false;
    if (!sc.card(n, ch) || sc.overflow() || n != r.trs || ch != ':') return false;
    if (!sc.card(eft, ch) || sc.overflow() || ch != ',') return false;
    if (sc.card(lft, ch)) {
        if (sc.overflow()) return false;
    } else if (ch == 'o') {
        lft = NotSet;
    } else {
        return false;
    }
    // An interval that ends before it begins can never be met; the dialogue refuses it as well.
    if (lft < eft) return false;
    r.eft = eft;
    r.lft = lft;
    sc.skipLine();
    return true;
}

// Every arc in the order of the table: places ascending, each place's transitions ascending. On
// failure `where` names the arc whose line did not match.
bool ReadTimesFile(Engine& e, std::string& where) {
    TextScanner sc(e.io);
    bool ok = true;
    e.PN.forEachPlace([&](const NDREC* p) {
        auto* recs = e.ArcTim.records(p->NR);
        if (!ok || !recs) return;
        for (IntRec& r : *recs)
            if (!(ok = ReadArcLine(sc, p->NR, r))) {
                where = "the arc from place " + std::to_string(p->NR) + " to transition " + std::to_string(r.trs);
                return;
            }
    });
    return ok;
}

// A message on the terminal and, when the output is a file, in full in the session report.
void Say(ReadWrite& io, const std::string& s) {
    Show(io, s);
    if (!io.OUTONTTY) {
        for (char c : s) io.WRITE(c);
        io.WRITELN();
    }
}

// Built by appending: "literal" + std::string&& trips a false -Wrestrict of g++ 12 at -O2.
std::string NodeText(const Engine& e, bool place, uint32_t nr) {
    std::string s;
    const Origin o = e.opts.TOKTYP == 'C' ? ORIGIN(e.PN, place, nr) : Origin{};
    if (o.father) {
        s.append(".colour ").append(std::to_string(o.father->ENR)).append(".").append(std::to_string(o.colour));
    } else {
        s.append(" ").append(std::to_string(nr));
    }
    return s;
}

// A number answer; FALSE for anything else, also for a number beyond 32 bits.
bool AnswerNumber(const std::string& a, uint32_t& n) {
    if (a.empty() || a.size() > 10 || a.find_first_not_of("0123456789") != std::string::npos) return false;
    const uint64_t v = std::stoull(a);
    if (v > 0xFFFFFFFFull) return false;
    n = static_cast<uint32_t>(v);
    return true;
}

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

void EnterTimes(Engine& e) {
    ReadWrite& io = e.io;
    const bool inProcess = e.profile == Profile::InProcess;
    Show(io, "Please,  give the arc time intervals [eft,lft].");
    Show(io, inProcess ? "Default: eft = 0, lft = oo.  For \"oo\" type \"o\"."
                       : "Default: eft = 0, lft = oo.  For 'oo' type 'o'.");
    bool quit = false; // "Q" or Escape: every arc not asked yet gets [0, oo]
    e.PN.forEachPlace([&](const NDREC* p) {
        auto* recs = e.ArcTim.records(p->NR);
        if (!recs) return;
        for (IntRec& r : *recs) {
            r.eft = 0;
            r.lft = NotSet;
            while (!quit) {
                io.WriteText("From place" + NodeText(e, true, p->NR) + " to transition" + NodeText(e, false, r.trs) +
                             ": eft := ");
                std::string a;
                if (!ReadAnswer(io, a)) {
                    io.WriteLn();
                    quit = true;
                    break;
                }
                a = Trim(a);
                uint32_t eft = 0, lft = NotSet;
                if (!a.empty() && a[0] != 'Q' && !AnswerNumber(a, eft)) {
                    Show(io, "wrong eft");
                    continue;
                }
                io.WriteText(" lft := ");
                if (!ReadAnswer(io, a)) {
                    io.WriteLn();
                    r.eft = eft;
                    quit = true;
                    break;
                }
                a = Trim(a);
                if (!a.empty() && a[0] == 'Q') quit = true;
                else if (!a.empty() && a[0] != 'O' && (!AnswerNumber(a, lft) || lft < eft)) {
                    Show(io, "wrong lft");
                    continue;
                }
                r.eft = eft;
                r.lft = lft;
                break;
            }
        }
    });
    if (io.ACKN("Write the arc time intervals to a file")) WriteTimes(e);
}

} // namespace

bool ReadTimes(Engine& e) {
    ReadWrite& io = e.io;
    if (!e.ArcTim.exists()) e.ArcTim.InitArcTim(e.PN);
    auto keys = [&] { return io.CMD || io.term.hasKeyboard(); };
    for (bool retry = false;; retry = true) {
        Show(io, e.profile == Profile::InProcess ? "Arc times" : "arc times");
        if (!retry && io.AutoFile && !ReadWrite::FileExists(DerivedName(io, "tmd")))
            Say(io, "No arc-time file " + DerivedName(io, "tmd"));
        // A repeated attempt asks for the name: automatic naming would only find the same file again.
        const bool autoFile = io.AutoFile;
        if (retry) io.AutoFile = false;
        const int opened = io.OPENIO(true, false, 13);
        io.AutoFile = autoFile;
        if ((opened & 1) == 0) {
            if (!keys()) Say(io, "Arc times not given: every arc gets [0, oo]");
            EnterTimes(e);
            return true;
        }
        const std::string name = io.INFN;
        std::string where;
        const bool ok = ReadTimesFile(e, where);
        io.CLOSEIO(true, false);
        if (ok) return true;
        Show(io, " wrong file");
        if (!keys()) {
            // Nobody can name another file: no analysis runs on intervals the file did not give.
            Say(io, "Arc-time file " + name + " is malformed at " + where);
            io.ReportProblem("could not read arc times from " + name);
            return false;
        }
    }
}

void WriteTimes(Engine& e) {
    ReadWrite& io = e.io;
    if (io.OPENIO(false, true, 13) & 2) {
        e.PN.forEachPlace([&](const NDREC* p) {
            const auto* recs = e.ArcTim.records(p->NR);
            if (!recs) return;
            for (const IntRec& r : *recs) {
                io.WRITECARD(p->NR, 4);
                io.WRITE('-');
                io.WRITECARD(r.trs, 4);
                io.WRITE(':');
                io.WRITECARD(r.eft, 4);
                io.WRITE(',');
                if (r.lft == NotSet) io.WRITESTRING("  oo");
                else io.WRITECARD(r.lft, 4);
                io.WRITELN();
            }
        });
        io.WRITE('@');
        io.WRITELN();
    }
    io.CLOSEIO(false, true);
}

bool ReadSyncFile(Engine& e, SyncList& sets) {
    ReadWrite& io = e.io;
    sets.clear();
    if (io.INFROMTTY) io.OPENIO(true, false, 10);
    if (io.INFROMTTY) return false;
    TextScanner sc(io);
    // Read in file order; reversed once at the end, whichever way the reading ends.
    auto read = [&] {
        char c;
        do c = sc.get();
        while (c != 't' && c != '@' && c != NUL);
        if (c == NUL) return Show(io, "Wrong file");
        if (c == '@') return; // no sets at all
        uint32_t n;
        char ch;
        if (!sc.card(n, ch) || ch != ':') return Show(io, "Wrong File");
        if (sc.overflow() || n != e.PN.NETNR) Show(io, "Net number mismatch!");
        sc.skipLine();
        for (uint32_t i = 1;; ++i) {
            if (!sc.card(n, ch) || sc.overflow() || ch != ':' || n != i) break;
            sets.emplace_back();
            TrListR& set = sets.back();
            for (;;) {
                uint32_t t;
                const bool number = sc.card(t, ch);
                if (ch == LF) continue; // the set goes on in the next line; a number right before it is dropped
                if (!number || (ch != ',' && ch != ';')) return Show(io, "Wrong file");
                if (sc.overflow() || !e.PN.SEARCH(t, false)) Show(io, "transition not found");
                else StepInsert(t, set);
                if (ch == ';') break;
            }
            sc.skipLine();
        }
        if (ch != '@') Show(io, "Wrong file");
    };
    try {
        read();
    } catch (const std::bad_alloc&) {
        Show(io, "No space");
    }
    io.CLOSEIO(true, false);
    std::reverse(sets.begin(), sets.end());
    return true;
}

void WriteSyncFile(Engine& e, const SyncList& sets) {
    ReadWrite& io = e.io;
    io.WriteText("Synchro-list ");
    if (io.OPENIO(false, true, 10) & 2) {
        io.WRITESTRING("Synchro for net");
        io.WRITECARD(e.PN.NETNR, 2);
        io.WRITE(':');
        io.WRITELN();
        uint32_t i = 0;
        for (auto set = sets.rbegin(); set != sets.rend(); ++set) {
            io.WRITECARD(++i, 4);
            io.WRITE(':');
            if (set->empty()) io.WRITE(';');
            for (size_t k = 0; k < set->size(); ++k) {
                io.WRITECARD(set->Trs[k], 4);
                const bool last = k + 1 == set->size();
                io.WRITE(last ? ';' : ',');
                if (!last && (k + 1) % 10 == 0) {
                    io.WRITELN();
                    io.WRITESTRING("     ");
                }
            }
            io.WRITELN();
        }
        io.WRITE('@');
        io.WRITELN();
    }
    io.CLOSEIO(false, true);
}

} // namespace torv
