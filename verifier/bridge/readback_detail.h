// What the two readers of analyzer output share: a line source with a length cap, the fault that stops
// a reading, number and step parsing, and the store operations that build a graph from read lines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/readback.h"
#include "explorer/evolution.h"
#include "explorer/statelist.h"

namespace quvo::bridge::detail {

// A fault in the file being read: stops the reading; the reader adds the file and the line.
struct ReadFault {
    std::string What;
};

// Lines of a file or of text in memory, without their ends (LF or CR LF). A line longer than
// kMaxReadBackLine is cut there (the rest is skipped, in linear time) and flagged.
class LineSource {
public:
    explicit LineSource(std::string_view text) : text_(text), inMemory_(true) {}
    // Takes the open file (closed by the source).
    explicit LineSource(std::FILE* file) : file_(file, &std::fclose) {}
    bool Next(std::string& line, bool& tooLong);
    std::uint64_t Number() const { return number_; }
    // Reading the file failed (not its end).
    bool Failed() const { return failed_; }

private:
    bool Fill();
    std::string_view text_;
    bool inMemory_ = false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_{nullptr, &std::fclose};
    std::vector<char> buf_;
    std::size_t pos_ = 0, end_ = 0;
    bool eof_ = false, failed_ = false;
    std::uint64_t number_ = 0;
};

// Opens a regular file for reading; nullptr and the reason in `error` otherwise (a device or a pipe
// could block or never end).
std::FILE* OpenRegularFile(const std::string& file, std::string& error);

// Opens a file of analyzer output and hands its lines to read; a file that cannot be opened gives a
// result with the reason and nothing read.
template <class Read>
ReadBackResult ReadFromFile(const std::string& file, Read read) {
  std::string error;
  std::FILE* f = OpenRegularFile(file, error);
  if (!f) {
    ReadBackResult r;
    r.Error = error;
    return r;
  }
  LineSource src(f);
  return read(src);
}

// A token of the file for a message: printable characters only, at most 40 of them, in quotes.
std::string Quote(std::string_view token);
std::string_view TrimBlanks(std::string_view s);
// A whole token that is a number 0 .. 2^32 - 1 (decimal digits only); `what` names it in the fault.
std::uint32_t ParseNumber(std::string_view token, const char* what);

// Building a store from read lines. The states are numbered in the store from 1 in order of creation.
class StoreBuilder {
public:
    StoreBuilder(explorer::TEvolution& gen, explorer::TStateList& store) : gen_(gen), store_(store) {}
    explorer::TStateList& Store() { return store_; }
    // A new state after the last one, with the model's storage for marking and clocks (all 0 until the
    // markings are assigned).
    explorer::TStateInfo* NewState(std::uint32_t delay);
    // Parses the step of an arc text: the text between the first "{" and the next "}", items "t" and a
    // transition number of the model separated by ",". `rest` := the text after the "}".
    explorer::SmallList ParseStep(std::string_view text, std::string_view& rest) const;
    // Appends an arc with the step to the arcs of s and of the store; its target is set later.
    explorer::TRGLinkInfo* AddArc(explorer::TStateInfo* s, explorer::SmallList step);
    // ReStoreHead, then AssignMarking from the head; the equal-state index follows the new markings.
    // Fills the counts of the result.
    void AssignMarkings(ReadBackResult& r);

private:
    explorer::TEvolution& gen_;
    explorer::TStateList& store_;
    mutable std::vector<std::uint32_t> seen_;  // per transition: the step that listed it last
    mutable std::uint32_t stepNo_ = 0;
};

// "<name>, line <n>: <what>".
std::string FaultText(const std::string& name, std::uint64_t line, const std::string& what);

}  // namespace quvo::bridge::detail
