/*
 * Parses typed state numbers, keeps the intermediate-state list sorted, proposes a formula-list
 * file name and builds the state window's lines from a store's state and its arcs.
 */
#include "ui/windowtext.h"

#include <algorithm>

#include "explorer/statelist.h"
#include "model/context.h"
#include "model/text.h"

namespace quvo::ui {

bool ParseStateNumber(std::string_view text, std::uint32_t& number) {
  std::int64_t v = 0;
  // Parsing into 64 bits lets a value such as 4294967296 be rejected instead of wrapping to 0.
  // Zero and negative numbers fail as well.
  if (!model::ParseInt64(model::Trim(text), v) || v < 1 || v > 0xFFFFFFFFll) return false;
  number = static_cast<std::uint32_t>(v);
  return true;
}

bool AddIntermediateState(std::vector<std::uint32_t>& list, std::string_view text, std::uint32_t states) {
  std::uint32_t n = 0;
  if (!ParseStateNumber(text, n) || n > states) return false;
  // One lower_bound on the ascending list gives both the duplicate check and the insert position:
  // with {2, 7}, 5 goes between them, while 7 returns false.
  auto at = std::lower_bound(list.begin(), list.end(), n);
  if (at != list.end() && *at == n) return false;
  list.insert(at, n);
  return true;
}

std::string FormulaListFile(const std::string& modelFile, const std::string& appFolder) {
  if (modelFile.empty()) return appFolder + "/spec.fla";
  return model::WithoutExtension(modelFile) + ".fla";
}

std::vector<std::string> StateStepLines(const explorer::TStateList& store, std::uint32_t number) {
  const explorer::TStateInfo* s = store.State(number);
  if (!s) return {};
  std::vector<std::string> lines{"Transition steps from state " + std::to_string(number) + ":"};
  // A state without a Links list yields only the heading line.
  if (s->Links)
    for (const auto& arc : *s->Links)
      lines.push_back(arc->TrList.Line() + "->" +
                      (arc->Dest ? "State " + std::to_string(arc->Dest->ID) : std::string("State is not created")));
  return lines;
}

}  // namespace quvo::ui
