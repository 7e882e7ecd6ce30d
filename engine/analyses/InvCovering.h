#pragma once
// The covering decision of an invariant base and the bookkeeping shared by the parts of the invariant
// computation (internal to the invariant module).
#include <cstdint>
#include <string>

#include "engine/firing/BlockVec.h"

namespace torv {

struct Engine;
struct InvBase;

// A stop request reached the invariant computation.
struct InvStopped {};

// The work of one invariant computation: it asks for a stop request at its first step and then after
// every PollUnits units of work (an element visited, a column of a line reduced), so that a stop is seen
// within a fraction of a second however large the net; and it charges its big structures against the engine's memory budget
// (the one the state store fills), which throws std::bad_alloc beyond the budget.
class InvWork {
public:
    static constexpr uint64_t PollUnits = uint64_t{1} << 16;
    explicit InvWork(Engine& e);
    // Counts units of work; throws InvStopped when the poll that falls due finds a stop request.
    void step(uint64_t units) {
        done_ += units;
        if (done_ >= next_) poll();
    }
    MemCharge charge;
    size_t baseBytes = 0; // the part of the charge that the base holds

private:
    void poll();
    Engine& e_;
    uint64_t done_ = 0, next_ = 0;
};

// Decides whether some combination of base is positive on every place (transition) and settles
// property 7 (8) accordingly. A stop request, lack of memory or numbers beyond 64 bits leave the
// property unknown.
void CoveringInv(Engine& e, bool place, const InvBase& base, InvWork& work);

// Writes a line of text to the session report and shows it on the console.
void ReportLine(Engine& e, const std::string& text);

// "place" or "transition".
std::string InvKindWord(bool place);

} // namespace torv
