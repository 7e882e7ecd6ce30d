#pragma once
// The uniform list notation in which every report writes sets of numbers and of nodes.
#include <cstdint>

#include "engine/net/Sets.h"

namespace torv {

struct Engine;
class ReadWrite;

// A set of plain numbers: a line end, the head (five blanks for number 0 and width below 100,
// otherwise the number in 4 characters and ":"), then the elements right-aligned in width MOD 100,
// each followed by ",", or " empty".
void WRPTST(ReadWrite& io, const PTREC& s, uint32_t number, uint32_t width);

// A set of place or transition numbers, with names and, for coloured nets, colours.
void WRCOLSET(Engine& e, bool place, bool names, bool colourNames, uint32_t number, uint32_t width, const PTREC& s);

} // namespace torv
