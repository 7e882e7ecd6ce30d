/*
 * Writes sets of numbers and of nodes through the current output channel of ReadWrite. WRPTST
 * writes plain numbers; WRCOLSET writes place or transition numbers with optional names, and for
 * coloured nets (TOKTYP 'C') writes colour entries instead. Both start with a line end and a head,
 * then hand each comma-ended entry to WrappedLine, which breaks the line.
 */
#include "engine/files/SetWriters.h"

#include <string>

#include "engine/Engine.h"

namespace torv {

namespace {
// Writes items after a head, wrapping before an item that would reach the line length.
class WrappedLine {
public:
    WrappedLine(ReadWrite& io, uint32_t length) : io_(io), length_(length) {}
    void item(const std::string& text) {
        // The col_ > 5 test keeps an item longer than the line from wrapping again right after the
        // head. With length 80 and col_ 75, a five-character item such as " 123," reaches 80, so
        // it goes on a new line indented by five blanks.
        if (col_ + text.size() >= length_ && col_ > 5) {
            io_.WRITELN();
            io_.WRITESTRING("     ");
            col_ = 5;
        }
        for (char c : text) io_.WRITE(c);
        col_ += text.size();
    }

private:
    ReadWrite& io_;
    size_t length_;
    size_t col_ = 5;
};
} // namespace

void WRPTST(ReadWrite& io, const PTREC& s, uint32_t number, uint32_t width) {
    io.WRITELN();
    if (number == 0 && width < 100) io.WRITESTRING("     ");
    else {
        io.WRC(number, 4);
        io.WRITE(':');
    }
    if (s.empty()) {
        io.WRITESTRING(" empty");
        return;
    }
    // The field width is width MOD 100; a remainder of 0 becomes 1.
    const uint32_t w = std::max<uint32_t>(width % 100, 1);
    WrappedLine line(io, 80);
    s.forEach([&](uint32_t n) {
        std::string t = ReadWrite::WrcText(n, w);
        t += ',';
        line.item(t);
    });
}

void WRCOLSET(Engine& e, bool place, bool names, bool colourNames, uint32_t number, uint32_t width, const PTREC& s) {
    ReadWrite& io = e.io;
    io.WRITELN();
    if (number == 0 && width <= 1000) {
        io.WRITESTRING("     ");
    } else if (width == 2000) {
        io.WRITE('s');
        io.WRITECARD(number, 0);
        io.WRITESTRING(" =");
        width = 4;
    } else {
        io.WRC(number, 4);
        io.WRITE(':');
        width %= 1000;
    }
    if (s.empty()) {
        io.WRITESTRING(" empty ");
        return;
    }
    WrappedLine line(io, e.io.ZL);
    if (e.opts.TOKTYP != 'C') {
        e.PN.forEachNode(place, [&](const NDREC* n) {
            if (!EL(n->NR, s)) return;
            std::string t = ReadWrite::CardText(n->NR, width);
            if (names && n->NAME != BlankName()) {
                t += '.';
                t += TrimName(n->NAME);
            }
            t += ',';
            line.item(t);
        });
        return;
    }
    // For each coloured node, every son found in the set is written as "node.name;colour
    // index.colour name,". The colour index i counts from 1.
    for (const auto& cn : e.CPN.nodes(place)) {
        for (uint32_t i = 1; i <= cn->CNUM; ++i) {
            const NDREC* son = cn->SONS[i - 1];
            if (!son || !EL(son->NR, s)) continue;
            std::string t = ReadWrite::CardText(cn->ENR, width);
            if (names && cn->NAME != BlankName()) {
                t += '.';
                t += TrimName(cn->NAME);
            }
            t += ';';
            t += std::to_string(i);
            if (colourNames && son->NAME != BlankName()) {
                t += '.';
                t += TrimName(son->NAME);
            }
            t += ',';
            line.item(t);
        }
    }
}

} // namespace torv
