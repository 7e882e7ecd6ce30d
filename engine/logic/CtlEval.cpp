/*
 * Evaluates a formula tree in one state at a time. Satis answers subformulas that depend on the
 * state alone (pure) by loading the state into the graph and evaluating its propositions. For
 * every other subformula it first looks up the result recorded under the node's Nr, then
 * dispatches on the node type and records the new result. Done_ is shared with the caller and with
 * every search: once a stop request or an undecided state clears it, every later FALSE is
 * meaningless and nothing more is recorded. EX and AX step through the successors that pass the
 * transition formula, using FirstSucc and NextSucc on a shared arc cursor.
 */
#include "engine/logic/CtlEval.h"

#include "engine/Engine.h"
#include "engine/logic/CtlWalk.h"

namespace torv {

// Done is held by reference, so clearing it here ends the whole check for the caller too.
CtlEval::CtlEval(Engine& e, CtlGraph& g, CtlCheckState& cs, bool& Done) : e_(e), g_(g), cs_(cs), Done_(Done) {}

// Witnesses and counterexamples are written only for the top-level node (Nr 0), and only when
// WitExProof is on.
bool CtlEval::Proofs(const CTLNode* f) const { return cs_.WitExProof && f->Nr == 0; }

// With AssumeTotal, a state without successors loops on itself and the caller goes on. Otherwise
// NoSuc records the reason and Done_ is cleared.
bool CtlEval::Undecided() {
    if (cs_.AssumeTotal) return false;
    cs_.NoSuc = true;
    Done_ = false;
    return true;
}

// ---------------------------------------------------------------- recorded results

void CtlEval::CheckData(uint32_t s, const CTLNode* f, bool& chkd, bool& sat) const {
    // A subformula whose Nr lies beyond Data_ has no results yet, so both outputs stay false.
    chkd = sat = false;
    if (f->Nr >= Data_.size()) return;
    const CheckR& r = Data_[f->Nr];
    chkd = r.Checked.contains(s);
    sat = chkd && r.TrueSet.contains(s);
}

void CtlEval::UpDate(uint32_t s, const CTLNode* f, bool sat) {
    // Unnumbered nodes are never recorded, so they are evaluated again on each visit.
    if (f->Nr == CtlUnnumbered) return;
    if (f->Nr >= Data_.size()) Data_.resize(f->Nr + 1);
    CheckR& r = Data_[f->Nr];
    if (r.Checked.contains(s)) return; // a result, once recorded, stays
    r.Checked.insert(s);
    if (sat) r.TrueSet.insert(s);
}

// Marks are allocated on first use for each path node. Holding them through unique_ptr keeps a
// running search's reference valid when marks_ grows for another node.
CtlEval::Marks& CtlEval::MarksOf(const CTLNode* f) {
    if (f->Nr >= marks_.size()) marks_.resize(f->Nr + 1);
    if (!marks_[f->Nr]) marks_[f->Nr] = std::make_unique<Marks>();
    return *marks_[f->Nr];
}

// ---------------------------------------------------------------- atomic propositions

uint64_t CtlEval::GetTermVal(const CTLNode* f) {
    switch (f->NodeType) {
    case CTLNodeTypes::cconst:
        return f->cval;
    case CTLNodeTypes::pvar: {
        // A variable without a place, or a place beyond the loaded vector, reads as 0.
        if (!f->PlacePtr) return 0;
        const uint32_t p = f->PlacePtr->NR;
        // m_c selects the marking; otherwise the place's clock value is read.
        const std::vector<uint32_t>& v = f->m_c ? g_.Mark() : g_.Clock();
        return p < v.size() ? v[p] : 0;
    }
    case CTLNodeTypes::add:
        // Sums are taken without wrapping, so m(p1)+m(p2) never compares as a small number.
        return GetTermVal(f->Operand1.get()) + GetTermVal(f->Operand2.get());
    // A comparison inside a term counts 1 when it holds, else 0. For example, (m(p)<3)+(m(q)<3)
    // counts how many of the two hold.
    case CTLNodeTypes::cond:
        return SatCond(f) ? 1 : 0;
    default:
        return 0;
    }
}

// In a chain such as m(p) < m(q) < 5, the left operand is itself a comparison. That comparison
// must hold, and its right term becomes this comparison's left side. With m(p)=1 and m(q)=4: 1<4
// holds, then 4<5 holds, giving TRUE.
bool CtlEval::SatCond(const CTLNode* f) {
    if (f->NodeType != CTLNodeTypes::cond) return GetTermVal(f) != 0;
    const CTLNode* left = f->Operand1.get();
    uint64_t a;
    bool chain = true;
    if (left->NodeType == CTLNodeTypes::cond) {
        chain = SatCond(left);
        a = GetTermVal(left->Operand2.get());
    } else {
        a = GetTermVal(left);
    }
    const uint64_t b = GetTermVal(f->Operand2.get());
    bool c = false;
    switch (f->CondType) {
    case CondTypes::less: c = a < b; break;
    case CondTypes::greater: c = a > b; break;
    case CondTypes::equal: c = a == b; break;
    case CondTypes::unequal: c = a != b; break;
    case CondTypes::less_equal: c = a <= b; break;
    case CondTypes::greater_equal: c = a >= b; break;
    }
    return chain && c;
}

bool CtlEval::SatPredicate(const CTLNode* f) {
    switch (f->NodeType) {
    case CTLNodeTypes::not_:
        return !SatPredicate(f->Operand1.get());
    case CTLNodeTypes::and_:
        return SatPredicate(f->Operand1.get()) && SatPredicate(f->Operand2.get());
    case CTLNodeTypes::or_:
        return SatPredicate(f->Operand1.get()) || SatPredicate(f->Operand2.get());
    case CTLNodeTypes::equiv:
        return SatPredicate(f->Operand1.get()) == SatPredicate(f->Operand2.get());
    case CTLNodeTypes::impl:
        return !SatPredicate(f->Operand1.get()) || SatPredicate(f->Operand2.get());
    case CTLNodeTypes::bconst:
        return f->bval;
    case CTLNodeTypes::dpred: {
        if (!f->PredPtr) return false;
        // The accessors give 0 for places beyond the loaded marking or clock vector.
        const std::vector<uint32_t>& m = g_.Mark();
        const std::vector<uint32_t>& u = g_.Clock();
        uint32_t conj = 0;
        return CheckPredicateWith(
            f->PredPtr->pred, [&](uint32_t p) { return p < m.size() ? m[p] : 0u; },
            [&](uint32_t p) { return p < u.size() ? u[p] : 0u; }, conj);
    }
    default:
        return SatCond(f);
    }
}

// ---------------------------------------------------------------- Satis

bool CtlEval::Satis(uint32_t s, const CTLNode* f) {
    // A stop request from the terminal clears Done_ before any work is done.
    if (e_.io.QTOEND()) Done_ = false;
    if (!Done_) return false;
    // Pure results are not recorded, because evaluating them again costs only a load.
    if (f->pure) {
        if (f->NodeType != CTLNodeTypes::bconst) g_.Load(s);
        return SatPredicate(f);
    }
    bool chkd, sat;
    CheckData(s, f, chkd, sat);
    if (chkd) return sat;

    // Only timed nets whose bound differs from [0, infinity] take the windowed searches. EG, AG,
    // EB and AB have no windowed variant.
    const bool window = e_.opts.TIMED && !(f->ulimit == 0 && f->olimit == CtlInfinity);
    bool r = false;
    switch (f->NodeType) {
    case CTLNodeTypes::ex: r = window ? SatEXlh(s, f) : SatEX(s, f); break;
    case CTLNodeTypes::ef: r = window ? SatEFlh(s, f) : SatEF(s, f); break;
    case CTLNodeTypes::eg: r = SatEG(s, f); break;
    case CTLNodeTypes::ax: r = window ? SatAXlh(s, f) : SatAX(s, f); break;
    case CTLNodeTypes::af: r = window ? SatAFlh(s, f) : SatAF(s, f); break;
    case CTLNodeTypes::ag: r = SatAG(s, f); break;
    case CTLNodeTypes::eu: r = window ? SatEUlh(s, f) : SatEU(s, f); break;
    case CTLNodeTypes::eb: r = SatEB(s, f); break;
    case CTLNodeTypes::au: r = window ? SatAUlh(s, f) : SatAU(s, f); break;
    case CTLNodeTypes::ab: r = SatAB(s, f); break;
    case CTLNodeTypes::not_: r = !Satis(s, f->Operand1.get()); break;
    case CTLNodeTypes::and_: r = Satis(s, f->Operand1.get()) && Satis(s, f->Operand2.get()); break;
    case CTLNodeTypes::or_: r = Satis(s, f->Operand1.get()) || Satis(s, f->Operand2.get()); break;
    case CTLNodeTypes::equiv: {
        const bool a = Satis(s, f->Operand1.get());
        r = a == Satis(s, f->Operand2.get());
        break;
    }
    case CTLNodeTypes::impl: r = !Satis(s, f->Operand1.get()) || Satis(s, f->Operand2.get()); break;
    default: r = SatPredicate(f); break;
    }
    // A search cut short by a stop or a missing decision proves nothing about s.
    if (!Done_) return false;
    UpDate(s, f, r);
    return r;
}

// ---------------------------------------------------------------- EX, AX

bool CtlEval::SatEX(uint32_t s, const CTLNode* f) {
    const CTLNode* phi = f->Operand1.get();
    const TFNode* tau = f->TransitionFormula.get();
    uint32_t arc = 0;
    uint32_t succ = g_.FirstSucc(s, tau, arc);
    if (!Done_) return false;
    // With no passing successor, the answer depends on AssumeTotal and on the implicit self-loop.
    if (succ == 0) {
        if (Undecided()) return false;
        // The self-loop of a state without any arc, when the empty step passes the transition formula.
        if (g_.ArcNum(s) == 0 && g_.IsTauSucc(EmptyStep, tau) && Satis(s, phi)) {
            if (Proofs(f)) WriteXProof(e_, g_, s, 0, 0, f);
            return true;
        }
        return false;
    }
    // The first successor that satisfies phi is the witness, and the search stops there.
    while (succ != 0) {
        if (Satis(succ, phi)) {
            if (Proofs(f)) WriteXProof(e_, g_, s, succ, arc, f);
            return true;
        }
        if (!Done_) return false;
        succ = g_.NextSucc(s, tau, arc);
    }
    return false;
}

bool CtlEval::SatAX(uint32_t s, const CTLNode* f) {
    const CTLNode* phi = f->Operand1.get();
    const TFNode* tau = f->TransitionFormula.get();
    uint32_t arc = 0;
    uint32_t succ = g_.FirstSucc(s, tau, arc);
    if (!Done_) return false;
    // Without passing successors, AX holds vacuously. The exception is an arcless state whose
    // empty step passes tau: its self-loop must satisfy phi.
    if (succ == 0) {
        if (Undecided()) return false;
        if (g_.ArcNum(s) == 0 && g_.IsTauSucc(EmptyStep, tau) && !Satis(s, phi)) {
            // Satis may have returned FALSE because of a stop rather than a refutation, so Done_
            // is checked before a counterexample is written.
            if (!Done_) return false;
            if (Proofs(f)) WriteXProof(e_, g_, s, 0, 0, f);
            return false;
        }
        return true;
    }
    while (succ != 0) {
        if (!Satis(succ, phi)) {
            if (!Done_) return false;
            if (Proofs(f)) WriteXProof(e_, g_, s, succ, arc, f);
            return false;
        }
        succ = g_.NextSucc(s, tau, arc);
    }
    // Done_ is returned rather than TRUE, so a stop during the last successor's check does not
    // count as success.
    return Done_;
}

// The time window of EX[L,H] and AX[L,H] applies to the delay of the start state alone.
bool CtlEval::SatEXlh(uint32_t s, const CTLNode* f) {
    // For example, with window [2,5] a start state of delay 1 fails at once, and no successors are
    // looked at.
    const uint32_t d = g_.Delay(s);
    if (d < f->ulimit || d > f->olimit) return false;
    return SatEX(s, f);
}

bool CtlEval::SatAXlh(uint32_t s, const CTLNode* f) {
    const uint32_t d = g_.Delay(s);
    if (d < f->ulimit || d > f->olimit) return false;
    return SatAX(s, f);
}

} // namespace torv
