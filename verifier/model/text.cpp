/*
 * String helpers for the readers: byte-wise trimming and upper-casing, splitting a text at a
 * delimiter, and number parsing that reports failure by its result (ParseInt64, ParseDecimal) or,
 * in ConvertInt, by a ModelException that carries the caller's location.
 */
#include "model/text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

namespace quvo::model {

std::string ShortStr(std::string_view text) {
  return std::string(text.substr(0, std::min(text.size(), kShortStringMax)));
}

// Every byte up to 32, meaning space and the control characters, counts as blank; bytes from 128
// up, read unsigned, do not.
static bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string Trim(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

std::string TrimLeft(std::string_view text) {
  std::size_t b = 0;
  while (b < text.size() && IsBlank(text[b])) ++b;
  return std::string(text.substr(b));
}

std::string Upper(std::string_view text) {
  std::string r(text);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

std::string NormalizedName(std::string_view text) { return Upper(Trim(text)); }

std::string SplitHead(std::string& text, std::string_view delimiter) {
  std::string t = Trim(text);
  // An empty delimiter is never searched for: the whole trimmed text is the head and `text` is
  // cleared. With "M1 // p4" and "//", the head is "M1" and `text` becomes "p4".
  std::size_t pos = delimiter.empty() ? std::string::npos : t.find(delimiter);
  if (pos == std::string::npos) {
    text.clear();
    return t;
  }
  std::string head = Trim(std::string_view(t).substr(0, pos));
  text = TrimLeft(std::string_view(t).substr(pos + delimiter.size()));
  return head;
}

bool ParseInt64(std::string_view text, std::int64_t& value) {
  std::string t = Trim(text);
  std::string_view s = t;
  // from_chars takes no leading '+', so one is dropped before it.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && ptr == s.data() + s.size();
}

bool ParseDecimal(std::string_view text, double& value) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  // Accept a decimal comma as well: module files written on some desktops use it.
  std::replace(t.begin(), t.end(), ',', '.');
  std::string_view s = t;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // value == value is false only for NaN; the bounds also keep infinities and any magnitude of
  // 1e15 or more out.
  return ec == std::errc() && ptr == s.data() + s.size() && value == value && value < 1e15 && value > -1e15;
}

std::int64_t ConvertInt(std::string_view text, std::int64_t lo, std::int64_t hi, const std::string& where) {
  std::int64_t v = 0;
  if (!ParseInt64(text, v))
    throw ModelException(where + ": '" + std::string(text.substr(0, 40)) + "' is not a valid integer value");
  if (v < lo || v > hi)
    throw ModelException(where + ": " + ToStr(v) + " is not within " + ToStr(lo) + ".." + ToStr(hi));
  return v;
}

std::string ToStr(std::int64_t v) { return std::to_string(v); }

}  // namespace quvo::model
