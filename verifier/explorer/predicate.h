// The explorer's state predicates: Boolean combinations of "place marked" and "transition fires from
// here" atoms. Infix text (after variable substitution) becomes reverse Polish text, which compiles into
// a TOPZStack of 32-bit codes evaluated on states.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "explorer/lists.h"
#include "explorer/state.h"

namespace quvo::explorer {

inline constexpr std::uint32_t kOpOr = 0x8F000000u;
inline constexpr std::uint32_t kOpAnd = 0xFF000000u;
inline constexpr std::uint32_t kTransitionOperand = 0x00F00000u;
inline constexpr std::uint32_t kNegatedOperand = 0x000F0000u;
inline constexpr std::size_t kPredicateTextMax = 80;

// Infix to reverse Polish: "+" binds weaker than "*"; outer parentheses are removed; a chain a + b + c
// becomes "a b c + +". Results are cut to 80 characters.
std::string InfixToRPN(std::string_view text);

class TOPZStack : public SmallListLong {
 public:
  TOPZStack() : SmallListLong(8) {}
  std::uint32_t Current = 0;
  std::uint32_t Ind = 0;
  mutable SmallStack Stack;

  // Compiles reverse Polish text; ok is TRUE when the whole text was compiled. On failure `message`
  // tells why ("Too big number of operand:" and the token, or a malformed operand).
  bool Make(std::string_view text, bool& ok, std::size_t transitions, std::size_t places, std::string& message);
  // Evaluates on a state; FALSE when the evaluation failed (an operator without two operands).
  bool Compute(const TStateInfo& state, bool& result) const;
};

}  // namespace quvo::explorer
