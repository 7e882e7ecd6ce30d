// Test helpers: module files written from strings, a view that records, and a project on a scratch
// start folder (scratch.h).
#pragma once

#include <string>
#include <vector>

#include "model/context.h"
#include "model/project.h"
#include "model/view.h"
#include "scratch.h"

namespace quvo::model::test {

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

}  // namespace quvo::model::test
