// Test helpers: nets written as module files in a scratch start folder, built with the model library,
// and explored with a view that records what the explorer shows.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "explorer/explorer.h"
#include "model/project.h"
#include "../model/scratch.h"

namespace quvo::explorer::test {

// The scratch folders of the explorer tests.
class ScratchDir : public model::test::ScratchDir {
 public:
  ScratchDir() : model::test::ScratchDir("quvo_explorer_") {}
};
using model::test::Lines;

// A basic module net written as a module file: places and transitions are numbered in the order added.
class Net {
 public:
  Net& P(const std::string& name, unsigned mark = 0);
  // attrs: extra attributes of the trans element, e.g. Type="AND" SwitchMode="g" Priority="2".
  Net& T(const std::string& name, const std::string& attrs = "");
  Net& Arc(const std::string& from, const std::string& to, unsigned weight = 1, const std::string& time = "");
  Net& Ev(const std::string& from, const std::string& to);
  Net& Cond(const std::string& from, const std::string& to, unsigned weight = 1);
  std::string Xml(const std::string& type = "net") const;

 private:
  std::vector<std::string> places_, trans_, arcs_;
};

class RecordingView : public ExplorerView {
 public:
  void SetStateNumber(int store, std::uint32_t states, std::uint32_t arcs) override;
  void Status(std::string_view m) override;
  void Progress(std::string_view m) override;
  void CheckLabel(std::string_view m) override;
  void StateBoxText(std::string_view t) override;
  void StateBoxList(const std::vector<std::uint32_t>& e) override;
  void RunEnded(RunKind kind, int result) override;

  std::mutex mu;
  std::vector<std::string> status, progress, check;
  std::string boxText;
  std::vector<std::uint32_t> boxList;
  std::map<int, std::string> display;
  std::vector<int> ended;
  bool Said(const std::string& m);
};

// A built model and an explorer on it.
struct Explored {
  explicit Explored(const std::string& xml, bool timed = true);
  // A model folder copied from examples/ and built from `model`.
  Explored(const std::string& exampleFolder, const std::string& model, bool timed);
  // Module files (name, text) written into the scratch folder; `model` is loaded and built.
  Explored(const std::vector<std::pair<std::string, std::string>>& files, const std::string& model, bool timed);
  ScratchDir dir;
  model::ModelView mview;
  model::ModelContext ctx;
  model::Project project;
  RecordingView view;
  Explorer ex;
  bool built = false;

  // Generates into store 1 synchronously with the options.
  TStateList& Generate(ExploreOptions opt, GenerationModes mode = GenerationModes::WholeGraph, std::int32_t limit = 0);
  TStateList& Store() { return *ex.ActiveStore(); }

 private:
  // Loads and builds the model file, and puts the explorer on it.
  void Open(const std::string& file, bool timed);
};

// The steps of a state's arcs in Line form, and "target" numbers.
std::vector<std::string> Steps(const TStateInfo& s);
std::vector<std::uint32_t> Targets(const TStateInfo& s);
// Markings of all states as vectors.
std::vector<std::vector<std::uint32_t>> Markings(const TStateList& store);

}  // namespace quvo::explorer::test
