#include "engine/analyses/InvCovering.h"

#include <algorithm>
#include <new>
#include <vector>

#include "engine/Engine.h"
#include "engine/analyses/Invariants.h"
#include "engine/analyses/Properties.h"
#include "engine/analyses/Rational.h"

namespace torv {

namespace {

// Missing memory (or an impossible simplex step) ended the decision; the property stays unknown.
struct Abandoned {};

// A work line: a copy of an invariant over the compact column index (the position of the node in
// AllSp).
struct Line {
    uint32_t Nr = 0;
    std::vector<int64_t> Elem;
};

struct ColumnTest {
    bool NullSp = false;
    bool NegSp = false;
    bool PosSum = true;
};

int64_t LineGcd(const std::vector<int64_t>& v) {
    int64_t g = 0;
    for (int64_t x : v)
        if (x != 0 && (g = chk::Gcd(g, x)) == 1) return 1;
    return g;
}

void DivideLine(std::vector<int64_t>& v) {
    const int64_t g = LineGcd(v);
    if (g >= 2)
        for (int64_t& x : v) x /= g;
}

// The covering sum of DisplayCover: the lines are added one after the other, the sum divided by the
// greatest common divisor of its entries after each line.
struct CoverSum {
    explicit CoverSum(size_t n) : sum(n, 0), plain(n, 0) {}
    void add(size_t c, int64_t v) {
        sum[c] = chk::Add(sum[c], v);
        plain[c] = chk::Add(plain[c], v);
    }
    void endLine() { DivideLine(sum); }
    std::vector<int64_t> sum, plain;
};

class Covering {
public:
    Covering(Engine& e, bool place, InvWork& work) : e_(e), place_(place), work_(work) {}
    void Decide(const InvBase& base);

private:
    int FirstColumnTest(const InvBase& base);
    ColumnTest SpaltenPruefen();
    void Diagonalisiere();
    void SemiposZeilenStreichen();
    void SemiposSpaltenStreichen();
    void Reduce();
    bool SimplexEntscheidung();
    void DisplayCover(CoverSum& s);
    void DisplayCover();
    void Settle(char x) { SetProp(e_, place_ ? prop::PInvariantCovered : prop::TInvariantCovered, x); }

