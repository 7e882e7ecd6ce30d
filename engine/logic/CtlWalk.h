#pragma once
// The depth-first walk that every path search of the checker shares: cur is the state being
// expanded, succ its candidate successor (0: none left), arc the arc between them and time the
// moment at which that arc's step fires, counted from the start state. To descend is to push
// (cur, succ, arc, time) and go on from succ; to skip is to take cur's next successor; to backtrack
// is to pop an entry, which restores cur, succ, arc and time, and skip.
#include "engine/logic/CtlCheck.h"
#include "engine/logic/CtlEval.h"
#include "engine/logic/CtlProof.h"

namespace torv {

class CtlEval::Walk {
public:
    Walk(CtlEval& c, const CTLNode* f) : c_(c), f_(f), tau_(f->TransitionFormula.get()), m_(c.MarksOf(f)) {}
    ~Walk() {
        for (const stackel& x : path) clear(x.state);
        for (uint32_t x : m_.touched) clear(x);
        m_.touched.clear();
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    void Start(uint32_t s0) {
        cur = s0;
        time = c_.g_.Delay(s0);
        succ = c_.g_.FirstSucc(s0, tau_, arc);
    }
    bool OnPath(uint32_t x) const { return x == cur || has(x, OnPathBit); }
    bool Visited(uint32_t x) const { return has(x, VisitedBit); }
    void Visit(uint32_t x) {
        set(x, VisitedBit);
        m_.touched.push_back(x);
    }
    void Skip() { succ = c_.g_.NextSucc(cur, tau_, arc); }
    void Descend() {
        path.push_back({cur, succ, arc, time});
        set(cur, OnPathBit);
        cur = succ;
        succ = c_.g_.FirstSucc(cur, tau_, arc);
        if (succ != 0) time += c_.g_.Delay(cur);
    }
    // Pops the newest entry: cur, succ, arc and time are those of the moment it was pushed.
    bool Pop() {
        if (path.empty()) return false;
        const stackel x = path.back();
        path.pop_back();
        unset(x.state, OnPathBit);
        cur = x.state;
        succ = x.succst;
        arc = x.Anum;
        time = x.Del;
        return true;
    }
    bool Backtrack() {
        if (!Pop()) return false;
        Skip();
        return true;
    }
    // ReturnLoop: pops every entry and records sat at the state each one went on to.
    void ReturnLoop(bool sat) {
        while (c_.Done_ && Pop()) c_.UpDate(succ, f_, sat);
    }
    // Records value at every state this search visited (it was exhausted, so they all share it).
    void RecordVisited(bool value) {
        for (uint32_t x : m_.touched) c_.UpDate(x, f_, value);
    }

    // Ends the search with sat decided at (cur, succ, arc): its path proof, sat recorded along the
    // path; the search's result.
    bool Conclude(bool sat, bool finite) {
        PathProof(sat, finite);
        ReturnLoop(sat);
        return sat && c_.Done_;
    }

    // Proofs of the decision at (cur, succ, arc).
    void PathProof(bool sat, bool finite) const {
        if (c_.Proofs(f_)) WriteProof(c_.e_, c_.g_, path, cur, succ, arc, f_, sat, finite);
    }
    void SingleProof(bool sat, bool finite) const {
        if (c_.Proofs(f_)) WriteEmptyProof(c_.e_, c_.g_, cur, f_, sat, finite);
    }

    const TFNode* Tau() const { return tau_; }

    PathStack path;
    uint32_t cur = 0, succ = 0, arc = 0;
    uint64_t time = 0;

private:
    static constexpr uint8_t OnPathBit = 1, VisitedBit = 2;
    bool has(uint32_t x, uint8_t b) const { return x < m_.flag.size() && (m_.flag[x] & b); }
    void set(uint32_t x, uint8_t b) {
        if (x >= m_.flag.size()) m_.flag.resize(std::max<size_t>(x + 1, m_.flag.size() * 2), 0);
        m_.flag[x] |= b;
    }
    void unset(uint32_t x, uint8_t b) {
        if (x < m_.flag.size()) m_.flag[x] &= static_cast<uint8_t>(~b);
    }
    void clear(uint32_t x) {
        if (x < m_.flag.size()) m_.flag[x] = 0;
    }

    CtlEval& c_;
    const CTLNode* f_;
    const TFNode* tau_;
    Marks& m_;
};

// What an operator's search tells the walk at an event: skip the candidate (after a dead end:
// backtrack), descend to it, or stop the search with a value.
struct CtlEval::Decision {
    enum Kind : uint8_t { Skip, Descend, Stop } kind = Skip;
    bool value = false;
};

// Defaults of a search policy: nothing to do before the loop or when a state's successors are done.
struct CtlEval::PolicyBase {
    static Decision Skip() { return {Decision::Skip, false}; }
    static Decision Descend() { return {Decision::Descend, false}; }
    static Decision Stop(bool v) { return {Decision::Stop, v}; }
    Decision Begin(Walk&) { return Skip(); }
    void Finished(Walk&) {}
};

// The walk of every path search. The policy P says what each event means for its operator:
//   NoSuccessor(w)     the start state has no successor: the search's value;
//   Begin(w)           before the loop (Stop ends the search);
//   Candidate(w, succ) what to do with the candidate successor of cur;
//   DeadEnd(w)         the state just descended to has no successor (Skip: backtrack);
//   Finished(w)        cur's successors are exhausted, before backtracking from it;
//   Exhausted(w)       the stack is empty and cur exhausted: the search's value.
// A search stopped or out of memory (Done cleared) ends with FALSE; a state without successors
// leaves the check undecided unless AssumeTotal holds.
template <class P>
bool CtlEval::Search(uint32_t s0, const CTLNode* f, P&& p) {
    Walk w(*this, f);
    w.Start(s0);
    if (!Done_) return false;
    if (w.succ == 0) return p.NoSuccessor(w);
    if (const Decision d = p.Begin(w); d.kind == Decision::Stop) return d.value;
    for (;;) {
        if (!Done_) return false;
        if (w.succ == 0) {
            p.Finished(w);
            if (w.Backtrack()) continue;
            return p.Exhausted(w);
        }
        const Decision d = p.Candidate(w, w.succ);
        if (d.kind == Decision::Stop) return d.value;
        if (d.kind == Decision::Skip) {
            w.Skip();
            continue;
        }
        w.Descend();
        if (!Done_) return false;
        if (w.succ == 0) {
            if (Undecided()) return false;
            const Decision end = p.DeadEnd(w);
            if (end.kind == Decision::Stop) return end.value;
            w.Backtrack();
        }
    }
}

} // namespace torv
