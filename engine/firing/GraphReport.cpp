/*
 * Prints the summary of a generated state graph, records the properties that summary settles, and
 * writes every state's outgoing arcs to an output. ReportStateGraph reads the store's counts, its
 * dead and bad state sets, and the set of fired transitions. It prints them, settles properties
 * through SetProp, then sets the flags on S that later analyses consult and marks the engine as
 * having a graph. WriteArcs works only once that mark and e.stateSpace are present. It then lists
 * states 1..NumSt with each arc's step and target.
 */
#include "engine/firing/GraphReport.h"

#include <algorithm>
#include <string>

#include "engine/Engine.h"
#include "engine/analyses/Properties.h"
#include "engine/files/SetWriters.h"
#include "engine/firing/StateGraph.h"
#include "engine/firing/StateSpace.h"
#include "engine/firing/Tables.h"

namespace torv {

namespace {

void Line(ReadWrite& io, const std::string& text) {
    io.WRITESTRING(text);
    io.WRITELN();
}

void Count(ReadWrite& io, const std::string& label, uint64_t n) {
    io.WRITESTRING(label);
    io.WRITECARD(n, 9);
    io.WRITELN();
}

// Longer than the 80 characters one WRITESTRING takes.
void WriteLong(ReadWrite& io, const std::string& s) {
    // Sends the string in slices of 80 with no line break between them, e.g. 200 characters go out
    // as 0–79, 80–159 and 160–199; the caller ends the line.
    for (size_t i = 0; i < s.size(); i += 80) io.WRITESTRING(s.substr(i, 80));
}

} // namespace

void ReportStateGraph(Engine& e, StateSpace& S) {
    ReadWrite& io = e.io;
    StateStore& st = S.store;
    const bool coloured = e.opts.TOKTYP == 'C';
    const bool stub = S.builtWithStubborn;
    // Symmetry wording needs both the option and a SymSearch hook that is set.
    const bool sym = e.opts.SymRed && static_cast<bool>(S.hooks.SymSearch);

    if (st.EndOfMemory) io.DISPLAY("Memory exhausted!", true);
    // State 1 is the initial state; when it is dead, the counts and the capacity table are left
    // out.
    const bool initialDead = EL(1, st.DeadSt);
    if (!initialDead) {
        Count(io, "States generated:", st.NumSt);
        if (e.opts.TIMED) {
            io.WRITESTRING("Markings:");
            io.WRITECARD(st.NumM, 9);
            io.WRITESTRING("     Clock positions:");
            io.WRITECARD(st.NumU, 9);
            io.WRITELN();
        }
        Count(io, "Arcs generated:  ", st.NumArc);
        Count(io, "Steps generated: ", st.Steps.SNR());
    } else {
        io.DISPLAY("The initial state is dead!", true);
        SetProp(e, prop::DeadStates, 'Y');
    }

    // Every transition occurring in some generated step; the not-fired set below is built against
    // it.
    S.Fired = st.Steps.ComputeFired();
    // Complete only when nothing stopped generation early; one bad state already makes the graph
    // incomplete.
    const bool complete = !st.EndOfMemory && !S.covered && !S.cut && S.BadSt.empty();
    S.PBR = ReadWrite::BREITE(e.PN.MaxPlaceNr());
    // Digits needed for the largest state number, so WRPTST can align state lists.
    const uint32_t stateWidth = ReadWrite::BREITE(st.NumSt);

    if (!initialDead) {
        Line(io, std::string("Capacities needed") + (complete ? "" : " so far") + ":");
        std::vector<std::pair<uint32_t, uint32_t>> cols;
        // One column per stored place with MX[p], the largest count seen there.
        for (uint32_t p : st.places) cols.emplace_back(p, st.MX[p]);
        WriteTwoRowTable(io, "Place", " Cap", cols);
    }
    // A state covering an earlier one shows that the net is unbounded, so Bounded is settled as
    // 'N' even on an incomplete graph.
    if (S.covered) {
        io.WRITESTRING("State nr.");
        io.WRITECARD(S.coverNew, 1);
        io.WRITESTRING(" covers state nr.");
        io.WRITECARD(S.coverOld, 1);
        io.WRITELN();
        io.WRITESTRING(std::string("At least the following place") + (coloured ? " colours" : "s") + " are unbounded:");
        WRCOLSET(e, true, e.opts.PNA, e.opts.PCL, 0, 3, S.coverPlaces);
        io.WRITELN();
        SetProp(e, prop::Bounded, 'N');
    }
    // The dead initial state was already announced above.
    if (!st.DeadSt.empty() && !initialDead) {
        io.WRITESTRING("Dead states:");
        WRPTST(io, st.DeadSt, 0, stateWidth);
        io.WRITELN();
        io.WRITESTRING("Number of dead states found:");
        io.WRITECARD(st.DeadSt.count(), 1);
        io.WRITELN();
        SetProp(e, prop::DeadStates, 'Y');
    }
    if (e.opts.MXF) {
        if (S.BadSt.empty()) {
            io.DISPLAY("No bad states found.", true);
        } else {
            io.DISPLAY("Bad state found.", true);
            io.WRITESTRING("Bad states:");
            WRPTST(io, S.BadSt, 0, stateWidth);
            io.WRITELN();
            io.WRITESTRING("Number of bad states found:");
            io.WRITECARD(S.BadSt.count(), 1);
            io.WRITELN();
        }
        // Stored without announcement; only the settlement of a complete graph below is announced.
        Props(e).PROP[prop::BadStates] = S.BadSt.empty() ? 'N' : 'Y';
    }
    PTREC all;
    e.PN.forEachTrans([&](const NDREC* t) { INEXCL(all, t->NR, true); });
    PTREC notFired = all;
    DIFF(notFired, S.Fired);
    // Every transition fired at least once, so none is dead; this holds even when the graph is
    // incomplete.
    if (notFired.empty()) SetProp(e, prop::DeadTransitions, 'N');

    if (complete) {
        if (st.DeadSt.empty()) SetProp(e, prop::DeadStates, 'N');
        // Stubborn reduction leaves states out, so boundedness, safety and bad states are settled
        // only without it.
        if (!stub) {
            SetProp(e, prop::Bounded, 'Y');
            if (e.opts.MXF) SetProp(e, prop::BadStates, 'N');
            const uint32_t most = st.MX.empty() ? 0 : *std::max_element(st.MX.begin(), st.MX.end());
            // Safe means no place ever exceeded 1: MX {1,0,1} gives 'Y', any 2 gives 'N'; an empty
            // MX counts as 0.
            SetProp(e, prop::Safe, most <= 1 ? 'Y' : 'N');
        }
        if (!notFired.empty()) {
            const std::string head = std::string("The following transition") + (coloured ? ".colours" : "s");
            // Under symmetry the hook keeps only those not-fired transitions that have no fired
            // equivalent. No property is stored here.
            if (sym && S.hooks.WithoutFiredEquivalent) {
                const PTREC rest = S.hooks.WithoutFiredEquivalent(e, notFired, S.Fired);
                if (rest.empty()) {
                    io.DISPLAY("No transition without fired equivalent transition.", true);
                } else {
                    // The stronger wording, "dead", is used only when the symmetries are exact and
                    // no stubborn reduction was used.
                    const bool exact = S.hooks.SymmetriesExact && S.hooks.SymmetriesExact(e) && !stub;
                    io.WRITESTRING(head + (exact ? " are dead at the initial marking:" : " have no fired equivalent transition:"));
                    WRCOLSET(e, false, e.opts.TNA, e.opts.TCL, 0, 3, rest);
                    io.WRITELN();
                }
            } else if (stub) {
                // With stubborn reduction, not fired does not prove dead, so DeadTransitions stays
                // unset.
                io.WRITESTRING(head + " have not been fired:");
                WRCOLSET(e, false, e.opts.TNA, e.opts.TCL, 0, 3, notFired);
                io.WRITELN();
            } else {
                io.WRITESTRING(head + " are dead at the initial marking:");
                WRCOLSET(e, false, e.opts.TNA, e.opts.TCL, 0, 3, notFired);
                io.WRITELN();
                SetProp(e, prop::DeadTransitions, 'Y');
            }
        }
    } else {
        io.DISPLAY("The computed graph is not complete.", true);
    }

    DeletePredicate(S.badPred);
    e.TORVSTATE.hasGraph = true;
    // Total: the whole graph exists and has neither dead nor bad states.
    S.total = complete && st.DeadSt.empty() && S.BadSt.empty();
    // Warn whenever a reduction was used or the graph is incomplete.
    S.warnen = stub || sym || !complete;
    // SetFurtherAnalysis.
    S.SZKTst = complete;
    S.couldSCCs = complete;
    // Liveness is only tried on a complete, unreduced graph without dead states.
    S.couldLive = complete && st.DeadSt.empty() && !stub;
}

bool WriteArcs(Engine& e) {
    // Requires ReportStateGraph to have run on a stored state space.
    if (!e.TORVSTATE.hasGraph || !e.stateSpace) return false;
    StateSpace& S = *e.stateSpace;
    const StateStore& st = S.store;
    ReadWrite& io = e.io;
    // Gives up unless the result of OPENIO has bit 2 set.
    if (!(io.OPENIO(false, true, 127) & 2)) return false;
    const bool timed = st.timed;
    const bool coloured = e.opts.TOKTYP == 'C';
    for (uint32_t n = 1; n <= st.NumSt; ++n) {
        std::string line = "State nr." + ReadWrite::CardText(n, 5);
        // Looked up once per state and repeated on each of its arc lines.
        const uint32_t delay = timed ? st.FindDelayByNr(n) : NotSet;
        if (timed) {
            line += "     Marking nr." + ReadWrite::CardText(st.MD.node(st.MAR(n)).Position, 5);
            line += "     Clocks nr." + ReadWrite::CardText(st.UD.node(st.UHR(n)).Position, 5);
            if (delay != NotSet) line += "     Delay =" + ReadWrite::CardText(delay, 5);
        }
        WriteLong(io, line);
        io.WRITELN();
        const uint32_t first = st.FirstA(n), count = st.ArcNum(n);
        if (count == 0) {
            // A state with no arcs is labelled dead first, then bad, then as having no arcs found.
            io.WRITESTRING(EL(n, st.DeadSt) ? "dead state" : EL(n, S.BadSt) ? "bad state" : "no outgoing arcs found.");
            io.WRITELN();
            continue;
        }
        // A state's arcs are stored contiguously from FirstA(n).
        for (uint32_t k = first; k < first + count; ++k) {
            const ArcRec& a = st.Arc(k);
            line = "==";
            if (timed) {
                line += std::to_string(delay);
                line += ':';
            }
            line += "{";
            bool firstT = true;
            for (uint32_t t : st.Steps.Step(a.StpNr)) {
                if (!firstT) line += ",";
                firstT = false;
                // For a coloured net a transition prints as its father's number and colour,
                // "t4;c2"; otherwise it prints as "t<number>". An uncoloured, untimed step {3,5}
                // reaching state 7 prints "=={t3,t5}=> s7".
                const Origin o = coloured ? ORIGIN(e.PN, false, t) : Origin{};
                // Appended piece by piece: g++ 12 warns falsely about "t" + std::to_string(...).
                line += 't';
                if (o.father) {
                    line += std::to_string(o.father->ENR);
                    line += ";c";
                    line += std::to_string(o.colour);
                } else {
                    line += std::to_string(t);
                }
            }
            line += "}=> ";
            // A target of 0 marks an arc whose target state was not computed.
            if (a.target) {
                line += 's';
                line += std::to_string(a.target);
            } else {
                line += "not computed";
            }
            WriteLong(io, line);
            io.WRITELN();
        }
    }
    io.CLOSEIO(false, true);
    return true;
}

} // namespace torv