    Engine& e_;
    const bool place_;
    InvWork& work_;
    std::vector<uint32_t> AllSp;   // node numbers of all places (transitions), ascending
    std::vector<char> Spalten;     // columns still in question, by compact index
    std::vector<Line> lines;
};

ColumnTest Covering::SpaltenPruefen() {
    ColumnTest t;
    for (size_t c = 0; c < Spalten.size(); ++c) {
        if (!Spalten[c]) continue;
        work_.step(lines.size());
        int64_t sum = 0;
        bool positive = false, nonZero = false;
        for (const Line& L : lines) {
            const int64_t v = L.Elem[c];
            sum = chk::Add(sum, v);
            positive = positive || v > 0;
            nonZero = nonZero || v != 0;
        }
        if (!nonZero) {
            t.NullSp = t.NegSp = true;
            t.PosSum = false;
            return t;
        }
        if (!positive) t.NegSp = true;
        if (sum <= 0) t.PosSum = false;
    }
    return t;
}

// Makes every line the only one that is not 0 in a column of its own (its pivot column), with a
// positive entry there. The pivot columns leave Spalten; the lines done come out in reverse order.
void Covering::Diagonalisiere() {
    std::vector<Line> done;
    for (size_t l = 0; l < lines.size(); ++l) {
        Line& P = lines[l];
        work_.step(P.Elem.size());
        size_t i = 0;
        while (i < P.Elem.size() && P.Elem[i] == 0) ++i;
        if (i == P.Elem.size()) continue; // a zero line covers nothing; a base never has one
        if (P.Elem[i] < 0)
            for (int64_t& x : P.Elem) x = -x;
        const int64_t p = P.Elem[i];
        auto makeZero = [&](Line& L) {
            const int64_t f = L.Elem[i];
            work_.step(f == 0 ? 1 : L.Elem.size());
            if (f == 0) return;
            for (size_t c = 0; c < L.Elem.size(); ++c)
                if (L.Elem[c] != 0 || P.Elem[c] != 0) L.Elem[c] = chk::Sub(chk::Mul(p, L.Elem[c]), chk::Mul(f, P.Elem[c]));
            DivideLine(L.Elem);
        };
        for (size_t k = l + 1; k < lines.size(); ++k) makeZero(lines[k]);
        for (Line& L : done) makeZero(L);
        Spalten[i] = 0;
        done.push_back(std::move(P));
    }
    std::reverse(done.begin(), done.end());
    lines = std::move(done);
}

// A line without a negative entry in Spalten can be added with any weight: the columns where it is
// positive are covered by it, and the line is no longer needed.
void Covering::SemiposZeilenStreichen() {
    for (bool removed = true; removed;) {
        removed = false;
        for (size_t l = 0; l < lines.size();) {
            work_.step(Spalten.size());
            bool negative = false;
            for (size_t c = 0; c < Spalten.size() && !negative; ++c) negative = Spalten[c] && lines[l].Elem[c] < 0;
            if (negative) {
                ++l;
                continue;
            }
            for (size_t c = 0; c < Spalten.size(); ++c)
                if (lines[l].Elem[c] > 0) Spalten[c] = 0;
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(l));
            removed = true;
        }
    }
}

void Covering::SemiposSpaltenStreichen() {
    for (size_t c = 0; c < Spalten.size(); ++c) {
        if (!Spalten[c]) continue;
        work_.step(lines.size());
        bool negative = false;
        for (const Line& L : lines) negative = negative || L.Elem[c] < 0;
        Spalten[c] = negative;
    }
}

void Covering::Reduce() {
    std::vector<Line> kept;
    for (Line& L : lines) {
        work_.step(kept.size() * Spalten.size() + 1);
        const bool repeated = std::any_of(kept.begin(), kept.end(), [&](const Line& K) {
            for (size_t c = 0; c < Spalten.size(); ++c)
                if (Spalten[c] && K.Elem[c] != L.Elem[c]) return false;
            return true;
        });
        if (!repeated) kept.push_back(std::move(L));
    }
    lines = std::move(kept);
}

// Phase one of the simplex method in exact rationals: is there lambda >= 0 with
// sum_l lambda_l * Line_l[c_k] >= 1 for every column c_k of Spalten? Entry 0 of the extra row is the
// sum of the artificial variables; the answer is yes exactly when it can be brought to 0.
bool Covering::SimplexEntscheidung() {
    std::vector<uint32_t> cs;
    for (size_t c = 0; c < Spalten.size(); ++c)
        if (Spalten[c]) cs.push_back(static_cast<uint32_t>(c));
    const size_t m = lines.size(), n = cs.size(), width = 2 * n + m + 1;
    struct Zeile {
        size_t Nr;
        std::vector<RATIONAL> Elem;
    };
    std::vector<Zeile> rows; // in list order: the constraint row built last comes first
    std::vector<RATIONAL> extra;
    try {
        work_.charge.add((n + 1) * (width * sizeof(RATIONAL) + sizeof(Zeile)));
        rows.reserve(n);
        for (size_t k = n; k >= 1; --k) {
            Zeile z{m + n + k, std::vector<RATIONAL>(width)};
            z.Elem[0] = Ratio(1);
            for (size_t l = 0; l < m; ++l) z.Elem[l + 1] = Ratio(lines[l].Elem[cs[k - 1]]);
            z.Elem[m + k] = Ratio(-1);
            z.Elem[m + n + k] = Ratio(1);
            rows.push_back(std::move(z));
        }
        lines.clear();
        extra.assign(width, RATIONAL{});
    } catch (const std::bad_alloc&) {
        e_.io.WriteText("Sorry, not enough space available.");
        e_.io.WriteLn();
        throw Abandoned{};
    }
    for (size_t j = 0; j < width; ++j) {
        RATIONAL s;
        for (const Zeile& z : rows) A(s, z.Elem[j], s);
        extra[j] = s;
        if (j > m + n) S(extra[j], Ratio(1), extra[j]); // the cost of an artificial variable
    }

    // The rule of the largest entry can cycle on degenerate pivots; after a long run of pivots that
    // do not lower the sum of the artificial variables the choice turns to Bland's rule (smallest
    // index in and out), which always ends. The optimum, and so the answer, is the same.
    bool bland = false;
    size_t degenerate = 0;
    auto pivotColumn = [&]() -> size_t {
        size_t best = 0;
        for (size_t j = width - 1; j >= 1; --j) {
            if (extra[j].z <= 0) continue;
            if (bland || best == 0 || Kg(extra[best], extra[j])) best = j;
        }
        return best;
    };
    auto reduce = [&](std::vector<RATIONAL>& row, const std::vector<RATIONAL>& piv, size_t j) {
        if (row[j].z == 0) return;
        RATIONAL f, t;
        D(row[j], piv[j], f);
        for (size_t c = 0; c < width; ++c) {
            if (piv[c].z == 0) continue;
            M(f, piv[c], t);
            S(row[c], t, row[c]);
        }
    };

    for (size_t j = pivotColumn(); j != 0;) {
        size_t r = rows.size();
        RATIONAL best, ratio;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].Elem[j].z <= 0) continue;
            D(rows[i].Elem[0], rows[i].Elem[j], ratio);
            const bool better = r == rows.size() || (Kg(ratio, best) && !(bland && G(ratio, best) && rows[i].Nr > rows[r].Nr));
            if (better) {
                r = i;
                best = ratio;
            }
        }
        if (r == rows.size()) throw Abandoned{}; // unbounded: impossible for a phase-one problem
        const RATIONAL before = extra[0];
        reduce(extra, rows[r].Elem, j);
        if (G(before, extra[0]) && ++degenerate > width) bland = true;
        else if (!G(before, extra[0])) degenerate = 0;
        const size_t next = pivotColumn();
        if (next == 0) break;
        for (size_t i = 0; i < rows.size(); ++i) {
            work_.step(width);
            if (i != r) reduce(rows[i].Elem, rows[r].Elem, j);
        }
        const RATIONAL p = rows[r].Elem[j];
        for (RATIONAL& x : rows[r].Elem) D(x, p, x);
        rows[r].Nr = j;
        j = next;
    }
    return extra[0].z == 0;
}

