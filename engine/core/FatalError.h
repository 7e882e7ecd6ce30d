#pragma once
// A condition that ends the analyzer (exit code 9): memory exhaustion for core records, a read error
// of an input file. Raised at the point of failure, turned into the exit at the program's top; an
// in-process run ends its engine run instead.
#include <stdexcept>
#include <string>

namespace torv {

class FatalError : public std::runtime_error {
public:
    explicit FatalError(const std::string& message) : std::runtime_error(message) {}
    static constexpr int ExitCode = 9;
};

} // namespace torv
