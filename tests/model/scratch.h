// Test helpers shared by the model and explorer tests: a scratch start folder with files written from
// strings, and text split into lines.
#pragma once

#include <string>
#include <vector>

namespace quvo::model::test {

class ScratchDir {
 public:
  // A fresh folder in the temporary folder, named by the prefix, the process and a counter.
  explicit ScratchDir(const std::string& prefix = "quvo_model_");
  ~ScratchDir();
  const std::string& path() const { return path_; }
  // Writes a file relative to the folder (creating folders); returns its full path.
  std::string Write(const std::string& rel, const std::string& content) const;
  std::string Read(const std::string& rel) const;
  bool Exists(const std::string& rel) const;
  // Makes the folder a start folder: a torv/ folder and the system modules bundled under sourceRoot
  // copied into sysmod/.
  void MakeStartFolder(const std::string& sourceRoot) const;

 private:
  std::string path_;
};

std::vector<std::string> Lines(const std::string& text);  // splits at CR LF or LF

}  // namespace quvo::model::test
