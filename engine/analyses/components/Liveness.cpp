// Liveness decided on the terminal components: a step (transition) is live exactly when it labels
// an arc (occurs in a step) inside every terminal component, since every reachable state reaches
// some terminal component and from each of its states all of that component is reachable.
#include <new>

#include "engine/Engine.h"
#include "engine/analyses/PreAnalysis.h"
#include "engine/analyses/Properties.h"
#include "engine/analyses/Symmetry.h"
#include "engine/analyses/components/Components.h"
#include "engine/files/SetWriters.h"
#include "engine/firing/StateSpace.h"

namespace torv {

namespace {

constexpr uint32_t TBR = 6; // field width of listed transitions

// "report" without line end, continued by "." on the console and ":" in the session report.
void ReportListHead(ReadWrite& io, const std::string& text) {
    io.DISPLAY(text, false);
    io.WriteText(".");
    io.WriteLn();
    if (io.OutputIsFile()) {
        io.WRITESTRING(":");
        io.WRITELN();
    }
}

// A step written as the set of its transitions, headed by its number.
void WriteStepNod(Engine& e, const StepTree& steps, uint32_t nr) {
    WRCOLSET(e, false, e.opts.TNA, e.opts.TCL, nr, TBR, steps.GetSupport(nr));
}

// Every step labels an arc in every terminal component.
void StepLiveConclusion(Engine& e, const PTREC& FiredTrs) {
    e.io.DISPLAY("The net is step-live.", true);
    const char dead = GetProp(e, prop::DeadTransitions);
    if (dead == 'N') {
        SetProp(e, prop::Live, 'Y');
    } else if (dead == 'Y') {
        // Every transition that fires at all fires in every terminal component.
        if (INCLUSIO(Anal(e).Spontan, FiredTrs)) e.io.DISPLAY("All spontaneous transitions are live.", true);
        SetProp(e, prop::Live, 'N');
        SetProp(e, prop::LiveIgnoringDead, 'Y');
    }
    // Unknown dead transitions (a symmetrically reduced graph in which some transition fired only
    // through an equivalent one) decide neither way.
}

// The coloured transitions of which some colour is in the set of unfolded transitions.
PTREC Coloured(const Engine& e, const PTREC& trs) {
    PTREC out;
    for (const auto& cn : e.CPN.nodes(false))
        for (const NDREC* son : cn->SONS)
            if (son && EL(son->NR, trs)) {
                INEXCL(out, cn->ENR, true);
                break;
            }
    return out;
}

void SEMILIVE(Engine& e, const std::vector<scc>& list, const PTREC& FiredTrs) {
    ReadWrite& io = e.io;
    io.WRITELN();
    for (const char* line : {">>> A net is collectively live IFF", ">>> every transition is collectively live at the initial state.",
                             ">>> A transition t is collectively live IFF",
                             ">>> for every reachable state m there exists a colour c of t and a state m'",
                             ">>> reachable from m such that t has concession in colour c at m'."}) {
        io.WRITESTRING(line);
        io.WRITELN();
    }
    try {
        std::vector<PTREC> ColLst;
        ColLst.reserve(list.size());
        for (const scc& c : list) ColLst.push_back(Coloured(e, c.TrSet));
        PTREC ColFired = Coloured(e, FiredTrs);
        PTREC ColAll;
        for (const auto& cn : e.CPN.nodes(false)) INEXCL(ColAll, cn->ENR, true);
        // A coloured transition none of whose colours ever fires is not collectively live, so the
        // net is measured against all coloured transitions, not only against those that fired.
        bool all = true;
        for (const PTREC& l : ColLst) all = all && l == ColAll;
        if (all) {
            SetProp(e, prop::CollectivelyLive, 'Y');
            return;
        }
        SetProp(e, prop::CollectivelyLive, 'N');
        for (const PTREC& l : ColLst) {
            if (ColFired.empty()) break;
            INTERS(ColFired, l);
        }
        io.WRITESTRING("The set of collectively live transitions is");
        WRPTST(io, ColFired, 0, 3);
        io.WRITELN();
    } catch (const std::bad_alloc&) {
        io.SHOWSTRING("Sorry, no space", true);
    }
}

// LEB: the live unfolded transitions. A coloured transition is weakly live when one of its colours
// is live.
void WLandCLtest(Engine& e, const std::vector<scc>& list, const PTREC& LEB, const PTREC& FiredTrs) {
    ReadWrite& io = e.io;
    io.WRITESTRING(">>> A transition is weakly live IFF it has a live colour.");
    io.WRITELN();
    PTREC TTR;
    for (const auto& cn : e.CPN.nodes(false)) {
        bool liveColour = false;
        for (uint32_t i = 1; i <= cn->CNUM && !liveColour; ++i) {
            const NDREC* son = cn->SONS[i - 1];
            liveColour = son && EL(son->NR, LEB);
        }
        if (!liveColour) INEXCL(TTR, cn->ENR, true);
    }
    if (TTR.empty()) {
        SetProp(e, prop::WeaklyLive, 'Y');
        SetProp(e, prop::CollectivelyLive, 'Y');
        return;
    }
    SetProp(e, prop::WeaklyLive, 'N');
    io.WRITESTRING("The following transitions are not weakly live:");
    WRPTST(io, TTR, 0, 3);
    io.WRITELN();
    SEMILIVE(e, list, FiredTrs);
}

} // namespace

bool AutoLiveness(Engine& e) {
    if (!e.graf || !e.graf->hasSZKs || !e.TORVSTATE.hasGraph || !e.stateSpace || !e.stateSpace->couldLive) return false;
    if (e.profile == Profile::Standalone && GetProp(e, prop::Live) != '?') return true;
    TorvGraf& g = *e.graf;
    StateSpace& S = *e.stateSpace;
    const StateStore& st = S.store;
    const StepTree& steps = st.Steps;
    const PTREC& FiredTrs = S.Fired;
    ReadWrite& io = e.io;
    if (!g.CompleteScc) {
        io.SHOWSTRING("Can not compute all terminal scc's.", true);
        return false;
    }
    if (GetProp(e, prop::Reversible) == 'Y') {
        StepLiveConclusion(e, FiredTrs);
        return true;
    }
    for (scc& c : g.sccList)
        for (uint32_t n = c.Min; n <= c.Max; ++n)
            for (uint32_t k = st.FirstA(n), end = k + st.ArcNum(n); k < end; ++k) INEXCL(c.StpSet, st.Arc(k).StpNr, true);

    const bool sym = e.opts.SymRed;
    if (!sym) {
        PTREC AllStepNrn;
        for (uint32_t s = 1; s <= steps.SNR(); ++s) INEXCL(AllStepNrn, s, true);
        bool stepLive = true;
        for (const scc& c : g.sccList) stepLive = stepLive && c.StpSet == AllStepNrn;
        if (stepLive) {
            StepLiveConclusion(e, FiredTrs);
            return true;
        }
        io.DISPLAY("The net is not step-live.", true);
        PTREC LiveStps = AllStepNrn;
        for (const scc& c : g.sccList) {
            if (LiveStps.empty()) break;
            INTERS(LiveStps, c.StpSet);
        }
        if (!LiveStps.empty()) {
            ReportListHead(io, "There are live steps");
            LiveStps.forEach([&](uint32_t s) { WriteStepNod(e, steps, s); });
            io.WRITELN();
        } else {
            io.DISPLAY("There is no live step.", true);
        }
    }

    std::vector<PTREC> classes; // the classes of equivalent transitions, in list order
    if (sym && e.symm)
        for (const PART& p : e.symm->TZRL) classes.push_back(p.CLSS);
    for (scc& c : g.sccList) {
        c.StpSet.forEach([&](uint32_t s) { UNION(c.TrSet, steps.GetSupport(s)); });
        // A transition equivalent to one that fires in the component fires in an equivalent one.
        for (const PTREC& cls : classes)
            if (NonEmptyInters(cls, c.TrSet)) UNION(c.TrSet, cls);
    }
    PTREC LiveTrs = Anal(e).ALLTR;
    for (const scc& c : g.sccList) {
        if (LiveTrs.empty()) break;
        INTERS(LiveTrs, c.TrSet);
    }

    if (sym) {
        std::vector<uint32_t> live;
        for (size_t i = 0; i < classes.size(); ++i)
            if (NonEmptyInters(classes[i], LiveTrs)) live.push_back(static_cast<uint32_t>(i));
        if (live.empty()) {
            io.DISPLAY("There is no collectively live transition class.", true);
        } else if (live.size() == classes.size()) {
            io.DISPLAY("All transition classes are collectively live.", true);
        } else {
            ReportListHead(io, "There are collectively live transition classes");
            for (uint32_t i : live) WRCOLSET(e, false, e.opts.TNA, e.opts.TCL, i + 1, TBR, classes[i]);
            io.WRITELN();
        }
        return true;
    }

    if (LiveTrs == Anal(e).ALLTR) {
        SetProp(e, prop::Live, 'Y');
    } else {
        SetProp(e, prop::Live, 'N');
        SetProp(e, prop::LiveIgnoringDead, LiveTrs == FiredTrs ? 'Y' : 'N');
        if (INCLUSIO(Anal(e).Spontan, LiveTrs)) io.DISPLAY("All spontaneous transitions are live.", true);
        if (!LiveTrs.empty()) {
            io.DISPLAY("There are live transitions.", false);
            io.WriteLn();
            WRCOLSET(e, false, e.opts.TNA, e.opts.TCL, 0, TBR, LiveTrs);
            io.WRITELN();
        } else {
            io.DISPLAY("There is no live transition.", true);
        }
    }
    if (e.opts.TOKTYP == 'C') WLandCLtest(e, g.sccList, LiveTrs, FiredTrs);
    return true;
}

} // namespace torv
