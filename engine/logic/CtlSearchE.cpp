// The searches of the existential path operators without time window: EF, EG, E[ U ], E[ B ].
#include "engine/logic/CtlWalk.h"

namespace torv {

bool CtlEval::SatEF(uint32_t s0, const CTLNode* f) { return SatEUntil(s0, f, nullptr, f->Operand1.get()); }

bool CtlEval::SatEU(uint32_t s0, const CTLNode* f) { return SatEUntil(s0, f, f->Operand1.get(), f->Operand2.get()); }

bool CtlEval::SatEUntil(uint32_t s0, const CTLNode* f, const CTLNode* phi1, const CTLNode* phi2) {
    if (Satis(s0, phi2)) {
        if (Proofs(f)) WriteEmptyProof(e_, g_, s0, f, true, true);
        return true;
    }
    if (!Done_ || (phi1 && !Satis(s0, phi1))) return false;
    Walk w(*this, f);
    w.Start(s0);
    if (!Done_) return false;
    if (w.succ == 0) {
        Undecided();
        return false;
    }
    w.Visit(s0);
    for (;;) {
        if (!Done_) return false;
        if (w.succ == 0) {
            if (w.Backtrack()) continue;
            // Exhausted: no state reached from here leads to phi2.
            w.RecordVisited(false);
            return false;
        }
        const uint32_t succ = w.succ;
        if (w.OnPath(succ)) {
            w.Skip();
            continue;
        }
        bool chkd, sat;
        CheckData(succ, f, chkd, sat);
        if (chkd) {
            if (!sat) {
                w.Skip();
                continue;
            }
            return w.Conclude(true, true);
        }
        if (w.Visited(succ)) {
            w.Skip();
            continue;
        }
        const bool goal = Satis(succ, phi2);
        if (!Done_) return false;
        if (goal) {
            UpDate(succ, f, true);
            return w.Conclude(true, true);
        }
        if (phi1 && !Satis(succ, phi1)) {
            if (!Done_) return false;
            UpDate(succ, f, false);
            w.Skip();
            continue;
        }
        w.Visit(succ);
        w.Descend();
        if (!Done_) return false;
        if (w.succ == 0) {
            if (Undecided()) return false;
            UpDate(w.cur, f, false);
            w.Backtrack();
        }
    }
}

bool CtlEval::SatEG(uint32_t s0, const CTLNode* f) {
    const CTLNode* phi = f->Operand1.get();
    if (!Satis(s0, phi)) return false;
    Walk w(*this, f);
    w.Start(s0);
    if (!Done_) return false;
    if (w.succ == 0) {
        if (Undecided()) return false;
        w.SingleProof(true, false);
        return true;
    }
    for (;;) {
        if (!Done_) return false;
        if (w.succ == 0) {
            UpDate(w.cur, f, false);
            if (!w.Backtrack()) return false;
            continue;
        }
        const uint32_t succ = w.succ;
        if (w.OnPath(succ)) {
            UpDate(succ, f, true);
            return w.Conclude(true, false);
        }
        bool chkd, sat;
        CheckData(succ, f, chkd, sat);
        if (chkd) {
            if (!sat) {
                w.Skip();
                continue;
            }
            return w.Conclude(true, true);
        }
        if (!Satis(succ, phi)) {
            if (!Done_) return false;
            UpDate(succ, f, false);
            w.Skip();
            continue;
        }
        w.Descend();
        if (!Done_) return false;
        if (w.succ == 0) {
            if (Undecided()) return false;
            // Phi holds for ever in a state that loops on itself.
            const uint32_t last = w.cur;
            w.Pop();
            UpDate(last, f, true);
            return w.Conclude(true, false);
        }
    }
}

// E[phi1 B phi2]: some path on which phi1 holds in a state before phi2 holds, or phi2 never holds.
bool CtlEval::SatEB(uint32_t s0, const CTLNode* f) {
    const CTLNode* phi1 = f->Operand1.get();
    const CTLNode* phi2 = f->Operand2.get();
    if (Satis(s0, phi2) || !Done_) return false;
    Walk w(*this, f);
    w.Start(s0);
    if (!Done_) return false;
    if (w.succ == 0) {
        if (Undecided()) return false;
        w.SingleProof(true, true);
        return true;
    }
    for (;;) {
        if (!Done_) return false;
        if (w.succ == 0) {
            UpDate(w.cur, f, false);
            if (!w.Backtrack()) return false;
            continue;
        }
        const uint32_t succ = w.succ;
        if (w.OnPath(succ)) return w.Conclude(true, true);
        bool chkd, sat;
        CheckData(succ, f, chkd, sat);
        if (chkd && sat) return w.Conclude(true, true);
        bool blocked = chkd; // recorded FALSE
        if (!chkd) {
            blocked = Satis(succ, phi2);
            if (!Done_) return false;
            if (blocked) UpDate(succ, f, false);
        }
        if (blocked) {
            // LookBack: the nearest state from cur back to s0 in which phi1 holds.
            bool found = Satis(w.cur, phi1);
            size_t k = w.path.size();
            while (!found && Done_ && k > 0) found = Satis(w.path[--k].state, phi1);
            if (!Done_) return false;
            if (!found) {
                w.Skip();
                continue;
            }
            // The path now ends at that state (k: its position on the stack, or cur itself), and
            // every state on it has the property.
            while (w.path.size() > k) w.Pop();
            w.ReturnLoop(true);
            return Done_;
        }
        w.Descend();
        if (!Done_) return false;
        if (w.succ == 0) {
            if (Undecided()) return false;
            w.Pop();
            return w.Conclude(true, true);
        }
    }
}

} // namespace torv
