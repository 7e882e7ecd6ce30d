#include "engine/analyses/Invariants.h"

#include <algorithm>
#include <new>
#include <set>
#include <string>

#include "engine/Engine.h"
#include "engine/analyses/InvCovering.h"
#include "engine/analyses/Properties.h"
#include "engine/analyses/Rational.h"
#include "engine/files/SetWriters.h"
#include "engine/firing/StateSpace.h"

namespace torv {

namespace {

// One element of a row of the sparse incidence matrix; col is the index of the column.
struct Elem {
    uint32_t col;
    int64_t val;
};

struct Row {
    uint32_t node;          // zeile: the node number of the row
    std::vector<Elem> els;  // ascending column index, never 0 after clean-up
    bool firstIn(uint32_t c) const { return !els.empty() && els.front().col == c; }
};

struct Matrix {
    std::vector<uint32_t> cols;   // spalte: node number of each column, ascending
    std::vector<int64_t> xzeile;  // pivot row of each column (index into rows), -1 for none
    std::vector<Row> rows;        // in list order
};

// Columns are the places and rows the transitions for place invariants, the other way round for
// transition invariants; the entry of place p and transition t is m(t->p) - m(p->t). Every place is
// entered, a transition only through its arcs; entries that cancel (self-loops) are dropped.
struct Entry {
    uint32_t row, col;
    int64_t val;
};

Matrix BuildMatrix(const Engine& e, bool place, InvWork& work) {
    // The memory of the matrix is charged before it is taken: the entries while they are sorted, and
    // the rows, columns and elements for as long as the matrix lives (given back by Elimination's
    // caller when it is freed).
    size_t arcs = 0;
    e.PN.forEachPlace([&](const NDREC* p) { arcs += p->PRED.size() + p->SUCC.size(); });
    const size_t nodes = size_t{e.PN.NUMPL} + e.PN.NUMTR;
    work.charge.add(arcs * (sizeof(Entry) + sizeof(Elem) + 2 * sizeof(uint32_t)) + nodes * (sizeof(Row) + 16));
    work.step(arcs);
    std::vector<Entry> entries;
    entries.reserve(arcs);
    std::vector<uint32_t> placeNrs, transNrs;
    e.PN.forEachPlace([&](const NDREC* p) {
        placeNrs.push_back(p->NR);
        auto enter = [&](uint32_t t, int64_t v) {
            transNrs.push_back(t);
            entries.push_back(place ? Entry{t, p->NR, v} : Entry{p->NR, t, v});
        };
        for (const BagEntry& b : p->PRED) enter(b.PL, b.MLT);
        for (const BagEntry& b : p->SUCC) enter(b.PL, -static_cast<int64_t>(b.MLT));
    });
    std::sort(transNrs.begin(), transNrs.end());
    transNrs.erase(std::unique(transNrs.begin(), transNrs.end()), transNrs.end());

    Matrix m;
    m.cols = place ? placeNrs : transNrs;
    const std::vector<uint32_t>& rowNrs = place ? transNrs : placeNrs;
    m.xzeile.assign(m.cols.size(), -1);
    m.rows.resize(rowNrs.size());
    for (size_t i = 0; i < rowNrs.size(); ++i) m.rows[i].node = rowNrs[i];

    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
    size_t r = 0;
    for (size_t i = 0; i < entries.size();) {
        int64_t sum = 0;
        size_t j = i;
        for (; j < entries.size() && entries[j].row == entries[i].row && entries[j].col == entries[i].col; ++j)
            sum += entries[j].val; // at most two multiplicities of 32 bits: no overflow
        while (m.rows[r].node != entries[i].row) ++r;
        if (sum != 0) {
            const auto c = std::lower_bound(m.cols.begin(), m.cols.end(), entries[i].col) - m.cols.begin();
            m.rows[r].els.push_back(Elem{static_cast<uint32_t>(c), sum});
        }
        i = j;
    }
    work.charge.give(arcs * sizeof(Entry));
    return m;
}

// Divides all values of a row by their greatest common divisor when it is at least 2.
void DivideByGcd(std::vector<Elem>& els) {
    int64_t g = 0;
    for (const Elem& x : els) {
        g = chk::Gcd(g, x.val);
        if (g == 1) return;
    }
    if (g < 2) return;
    for (Elem& x : els) x.val /= g;
}

// zeilenberechnung: replaces r by a'r - b'p, where a and b are the first values of p and r divided
// by their common divisor, so that the first element cancels.
void ReduceRow(Row& r, const Row& p, InvWork& work) {
    const int64_t a = p.els.front().val, b = r.els.front().val;
    const int64_t g = ggT(a, b);
    const int64_t a1 = a / g, b1 = b / g;
    const size_t before = r.els.size();
    work.step(before + p.els.size());
    work.charge.add((before + p.els.size()) * sizeof(Elem));
    std::vector<Elem> out;
    out.reserve(before + p.els.size());
    size_t i = 0, j = 0;
    while (i < r.els.size() || j < p.els.size()) {
        int64_t v;
        uint32_t c;
        if (j == p.els.size() || (i < r.els.size() && r.els[i].col < p.els[j].col)) {
            c = r.els[i].col;
            v = chk::Mul(a1, r.els[i++].val);
        } else if (i == r.els.size() || p.els[j].col < r.els[i].col) {
            c = p.els[j].col;
            v = chk::Mul(-b1, p.els[j++].val);
        } else {
            c = r.els[i].col;
            v = chk::Sub(chk::Mul(a1, r.els[i++].val), chk::Mul(b1, p.els[j++].val));
        }
        if (v != 0) out.push_back(Elem{c, v});
    }
    DivideByGcd(out);
    work.charge.give(before * sizeof(Elem)); // the old row goes; the new one keeps its reserve
    r.els = std::move(out);
}

// elimination: brings the rows to echelon form column by column and records the pivot rows. The
// pivot of column c is the first row from the head row on whose first element lies in c; it changes
// places with the head row, and every later row starting in c is reduced with it. Rows are found
// through their first column (the positions of the rows starting in each column), so a column costs
// only the rows that start in it.
void Elimination(Matrix& m, InvWork& work) {
    // A row position in a std::set costs a tree node of about 48 bytes.
    work.charge.add(m.cols.size() * sizeof(std::set<size_t>) + m.rows.size() * 48);
    std::vector<std::set<size_t>> starting(m.cols.size());
    for (size_t pos = 0; pos < m.rows.size(); ++pos)
        if (!m.rows[pos].els.empty()) starting[m.rows[pos].els.front().col].insert(pos);
    size_t head = 0;
    for (uint32_t c = 0; c < m.cols.size() && head < m.rows.size(); ++c) {
        work.step(1);
        std::set<size_t>& rows = starting[c];
        if (rows.empty()) continue; // c has no pivot row
        const size_t r = *rows.begin();
        rows.erase(rows.begin());
        if (r != head) {
            const Row& h = m.rows[head]; // starts beyond c, or is empty
            if (!h.els.empty()) {
                std::set<size_t>& hs = starting[h.els.front().col];
                hs.erase(head);
                hs.insert(r);
            }
            std::swap(m.rows[r], m.rows[head]);
        }
        m.xzeile[c] = static_cast<int64_t>(head);
        for (size_t k : rows) {
            ReduceRow(m.rows[k], m.rows[head], work);
            if (!m.rows[k].els.empty()) starting[m.rows[k].els.front().col].insert(k);
        }
        rows.clear();
        ++head;
    }
}

// FindBase: one invariant per column without pivot row, by back substitution through the pivot rows
// with integer values only; each step cancels the common divisor and makes the value of the column
// just solved non-negative, so every invariant is a primitive integer vector.
void FindBase(Engine& e, const Matrix& m, bool place, InvBase& base, InvWork& work) {
    const size_t n = m.cols.size();
    size_t pivotEls = 0;
    for (uint32_t y = 0; y < n; ++y)
        if (m.xzeile[y] >= 0) pivotEls += m.rows[static_cast<size_t>(m.xzeile[y])].els.size();
    work.charge.add(pivotEls * sizeof(uint32_t) + n * (sizeof(std::vector<uint32_t>) + sizeof(int64_t) + 1 + 2 * sizeof(uint32_t)));
    // Going back from x, a pivot column y gets a value other than 0 only when its pivot row has an
    // element in a column that already has one. users[c] lists the pivot columns whose row has an
    // element in column c, so that only those are visited, still in descending order.
    std::vector<std::vector<uint32_t>> users(n);
    for (uint32_t y = 0; y < n; ++y) {
        if (m.xzeile[y] < 0) continue;
        const Row& R = m.rows[static_cast<size_t>(m.xzeile[y])];
        for (size_t i = 1; i < R.els.size(); ++i) users[R.els[i].col].push_back(y);
    }
    std::vector<int64_t> loesung(n, 0);
    std::vector<char> queued(n, 0);
    std::vector<uint32_t> support; // the columns whose value is not 0
    std::vector<uint32_t> heap;    // pivot columns still to visit, the largest first
    auto activate = [&](uint32_t c) {
        for (uint32_t y : users[c])
            if (!queued[y]) {
                queued[y] = 1;
                heap.push_back(y);
                std::push_heap(heap.begin(), heap.end());
            }
    };
    // Each invariant of the base is charged as it is stored; the charge lasts for the computation.
    auto store = [&](InvRec&& inv) {
        const size_t bytes = sizeof(InvRec) + inv.entries.size() * sizeof(inv.entries[0]);
        work.charge.add(bytes);
        work.baseBytes += bytes;
        base.invs.push_back(std::move(inv));
    };
    uint32_t k = 1;
    for (uint32_t x = 0; x < n; ++x) {
        if (m.xzeile[x] >= 0) continue;
        work.step(1);
        support.assign(1, x);
        loesung[x] = 1;
        activate(x);
        while (!heap.empty()) {
            std::pop_heap(heap.begin(), heap.end());
            const uint32_t y = heap.back();
            heap.pop_back();
            queued[y] = 0;
            const Row& R = m.rows[static_cast<size_t>(m.xzeile[y])];
            work.step(R.els.size());
            int64_t sum = 0;
            for (size_t i = 1; i < R.els.size() && R.els[i].col <= x; ++i)
                if (loesung[R.els[i].col] != 0) sum = chk::Sub(sum, chk::Mul(R.els[i].val, loesung[R.els[i].col]));
            if (sum == 0) continue;
            // The values so far are multiplied by a, then all of them and sum are divided by their
            // greatest common divisor d and the sign is made positive at y. The values so far have
            // no common divisor (each step leaves them so), hence d = gcd(sum, a), and the values
            // so far are simply multiplied by f = +-a/d.
            const int64_t a = R.els.front().val;
            const int64_t d = chk::Gcd(sum, a);
            const int64_t sign = sum / d < 0 ? -1 : 1;
            const int64_t f = sign * (a / d);
            if (f == -1)
                for (uint32_t c : support) loesung[c] = -loesung[c]; // the range is symmetric
            else if (f != 1)
                for (uint32_t c : support) loesung[c] = chk::Mul(loesung[c], f);
            loesung[y] = sign * (sum / d);
            support.push_back(y);
            activate(y);
        }
        InvRec inv;
        inv.INr = k++;
        work.step(support.size());
        std::sort(support.begin(), support.end());
        inv.entries.reserve(support.size());
        for (uint32_t c : support) {
            inv.entries.emplace_back(m.cols[c], loesung[c]);
            loesung[c] = 0;
        }
        store(std::move(inv));
    }
    if (place) return;
    // Transitions without arcs are no column of the matrix; each is an invariant of its own.
    e.PN.forEachTrans([&](const NDREC* t) {
        if (t->NUMPRE != 0 || t->NUMSUC != 0) return;
        work.step(1);
        InvRec inv;
        inv.INr = k++;
        inv.entries.emplace_back(t->NR, 1);
        store(std::move(inv));
    });
}

// AnalyseInv: the empty base settles the property to no; otherwise the nodes covered by the
// semipositive invariants are listed unless the covering is known already.
void AnalyseInv(Engine& e, bool place, const InvBase& base) {
    const uint32_t property = place ? prop::PInvariantCovered : prop::TInvariantCovered;
    if (base.empty()) {
        ReportLine(e, place ? "There are no place-invariants." : "There are no transition-invariants.");
        SetProp(e, property, 'N');
        return;
    }
    if (GetProp(e, property) == 'Y') return;
    PTREC covered;
    for (const InvRec& inv : base.invs)
        if (inv.Semipositive())
            for (const auto& [nr, v] : inv.entries) INEXCL(covered, nr, true);
    e.io.WRITESTRING(place ? "Covered (bounded) places:" : "Covered transitions:");
    if (!covered.empty()) {
        const bool names = place ? e.opts.PNA : e.opts.TNA;
        const bool colours = place ? e.opts.PCL : e.opts.TCL;
        WRCOLSET(e, place, names, colours, 0, 4, covered);
    }
    e.io.WRITELN();
}

} // namespace

int64_t InvRec::Vec(uint32_t nr) const {
    auto it = std::lower_bound(entries.begin(), entries.end(), nr,
                               [](const std::pair<uint32_t, int64_t>& x, uint32_t v) { return x.first < v; });
    return it != entries.end() && it->first == nr ? it->second : 0;
}

bool InvRec::Semipositive() const {
    return std::none_of(entries.begin(), entries.end(), [](const auto& x) { return x.second < 0; });
}

InvWork::InvWork(Engine& e) : charge(Space(e).budget), e_(e) {}

void InvWork::poll() {
    next_ = done_ + PollUnits;
    if (e_.io.QTOEND()) throw InvStopped{};
}

void ReportLine(Engine& e, const std::string& text) {
    e.io.WRITESTRING(text);
    e.io.WRITELN();
    e.io.WriteText(text);
    e.io.WriteLn();
}

std::string InvKindWord(bool place) { return place ? "place" : "transition"; }

bool AutoINVARIANTS(Engine& e, bool place, bool /*matrixzeigen*/, InvBase& base) {
    ReturnBase(base);
    if (!e.TORVSTATE.didPreAnalysis) return false;
    InvWork work(e);
    bool building = true;
    try {
        Matrix m = BuildMatrix(e, place, work);
        building = false;
        Elimination(m, work);
        FindBase(e, m, place, base, work);
    } catch (const std::bad_alloc&) {
        ReturnBase(base);
        e.io.WriteText(building ? " no memory free" : " No space");
        e.io.WriteLn();
        return false;
    } catch (const InvOverflow&) {
        ReturnBase(base);
        ReportLine(e, "Arithmetic overflow: the " + InvKindWord(place) + "-invariants need numbers beyond 64 bits.");
        return false;
    } catch (const InvStopped&) {
        ReturnBase(base);
        ReportLine(e, "Computation of " + InvKindWord(place) + "-invariants stopped.");
        return false;
    }
    // The matrix and the work arrays are gone: only the base stays charged while the covering runs.
    work.charge.give(work.charge.bytes() - work.baseBytes);
    const uint32_t property = place ? prop::PInvariantCovered : prop::TInvariantCovered;
    if (!base.empty() && GetProp(e, property) == '?') CoveringInv(e, place, base, work);
    AnalyseInv(e, place, base);
    return true;
}

void AutoOutputInv(Engine& e, bool place, char format, const InvBase& base) {
    ReadWrite& io = e.io;
    io.WRITESTRING(place ? "Place-invariants of net" : "Transition-invariants of net");
    io.WRITECARD(e.PN.NETNR, 1);
    io.WRITE('.');
    io.WRITESTRING(PadName(e.PN.NETNAME));
    io.WRITE(':');
    io.WRITELN();
    if (base.empty()) return;

    const bool blanks = format == 'Z' || e.opts.format == 'Z';
    const bool coloured = e.opts.TOKTYP == 'C';
    const uint32_t maxNr = place ? e.PN.MaxPlaceNr() : e.PN.MaxTransNr();
    const uint32_t w = std::max<uint32_t>(ReadWrite::BREITE(maxNr), 3);
    // Wraps before a node at which the running count exceeds the line.
    uint32_t count = 9;
    auto wrap = [&] {
        if (count > 80) {
            io.WRITELN();
            io.WRITESTRING("    |");
            count = 9;
        }
        count += w;
    };

    io.WRITELN();
    io.WRITESTRING("Nr. |");
    e.PN.forEachNode(place, [&](const NDREC* n) {
        wrap();
        io.WRITECARD(coloured && n->FATHER ? n->FATHER->ENR : n->NR, w);
    });
    io.WRITELN();
    const uint32_t nodes = place ? e.PN.NUMPL : e.PN.NUMTR;
    io.WRITESTRING(std::string(std::min<uint64_t>(uint64_t{w} * nodes + 5, 78), '~'));
    io.WRITELN();
    const uint64_t listed = nodes == 0 ? base.invs.size()
                                       : std::min<uint64_t>(base.invs.size(), std::max<uint64_t>(1, InvTableEntries / nodes));
    for (size_t i = 0; i < listed; ++i) {
        const InvRec& inv = base.invs[i];
        io.WRITECARD(inv.INr, 4);
        io.WRITE('|');
        count = 9;
        auto it = inv.entries.begin();
        e.PN.forEachNode(place, [&](const NDREC* n) {
            wrap();
            while (it != inv.entries.end() && it->first < n->NR) ++it;
            const int64_t v = it != inv.entries.end() && it->first == n->NR ? it->second : 0;
            if (v == 0 && blanks) io.WRITESTRING(std::string(w, ' '));
            else io.WRITEINT(v, w);
        });
        if (inv.Semipositive()) io.WRITESTRING(" +");
        io.WRITELN();
    }
    io.WRITELN();
    if (listed < base.invs.size())
        ReportLine(e, "Only the first " + std::to_string(listed) + " of the " + std::to_string(base.invs.size()) + " " +
                          InvKindWord(place) + "-invariants are listed.");
}

void ReturnBase(InvBase& base) { base.invs.clear(); }

} // namespace torv
