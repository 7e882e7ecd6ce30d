// The names of a built model's places and transitions: model-wide number -> hierarchical instance
// path ("plant.tank.overflow"). Build writes it beside the analyzer files as TYPE.names; the explorer
// and the formula side read names through it, so that users write and read names instead of numbers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quvo::model {

class TBlock;

class NameMap {
 public:
  // Adds the name of place (kind 'p') or transition ('t') `number`; numbers from 1.
  void Set(char kind, std::uint32_t number, std::string name);
  // Marks a name that two elements share: it resolves to neither.
  void MarkAmbiguous(std::string_view name);

  // The file text: one line per node, places first, each in ascending number order: "p" or "t", the
  // number, one blank and the name; lines end with CR LF (the layout of the PNML name map).
  std::string Text() const;
  // Reads such a text (LF or CR LF); FALSE with "line N: ..." in `error`.
  static bool Parse(std::string_view text, NameMap& map, std::string& error);
  static bool Read(const std::string& file, NameMap& map, std::string& error);

  // The node a name stands for (case-insensitive); FALSE for an unknown or ambiguous name.
  bool Resolve(std::string_view name, char& kind, std::uint32_t& number) const;
  bool Ambiguous(std::string_view name) const;
  // The name of a node, "" when it has none.
  std::string NameOf(char kind, std::uint32_t number) const;
  // "plant.tank.overflow [p12]", or "p12" for a node without a name.
  std::string Label(char kind, std::uint32_t number) const;
  // Replaces every dotted name in a formula or predicate text (outside comments "(* *)" and quoted
  // names) by "p"/"t" and its number; names the map does not know are left for the caller when
  // `keepUnknown` (and, when `alsoKnown` is given, only those it accepts), else they make the answer
  // FALSE with the reason in `error`: the unknown name and the closest known names.
  bool Substitute(std::string_view text, std::string& out, std::string& error, bool keepUnknown = false,
                  const std::function<bool(std::string_view)>& alsoKnown = {}) const;
  // "no place or transition is named NAME", with up to three known names that differ least from it.
  std::string UnknownName(std::string_view name) const;

  bool empty() const { return places_.empty() && transitions_.empty(); }
  std::size_t PlaceCount() const { return places_.size(); }
  std::size_t TransitionCount() const { return transitions_.size(); }

 private:
  std::vector<std::string> places_, transitions_;  // [number - 1]
  std::unordered_map<std::string, std::pair<char, std::uint32_t>> index_;  // lower-case name -> node
  std::unordered_map<std::string, int> ambiguous_;
};

// The name map file of a net file: TYPE.names beside TYPE.pnt.
std::string NameMapFileOf(const std::string& pntFile);

// The names of a built model: the instance names below the root, joined by ".", then the element's
// symbolic name ("Name"), or "p"/"t" and its LocNum when it has none (or one that is no plain word).
// `warnings` gets a line for what a formula could confuse: two elements of one instance with the same
// name, a name the analyzer files cut at 16 characters, elements without LocNum.
NameMap BuildNameMap(const TBlock& root, std::vector<std::string>& warnings);

}  // namespace quvo::model
