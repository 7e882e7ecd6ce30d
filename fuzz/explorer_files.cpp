// libFuzzer target for the explorer's readers of outside input: the path file (binary list or path
// report), both list-file forms, and the predicate compiler. Every outcome must be a result or a
// ListFileError / a refused compilation.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "explorer/graphfiles.h"
#include "explorer/predicate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quvo::explorer;
  std::span<const unsigned char> bytes(data, size);
  try {
    SmallListLong path;
    ParsePath(bytes, path);
    (void)path.Line();
  } catch (const ListFileError&) {
  }
  try {
    SmallList l;
    l.FromBytes(bytes);
    l.Add(1);
  } catch (const ListFileError&) {
  } catch (const std::length_error&) {
    // A list of 65535 16-bit elements is full: the documented limit.
  }
  std::string text(reinterpret_cast<const char*>(data), size);
  TOPZStack z;
  bool ok = false;
  std::string message;
  if (z.Make(InfixToRPN(text), ok, 8, 8, message)) {
    TStateInfo s(8, 1);
    bool r = false;
    (void)z.Compute(s, r);
  }
  return 0;
}
