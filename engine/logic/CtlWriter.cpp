/*
 * Turns a formula tree, or the transition formula of a path operator, back into text. Writer
 * appends to out while Formula and Transition recurse, each passing the node it came from as
 * parent so that connectives and place references can choose their form. CtlText and TFText build
 * a fresh Writer for every call. WRITECTL sends the text of a formula to the engine's output one
 * character at a time.
 */
#include "engine/logic/CtlWriter.h"

#include "engine/Engine.h"

namespace torv {

namespace {

using K = CTLNodeTypes;

class Writer {
public:
    // Both flags are read once here: intervals are written only in timed mode, and colour suffixes
    // only when TOKTYP is 'C'.
    explicit Writer(const Engine& e) : timed_(e.opts.TIMED), coloured_(e.opts.TOKTYP == 'C') {}

    std::string out;

    void Formula(const CTLNode* f, const CTLNode* parent);
    void Transition(const TFNode* f, const TFNode* parent);

private:
    // CtlInfinity prints as "oo", any other value in decimal: 7 gives "7".
    static std::string Number(uint32_t v) { return v == CtlInfinity ? "oo" : std::to_string(v); }
    static std::string NumberOrName(uint32_t nr, const std::string& name) {
        // A reference given by number prints the number (3); one given by name prints the quoted
        // name instead.
        return name.empty() ? std::to_string(nr) : '"' + name + '"';
    }
    std::string NodeText(uint32_t nr, const std::string& name, uint32_t colour, const std::string& colourName) const {
        std::string s = NumberOrName(nr, name);
        // In a coloured net the colour follows after a dot, as number or quoted name: place 3 of
        // colour 1 gives 3.1.
        if (coloured_) s += '.' + NumberOrName(colour, colourName);
        return s;
    }
    void Interval(const CTLNode* f) {
        // The default window [0, oo] is left out, so only a written window appears: ulimit 2 with
        // olimit CtlInfinity gives "[2,oo]".
        if (timed_ && !(f->ulimit == 0 && f->olimit == CtlInfinity))
            out += '[' + std::to_string(f->ulimit) + ',' + Number(f->olimit) + ']';
    }
    // The connectives of both kinds of tree: and/or in parentheses unless the parent is of the same
    // kind, equiv/impl always in parentheses.
    template <class N, class Rec>
    void Connective(const N* f, const N* parent, Rec&& rec) {
        const char* op = f->NodeType == K::and_ ? " AND " : f->NodeType == K::or_ ? " OR "
                       : f->NodeType == K::equiv ? " EQUIV " : " IMPL ";
        // A nested and_ under and_ gets no parentheses of its own, so a AND (b AND c) prints as (a
        // AND b AND c); at the top (no parent) and/or are still enclosed.
        const bool parens = f->NodeType == K::equiv || f->NodeType == K::impl || !parent ||
                            parent->NodeType != f->NodeType;
        if (parens) out += '(';
        rec(f->Operand1.get(), f);
        out += op;
        rec(f->Operand2.get(), f);
        if (parens) out += ')';
    }

    bool timed_, coloured_;
};

void Writer::Formula(const CTLNode* f, const CTLNode* parent) {
    if (!f) {
        out += "NIL";
        return;
    }
    auto rec = [this](const CTLNode* n, const CTLNode* p) { Formula(n, p); };
    switch (f->NodeType) {
    case K::ex: case K::ef: case K::eg: case K::ax: case K::af: case K::ag: {
        // Indexed by the enum value: ex..ag are 0..5, so ex and ax give X, ef and af give F, eg
        // and ag give G.
        static const char ops[] = "XFGXFG";
        const char q = IsExistential(f->NodeType) ? 'E' : 'A';
        const char op = ops[static_cast<int>(f->NodeType)];
        if (f->TransitionFormula) {
            out += q;
            out += ' ';
            Transition(f->TransitionFormula.get(), nullptr);
            out += ' ';
            out += op;
        } else {
            out += q;
            out += op;
        }
        // eg and ag never show a window.
        if (f->NodeType != K::eg && f->NodeType != K::ag) Interval(f);
        out += ' ';
        Formula(f->Operand1.get(), f);
        return;
    }
    case K::eu: case K::eb: case K::au: case K::ab:
        out += IsExistential(f->NodeType) ? 'E' : 'A';
        if (f->TransitionFormula) {
            out += ' ';
            Transition(f->TransitionFormula.get(), nullptr);
            out += ' ';
        }
        out += '[';
        Formula(f->Operand1.get(), f);
        out += ' ';
        // Only U carries a window; B is written bare.
        if (f->NodeType == K::eu || f->NodeType == K::au) {
            out += 'U';
            Interval(f);
        } else {
            out += 'B';
        }
        out += ' ';
        Formula(f->Operand2.get(), f);
        out += ']';
        return;
    case K::not_:
        out += "NOT ";
        Formula(f->Operand1.get(), f);
        return;
    case K::and_: case K::or_: case K::equiv: case K::impl:
        Connective(f, parent, rec);
        return;
    case K::bconst:
        out += f->bval ? "TRUE" : "FALSE";
        return;
    case K::cconst:
        out += Number(f->cval);
        return;
    case K::pvar: {
        const std::string node = NodeText(f->PlaceNr, f->PlaceName, f->ColorNr, f->ColorName);
        // A token count at the top or inside a sum or comparison is written m(p...), elsewhere as
        // a bare p...; a clock position is always u(p...).
        const bool inTerm = !parent || parent->NodeType == K::add || parent->NodeType == K::cond;
        if (!f->m_c) out += "u(p" + node + ')';
        else if (inTerm) out += "m(p" + node + ')';
        else out += 'p' + node;
        return;
    }
    case K::cond: {
        static const char* const ops[] = {"<", ">", "=", "<>", "<=", ">="};
        Formula(f->Operand1.get(), f);
        // Indexed by CondTypes order: less is "<", unequal "<>", greater_equal ">=".
        out += ops[static_cast<int>(f->CondType)];
        Formula(f->Operand2.get(), f);
        return;
    }
    case K::add:
        Formula(f->Operand1.get(), f);
        out += '+';
        Formula(f->Operand2.get(), f);
        return;
    case K::dpred:
        out += 'P' + NumberOrName(f->PredNr, f->PredName);
        return;
    default:
        out += '?';
    }
}

void Writer::Transition(const TFNode* f, const TFNode* parent) {
    if (!f) {
        out += "NIL";
        return;
    }
    auto rec = [this](const TFNode* n, const TFNode* p) { Transition(n, p); };
    switch (f->NodeType) {
    case K::not_:
        out += "NOT ";
        Transition(f->Operand1.get(), f);
        return;
    case K::and_: case K::or_: case K::equiv: case K::impl:
        Connective(f, parent, rec);
        return;
    case K::bconst:
        out += f->bval ? "TRUE" : "FALSE";
        return;
    case K::tvar:
        // A transition reference is t followed by its number or quoted name, plus the colour in a
        // coloured net.
        out += 't' + NodeText(f->TransitionNr, f->TransitionName, f->ColorNr, f->ColorName);
        return;
    default:
        out += '?';
    }
}

} // namespace

std::string CtlText(const Engine& e, const CTLNode* f) {
    Writer w(e);
    w.Formula(f, nullptr);
    return w.out;
}

std::string TFText(const Engine& e, const TFNode* f) {
    Writer w(e);
    w.Transition(f, nullptr);
    return w.out;
}

void WRITECTL(Engine& e, const CTLNode* f) {
    for (char c : CtlText(e, f)) e.io.WRITE(c);
}

} // namespace torv
