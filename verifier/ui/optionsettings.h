// The settings of the options dialog as plain values (no Qt): what the model library, the explorer
// and the engine runs read. The dialog fills one from its controls; the defaults here are the
// dialog's defaults. They hold for the run of the program and are not stored anywhere.
#pragma once

#include <cstdint>
#include <string>

#include "explorer/explorer.h"
#include "model/context.h"

namespace quvo::ui {

struct OptionSettings {
  // "TORV settings"
  std::string Location = "/torv/torvwinr";  // "Location"; AppFolder + its folder is the analyzer folder
  bool Make4TORV = true;                     // "Make for TORV"

  // "Firing Rules"
  int GreedyMode = 0;          // "Greedy Mode": 0 "All greedy", 1 "Combinations"
  int SpontMode = 0;           // "Spont Mode": 0 "Single", 1 "Combinations", 2 "Maximal"
  bool ModelTimed = true;      // "Model Timed"
  std::string MaxRGSize;       // "Max.Size" as typed (empty); see TFormOptions::maxSizeEdited
  bool RecursiveMC = false;    // "Recursive Model Checking"

  // "Reachability"
  bool RGShowTrans = true;     // "Show transition steps"
  bool RGShowDelay = false;    // "Show state delays "
  bool GanntChart = false;     // "Gannt chart style"

  // "NCES"
  bool DirectLinesToNext = false;  // "Straighten Arcs to Next"
  bool Normalize = false;          // "Align to grid"
  bool ShowEventArcs = true;       // "Show Event Arcs"
  bool ShowCondArcs = true;        // "Show Cond Arcs"
  bool ShowTimeIntervals = true;   // "Show Time Intervals"
  bool ShowSymbolicNames = true;   // "Show Symbolic Names"
  bool FBShape = false;            // "Shape of FB"
  bool MinCapacityOnPath = true;   // "Intermodule condition arcs": minimum (true) or maximum capacity
  bool SumOfCapacities = false;    // "Single sourced  condition arcs ": sum (true) or maximum capacity
};

// The options Build reads (ModelContext::Options).
inline model::ModelOptions ModelOptionsOf(const OptionSettings& s) {
  model::ModelOptions m;
  m.Location = s.Location;
  m.Make4TORV = s.Make4TORV;
  m.ModelTimed = s.ModelTimed;
  m.MinCapacityOnPath = s.MinCapacityOnPath;
  m.SumOfCapacities = s.SumOfCapacities;
  return m;
}

// The firing rules the explorer reads; the fields the dialog does not hold keep their values in `base`.
inline explorer::ExploreOptions ExploreOptionsOf(const OptionSettings& s, explorer::ExploreOptions base = {}) {
  base.GreedyMode = s.GreedyMode;
  base.SpontMode = s.SpontMode;
  base.ModelTimed = s.ModelTimed;
  base.RecursiveMC = s.RecursiveMC;
  return base;
}

}  // namespace quvo::ui
