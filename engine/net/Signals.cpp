#include "engine/net/Signals.h"

#include <new>

namespace torv {

std::optional<SignalClosure> SigTransitiv(const PETRINET& pn) {
    try {
        SignalClosure c(static_cast<size_t>(pn.MaxTransNr()) + 1);
        pn.forEachTrans([&](const NDREC* p) {
            for (uint32_t r : p->SIG) StepInsert(p->NR, c[r]);
        });
        // Propagate along the signal arcs until nothing changes. A worklist keeps this near-linear in
        // the size of the closure: when the step of p grows, every sender of p must take it over.
        std::vector<uint32_t> work;
        std::vector<bool> queued(c.size(), false);
        pn.forEachTrans([&](const NDREC* p) {
            work.push_back(p->NR);
            queued[p->NR] = true;
        });
        while (!work.empty()) {
            const uint32_t p = work.back();
            work.pop_back();
            queued[p] = false;
            const NDREC* node = pn.SEARCH(p, false);
            if (!node) continue;
            for (uint32_t j : node->SIG) { // j sends to p: the step of j must include that of p
                if (StepInclusion(c[p], c[j])) continue;
                StepUnion(c[j], c[p]);
                if (!queued[j]) {
                    queued[j] = true;
                    work.push_back(j);
                }
            }
        }
        return c;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

} // namespace torv
