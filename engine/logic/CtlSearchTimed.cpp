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

bool CtlEval::SatEFlh(uint32_t s0, const CTLNode* f) {
    const CTLNode* phi = f->Operand1.get();
    const uint32_t L = f->ulimit, H = f->olimit;
    if (Satis(s0, phi)) return L == 0;
    if (!Done_) return false;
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
        if (Satis(succ, phi)) {
            if (w.time < L) {
                w.Skip();
                continue;
            }
            w.PathProof(true, true);
            return true;
        }
        if (!Done_) return false;
        w.Descend();
        if (!Done_) return false;
        if (w.succ == 0) {
            if (Undecided()) return false;
            w.Backtrack();
        }
    }
}

bool CtlEval::SatEUlh(uint32_t s0, const CTLNode* f) {
    const CTLNode* phi1 = f->Operand1.get();
    const CTLNode* phi2 = f->Operand2.get();
    const uint32_t L = f->ulimit, H = f->olimit;
    if (Satis(s0, phi2)) return L == 0;
    if (!Done_ || !Satis(s0, phi1)) return false;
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
        if (!Satis(succ, phi1)) {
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

bool CtlEval::SatAFlh(uint32_t s0, const CTLNode* f) {
    const CTLNode* phi = f->Operand1.get();
    const uint32_t L = f->ulimit, H = f->olimit;
    if (Satis(s0, phi)) return L == 0;
    if (!Done_) return false;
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
        if (Late(w.time, H)) {
            w.PathProof(false, true);
            return false;
        }
        if (w.OnPath(succ)) {
            w.PathProof(false, false);
            return false;
        }
        if (Satis(succ, phi)) {
            if (w.time < L) {
                w.PathProof(false, true);
                return false;
            }
            w.Skip();
            continue;
        }
        if (!Done_) return false;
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

bool CtlEval::SatAUlh(uint32_t s0, const CTLNode* f) {
    const CTLNode* phi1 = f->Operand1.get();
    const CTLNode* phi2 = f->Operand2.get();
    const uint32_t L = f->ulimit, H = f->olimit;
    if (Satis(s0, phi2)) return L == 0;
    if (!Done_) return false;
    if (!Satis(s0, phi1)) {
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
        if (w.OnPath(succ)) {
            w.PathProof(false, false);
            return false;
        }
        if (Late(w.time, H)) {
            w.PathProof(false, true);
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
        if (!Satis(succ, phi1)) {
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
