/*
 * Runs the structural pre-analysis of a loaded net. CHECKTRS sorts the transitions into the
 * engine's shared TorvAnal sets, CONFLICTS looks for static conflicts and records the outcome in
 * the pre-analysis state, and NETPROP drives both and then derives properties from sources, sinks,
 * arc weights and the initial marking through SetProp. The pre-analysis state decides how much
 * NETPROP does: '+' stops after the transition checks, 'C' only recomputes conflicts, and any
 * other value runs everything. PreAnalyse needs a loaded net and marks the run done;
 * ReleasePreAnalyse undoes that mark.
 */
#include "engine/analyses/PreAnalysis.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/analyses/Properties.h"
#include "engine/files/SetWriters.h"

namespace torv {

namespace {

bool Coloured(const Engine& e) { return e.opts.TOKTYP == 'C'; }

// Writes a whole line to the session report (no 80-character cut: headings of coloured nets are long).
void WriteLine(Engine& e, const std::string& s) {
    for (char c : s) e.io.WRITE(c);
    e.io.WRITELN();
}

// Writes a line to the session report and shows it on the console.
void ReportLine(Engine& e, const std::string& s) {
    WriteLine(e, s);
    e.io.WriteText(s);
    e.io.WriteLn();
}

// A heading that names places or transitions ("colours" in a coloured net), the set in the list
// notation and a line end.
void WriteNodeSet(Engine& e, const std::string& before, bool place, const std::string& after, const PTREC& s) {
    std::string head = before + (place ? "place" : "transition") + (Coloured(e) ? " colour" : "") + after;
    for (char c : head) e.io.WRITE(c);
    if (place) WRCOLSET(e, true, e.opts.PNA, e.opts.PCL, 0, 3, s);
    else WRCOLSET(e, false, e.opts.TNA, e.opts.TCL, 0, 3, s);
    e.io.WRITELN();
}

// An empty bag yields true, as std::all_of does on an empty range.
bool AllIn(const NBagRec& b, const PTREC& s) {
    return std::all_of(b.begin(), b.end(), [&](const BagEntry& x) { return EL(x.PL, s); });
}

// Sums the arc multiplicities, e.g. arcs of weight 2 and 3 give 5.
uint64_t Weight(const NBagRec& b) {
    uint64_t sum = 0;
    for (const BagEntry& x : b) sum += x.MLT;
    return sum;
}

// A static conflict: a transition and the transitions that share one of its pre-places.
struct CFLREC {
    uint32_t TNR;
    PTREC CNF;
};

} // namespace

void TorvAnal::Clear() {
    for (PTREC* s : {&ALLTR, &Spontan, &Forced, &SigTr, &IsoTr, &CondSet, &ALLPL}) CLEARSET(*s);
}

TorvAnal& Anal(Engine& e) {
    // The sets live as long as the engine owns this pointer; the first call creates them empty.
    if (!e.analSets) e.analSets = std::make_unique<TorvAnal>();
    return *e.analSets;
}

void CHECKTRS(Engine& e) {
    TorvAnal& a = Anal(e);
    // ALLPL is left alone here; NETPROP clears and refills it.
    for (PTREC* s : {&a.ALLTR, &a.Spontan, &a.Forced, &a.SigTr, &a.IsoTr, &a.CondSet}) CLEARSET(*s);
    bool selfForced = false;
    e.PN.forEachTrans([&](const NDREC* t) {
        if (!t->SIG.empty()) {
            INEXCL(a.Forced, t->NR, true);
            // A transition counts as self-forced when its own number is among its signal senders.
            if (StepEl(t->NR, t->SIG)) selfForced = true;
            for (uint32_t sender : t->SIG) INEXCL(a.SigTr, sender, true);
        } else {
            INEXCL(a.Spontan, t->NR, true);
        }
        INEXCL(a.ALLTR, t->NR, true);
        for (const BagEntry& c : t->COND) INEXCL(a.CondSet, c.PL, true);
        if (t->PRED.empty() && t->SUCC.empty()) INEXCL(a.IsoTr, t->NR, true);
    });
    if (selfForced) ReportLine(e, "Warning: There are self-forced transitions.");
    // SigTr is complete only after the loop, so a second pass is needed to tell signal senders
    // apart from truly isolated transitions.
    if (a.IsoTr.empty()) return;
    // Without arcs of any kind and sending no signal, a transition takes part in nothing.
    PTREC isolated;
    a.IsoTr.forEach([&](uint32_t nr) {
        const NDREC* t = e.PN.SEARCH(nr, false);
        if (t && t->SIG.empty() && t->COND.empty() && !EL(nr, a.SigTr)) INEXCL(isolated, nr, true);
    });
    if (isolated.empty()) return;
    ReportLine(e, "Warning: There are completely isolated transitions.");
    WriteNodeSet(e, "The following ", false, "s are completely isolated:", isolated);
}

void CONFLICTS(Engine& e) {
    std::vector<CFLREC> list;
    try {
        e.PN.forEachTrans([&](const NDREC* t) {
            // q holds the transitions that share a pre-place with t; removing t itself leaves only
            // its rivals.
            PTREC q = e.PN.NACHBAR(false, true, NBagSupport(t->PRED));
            INEXCL(q, t->NR, false);
            if (!q.empty()) list.push_back(CFLREC{t->NR, std::move(q)});
        });
    } catch (const std::bad_alloc&) {
        e.io.WriteText("No space for conflicts!");
        e.io.WriteLn();
        return;
    }
    // The list matters only for emptiness, which settles both the property and the state NETPROP
    // checks on its next run.
    if (list.empty()) {
        SetProp(e, prop::StaticallyConflictFree, 'Y');
        Props(e).PROP[prop::PreAnalysisState] = '+';
    } else {
        SetProp(e, prop::StaticallyConflictFree, 'N');
        Props(e).PROP[prop::PreAnalysisState] = 'C';
    }
}

void NETPROP(Engine& e) {
    using namespace prop;
    CHECKTRS(e);
    TorvAnal& a = Anal(e);
    const bool timed = e.opts.TIMED;
    // Both early returns happen before any property is touched, so they all keep their earlier
    // values.
    if (a.ALLTR.empty()) {
        ReportLine(e, "The net contains no transitions!");
        return;
    }
    if (a.Spontan.empty()) {
        ReportLine(e, "The net contains no spontaneous transitions!");
        return;
    }
    if (a.CondSet.empty()) ReportLine(e, "The net contains no condition arcs.");
    if (a.Forced.empty()) ReportLine(e, "The net contains no signal arcs.");
    if (a.CondSet.empty() && a.Forced.empty() && !timed)
        ReportLine(e, "It should be analyzed by means of ULO more efficiently.");

    TorvProp& p = Props(e);
    // '+' means conflict-free and already analysed, 'C' means conflicts were found; only conflicts
    // are recomputed in that case.
    if (p.PROP[PreAnalysisState] == '+') return;
    if (p.PROP[PreAnalysisState] == 'C') {
        CONFLICTS(e);
        return;
    }
    for (uint32_t i = 1; i < PropSize; ++i) p.PROP[i] = '?';
    if (a.ResetSymmetries) a.ResetSymmetries(e);
    CLEARSET(a.ALLPL);
    ReportLine(e, "Information on elementary structural properties:");

    // Timing, signal arcs or priorities make the net non-plain, which turns off the plain-net
    // conclusions below.
    p.PROP[PlainNet] = (timed || !a.Forced.empty() || e.opts.PRIORS) ? 'N' : 'Y';
    CONFLICTS(e);

    // Transitions: sources and sinks, degree and token conservation.
    PTREC NoPreP, NoPostP, LIVE;
    uint32_t maxDegree = 0;
    bool conservative = true, subconservative = true;
    e.PN.forEachTrans([&](const NDREC* t) {
        if (t->PRED.empty()) {
            INEXCL(NoPreP, t->NR, true);
            if (t->SIG.empty() && t->COND.empty()) {
                INEXCL(LIVE, t->NR, true);
                SetProp(e, SourceTransitions, 'Y');
                // In a plain net a source transition can fire without limit, so a post-place grows
                // without bound.
                if (!t->SUCC.empty() && GetProp(e, PlainNet) == 'Y') SetProp(e, Bounded, 'N');
            }
        }
        if (t->SUCC.empty()) {
            INEXCL(NoPostP, t->NR, true);
            if (!EL(t->NR, a.SigTr) && t->SIG.empty()) {
                SetProp(e, SinkTransitions, 'Y');
                if (!t->PRED.empty() && GetProp(e, PlainNet) == 'Y') SetProp(e, LiveAndBounded, 'N');
            }
        }
        maxDegree = std::max({maxDegree, t->NUMPRE, t->NUMSUC});
        // Once subconservative is false the weights are no longer compared; conservative is false
        // by then as well, since in differed from out. Example: in 2, out 3 makes both false.
        if (subconservative) {
            const uint64_t in = Weight(t->PRED), out = Weight(t->SUCC);
            conservative = conservative && in == out;
            subconservative = in >= out;
        }
    });
    if (!NoPreP.empty()) WriteNodeSet(e, "The following ", false, "s have no pre-place:", NoPreP);
    if (!NoPostP.empty()) WriteNodeSet(e, "The following ", false, "s have no post-place:", NoPostP);
    SetProp(e, Conservative, conservative ? 'Y' : 'N');
    SetProp(e, Subconservative, subconservative ? 'Y' : 'N');

    // Source transitions fire at will; so do the transitions whose pre-places they alone fill
    // without limit, and those places grow together.
    if (!timed && !e.opts.PRIORS && !LIVE.empty()) {
        PTREC UNB;
        for (;;) {
            UNB = e.PN.NACHBAR(false, false, LIVE);
            // Places with a forced post-transition are removed from UNB, so such a transition is
            // never added through them.
            PTREC guarded; // places feeding a forced transition: it fires only when signalled
            UNB.forEach([&](uint32_t nr) {
                const NDREC* pl = e.PN.SEARCH(nr, true);
                if (pl && std::any_of(pl->SUCC.begin(), pl->SUCC.end(),
                                      [&](const BagEntry& x) { return EL(x.PL, a.Forced); }))
                    INEXCL(guarded, nr, true);
            });
            DIFF(UNB, guarded);
            PTREC POST = e.PN.NACHBAR(false, true, UNB);
            DIFF(POST, LIVE);
            if (POST.empty()) break;
            bool added = false;
            POST.forEach([&](uint32_t nr) {
                const NDREC* t = e.PN.SEARCH(nr, false);
                // A transition joins only when it has no condition arcs and every pre-place is in
                // UNB.
                if (t && t->COND.empty() && AllIn(t->PRED, UNB)) {
                    INEXCL(LIVE, nr, true);
                    added = true;
                }
            });
            if (!added) break;
        }
        // INCLUSIO decides whether every transition was reached; otherwise only the part found is
        // reported.
        if (INCLUSIO(a.ALLTR, LIVE)) SetProp(e, Live, 'Y');
        else WriteNodeSet(e, "At least the following ", false, "s are live:", LIVE);
        // UNB is the set from the last round, so it matches the final LIVE except for places that
        // the last additions feed.
        if (!UNB.empty()) {
            WriteNodeSet(e, "At least the following ", true, "s are simultaneously unbounded:", UNB);
            SetProp(e, Bounded, 'N');
        }
    }

    // Places: marking, sources and sinks.
    uint64_t total = 0;
    PTREC NoPreT, NoPostT, bounded;
    e.PN.forEachPlace([&](const NDREC* pl) {
        INEXCL(a.ALLPL, pl->NR, true);
        total += pl->MARK;
        // More than one token in any place already rules out safety.
        if (pl->MARK > 1) SetProp(e, Safe, 'N');
        if (pl->PRED.empty()) {
            INEXCL(NoPreT, pl->NR, true);
            // Places without input seed the bounded set because their tokens can only decrease.
            INEXCL(bounded, pl->NR, true);
            // A place that is never filled but does feed a transition makes that transition
            // eventually unable to fire, hence not live and not covered by T-invariants.
            if (!pl->SUCC.empty()) {
                SetProp(e, SourcePlaces, 'Y');
                SetProp(e, Live, 'N');
                SetProp(e, TInvariantCovered, 'N');
            }
        }
        if (pl->SUCC.empty()) {
            if (!pl->PRED.empty()) {
                SetProp(e, SinkPlaces, 'Y');
                SetProp(e, LiveAndBounded, 'N');
            }
            INEXCL(NoPostT, pl->NR, true);
        }
        maxDegree = std::max({maxDegree, pl->NUMPRE, pl->NUMSUC});
    });
    if (!NoPreT.empty()) WriteNodeSet(e, "The following ", true, "s have no pre-transition:", NoPreT);
    if (!NoPostT.empty()) WriteNodeSet(e, "The following ", true, "s have no post-transition:", NoPostT);
    SetProp(e, Marked, total > 0 ? 'Y' : 'N');
    SetProp(e, OneToken, total == 1 ? 'Y' : 'N');

    // Places without input hold finitely many tokens, so their output transitions fire finitely
    // often; places fed only by such transitions are bounded in turn.
    if (!bounded.empty()) {
        PTREC NL;
        for (;;) {
            NL = e.PN.NACHBAR(false, true, bounded);
            PTREC POST = e.PN.NACHBAR(false, false, NL);
            DIFF(POST, bounded);
            if (POST.empty()) break;
            bool added = false;
            POST.forEach([&](uint32_t nr) {
                const NDREC* pl = e.PN.SEARCH(nr, true);
                if (pl && AllIn(pl->PRED, NL)) {
                    INEXCL(bounded, nr, true);
                    added = true;
                }
            });
            if (!added) break;
        }
        if (INCLUSIO(a.ALLPL, bounded)) SetProp(e, StructurallyBounded, 'Y');
        else WriteNodeSet(e, "At least the following ", true, "s are bounded:", bounded);
        // NL of the last round is reported as not live, since every transition in it consumes from
        // a place whose tokens are finite.
        if (!NL.empty()) {
            WriteNodeSet(e, "At least the following ", false, "s are not live:", NL);
            SetProp(e, Live, 'N');
        }
    }

    // The source and sink properties above are only ever set to 'Y', so whatever is still unknown
    // at this point becomes 'N'.
    for (uint32_t i = SourceTransitions; i <= SinkPlaces; ++i)
        if (GetProp(e, i) == '?') SetProp(e, i, 'N');
    for (char c : std::string("Maximal in/out-degree:")) e.io.WRITE(c);
    e.io.WRITECARD(maxDegree, 3);
    e.io.WRITELN();
}

bool PreAnalyse(Engine& e, bool AutoWriteConflicts) {
    (void)AutoWriteConflicts; // the conflict list is never written
    if (!e.TORVSTATE.hasNet) return false;
    NETPROP(e);
    e.TORVSTATE.didPreAnalysis = true;
    return true;
}

void ReleasePreAnalyse(Engine& e) {
    e.TORVSTATE.didPreAnalysis = false;
    // Inside the desktop program every net read gets a fresh pre-analysis.
    if (e.profile == Profile::InProcess) Props(e).PROP[prop::PreAnalysisState] = '?';
}

} // namespace torv
