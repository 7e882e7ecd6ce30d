/*
 * Turns compile error codes into message text and formats error records into lines for the error
 * page. MessageOf indexes a fixed table by the numeric code. Text() joins the type, message,
 * parameters and block name, and ErrorPageLines lists all errors before all warnings.
 */
#include "model/errors.h"

#include <array>

#include "model/text.h"

namespace quvo::model {

std::string_view MessageOf(CompileError code) {
  static constexpr std::array<std::string_view, 32> kText = {
      " ", "File with model not found", "Semicolon Expected", "Colon Expected", "No Error Detected",
      "Wrong Connection", "Wrong Transition", "Wrong State Definition", "Wrong State",
      "Wrong Bool Expression", "Wrong EO reference", "Non-Existing IO Parameter", "Non-Existing Block",
      "Wrong WITH reference", "Circular Data Reference", "Wrong Operand", "Block Does Not Exist",
      "Unrecognized Language", "Wrong Timing Record", "Not In Any With Statement", "SyntaxError",
      "Wrong model description file", "Algorithm not used in ECC", "Algorithm not declared",
      "Incorrect Arc Syntax", "Duplicate object", "Duplicate arc", "Arc source does not exist",
      "Arc destination does not exist", "System file not found", "Instance with a duplicate name",
      "Multiple Condition Arcs To Same Input Output"};
  auto i = static_cast<std::size_t>(code);
  // Codes beyond the 32 entries give the same blank text as entry 0.
  return i < kText.size() ? kText[i] : std::string_view(" ");
}

std::string ErrorRec::Text() const {
  // Example: "Error: Duplicate arc: a1 - t2 in M". LineNum is not part of the text.
  return ETyp + ": " + std::string(MessageOf(Cod)) + ": " + Par1 + " - " + Par2 + " in " + FBName;
}

void EList::Append(std::string_view eTyp, std::string_view fbName, std::uint16_t lineNum, std::string_view par1,
                   std::string_view par2, CompileError cod) {
  // Each string is passed through ShortStr before it is stored; records keep the order in which
  // they were appended.
  items_.push_back(ErrorRec{ShortStr(fbName), ShortStr(eTyp), lineNum, ShortStr(par1), ShortStr(par2), cod});
}

std::vector<std::string> ErrorPageLines(const EList& errors, const EList& warnings) {
  std::vector<std::string> lines;
  lines.reserve(errors.size() + warnings.size());
  for (const auto& e : errors) lines.push_back(e.Text());
  for (const auto& w : warnings) lines.push_back(w.Text());
  return lines;
}

}  // namespace quvo::model