// Settles the covering and writes the sum of all lines as a covering invariant.
void Covering::DisplayCover() {
    CoverSum s(AllSp.size());
    for (const Line& L : lines) {
        work_.step(L.Elem.size());
        for (size_t c = 0; c < L.Elem.size(); ++c)
            if (L.Elem[c] != 0) s.add(c, L.Elem[c]);
        s.endLine();
    }
    DisplayCover(s);
}

void Covering::DisplayCover(CoverSum& s) {
    Settle('Y');
    std::vector<int64_t>& sum = s.sum;
    // Dividing after each addition weights the lines unequally, and the weighted sum need not be
    // positive; the plain sum is, whenever the column test found positive sums.
    if (std::any_of(sum.begin(), sum.end(), [](int64_t x) { return x <= 0; })) {
        DivideLine(s.plain);
        sum = s.plain;
    }
    ReadWrite& io = e_.io;
    io.WRITESTRING("Covering " + InvKindWord(place_) + "-invariant:");
    io.WRITELN();
    const uint32_t w = ReadWrite::BREITE(AllSp.back());
    uint32_t count = w + 6;
    auto wrap = [&] {
        count += w;
        if (count > 80) {
            io.WRITELN();
            io.WRITESTRING("    |");
            count = w + 6;
        }
    };
    io.WRITESTRING("Nr. |");
    for (uint32_t nr : AllSp) {
        io.WRITECARD(nr, w);
        wrap();
    }
    io.WRITELN();
    io.WRITESTRING(std::string(std::min<uint64_t>(uint64_t{w} * AllSp.size() + 5, 78), '~'));
    io.WRITELN();
    io.WRITECARD(0, 4);
    io.WRITE('|');
    count = w + 6;
    for (int64_t v : sum) {
        io.WRITEINT(v, w);
        wrap();
    }
    io.WRITELN();
    io.WRITELN();
}

