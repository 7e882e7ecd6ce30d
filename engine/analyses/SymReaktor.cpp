/*
 * Runs the refinement declared in the header. StartClasses and SplitAll cut the domain ordering.
 * FuelleReaktor then builds positions and class cells for both orderings and queues every class,
 * so it must precede Refine. Refine pops classes from the per-kind work lists and splits the
 * classes their arcs reach, until both lists are empty or the orderings disagree. SplitOff forces
 * a choice of domain and image node, and ReUnify merges later classes back into their parents for
 * backtracking.
 */
#include "engine/analyses/SymReaktor.h"

namespace torv::symm {

void Reaktor::SortArcs() {
    for (int k = 0; k < 2; ++k)
        for (int d = 0; d < 2; ++d)
            for (std::vector<uint32_t>& list : arcsOf[k][d])
                std::sort(list.begin(), list.end(), [&](uint32_t a, uint32_t b) {
                    // The tie-break is the far end, node[1 - d]: the target of a leaving arc, the
                    // source of an entering one.
                    const Arc &x = arcs[a], &y = arcs[b];
                    if (x.label != y.label) return x.label < y.label;
                    return x.node[1 - d] < y.node[1 - d];
                });
}

void Reaktor::StartClasses() {
    for (int k = 0; k < 2; ++k) {
        order_[Dom][k].clear();
        for (uint32_t n = 0; n < exists[k].size(); ++n)
            if (exists[k][n]) order_[Dom][k].push_back(n);
        count_[k] = static_cast<uint32_t>(order_[Dom][k].size());
        cls_[k].clear();
        // An empty kind gets no class, so count - 1 cannot underflow.
        if (count_[k] > 0) cls_[k].push_back(Constraint{0, count_[k] - 1, 0, false});
        ToDo[k].clear();
    }
}

void Reaktor::FuelleReaktor() {
    for (int k = 0; k < 2; ++k) {
        const size_t slots = exists[k].size();
        // Both orderings start identical, so each class holds the same nodes on both sides until
        // refinement tells them apart.
        order_[Img][k] = order_[Dom][k];
        for (int s = 0; s < 2; ++s) {
            pos_[s][k].assign(slots, 0);
            for (uint32_t p = 0; p < count_[k]; ++p) pos_[s][k][order_[s][k][p]] = p;
            cnt_[s][k].assign(slots, 0);
            stampOf_[s][k].assign(slots, 0);
        }
        cellOf_[k].assign(count_[k], 0);
        for (uint32_t c = 0; c < cls_[k].size(); ++c)
            for (uint32_t p = cls_[k][c].first; p <= cls_[k][c].last; ++p) cellOf_[k][p] = c;
        ToDo[k].clear();
        for (uint32_t c = 0; c < cls_[k].size(); ++c) {
            // The flag is cleared first because Push skips classes already flagged.
            cls_[k][c].Changed = false;
            Push(static_cast<Kind>(k), c);
        }
    }
    stamp_ = 0;
}

void Reaktor::Push(Kind k, uint32_t c) {
    if (cls_[k][c].Changed) return;
    cls_[k][c].Changed = true;
    ToDo[k].push_back(c);
}

void Reaktor::ClearWork() {
    for (int k = 0; k < 2; ++k) {
        for (uint32_t c : ToDo[k])
            if (c < cls_[k].size()) cls_[k][c].Changed = false;
        ToDo[k].clear();
    }
}

bool Reaktor::Refine(Kind k) {
    for (;;) {
        if (ToDo[k].empty()) {
            // When one list runs dry the other kind is taken, so places and transitions refine
            // each other.
            k = static_cast<Kind>(1 - k);
            if (ToDo[k].empty()) return true;
        }
        const uint32_t c = ToDo[k].back();
        ToDo[k].pop_back();
        cls_[k][c].Changed = false;
        if (!RefineWith(k, c)) {
            // On failure, both lists are dropped and their Changed flags reset before returning.
            ClearWork();
            return false;
        }
    }
}

// Counts, for every run of equally labelled arcs of the reference class, the arcs each node at the
// far end receives from the class, in both orderings, and cuts the classes met by those counts. The
// members are copied first: a signal arc can make the reference class split itself.
bool Reaktor::RefineWith(Kind k, uint32_t c) {
    // R is a copy because SplitByCount appends to cls_[k], which can move its elements.
    const Constraint R = cls_[k][c];
    for (int s = 0; s < 2; ++s) members_[s].assign(order_[s][k].begin() + R.first, order_[s][k].begin() + R.last + 1);
    for (int d = 0; d < 2; ++d) {
        // Label runs come from the first domain member's list, and positions j..j2 are read in
        // every member's list, so members of a class are expected to share one label sequence.
        const std::vector<uint32_t>& seq = arcsOf[k][d][members_[Dom][0]];
        const int far = 1 - d;
        for (size_t j = 0; j < seq.size();) {
            const uint32_t lab = arcs[seq[j]].label;
            size_t j2 = j;
            while (j2 < seq.size() && arcs[seq[j2]].label == lab) ++j2;
            const Kind ck = arcs[seq[j]].kind[far];
            // A fresh stamp makes the previous run's counters stale without clearing them.
            if (++stamp_ == 0) { // the stamps wrapped round: forget them all
                for (auto& side : stampOf_)
                    for (auto& v : side) std::fill(v.begin(), v.end(), 0);
                stamp_ = 1;
            }
            for (int s = 0; s < 2; ++s) {
                hit_[s].clear();
                for (uint32_t x : members_[s]) {
                    const std::vector<uint32_t>& list = arcsOf[k][d][x];
                    for (size_t i = j; i < j2; ++i) {
                        const uint32_t y = arcs[list[i]].node[far];
                        // The first arrival at y under this stamp resets its counter and records y
                        // in hit_ once.
                        if (stampOf_[s][ck][y] != stamp_) {
                            stampOf_[s][ck][y] = stamp_;
                            cnt_[s][ck][y] = 0;
                            hit_[s].push_back(y);
                        }
                        ++cnt_[s][ck][y];
                    }
                }
            }
            if (!SplitByCount(ck)) return false;
            j = j2;
        }
    }
    return true;
}

// Only the nodes that received arcs move: they go to the end of their class, ascending by count,
// and the class is cut between runs of equal count. A class whose counts differ between the two
// orderings cannot be mapped onto itself: the refinement fails.
bool Reaktor::SplitByCount(Kind k) {
    for (int s = 0; s < 2; ++s) {
        const Side sd = static_cast<Side>(s);
        // Sorting by class, then count, then position fixes the order, so both sides can be
        // compared entry by entry.
        std::sort(hit_[s].begin(), hit_[s].end(), [&](uint32_t x, uint32_t y) {
            const uint32_t cx = ClassOf(sd, k, x), cy = ClassOf(sd, k, y);
            if (cx != cy) return cx < cy;
            if (Cnt(sd, k, x) != Cnt(sd, k, y)) return Cnt(sd, k, x) < Cnt(sd, k, y);
            return pos_[s][k][x] < pos_[s][k][y];
        });
    }
    const std::vector<uint32_t>&D = hit_[Dom], &I = hit_[Img];
    // Any mismatch in size, class or count means no symmetry extends the current choices.
    if (D.size() != I.size()) return false;
    for (size_t i = 0; i < D.size(); ++i)
        if (ClassOf(Dom, k, D[i]) != ClassOf(Img, k, I[i]) || Cnt(Dom, k, D[i]) != Cnt(Img, k, I[i])) return false;
    for (size_t a = 0; a < D.size();) {
        const uint32_t c = ClassOf(Dom, k, D[a]);
        size_t b = a;
        while (b < D.size() && ClassOf(Dom, k, D[b]) == c) ++b;
        const uint32_t first = cls_[k][c].first, last = cls_[k][c].last;
        // The t touched nodes take the last t positions of the class; untouched nodes, count 0,
        // stay before zeroEnd.
        const uint32_t t = static_cast<uint32_t>(b - a), zeroEnd = last + 1 - t; // touched: [zeroEnd, last]
        for (int s = 0; s < 2; ++s) {
            std::vector<uint32_t>& ord = order_[s][k];
            for (size_t i = a; i < b; ++i) {
                const uint32_t y = hit_[s][i], q = zeroEnd + static_cast<uint32_t>(i - a), at = pos_[s][k][y];
                std::swap(ord[at], ord[q]);
                pos_[s][k][ord[at]] = at;
                pos_[s][k][ord[q]] = q;
            }
        }
        bool split = false;
        uint32_t runStart = first;
        // Example: class 10..14 with touched counts 1, 1, 2 gives zeroEnd 12 and counts 0,0,1,1,2.
        // The class is cut at 12 (keeping 10..11), at 14 (new class 12..13) and at 15 (new class
        // 14..14). With every node touched, the loop starts at first + 1.
        for (uint32_t p = std::max(first, zeroEnd) + (zeroEnd == first ? 1 : 0); p <= last + 1; ++p) {
            if (p <= last && p != zeroEnd && Cnt(Dom, k, order_[Dom][k][p - 1]) == Cnt(Dom, k, order_[Dom][k][p]))
                continue;
            // The first run keeps number c; each later run becomes a queued class with parent c.
            if (runStart == first) {
                cls_[k][c].last = p - 1;
            } else {
                const uint32_t nc = static_cast<uint32_t>(cls_[k].size());
                cls_[k].push_back(Constraint{runStart, p - 1, c, false});
                for (uint32_t q = runStart; q < p; ++q) cellOf_[k][q] = nc;
                Push(k, nc);
                split = true;
            }
            runStart = p;
        }
        // A class that shrank is queued again, since as a reference it now reaches fewer nodes.
        if (split) Push(k, c);
        a = b;
    }
    return true;
}

void Reaktor::SplitOff(Kind k, uint32_t c, uint32_t d, uint32_t i) {
    const uint32_t first = cls_[k][c].first, last = cls_[k][c].last;
    // d and i must lie in class c, and c needs two or more nodes, or the remainder first + 1..last
    // is empty.
    const uint32_t node[2] = {d, i};
    for (int s = 0; s < 2; ++s) {
        std::vector<uint32_t>& ord = order_[s][k];
        const uint32_t at = pos_[s][k][node[s]];
        std::swap(ord[at], ord[first]);
        pos_[s][k][ord[at]] = at;
        pos_[s][k][ord[first]] = first;
    }
    cls_[k][c].last = first;
    const uint32_t nc = static_cast<uint32_t>(cls_[k].size());
    cls_[k].push_back(Constraint{first + 1, last, c, false});
    for (uint32_t q = first + 1; q <= last; ++q) cellOf_[k][q] = nc;
    // Both parts are queued so that their arcs refine the other classes.
    Push(k, c);
    Push(k, nc);
}

// Classes are undone newest first; a class created by a split lies inside the range its parent had
// before, so widening the parent restores that range once all its later children are merged back.
void Reaktor::ReUnify(const uint32_t n[2]) {
    // The work lists are cleared while every listed class number still exists.
    ClearWork();
    for (int k = 0; k < 2; ++k) {
        while (cls_[k].size() > n[k]) {
            const Constraint x = cls_[k].back();
            Constraint& p = cls_[k][x.parent];
            p.first = std::min(p.first, x.first);
            p.last = std::max(p.last, x.last);
            // Orderings are left as they are: splits only move nodes within their class's range,
            // so the widened range again holds the parent's nodes, possibly reordered.
            for (uint32_t q = x.first; q <= x.last; ++q) cellOf_[k][q] = x.parent;
            cls_[k].pop_back();
        }
    }
}

} // namespace torv::symm
