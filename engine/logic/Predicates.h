#pragma once
// Predicates: sets of states described by intervals of token counts and clock positions, as a
// disjunction of conjunctions of (possibly negated) atoms. Kept in predicate files, typed in at the
// terminal, checked on a marking.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace torv {

struct Engine;

constexpr uint32_t PredInfinity = 0xFFFFFFFFu; // an upper bound of "oo"

// One atom: the token count (Mark) or the clock position (not Mark) of place Nod lies in [low, upp].
struct AtomR {
    bool Neg = false;
    bool Mark = true;
    uint32_t Nod = 0; // place number (in a coloured net: the place of the unfolded net)
    uint32_t low = 0;
    uint32_t upp = PredInfinity;
    friend bool operator==(const AtomR&, const AtomR&) = default;
};

// One conjunction: its number and its atoms in list order.
struct PrdctR {
    uint32_t Pnr = 0;
    std::vector<AtomR> Ato;
    friend bool operator==(const PrdctR&, const PrdctR&) = default;
};

// The conjunctions in list order; empty: no state satisfies it. A predicate read from a file or the
// terminal has at least one atom in every conjunction.
using Predicate = std::vector<PrdctR>;

// Reads a predicate. An empty FileName asks through the channel dialogue (a file, or the terminal on
// Escape); a named file is read as it is. FALSE when a named file is missing or wrong, or when no
// conjunction was read. Conjunctions without atoms (also those whose clock atoms were skipped in a
// net without time) are dropped while reading.
bool ReadPredicate(Engine& e, Predicate& P, const std::string& FileName);

// Writes P to a predicate file chosen through the channel dialogue.
void WritePredicate(Engine& e, const Predicate& P);

// Parses the text of a predicate file for the loaded net: FALSE for a wrong file (P is then empty).
bool ParsePredicateText(const Engine& e, std::string_view text, Predicate& P);

// Whether the marking and clocks satisfy P, given as functions of the place number; PrNr is the
// number of the first conjunction that holds.
template <class MarkOf, class ClockOf>
bool CheckPredicateWith(const Predicate& P, MarkOf&& markOf, ClockOf&& clockOf, uint32_t& PrNr) {
    for (const PrdctR& c : P) {
        bool holds = true;
        for (const AtomR& a : c.Ato) {
            const uint32_t m = markOf(a.Nod);
            bool v;
            if (a.Mark) {
                v = a.low <= m && m <= a.upp;
            } else if (m == 0) {
                v = true; // an unmarked place has no clock to compare
            } else {
                const uint32_t t = clockOf(a.Nod);
                v = a.low <= t && t <= a.upp;
            }
            if (v == a.Neg) {
                holds = false;
                break;
            }
        }
        if (holds) {
            PrNr = c.Pnr;
            return true;
        }
    }
    return false;
}

// On the marking and clock positions loaded into the net (MARK and Clock of the places).
bool CheckPredicate(const Engine& e, const Predicate& P, uint32_t& PrNr);

// On a marking (and clock positions) indexed by place number; places beyond the vectors count as
// holding 0. For the bad-state test of the state-graph generation.
bool CheckPredicate(const Predicate& P, std::span<const uint32_t> markByPlaceNr,
                    std::span<const uint32_t> clockByPlaceNr, uint32_t& PrNr);

void DeletePredicate(Predicate& P);

} // namespace torv
