// The searches of the universal path operators without time window: AF, AG, A[ U ], A[ B ]. Each is
// the shared walk (CtlWalk.h) with the policy of its operator.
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
    struct Policy : PolicyBase {
        CtlEval& c;
        const CTLNode *f, *phi1, *phi2;
        bool eventually;
        bool NoSuccessor(Walk& w) {
            // Written even when the missing successor leaves the check undecided.
            w.SingleProof(false, false);
            c.Undecided();
            return false;
        }
        Decision Candidate(Walk& w, uint32_t succ) {
            if (w.OnPath(succ)) {
                c.UpDate(succ, f, false);
                return Stop(w.Conclude(false, false));
            }
            bool chkd, sat;
            c.CheckData(succ, f, chkd, sat);
            if (chkd) return sat ? Skip() : Stop(w.Conclude(false, !eventually));
            if (c.Satis(succ, phi2)) {
                c.UpDate(succ, f, true);
                return Skip();
            }
            if (!c.Done_) return Stop(false);
            if (!eventually && !c.Satis(succ, phi1)) {
                if (!c.Done_) return Stop(false);
                c.UpDate(succ, f, false);
                return Stop(w.Conclude(false, true));
            }
            return Descend();
        }
        Decision DeadEnd(Walk& w) {
            // A state that loops on itself without ever reaching phi2.
            const uint32_t last = w.cur;
            w.Pop();
            if (eventually) c.UpDate(last, f, false);
            return Stop(w.Conclude(false, false));
        }
        void Finished(Walk& w) { c.UpDate(w.cur, f, true); }
        bool Exhausted(Walk&) { return c.Done_; }
    };
    return Search(s0, f, Policy{{}, *this, f, phi1, phi2, eventually});
}

bool CtlEval::SatAG(uint32_t s0, const CTLNode* f) {
    const CTLNode* phi = f->Operand1.get();
    if (!Satis(s0, phi)) {
        if (!Done_) return false;
        if (Proofs(f)) WriteEmptyProof(e_, g_, s0, f, false, true);
        return false;
    }
    struct Policy : PolicyBase {
        CtlEval& c;
        const CTLNode *f, *phi;
        bool NoSuccessor(Walk&) { return !c.Undecided(); }
        Decision Begin(Walk& w) {
            w.Visit(w.cur);
            return Skip();
        }
        Decision Candidate(Walk& w, uint32_t succ) {
            if (w.OnPath(succ)) return Skip();
            bool chkd, sat;
            c.CheckData(succ, f, chkd, sat);
            if (chkd) return sat ? Skip() : Stop(w.Conclude(false, true));
            if (w.Visited(succ)) return Skip();
            if (!c.Satis(succ, phi)) {
                if (!c.Done_) return Stop(false);
                c.UpDate(succ, f, false);
                return Stop(w.Conclude(false, true));
            }
            w.Visit(succ);
            return Descend();
        }
        Decision DeadEnd(Walk& w) {
            c.UpDate(w.cur, f, true);
            return Skip();
        }
        bool Exhausted(Walk& w) {
            // Phi holds everywhere from here on.
            w.RecordVisited(true);
            return c.Done_;
        }
    };
    return Search(s0, f, Policy{{}, *this, f, phi});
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
    struct Policy : PolicyBase {
        CtlEval& c;
        const CTLNode *f, *phi1, *phi2;
        bool NoSuccessor(Walk&) { return !c.Undecided(); }
        Decision Begin(Walk& w) {
            if (c.Satis(w.cur, phi1) || !c.Done_) return Stop(c.Done_);
            w.Visit(w.cur);
            return Skip();
        }
        Decision Candidate(Walk& w, uint32_t succ) {
            if (w.OnPath(succ)) return Skip();
            bool chkd, sat;
            c.CheckData(succ, f, chkd, sat);
            if (chkd) return sat ? Skip() : Stop(w.Conclude(false, true));
            if (w.Visited(succ)) return Skip();
            if (c.Satis(succ, phi2)) {
                c.UpDate(succ, f, false);
                return Stop(w.Conclude(false, true));
            }
            if (!c.Done_) return Stop(false);
            if (c.Satis(succ, phi1)) {
                c.UpDate(succ, f, true);
                return Skip();
            }
            if (!c.Done_) return Stop(false);
            w.Visit(succ);
            return Descend();
        }
        Decision DeadEnd(Walk& w) {
            c.UpDate(w.cur, f, true);
            return Skip();
        }
        bool Exhausted(Walk& w) {
            w.RecordVisited(true);
            return c.Done_;
        }
    };
    return Search(s0, f, Policy{{}, *this, f, phi1, phi2});
}

} // namespace torv
