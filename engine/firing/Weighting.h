#pragma once
// Place weightings that no firing can raise: y >= 0 with y·C(t) <= 0 for the effect C(t) of every
// transition. Along any firing sequence the weighted token sum y·M then never grows, so a marking can
// cover an earlier one only when both agree on every place of y's support. The generator's covering
// test uses this to leave out the ancestors that cannot be covered (all of them when the support is
// every place).
#include <cstdint>
#include <vector>

#include "engine/firing/Firing.h"

namespace torv {

// The places of the largest support found for such a weighting, by place number (size maxPlace + 1;
// 1 = in the support). Only a weighting checked in exact integer arithmetic counts, so a place marked
// here is proven; what the search cannot prove (a net too large for it) is left unmarked.
std::vector<uint8_t> NonIncreasingSupport(const std::vector<uint32_t>& places, uint32_t maxPlace,
                                          const std::vector<Effect>& effects);

} // namespace torv
