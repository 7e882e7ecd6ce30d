// Output files written whole or not at all. Every file of a set goes to a temporary file in its own
// folder; only when all of them are complete (written, flushed to disk, closed) are they renamed into
// place, one after the other, with termination signals held back meanwhile. A command that fails or is
// killed before that leaves the earlier files as they were, never a cut file or a mix of old and new.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quvo::model {

class OutputFiles {
 public:
  OutputFiles() = default;
  OutputFiles(const OutputFiles&) = delete;
  OutputFiles& operator=(const OutputFiles&) = delete;
  // A set that was not committed removes its temporary files.
  ~OutputFiles();

  // Writes `content` to a temporary file beside `path` (removing first the temporary files of `path`
  // that killed processes left behind). Raises ModelException naming `path` when `path`
  // exists and is not a regular file or a symbolic link (a folder, a FIFO, a device: it is never opened),
  // or when the temporary file cannot be created or written; the whole set is then discarded.
  void Stage(const std::string& path, std::string_view content);
  // Renames every staged file into place in the order staged (a symbolic link is replaced, never
  // followed). Raises ModelException when a rename fails.
  void Commit();
  // Removes the temporary files; nothing is renamed.
  void Discard();
  bool empty() const { return items_.empty(); }

  // Test seam: called with "staged" and the target after each file is staged, and with "rename" and
  // the target before each rename.
  std::function<void(std::string_view step, const std::string& path)> Hook;

 private:
  struct Item {
    std::string target, temp;
  };
  std::vector<Item> items_;
  unsigned seq_ = 0;
};

}  // namespace quvo::model
