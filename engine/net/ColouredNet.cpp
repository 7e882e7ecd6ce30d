/*
 * Builds the lists of coloured places and transitions, each kept sorted by ENR. It also finds, for
 * an ordinary node, the coloured node it belongs to and its colour number.
 */
#include "engine/net/ColouredNet.h"

#include <algorithm>
#include <new>

#include "engine/core/FatalError.h"

namespace torv {

void COLNET::INITCPN() {
    places_.clear();
    trans_.clear();
}

std::unique_ptr<CNDREC> COLNET::NEWCND(uint32_t nr, uint32_t colours) {
    try {
        auto cn = std::make_unique<CNDREC>();
        cn->ENR = nr;
        cn->CNUM = colours;
        cn->SONS.assign(colours, nullptr);
        return cn;
    } catch (const std::bad_alloc&) {
        throw FatalError("HALT by net node overflow");
    }
}

CNDREC* COLNET::INCLUDCND(bool place, std::unique_ptr<CNDREC> cn) {
    auto& list = place ? places_ : trans_;
    // upper_bound puts a new node after those of the same ENR, so equal numbers keep their
    // insertion order.
    auto it = std::upper_bound(list.begin(), list.end(), cn->ENR,
                               [](uint32_t nr, const std::unique_ptr<CNDREC>& x) { return nr < x->ENR; });
    return list.insert(it, std::move(cn))->get();
}

Origin ORIGIN(const PETRINET& pn, bool place, uint32_t nr) {
    const NDREC* n = pn.SEARCH(nr, place);
    if (!n || !n->FATHER) return {};
    const auto& sons = n->FATHER->SONS;
    for (size_t i = 0; i < sons.size(); ++i)
        if (sons[i] == n) return {n->FATHER, static_cast<uint32_t>(i + 1)};
    return {};
}

} // namespace torv
