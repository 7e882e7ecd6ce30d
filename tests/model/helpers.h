// Test helpers: a scratch start folder with module files written from strings, and a view that records.
#pragma once

#include <string>
#include <vector>

#include "model/context.h"
#include "model/project.h"
#include "model/view.h"

namespace quvo::model::test {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::string& path() const { return path_; }
  // Writes a file relative to the folder (creating folders); returns its full path.
  std::string Write(const std::string& rel, const std::string& content) const;
  std::string Read(const std::string& rel) const;
  bool Exists(const std::string& rel) const;

 private:
  std::string path_;
};

class RecordingView : public ModelView {
 public:
  void Status(std::string_view m) override { status.emplace_back(m); }
  void ShowErrors(const EList& e, const EList& w) override { errorPage = ErrorPageLines(e, w); }
  std::vector<std::string> status;
  std::vector<std::string> errorPage;
};

// A basic module file (VIS_ED) from its interface lists and net elements.
std::string Module(const std::string& type, const std::string& interface, const std::string& sns);
// A composite module file (VIS_ED) from its interface lists and network children.
std::string Composite(const std::string& type, const std::string& interface, const std::string& network);

// A start folder with a torv/ folder and the bundled sysmod/ copied in, and a project on it.
struct Bench {
  Bench();
  ScratchDir dir;
  RecordingView view;
  ModelContext ctx;
  Project project;
  // Loads and builds a module file written at `rel`; returns whether it was built.
  bool LoadBuild(const std::string& rel);
};

std::vector<std::string> Lines(const std::string& text);  // splits at CR LF or LF

}  // namespace quvo::model::test
