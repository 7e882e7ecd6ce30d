#pragma once
// Time intervals [eft, lft] of the arcs from places to transitions.
#include <cstdint>
#include <vector>

#include "engine/net/PetriNet.h"

namespace torv {

struct IntRec {
    uint32_t trs = 0;
    uint32_t eft = NotSet;
    uint32_t lft = NotSet;
};

class ArcTimes {
public:
    bool exists() const { return exists_; }
    // One record per arc from a place to a transition, in the order of the place's output bag, both
    // bounds not set.
    void InitArcTim(const PETRINET& pn);
    void ClearArcTim();
    // The interval of an arc; both NotSet without a record.
    void GetTime(uint32_t place, uint32_t trans, uint32_t& eft, uint32_t& lft) const;
    std::vector<IntRec>* records(uint32_t place);
    const std::vector<IntRec>* records(uint32_t place) const;

private:
    bool exists_ = false;
    std::vector<std::vector<IntRec>> byPlace_;
};

} // namespace torv
