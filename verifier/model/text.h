// Text helpers shared by the readers: short strings, normalized names, SplitHead and
// the integer conversions whose failures stop a load with a clear message.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quvo::model {

// Names, comments and error fields are short strings of at most 80 characters.
inline constexpr std::size_t kShortStringMax = 80;
std::string ShortStr(std::string_view text);

std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string Upper(std::string_view text);
// NormalizedName: trimmed and in upper case.
std::string NormalizedName(std::string_view text);
// SplitHead: returns the head; `text` becomes the rest (leading blanks removed).
std::string SplitHead(std::string& text, std::string_view delimiter);

// Every failure that ends the Load or Build command in progress with a message (conversion and range
// errors, files that cannot be read or written, malformed XML). The window shows the message; `quvo`
// prints it.
class ModelException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ESyntaxError: a module net's event or condition arcs cannot be connected.
class ESyntaxError : public ModelException {
 public:
  using ModelException::ModelException;
};

// Parses a trimmed decimal integer with an optional sign into a 64-bit value; false when the text is
// not a number or does not fit.
bool ParseInt64(std::string_view text, std::int64_t& value);
// Parses a decimal number (coordinates); false when unreadable.
bool ParseDecimal(std::string_view text, double& value);

// Conversion with range check. `where` names the file, element and attribute for the message.
std::int64_t ConvertInt(std::string_view text, std::int64_t lo, std::int64_t hi, const std::string& where);

std::string ToStr(std::int64_t v);

}  // namespace quvo::model
