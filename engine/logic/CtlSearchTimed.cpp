// The searches of EF, E[ U ], AF and A[ U ] with a time window [L, H]. Time runs along the path: a
// candidate successor is entered at the sum of the delays of the states from the start state up to
// and including cur. These searches follow every path (a state is expanded once per path that
// reaches it) and record nothing for the states they pass, since a result depends on the time at
// which a state is entered. A state that satisfies the goal too early ends its branch.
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
    const uint32_t L = f->ulimit, H = f->olimit;
    if (Satis(s0, phi2)) return L == 0;
    if (!Done_ || (phi1 && !Satis(s0, phi1))) return false;
    Walk w(*this, f);
    w.Start(s0);
    if (!Done_) return false;
    if (w.succ == 0) {
        Undecided();
        return false;
    }
    if (Late(w.time, H)) return false;
    for (;;) {
        if (!Done_) return false;
        if (w.succ == 0) {
            if (!w.Backtrack()) return false;
            continue;
        }
        const uint32_t succ = w.succ;
        if (w.OnPath(succ) || Late(w.time, H)) {
            w.Skip();
            continue;
        }
        if (Satis(succ, phi2)) {
            if (w.time < L) {
                w.Skip();
                continue;
            }
            w.PathProof(true, true);
            return true;
        }
        if (!Done_) return false;
        if (phi1 && !Satis(succ, phi1)) {
            if (!Done_) return false;
            w.Skip();
            continue;
        }
        w.Descend();
        if (!Done_) return false;
        if (w.succ == 0) {
            if (Undecided()) return false;
            w.Backtrack();
        }
    }
}

bool CtlEval::SatAUntilLH(uint32_t s0, const CTLNode* f, const CTLNode* phi1, const CTLNode* phi2) {
    const uint32_t L = f->ulimit, H = f->olimit;
    if (Satis(s0, phi2)) return L == 0;
    if (!Done_) return false;
    if (phi1 && !Satis(s0, phi1)) {
        if (!Done_) return false;
        if (Proofs(f)) WriteEmptyProof(e_, g_, s0, f, false, true);
        return false;
    }
    Walk w(*this, f);
    w.Start(s0);
    if (!Done_) return false;
    if (w.succ == 0) {
        w.SingleProof(false, false);
        Undecided();
        return false;
    }
    if (Late(w.time, H)) return false;
    for (;;) {
        if (!Done_) return false;
        if (w.succ == 0) {
            if (!w.Backtrack()) return true;
            continue;
        }
        const uint32_t succ = w.succ;
        // A counterexample past the window (finite) or into a loop (infinite); where both hold,
        // AF tells of the window and A[ U ] of the loop.
        const bool late = Late(w.time, H), loop = w.OnPath(succ);
        if (late || loop) {
            w.PathProof(false, phi1 ? !loop : late);
            return false;
        }
        if (Satis(succ, phi2)) {
            if (w.time < L) {
                w.PathProof(false, true);
                return false;
            }
            w.Skip();
            continue;
        }
        if (!Done_) return false;
        if (phi1 && !Satis(succ, phi1)) {
            if (!Done_) return false;
            w.PathProof(false, true);
            return false;
        }
        w.Descend();
        if (!Done_) return false;
        if (w.succ == 0) {
            if (Undecided()) return false;
            w.Pop();
            w.PathProof(false, false);
            return false;
        }
    }
}

} // namespace torv
