#pragma once
#include <string_view>

namespace torv {

// The command matcher: TRUE when `line` is a prefix of `keyword` of more than k characters, letters
// a-z compared as upper case. Trailing blanks therefore make a line unknown.
bool in(std::string_view line, std::string_view keyword, unsigned k);

} // namespace torv
