#pragma once
// What the PNML reader and writer share: this program's tool-specific elements, node names and
// whole-file writing.
#include <pugixml.hpp>

#include <cstdint>
#include <string>

namespace torv {

inline constexpr const char* ToolName = "torv";
inline constexpr const char* ToolVersion = "1";

// The element <toolspecific tool="torv"> among the children of n (empty when there is none).
pugi::xml_node ToolElement(pugi::xml_node n);
// Its <node> child: a node's number, name and the fields of the net file.
pugi::xml_node ToolNode(pugi::xml_node element);

// A letter followed by a number ("p12", "#3").
std::string Tagged(char letter, uint64_t number);

// A character of a node name of the net file: one outside "!".."z" becomes "_".
inline char SafeChar(char c) { return c < '!' || c > 'z' ? '_' : c; }
// A text as a node name of the net file: characters made safe, cut to 16.
std::string SafeName(const std::string& text);

// Writes text into path through a temporary file in the same folder, renamed into place when
// complete; refuses a path that exists and is not a regular file. FALSE with the reason.
bool WriteWholeFile(const std::string& path, const std::string& text, std::string& reason);

} // namespace torv
