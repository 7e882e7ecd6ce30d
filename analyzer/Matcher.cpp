#include "analyzer/Matcher.h"

namespace torv {

namespace {
char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
} // namespace

bool in(std::string_view line, std::string_view keyword, unsigned k) {
    // The keyword's terminating NUL takes part in the comparison, so a line longer than the keyword
    // mismatches there.
    if (line.size() > keyword.size()) return false;
    for (size_t i = 0; i < line.size(); ++i)
        if (fold(line[i]) != fold(keyword[i])) return false;
    return line.size() > k;
}

} // namespace torv
