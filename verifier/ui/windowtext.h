// The main window's small rules that need no widget: the ordered list of "Include intermediate
// states", state numbers typed into fields, the proposed name of a formula list
// file and the lines of the state window. The window calls these; tests check them directly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quvo::explorer {
class TStateList;
}

namespace quvo::ui {

// A state number typed into a field: a whole number from 1 to 2^32 - 1, blanks around allowed.
bool ParseStateNumber(std::string_view text, std::uint32_t& number);

// "Include intermediate states", Enter: adds the typed number when it is a number from 1 to `states`
// (the active store's size) not listed yet, keeping the list ascending. TRUE when it was added.
bool AddIntermediateState(std::vector<std::uint32_t>& list, std::string_view text, std::uint32_t states);

// The file "Save the list of specifications" proposes: with a model loaded its file name with the
// extension ".fla" in its folder, otherwise "spec.fla" in the start folder.
std::string FormulaListFile(const std::string& modelFile, const std::string& appFolder);

// The lines of the state window for a state of a store: "Transition steps from state " N ":", then per
// arc the step's Line text, "->" and "State " with the target's number (or "State is not created").
// No lines when the store has no such state.
std::vector<std::string> StateStepLines(const explorer::TStateList& store, std::uint32_t number);

}  // namespace quvo::ui
