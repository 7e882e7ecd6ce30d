#pragma once
// The covering decision of an invariant base (internal to the invariant module).
#include <cstdint>
#include <string>

namespace torv {

struct Engine;
struct InvBase;

// Decides whether some combination of base is positive on every place (transition) and settles
// property 7 (8) accordingly. A stop request, lack of memory or numbers beyond 64 bits leave the
// property unknown.
void CoveringInv(Engine& e, bool place, const InvBase& base);

// Writes a line of text to the session report and shows it on the console.
void ReportLine(Engine& e, const std::string& text);

// "place" or "transition".
std::string InvKindWord(bool place);

} // namespace torv
