// The searches of the existential path operators without time window: EF, EG, E[ U ], E[ B ]. Each
// is the shared walk (CtlWalk.h) with the policy of its operator.
#include "engine/logic/CtlWalk.h"

namespace torv {

bool CtlEval::SatEF(uint32_t s0, const CTLNode* f) { return SatEUntil(s0, f, nullptr, f->Operand1.get()); }

bool CtlEval::SatEU(uint32_t s0, const CTLNode* f) { return SatEUntil(s0, f, f->Operand1.get(), f->Operand2.get()); }

// Each state is walked once (a visited set); a state without phi1 ends its branch.
bool CtlEval::SatEUntil(uint32_t s0, const CTLNode* f, const CTLNode* phi1, const CTLNode* phi2) {
    if (Satis(s0, phi2)) {
        if (Proofs(f)) WriteEmptyProof(e_, g_, s0, f, true, true);
        return true;
    }
    if (!Done_ || (phi1 && !Satis(s0, phi1))) return false;
    struct Policy : PolicyBase {
        CtlEval& c;
        const CTLNode *f, *phi1, *phi2;
        bool NoSuccessor(Walk&) {
            c.Undecided();
            return false;
        }
        Decision Begin(Walk& w) {
            w.Visit(w.cur);
            return Skip();
        }
        Decision Candidate(Walk& w, uint32_t succ) {
            if (w.OnPath(succ)) return Skip();
            bool chkd, sat;
            c.CheckData(succ, f, chkd, sat);
            if (chkd) return sat ? Stop(w.Conclude(true, true)) : Skip();
            if (w.Visited(succ)) return Skip();
            const bool goal = c.Satis(succ, phi2);
            if (!c.Done_) return Stop(false);
            if (goal) {
                c.UpDate(succ, f, true);
                return Stop(w.Conclude(true, true));
            }
            if (phi1 && !c.Satis(succ, phi1)) {
                if (!c.Done_) return Stop(false);
                c.UpDate(succ, f, false);
                return Skip();
            }
            w.Visit(succ);
            return Descend();
        }
        Decision DeadEnd(Walk& w) {
            c.UpDate(w.cur, f, false);
            return Skip();
        }
        bool Exhausted(Walk& w) {
            // No state reached from here leads to phi2.
            w.RecordVisited(false);
            return false;
        }
    };
    return Search(s0, f, Policy{{}, *this, f, phi1, phi2});
}

bool CtlEval::SatEG(uint32_t s0, const CTLNode* f) {
    const CTLNode* phi = f->Operand1.get();
    if (!Satis(s0, phi)) return false;
    struct Policy : PolicyBase {
        CtlEval& c;
        const CTLNode *f, *phi;
        bool NoSuccessor(Walk& w) {
            if (c.Undecided()) return false;
            w.SingleProof(true, false);
            return true;
        }
        Decision Candidate(Walk& w, uint32_t succ) {
            if (w.OnPath(succ)) {
                c.UpDate(succ, f, true);
                return Stop(w.Conclude(true, false));
            }
            bool chkd, sat;
            c.CheckData(succ, f, chkd, sat);
            if (chkd) return sat ? Stop(w.Conclude(true, true)) : Skip();
            if (!c.Satis(succ, phi)) {
                if (!c.Done_) return Stop(false);
                c.UpDate(succ, f, false);
                return Skip();
            }
            return Descend();
        }
        Decision DeadEnd(Walk& w) {
            // Phi holds for ever in a state that loops on itself.
            const uint32_t last = w.cur;
            w.Pop();
            c.UpDate(last, f, true);
            return Stop(w.Conclude(true, false));
        }
        void Finished(Walk& w) { c.UpDate(w.cur, f, false); }
        bool Exhausted(Walk&) { return false; }
    };
    return Search(s0, f, Policy{{}, *this, f, phi});
}

// E[phi1 B phi2]: some path on which phi1 holds in a state before phi2 holds, or phi2 never holds.
bool CtlEval::SatEB(uint32_t s0, const CTLNode* f) {
    const CTLNode* phi1 = f->Operand1.get();
    const CTLNode* phi2 = f->Operand2.get();
    if (Satis(s0, phi2) || !Done_) return false;
    struct Policy : PolicyBase {
        CtlEval& c;
        const CTLNode *f, *phi1, *phi2;
        bool NoSuccessor(Walk& w) {
            if (c.Undecided()) return false;
            w.SingleProof(true, true);
            return true;
        }
        Decision Candidate(Walk& w, uint32_t succ) {
            if (w.OnPath(succ)) return Stop(w.Conclude(true, true));
            bool chkd, sat;
            c.CheckData(succ, f, chkd, sat);
            if (chkd && sat) return Stop(w.Conclude(true, true));
            bool blocked = chkd; // recorded FALSE
            if (!chkd) {
                blocked = c.Satis(succ, phi2);
                if (!c.Done_) return Stop(false);
                if (blocked) c.UpDate(succ, f, false);
            }
            if (!blocked) return Descend();
            // LookBack: the nearest state from cur back to s0 in which phi1 holds.
            bool found = c.Satis(w.cur, phi1);
            size_t k = w.path.size();
            while (!found && c.Done_ && k > 0) found = c.Satis(w.path[--k].state, phi1);
            if (!c.Done_) return Stop(false);
            if (!found) return Skip();
            // The path now ends at that state (k: its position on the stack, or cur itself), and
            // every state on it has the property.
            while (w.path.size() > k) w.Pop();
            w.ReturnLoop(true);
            return Stop(c.Done_);
        }
        Decision DeadEnd(Walk& w) {
            w.Pop();
            return Stop(w.Conclude(true, true));
        }
        void Finished(Walk& w) { c.UpDate(w.cur, f, false); }
        bool Exhausted(Walk&) { return false; }
    };
    return Search(s0, f, Policy{{}, *this, f, phi1, phi2});
}

} // namespace torv
