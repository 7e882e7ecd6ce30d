#pragma once
// The two-row number tables of the reports (capacities, clock stop times): a row of place numbers
// under one label and a row of values under another, cut into pieces that fit the line length.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/files/ReadWrite.h"

namespace torv {

inline void WriteTwoRowTable(ReadWrite& io, const std::string& label1, const std::string& label2,
                             const std::vector<std::pair<uint32_t, uint32_t>>& cols) {
    uint64_t largest = 0;
    for (const auto& [a, b] : cols) largest = std::max<uint64_t>(largest, std::max(a, b));
    const uint32_t w = std::max<uint32_t>(ReadWrite::BREITE(largest), 3);
    const size_t lw = std::max(label1.size(), label2.size());
    const size_t perLine = std::max<size_t>(1, (io.ZL > lw + w ? io.ZL - lw : w) / w);
    for (size_t i = 0; i < cols.size(); i += perLine) {
        const size_t end = std::min(cols.size(), i + perLine);
        io.WRITESTRING(label1 + std::string(lw - label1.size(), ' '));
        for (size_t k = i; k < end; ++k) io.WRITECARD(cols[k].first, w);
        io.WRITELN();
        io.WRITESTRING(label2 + std::string(lw - label2.size(), ' '));
        for (size_t k = i; k < end; ++k) io.WRITECARD(cols[k].second, w);
        io.WRITELN();
    }
}

} // namespace torv
