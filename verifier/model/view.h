// The seam between the model library and whoever shows it: the main window (later, Qt) or the
// windowless `quvo` program. Every call has an empty default so that a test overrides only what it checks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/errors.h"

namespace quvo::model {

class ModelView {
 public:
  using NodeId = int;  // a node of the project tree; -1 is "none"

  virtual ~ModelView() = default;

  // A message of the status line, in the order the commands give them.
  virtual void Status(std::string_view /*message*/) {}
  // The status line is cleared (Load and Build do so at their start).
  virtual void ClearStatus() {}
  // Shows the "Errors" page with the two lists (errors first, then warnings).
  virtual void ShowErrors(const EList& /*errors*/, const EList& /*warnings*/) {}

  // Project tree.
  virtual void TreeClear() {}
  virtual NodeId TreeAddRoot(std::string_view /*label*/) { return -1; }
  // image: 0 composite instance, 1 basic instance
  virtual NodeId TreeAddChild(NodeId /*parent*/, std::string_view /*label*/, int /*image*/) { return -1; }
  virtual void TreeAppendText(NodeId /*node*/, std::string_view /*text*/) {}

  // The main window's text view shows a file (the model file at Load, the net file after Build).
  virtual void ShowFile(const std::string& /*path*/) {}
  // The formula list loaded with the model (".fla"); the first line is the current formula.
  virtual void SetFormulas(const std::vector<std::string>& /*lines*/) {}
};

}  // namespace quvo::model
