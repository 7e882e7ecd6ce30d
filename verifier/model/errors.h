// The error lists: ErrorRec entries with their codes and the text form of the "Errors" page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quvo::model {

enum class CompileError : int {
  NoError, FileWithModelNotFound, SemicolonExpected, ColonExpected, NoErrorDetected, WrongConnection,
  WrongTransition, WrongStateDefinition, WrongState, WrongBoolExpression, WrongEOreference,
  NonExistingIOParameter, NonExistingBlock, WrongWITHreference, CircularDataReference, WrongOperand,
  BlockDoesNotExist, UnrecognizedLanguage, WrongTimingRecord, NotInAnyWithStatement, SyntaxError,
  WrongModelDescription, NonUsedAlgorithm, UndeclaredAlgorithm, IncorrectArcSyntax, DuplicateObject,
  DuplicateArc, ArcSourceDoesNotExist, ArcDestinationDoesNotExist, SysFileNotFound, DuplicateInstance,
  MultipleCondArcs2SameIO
};

// The message text of a code.
std::string_view MessageOf(CompileError code);

struct ErrorRec {
  std::string FBName;
  std::string ETyp;  // "Error", "Error in" or "Warning"
  std::uint16_t LineNum = 0;
  std::string Par1, Par2;
  CompileError Cod = CompileError::NoError;

  // ETyp + ": " + message + ": " + Par1 + " - " + Par2 + " in " + FBName
  std::string Text() const;
};

class EList {
 public:
  void Append(std::string_view eTyp, std::string_view fbName, std::uint16_t lineNum, std::string_view par1,
              std::string_view par2, CompileError cod);
  bool empty() const { return items_.empty(); }
  std::size_t size() const { return items_.size(); }
  void clear() { items_.clear(); }
  const ErrorRec& operator[](std::size_t i) const { return items_[i]; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<ErrorRec> items_;
};

// The lines of the "Errors" page: the errors first, then the warnings.
std::vector<std::string> ErrorPageLines(const EList& errors, const EList& warnings);

}  // namespace quvo::model
