// The searches of EF, E[ U ], AF and A[ U ] with a time window [L, H]. Time runs along the path: a
// candidate successor is entered at the sum of the delays of the states from the start state up to
// and including cur. These searches follow every path (a state is expanded once per path that
// reaches it) and record nothing for the states they pass, since a result depends on the time at
// which a state is entered. A state that satisfies the goal too early ends its branch. Each is the
// shared walk (CtlWalk.h) with the policy of its operator.
#include "engine/logic/CtlWalk.h"

namespace torv {

namespace {

bool Late(uint64_t time, uint32_t H) { return H != CtlInfinity && time > H; }

} // namespace

bool CtlEval::SatEFlh(uint32_t s0, const CTLNode* f) { return SatEUntilLH(s0, f, nullptr, f->Operand1.get()); }

bool CtlEval::SatEUlh(uint32_t s0, const CTLNode* f) { return SatEUntilLH(s0, f, f->Operand1.get(), f->Operand2.get()); }

bool CtlEval::SatAFlh(uint32_t s0, const CTLNode* f) { return SatAUntilLH(s0, f, nullptr, f->Operand1.get()); }

bool CtlEval::SatAUlh(uint32_t s0, const CTLNode* f) { return SatAUntilLH(s0, f, f->Operand1.get(), f->Operand2.get()); }

bool CtlEval::SatEUntilLH(uint32_t s0, const CTLNode* f, const CTLNode* phi1, const CTLNode* phi2) {
    if (Satis(s0, phi2)) return f->ulimit == 0;
    if (!Done_ || (phi1 && !Satis(s0, phi1))) return false;
    struct Policy : PolicyBase {
        CtlEval& c;
        const CTLNode *phi1, *phi2;
        uint32_t L, H;
        bool NoSuccessor(Walk&) {
            c.Undecided();
            return false;
        }
        Decision Begin(Walk& w) { return Late(w.time, H) ? Stop(false) : Skip(); }
        Decision Candidate(Walk& w, uint32_t succ) {
            if (w.OnPath(succ) || Late(w.time, H)) return Skip();
            if (c.Satis(succ, phi2)) {
                if (w.time < L) return Skip();
                w.PathProof(true, true);
                return Stop(true);
            }
            if (!c.Done_) return Stop(false);
            if (phi1 && !c.Satis(succ, phi1)) return c.Done_ ? Skip() : Stop(false);
            return Descend();
        }
        Decision DeadEnd(Walk&) { return Skip(); }
        bool Exhausted(Walk&) { return false; }
    };
    return Search(s0, f, Policy{{}, *this, phi1, phi2, f->ulimit, f->olimit});
}

bool CtlEval::SatAUntilLH(uint32_t s0, const CTLNode* f, const CTLNode* phi1, const CTLNode* phi2) {
    if (Satis(s0, phi2)) return f->ulimit == 0;
    if (!Done_) return false;
    if (phi1 && !Satis(s0, phi1)) {
        if (!Done_) return false;
        if (Proofs(f)) WriteEmptyProof(e_, g_, s0, f, false, true);
        return false;
    }
    struct Policy : PolicyBase {
        CtlEval& c;
        const CTLNode *phi1, *phi2;
        uint32_t L, H;
        bool NoSuccessor(Walk& w) {
            w.SingleProof(false, false);
            c.Undecided();
            return false;
        }
        Decision Begin(Walk& w) { return Late(w.time, H) ? Stop(false) : Skip(); }
        Decision Candidate(Walk& w, uint32_t succ) {
            // A counterexample past the window (finite) or into a loop (infinite); where both hold,
            // AF tells of the window and A[ U ] of the loop.
            const bool late = Late(w.time, H), loop = w.OnPath(succ);
            if (late || loop) {
                w.PathProof(false, phi1 ? !loop : late);
                return Stop(false);
            }
            if (c.Satis(succ, phi2)) {
                if (w.time >= L) return Skip();
                w.PathProof(false, true);
                return Stop(false);
            }
            if (!c.Done_) return Stop(false);
            if (phi1 && !c.Satis(succ, phi1)) {
                if (!c.Done_) return Stop(false);
                w.PathProof(false, true);
                return Stop(false);
            }
            return Descend();
        }
        Decision DeadEnd(Walk& w) {
            w.Pop();
            w.PathProof(false, false);
            return Stop(false);
        }
        bool Exhausted(Walk&) { return true; }
    };
    return Search(s0, f, Policy{{}, *this, phi1, phi2, f->ulimit, f->olimit});
}

} // namespace torv
