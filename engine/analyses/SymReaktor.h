#pragma once
// The partition refinement behind the symmetry search. Places and transitions are kept in two
// orderings, the domain ordering (the nodes a symmetry maps) and the image ordering (their images),
// cut into classes that occupy the same positions in both. Refinement splits classes by how many
// arcs of each label they receive from a reference class; a symmetry is read off when both orderings
// are cut into single nodes with equal counts everywhere.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace torv::symm {

enum Kind : uint8_t { PL = 0, TR = 1 };
enum Side : uint8_t { Dom = 0, Img = 1 };
enum Dir : uint8_t { Leaving = 0, Entering = 1 };
enum ArcType : uint8_t { Normal = 1, Condition = 2, Signal = 3 };

// An arc label: arcs are told apart by these four values; eft and lft are 0FFFFFFFFH when unset and
// 0 for arcs that carry no interval.
struct Label {
    uint32_t mult;
    uint8_t type;
    uint32_t eft, lft;
    friend auto operator<=>(const Label&, const Label&) = default;
};

struct Arc {
    uint32_t node[2]; // [0] source, [1] target
    Kind kind[2];
    uint32_t label;   // index into the sorted label table
};

struct Constraint {
    uint32_t first, last; // positions, inclusive
    uint32_t parent;      // the class it was split from
    bool Changed;         // on the work list
};

class Reaktor {
public:
    // The net as the refinement sees it; filled by the caller before StartClasses.
    std::vector<uint8_t> exists[2];                          // by node number
    std::vector<std::vector<uint32_t>> arcsOf[2][2];         // [kind][dir] by node number: arc indices
    std::vector<Arc> arcs;
    std::vector<Label> labels;                               // ascending

    // Sorts every node's arc lists by label (and far end, so equal nets give equal orders).
    void SortArcs();

    // Initial classes, worked on the domain ordering alone: one class of all existing nodes per kind.
    void StartClasses();
    // Cuts every class into maximal runs of equal attribute value, in ascending value; the first run
    // keeps the class, every further run becomes a new class. Only classes whose first node passes
    // `wants` are looked at.
    template <class F, class W> void SplitAll(Kind k, F attr, W wants);
    template <class F> void SplitAll(Kind k, F attr) {
        SplitAll(k, attr, [](uint32_t) { return true; });
    }
    // Copies the domain ordering into the image ordering and puts every class on the work list.
    void FuelleReaktor();

    // Refines until nothing changes, beginning with the work list of kind k. FALSE when domain and
    // image ordering disagree somewhere; the work lists are empty afterwards in both cases.
    bool Refine(Kind k);
    // Splits node d (domain) and node i (image) off the front of class c as a class of their own.
    void SplitOff(Kind k, uint32_t c, uint32_t d, uint32_t i);
    // Undoes every split after the class counts were n[0] places, n[1] transitions.
    void ReUnify(const uint32_t n[2]);

    bool Discrete() const { return cls_[PL].size() == count_[PL] && cls_[TR].size() == count_[TR]; }
    uint32_t ClassCount(Kind k) const { return static_cast<uint32_t>(cls_[k].size()); }
    const Constraint& Class(Kind k, uint32_t c) const { return cls_[k][c]; }
    uint32_t Size(Kind k, uint32_t c) const { return cls_[k][c].last - cls_[k][c].first + 1; }
    uint32_t ClassOf(Kind k, uint32_t node) const { return cellOf_[k][pos_[Dom][k][node]]; }
    uint32_t NodeAt(Side s, Kind k, uint32_t p) const { return order_[s][k][p]; }
    uint32_t NodeCount(Kind k) const { return count_[k]; }

private:
    bool RefineWith(Kind k, uint32_t c);
    bool SplitByCount(Kind k);
    uint32_t ClassOf(Side s, Kind k, uint32_t node) const { return cellOf_[k][pos_[s][k][node]]; }
    void Push(Kind k, uint32_t c);
    void ClearWork();
    uint32_t Cnt(Side s, Kind k, uint32_t node) const {
        return stampOf_[s][k][node] == stamp_ ? cnt_[s][k][node] : 0;
    }

    uint32_t count_[2] = {0, 0};
    std::vector<uint32_t> order_[2][2]; // [side][kind]: position -> node
    std::vector<uint32_t> pos_[2][2];   // [side][kind]: node -> position
    std::vector<uint32_t> cellOf_[2];   // [kind]: position -> class
    std::vector<Constraint> cls_[2];
    std::vector<uint32_t> ToDo[2];
    // Counters per node, valid while their stamp is the current one.
    std::vector<uint32_t> cnt_[2][2], stampOf_[2][2];
    uint32_t stamp_ = 0;
    std::vector<uint32_t> members_[2];
    std::vector<uint32_t> hit_[2]; // nodes counted for the current label, per ordering
    std::vector<uint32_t> sortBuf_;
};

template <class F, class W> void Reaktor::SplitAll(Kind k, F attr, W wants) {
    std::vector<uint32_t>& ord = order_[Dom][k];
    const uint32_t n = static_cast<uint32_t>(cls_[k].size());
    for (uint32_t c = 0; c < n; ++c) {
        const uint32_t first = cls_[k][c].first, last = cls_[k][c].last;
        if (first == last || !wants(ord[first])) continue;
        auto b = ord.begin() + first, e = ord.begin() + last + 1;
        std::stable_sort(b, e, [&](uint32_t x, uint32_t y) { return attr(x) < attr(y); });
        uint32_t runStart = first;
        for (uint32_t p = first + 1; p <= last + 1; ++p) {
            if (p <= last && !(attr(ord[p - 1]) < attr(ord[p]))) continue;
            if (runStart == first) cls_[k][c].last = p - 1;
            else cls_[k].push_back(Constraint{runStart, p - 1, c, false});
            runStart = p;
        }
    }
}

} // namespace torv::symm
