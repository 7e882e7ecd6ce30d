#pragma once
// The option file: four numbers, a colon, three letters and 45 flags ("T" sets a flag).

namespace torv {

struct Engine;

// Reads the option file from the current input channel.
void ReadOpts(Engine& e);

// Reads the option file (prefix + option file name) unless it is to be ignored or cannot be opened;
// otherwise sets every option to its default.
void ReSetOptions(Engine& e);

} // namespace torv
