// Graph and path files of the native explorer: the graph listing, the Tulip and aiSee files, the wave
// listing, the path report and the binary path file. The line functions return lines without line ends;
// SaveLines writes them with CR LF.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "explorer/lists.h"
#include "explorer/statelist.h"

namespace quvo::explorer {

// The number right-aligned in w characters (a longer number is written whole).
std::string Width(std::uint64_t value, std::size_t w);

std::vector<std::string> GraphListing(const TStateList& store);
std::vector<std::string> TulipLines(const TStateList& store);
std::vector<std::string> AiSeeLines(const TStateList& store);
// The waves of the last path search, from the last to the first.
std::vector<std::string> WaveListing(const TStateList& store);
// The path report of "Save path": the given place rows (1-based place numbers) along the path.
// Raises ListFileError when a state of the path is not in the store.
std::vector<std::string> PathReport(const TStateList& store, const SmallListLong& path,
                                    const std::vector<std::uint32_t>& placeRows);

// Writes lines ended by CR LF; raises ListFileError naming the file when it cannot be written.
void SaveLines(const std::string& file, const std::vector<std::string>& lines);

// Reads a path: the binary path file (a SmallListLong list file), or the path report written by
// "Save path" (the numbers after "State "). Raises ListFileError with the reason on anything else.
void LoadPath(const std::string& file, SmallListLong& path);
void ParsePath(std::span<const unsigned char> bytes, SmallListLong& path);

}  // namespace quvo::explorer
