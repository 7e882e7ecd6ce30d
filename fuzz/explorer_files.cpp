// libFuzzer target for the explorer's readers of outside input: the path file (binary list or path
// report), both list-file forms, and the predicate compiler. Every outcome must be a result or a
// ListFileError / a refused compilation, and a path read comes back unchanged from its binary file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "explorer/graphfiles.h"
#include "explorer/predicate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quvo::explorer;
  std::span<const unsigned char> bytes(data, size);
  try {
    SmallListLong path;
    ParsePath(bytes, path);
    (void)path.Line();
    // A path that was read comes back unchanged from its binary file.
    SmallListLong back;
    const std::vector<unsigned char> written = path.ToBytes();
    ParsePath(written, back);
    if (!std::equal(path.begin(), path.end(), back.begin(), back.end())) __builtin_trap();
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
