// The searches of the universal path operators without time window: AF, AG, A[ U ], A[ B ].
#include "engine/logic/CtlWalk.h"

namespace torv {

bool CtlEval::SatAF(uint32_t s0, const CTLNode* f) { return SatAUntil(s0, f, nullptr, f->Operand1.get()); }

bool CtlEval::SatAU(uint32_t s0, const CTLNode* f) { return SatAUntil(s0, f, f->Operand1.get(), f->Operand2.get()); }

// AF and A[ U ] differ in where a counterexample path may end: for AF only in a loop, so a
// successor recorded FALSE continues an infinite path, and a state without successors (its
// self-loop) is recorded FALSE itself; for A[ U ] also in a state without phi1.
bool CtlEval::SatAUntil(uint32_t s0, const CTLNode* f, const CTLNode* phi1, const CTLNode* phi2) {
    const bool eventually = phi1 == nullptr;
    if (Satis(s0, phi2) || !Done_) return Done_;
    if (!eventually && !Satis(s0, phi1)) {
        if (!Done_) return false;
        if (Proofs(f)) WriteEmptyProof(e_, g_, s0, f, false, true);
        return false;
    }
    Walk w(*this, f);
    w.Start(s0);
    if (!Done_) return false;
    if (w.succ == 0) {
        // Written even when the missing successor leaves the check undecided.
        w.SingleProof(false, false);
        Undecided();
        return false;
    }
    for (;;) {
        if (!Done_) return false;
        if (w.succ == 0) {
            UpDate(w.cur, f, true);
            if (!w.Backtrack()) return Done_;
            continue;
        }
        const uint32_t succ = w.succ;
        if (w.OnPath(succ)) {
            UpDate(succ, f, false);
            return w.Conclude(false, false);
        }
        bool chkd, sat;
        CheckData(succ, f, chkd, sat);
        if (chkd) {
            if (sat) {
                w.Skip();
                continue;
            }
            return w.Conclude(false, !eventually);
        }
        if (Satis(succ, phi2)) {
            UpDate(succ, f, true);
            w.Skip();
            continue;
        }
        if (!Done_) return false;
        if (!eventually && !Satis(succ, phi1)) {
            if (!Done_) return false;
            UpDate(succ, f, false);
            return w.Conclude(false, true);
        }
        w.Descend();
        if (!Done_) return false;
        if (w.succ == 0) {
            if (Undecided()) return false;
            // A state that loops on itself without ever reaching phi2.
            const uint32_t last = w.cur;
            w.Pop();
            if (eventually) UpDate(last, f, false);
            return w.Conclude(false, false);
        }
    }
}

bool CtlEval::SatAG(uint32_t s0, const CTLNode* f) {
    const CTLNode* phi = f->Operand1.get();
    if (!Satis(s0, phi)) {
        if (!Done_) return false;
        if (Proofs(f)) WriteEmptyProof(e_, g_, s0, f, false, true);
        return false;
    }
    Walk w(*this, f);
    w.Start(s0);
    if (!Done_) return false;
    if (w.succ == 0) return !Undecided();
    w.Visit(s0);
    for (;;) {
        if (!Done_) return false;
        if (w.succ == 0) {
            if (w.Backtrack()) continue;
            // Exhausted: phi holds everywhere from here on.
            w.RecordVisited(true);
            return Done_;
        }
        const uint32_t succ = w.succ;
        if (w.OnPath(succ)) {
            w.Skip();
            continue;
        }
        bool chkd, sat;
        CheckData(succ, f, chkd, sat);
        if (chkd) {
            if (sat) {
                w.Skip();
                continue;
            }
            return w.Conclude(false, true);
        }
        if (w.Visited(succ)) {
            w.Skip();
            continue;
        }
        if (!Satis(succ, phi)) {
            if (!Done_) return false;
            UpDate(succ, f, false);
            return w.Conclude(false, true);
        }
        w.Visit(succ);
        w.Descend();
        if (!Done_) return false;
        if (w.succ == 0) {
            if (Undecided()) return false;
            UpDate(w.cur, f, true);
            w.Backtrack();
        }
    }
}

// A[phi1 B phi2]: on no path does phi2 hold before (or without) a state in which phi1 holds, that
// is, no path leads through states without phi1 to a state with phi2. The search walks the states
// without phi1 and phi2 once each (a visited set) and stops at phi1-states, which are settled: a
// search that gave states on a cycle their value before the cycle was finished could miss a
// later path through them.
bool CtlEval::SatAB(uint32_t s0, const CTLNode* f) {
    const CTLNode* phi1 = f->Operand1.get();
    const CTLNode* phi2 = f->Operand2.get();
    if (Satis(s0, phi2)) {
        if (Proofs(f)) WriteEmptyProof(e_, g_, s0, f, false, true);
        return false;
    }
    if (!Done_) return false;
    Walk w(*this, f);
    w.Start(s0);
    if (!Done_) return false;
    if (w.succ == 0) return !Undecided();
    if (Satis(s0, phi1) || !Done_) return Done_;
    w.Visit(s0);
    for (;;) {
        if (!Done_) return false;
        if (w.succ == 0) {
            if (w.Backtrack()) continue;
            w.RecordVisited(true);
            return Done_;
        }
        const uint32_t succ = w.succ;
        if (w.OnPath(succ)) {
            w.Skip();
            continue;
        }
        bool chkd, sat;
        CheckData(succ, f, chkd, sat);
        if (chkd) {
            if (sat) {
                w.Skip();
                continue;
            }
            return w.Conclude(false, true);
        }
        if (w.Visited(succ)) {
            w.Skip();
            continue;
        }
        if (Satis(succ, phi2)) {
            UpDate(succ, f, false);
            return w.Conclude(false, true);
        }
        if (!Done_) return false;
        if (Satis(succ, phi1)) {
            UpDate(succ, f, true);
            w.Skip();
            continue;
        }
        if (!Done_) return false;
        w.Visit(succ);
        w.Descend();
        if (!Done_) return false;
        if (w.succ == 0) {
            if (Undecided()) return false;
            UpDate(w.cur, f, true);
            w.Backtrack();
        }
    }
}

} // namespace torv
