/*
 * Checks torv::in(line, keyword, k) against a table: it is true only when the line is a
 * case-insensitive prefix of the keyword and is longer than k characters. For example, "-T"
 * against "-timed" with k 1 is true, "-" is false, and any trailing extra character such as in
 * "Quit " makes it false.
 */
#include <gtest/gtest.h>

#include "analyzer/Matcher.h"

using torv::in;

TEST(Matcher, PrefixCaseAndLength) {
    struct Case {
        const char* line;
        const char* keyword;
        unsigned k;
        bool match;
    } cases[] = {
        {"Quit", "Quit", 3, true},        {"quit", "Quit", 3, true},      {"QuIT", "Quit", 3, true},
        {"Qui", "Quit", 3, false},        {"Quit ", "Quit", 3, false},    {"PreAnal", "PreAnalyse", 6, true},
        {"PreAna", "PreAnalyse", 6, false}, {"-nosyncro", "-nosync", 4, false}, {"-T", "-timed", 1, true},
        {"-time", "-timed", 1, true},     {"-notime", "-notimes", 3, true}, {"-", "-help", 1, false},
        {"", "Quit", 0, false},
    };
    for (const auto& c : cases) EXPECT_EQ(in(c.line, c.keyword, c.k), c.match) << c.line << " / " << c.keyword;
}
