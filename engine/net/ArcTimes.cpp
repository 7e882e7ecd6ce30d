/*
 * Keeps, for each place number, one interval record per output arc of that place, built from the
 * places' output bags, and finds an arc's interval by place and transition. InitArcTim must run
 * before records or GetTime find anything, and ClearArcTim empties the table again.
 */
#include "engine/net/ArcTimes.h"

#include <new>

#include "engine/core/FatalError.h"

namespace torv {

void ArcTimes::InitArcTim(const PETRINET& pn) {
    try {
        byPlace_.assign(static_cast<size_t>(pn.MaxPlaceNr()) + 1, {});
        pn.forEachPlace([&](const NDREC* p) {
            auto& list = byPlace_[p->NR];
            list.reserve(p->SUCC.size());
            // Each record starts with both bounds NotSet, and stays so until it is changed through
            // records.
            for (const auto& e : p->SUCC) list.push_back(IntRec{e.PL, NotSet, NotSet});
        });
    } catch (const std::bad_alloc&) {
        throw FatalError("No space");
    }
    exists_ = true;
}

void ArcTimes::ClearArcTim() {
    byPlace_.clear();
    exists_ = false;
}

std::vector<IntRec>* ArcTimes::records(uint32_t place) {
    return place < byPlace_.size() ? &byPlace_[place] : nullptr;
}

const std::vector<IntRec>* ArcTimes::records(uint32_t place) const {
    return place < byPlace_.size() ? &byPlace_[place] : nullptr;
}

void ArcTimes::GetTime(uint32_t place, uint32_t trans, uint32_t& eft, uint32_t& lft) const {
    eft = lft = NotSet;
    const auto* list = records(place);
    if (!list) return;
    for (const auto& r : *list)
        if (r.trs == trans) {
            eft = r.eft;
            lft = r.lft;
            return;
        }
}

} // namespace torv
