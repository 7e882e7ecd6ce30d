/*
 * Writes the witness or counterexample for the top-level path operator into the session output.
 * Each proof writer returns at once when the formula's Nr is not 0. Otherwise it writes a heading
 * that says witness or counterexample by whether the operator is existential, then one line per
 * arc of the form "sN ==label==> sM". ArcInfText builds the label: the time in a timed net, then
 * the step's transitions. Every line goes through Put.
 */
#include "engine/logic/CtlProof.h"

#include <string>

#include "engine/Engine.h"
#include "engine/firing/StateSpace.h"
#include "engine/logic/CtlCheck.h"
#include "engine/logic/CtlGraph.h"
#include "engine/logic/CtlWriter.h"

namespace torv {

namespace {

// Proof lines can be longer than the 80 characters one WRITESTRING takes.
void Put(ReadWrite& io, const std::string& s) {
    // A 170-character line goes out as pieces of 80, 80 and 10 characters with no line end between
    // them; callers write the WRITELN.
    for (size_t i = 0; i < s.size(); i += 80) io.WRITESTRING(s.substr(i, 80));
}

std::string StateText(uint32_t s) {
    std::string t = "s";
    t += std::to_string(s);
    return t;
}

void Heading(Engine& e, const CTLNode* f, const char* qualifier) {
    ReadWrite& io = e.io;
    io.WRITELN();
    io.WRITELN();
    Put(io, std::string("Path: ") + qualifier + (IsExistential(f->NodeType) ? "witness for " : "counterexample for ") +
                "top level formula ");
    WRITECTL(e, f);
    io.WRITELN();
}

// Why a state loops on itself: all its arcs are excluded, or it has none.
const char* SelfLoopReason(const CtlGraph& g, uint32_t s) {
    return g.ArcNum(s) > 0 ? " due to transition formula" : " on terminal state";
}

} // namespace

std::string ArcInfText(Engine& e, const StateStore& st, uint32_t arc, uint64_t time) {
    std::string t;
    if (e.opts.TIMED) {
        t += std::to_string(time);
        t += ':';
    }
    // Step 0 covers an arc the store cannot find, so it shares the early return with an
    // out-of-range step.
    const uint32_t step = st.FindArcByNr(arc) ? st.Arc(arc).StpNr : 0;
    if (step == 0 || step > st.Steps.SNR()) return t + "}";
    const std::vector<CtlCheckState::ColEntry>& col = CheckState(e).ColNr;
    t += '{';
    bool first = true;
    for (uint32_t tr : st.Steps.Step(step)) {
        if (!first) t += ',';
        first = false;
        t += 't';
        // A transition with a colour entry is written as its ENR and colour, e.g. "t4;c2"; one
        // beyond the table or with ENR 0 is written by its own number.
        if (tr < col.size() && col[tr].ENR != 0) {
            t += std::to_string(col[tr].ENR);
            t += ";c";
            t += std::to_string(col[tr].COL);
        } else {
            t += std::to_string(tr);
        }
    }
    return t + "}";
}

void WriteProof(Engine& e, const CtlGraph& g, const PathStack& Path, uint32_t s, uint32_t Suc, uint32_t arc,
                const CTLNode* f, bool, bool finite) {
    if (f->Nr != 0) return;
    ReadWrite& io = e.io;
    Heading(e, f, finite ? "" : "infinite ");
    bool loop = false;
    for (const stackel& x : Path) {
        std::string line = StateText(x.state) + " ==" + ArcInfText(e, g.Store(), x.Anum, x.Del) + "==> " + StateText(x.succst);
        // An entry whose successor is Suc is where the final arc re-enters the path, so the final
        // line then ends in "==> loop".
        if (x.succst == Suc) {
            line += " <== loop";
            loop = true;
        }
        Put(io, line);
        io.WRITELN();
    }
    // The final arc's time adds s's delay to the last entry's Del, e.g. delay 3 after Del 5 gives
    // 8.
    const uint64_t time = static_cast<uint64_t>(g.Delay(s)) + (Path.empty() ? 0 : Path.back().Del);
    std::string line = StateText(s) + " ==" + ArcInfText(e, g.Store(), arc, time) + "==> " + StateText(Suc);
    if (loop) {
        line += " ==> loop";
    } else if (!finite) {
        // A loop back to the start state has no entry that ends there to carry the mark; it is
        // still a loop, not a self-loop of Suc.
        if (!Path.empty() && Path.front().state == Suc) line += " ==> loop";
        else line += StateText(Suc) + "<==> selfloop" + SelfLoopReason(g, Suc);
    }
    Put(io, line);
    io.WRITELN();
}

void WriteXProof(Engine& e, const CtlGraph& g, uint32_t s, uint32_t Suc, uint32_t arc, const CTLNode* f) {
    if (f->Nr != 0) return;
    Heading(e, f, "");
    std::string line = StateText(s);
    // Suc 0 means s has no usable successor, and SelfLoopReason tells apart a state with arcs from
    // a terminal one.
    if (Suc == 0) line += std::string(" <==> selfloop") + SelfLoopReason(g, s);
    else line += " ==" + ArcInfText(e, g.Store(), arc, g.Delay(s)) + "==> " + StateText(Suc);
    Put(e.io, line);
    e.io.WRITELN();
}

void WriteEmptyProof(Engine& e, const CtlGraph& g, uint32_t s, const CTLNode* f, bool, bool finite) {
    if (f->Nr != 0) return;
    Heading(e, f, finite ? "single state " : "infinite ");
    std::string line = StateText(s);
    // A finite single-state proof is the state name alone.
    if (!finite) line += std::string(" <==> selfloop") + SelfLoopReason(g, s);
    Put(e.io, line);
    e.io.WRITELN();
}

} // namespace torv
