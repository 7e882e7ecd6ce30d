// Writing the net in the canonical layout, the layout the reader of NetFile.cpp is built for.
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/files/NetFile.h"

namespace torv {

namespace {

// Holds the selection and writes the sections in a fixed order, each one ended by a line "@".
// chosen() filters every node and every arc end, so a selected subnet refers only to nodes inside
// the selection.
class NetWriter {
public:
    NetWriter(Engine& e, bool select, const PTREC* places, const PTREC* trans)
        : e_(e), io_(e.io), select_(select), places_(places), trans_(trans) {}

    void write() {
        // The header line is followed by the net number, ":" and the padded net name.
        text("P   M   PRE,POST  NET");
        io_.WRITECARD(e_.PN.NETNR, 1);
        io_.WRITE(':');
        text(PadName(e_.PN.NETNAME));
        io_.WRITELN();
        // The places are walked twice: first for marking and arc lines, then for names and Clock
        // values.
        e_.PN.forEachPlace([&](const NDREC* p) { if (chosen(true, p->NR)) placeLine(p); });
        line("@");
        line("pl-nr. name" + std::string(12, ' ') + " icp");
        e_.PN.forEachPlace([&](const NDREC* p) {
            if (!chosen(true, p->NR)) return;
            io_.WRITECARD(p->NR, 5);
            text(": " + PadName(p->NAME));
            io_.WRITECARD(p->Clock, 4);
            io_.WRITELN();
        });
        line("@");
        line("tr-nr. name" + std::string(12, ' ') + " pri md conditions; signals;");
        e_.PN.forEachTrans([&](const NDREC* t) { if (chosen(false, t->NR)) transitionLine(t); });
        line("@");
        // The aggregation section is written only for the coloured token type.
        if (e_.opts.TOKTYP == 'C') {
            line("AGGREGATION:");
            line("places:");
            for (const auto& cn : e_.CPN.nodes(true)) colouredLine(true, *cn);
            line("@");
            line("transitions:");
            for (const auto& cn : e_.CPN.nodes(false)) colouredLine(false, *cn);
            line("@");
        }
    }

private:
    // Without select every node counts. With select, a null set for a kind admits no node of that
    // kind.
    bool chosen(bool place, uint32_t nr) const {
        if (!select_) return true;
        const PTREC* s = place ? places_ : trans_;
        return s && EL(nr, *s);
    }
    void text(const std::string& s) {
        for (char c : s) io_.WRITE(c);
    }
    void line(const std::string& s) {
        text(s);
        io_.WRITELN();
    }

    // Number, marking, input entries and, when there are any, ", " and the output entries; "<" and a
    // new line after every 10 entries of the line.
    void placeLine(const NDREC* p) {
        io_.WRITECARD(p->NR, 3);
        io_.WRITECARD(p->MARK, 1);
        text("    ");
        uint32_t entries = 0;
        // The multiplicity is written only above 1. Place 4's entry for transition 7 with MLT 3
        // gives "7:3 ", and with MLT 1 gives "7 ". After the 10th, 20th and later entry, "<" ends
        // the line and five blanks begin the next.
        auto entry = [&](const BagEntry& b) {
            io_.WRC(b.PL, 1);
            if (b.MLT > 1) {
                io_.WRITE(':');
                io_.WRC(b.MLT, 1);
            }
            io_.WRITE(' ');
            if (++entries % 10 == 0) {
                io_.WRITE('<');
                io_.WRITELN();
                text("     ");
            }
        };
        for (const BagEntry& b : p->PRED)
            if (chosen(false, b.PL)) entry(b);
        // The ", " separator appears only when at least one output entry passes the selection. The
        // entry count runs on across inputs and outputs.
        bool outputs = false;
        for (const BagEntry& b : p->SUCC) outputs = outputs || chosen(false, b.PL);
        if (outputs) {
            text(", ");
            for (const BagEntry& b : p->SUCC)
                if (chosen(false, b.PL)) entry(b);
        }
        io_.WRITELN();
    }

    void transitionLine(const NDREC* t) {
        io_.WRITECARD(t->NR, 5);
        text(": " + PadName(t->NAME));
        io_.WRITECARD(t->PRIO, 4);
        // GRDY wins over KONJ; the mode column shows g, & or v.
        text(t->GRDY ? " g  " : t->KONJ ? " &  " : " v  ");
        // Conditions always carry their multiplicity, unlike arc entries.
        for (const BagEntry& c : t->COND) {
            if (!chosen(true, c.PL)) continue;
            io_.WRC(c.PL, 1);
            io_.WRITE(':');
            io_.WRC(c.MLT, 1);
            io_.WRITE(' ');
        }
        io_.WRITE(';');
        // WRITECARD with width 1 puts one blank before each number, so signals 3 and 12 come out
        // as " 3 12".
        for (uint32_t s : t->SIG)
            if (chosen(false, s)) io_.WRITECARD(s, 1);
        io_.WRITE(';');
        io_.WRITELN();
    }

    // Number, ":", name and the node numbers of the colours, 8 to a line, continued with " >".
    void colouredLine(bool place, const CNDREC& cn) {
        std::vector<uint32_t> nrs;
        for (const NDREC* son : cn.SONS)
            if (son && chosen(place, son->NR)) nrs.push_back(son->NR);
        // Without select, a coloured node with no sons is still written as a bare line.
        if (nrs.empty() && select_) return;
        io_.WRITECARD(cn.ENR, 5);
        io_.WRITE(':');
        text(PadName(cn.NAME));
        // After every 8th colour the line ends with " >" and the next line starts after 23 blanks.
        for (size_t i = 0; i < nrs.size(); ++i) {
            io_.WRC(nrs[i], 5);
            io_.WRITE(' ');
            if ((i + 1) % 8 == 0) {
                text(" >");
                io_.WRITELN();
                text(std::string(23, ' '));
            }
        }
        io_.WRITELN();
    }

    Engine& e_;
    ReadWrite& io_;
    bool select_;
    const PTREC* places_;
    const PTREC* trans_;
};

} // namespace

void WRITENET(Engine& e, bool select, const PTREC* selPlaces, const PTREC* selTrans) {
    // The writer lives only for this one call, so no selection carries over to the next call.
    NetWriter(e, select, selPlaces, selTrans).write();
}

bool SaveNet(Engine& e, uint32_t kind, bool select, const PTREC* selPlaces, const PTREC* selTrans) {
    // Bit 2 of the OPENIO result means output went to a file. CLOSEIO runs either way: it restores
    // the terminal, or the session report if one was open.
    const bool opened = (e.io.OPENIO(false, true, kind) & 2) != 0;
    if (opened) WRITENET(e, select, selPlaces, selTrans);
    e.io.CLOSEIO(false, true);
    return opened;
}

} // namespace torv
