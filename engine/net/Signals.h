#pragma once
// The transitive closure of the signal relation: for every transition t the step of all transitions
// that receive a signal from t directly or through a chain of signal arcs.
#include <optional>
#include <vector>

#include "engine/net/PetriNet.h"

namespace torv {

using SignalClosure = std::vector<TrListR>; // indexed by transition number

// std::nullopt when there is no memory for the table.
std::optional<SignalClosure> SigTransitiv(const PETRINET& pn);

} // namespace torv