// Column test over all columns on the base itself (the first test of the decision): 0 when a column is
// 0 in every invariant, 1 when every column sums to a positive number, 2 when it settles nothing. It
// needs only the column sums, so a base that it settles, such as one of many invariants of a node each,
// is never copied into work lines over all columns. Overflow is reported for the first column in
// ascending order, as the test over work lines does.
int Covering::FirstColumnTest(const InvBase& base) {
    const size_t n = AllSp.size();
    work_.charge.add(n * (sizeof(int64_t) + 3));
    std::vector<int64_t> sum(n, 0);
    std::vector<char> nonZero(n, 0), overflow(n, 0);
    for (const InvRec& inv : base.invs) {
        work_.step(inv.entries.size() + 1);
        for (auto [nr, v] : inv.entries) {
            auto it = std::lower_bound(AllSp.begin(), AllSp.end(), nr);
            if (it == AllSp.end() || *it != nr) continue;
            const size_t c = static_cast<size_t>(it - AllSp.begin());
            nonZero[c] = 1;
            if (overflow[c]) continue;
            try {
                sum[c] = chk::Add(sum[c], v);
            } catch (const InvOverflow&) {
                overflow[c] = 1;
            }
        }
    }
    bool posSum = true;
    for (size_t c = 0; c < n; ++c) {
        if (overflow[c]) throw InvOverflow();
        if (!nonZero[c]) return 0;
        if (sum[c] <= 0) posSum = false;
    }
    if (!posSum) return 2;
    CoverSum s(n);
    for (const InvRec& inv : base.invs) {
        work_.step(inv.entries.size() + n / 64 + 1);
        for (auto [nr, v] : inv.entries) {
            auto it = std::lower_bound(AllSp.begin(), AllSp.end(), nr);
            if (it != AllSp.end() && *it == nr) s.add(static_cast<size_t>(it - AllSp.begin()), v);
        }
        s.endLine();
    }
    DisplayCover(s);
    return 1;
}

void Covering::Decide(const InvBase& base) {
    // The columns are taken from the net itself: they are the pre-analysis's ALLPL (ALLTR) whenever
    // that one is current, and stay right when it stopped early or belongs to an earlier net.
    e_.PN.forEachNode(place_, [&](const NDREC* n) { AllSp.push_back(n->NR); });
    if (AllSp.empty()) return;
    Spalten.assign(AllSp.size(), 1);
    const int first = FirstColumnTest(base);
    if (first == 0) return Settle('N');
    if (first == 1) return; // settled and shown

    // Work lines over all columns, charged before they are made.
    try {
        work_.charge.add(base.invs.size() * (AllSp.size() * sizeof(int64_t) + sizeof(Line)));
        lines.reserve(base.invs.size());
        for (const InvRec& inv : base.invs) {
            work_.step(AllSp.size());
            Line L{inv.INr, std::vector<int64_t>(AllSp.size(), 0)};
            for (auto [nr, v] : inv.entries) {
                auto it = std::lower_bound(AllSp.begin(), AllSp.end(), nr);
                if (it != AllSp.end() && *it == nr) L.Elem[static_cast<size_t>(it - AllSp.begin())] = v;
            }
            lines.push_back(std::move(L));
        }
    } catch (const std::bad_alloc&) {
        e_.io.WriteText("Sorry, not enough space.");
        e_.io.WriteLn();
        return;
    }

    Diagonalisiere();
    ColumnTest t = SpaltenPruefen();
    if (t.NegSp) return Settle('N');
    if (t.PosSum) return DisplayCover();

    Spalten.assign(AllSp.size(), 1); // the pivot columns come back
    SemiposZeilenStreichen();
    if (lines.empty() || std::none_of(Spalten.begin(), Spalten.end(), [](char c) { return c != 0; }))
        return Settle('Y');
    SemiposSpaltenStreichen();
    Reduce();
    Settle(SimplexEntscheidung() ? 'Y' : 'N');
}

} // namespace

void CoveringInv(Engine& e, bool place, const InvBase& base, InvWork& work) {
    // Whatever the decision charges is given back when it ends; the base stays charged.
    const size_t before = work.charge.bytes();
    Covering c(e, place, work);
    try {
        c.Decide(base);
    } catch (const Abandoned&) {
    } catch (const InvStopped&) {
        // A stop request leaves the property unknown; the base stands and is written.
    } catch (const std::bad_alloc&) {
        e.io.WriteText("Sorry, not enough space.");
        e.io.WriteLn();
    } catch (const InvOverflow&) {
        ReportLine(e, "Arithmetic overflow: the covering by " + InvKindWord(place) + "-invariants is not decided.");
    }
    work.charge.give(work.charge.bytes() - before);
}

} // namespace torv
