// The geometry of the model view: one module instance of an assembled model drawn from the module files'
// own coordinates. A composite instance shows its module instances as boxes (or in the shape of a
// function block) with their ports and the event and data connections between them; a basic instance
// shows its net — places, transitions, flow arcs, event arcs and condition arcs — with its interface.
// A plain function of the model and the switches of the options' "NCES" page, tested without a display.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "explorer/lists.h"

namespace quvo::model {
class TBlock;
}
namespace quvo::explorer {
class TStateList;
}

namespace quvo::views {

// The "NCES" page's drawing switches.
struct ModelDrawOptions {
  bool StraightenArcs = false;     // "Straighten Arcs to Next": arcs straight to the next element, no bends
  bool AlignToGrid = false;        // "Align to grid": elements snapped to a grid of kGrid units
  bool ShowEventArcs = true;       // "Show Event Arcs"
  bool ShowCondArcs = true;        // "Show Cond Arcs"
  bool ShowTimeIntervals = true;   // "Show Time Intervals"
  bool ShowSymbolicNames = true;   // "Show Symbolic Names": names from the file, else "p"/"t" and the number
  bool FBShape = false;            // "Shape of FB": modules drawn as function blocks
};

inline constexpr double kGrid = 20;

struct ModelPoint {
  double X = 0, Y = 0;
};

struct ModelScene {
  enum class ArcKind { Flow, Event, Condition, EventConnection, DataConnection };
  struct Port {
    ModelPoint At;  // where connections attach
    std::string Name;
    bool Event = false, Input = false;
  };
  struct Box {
    const model::TBlock* Instance = nullptr;
    double X = 0, Y = 0, W = 0, H = 0;  // top left, size
    std::vector<ModelPoint> Outline;    // closed polygon (a rectangle, or the function-block shape)
    std::string Name, Type;
    bool Composite = false;
    std::vector<Port> Ports;
  };
  struct Place {
    std::uint32_t Number = 0;  // model-wide place number (index into a state's marking + 1)
    ModelPoint At;
    double R = 0;
    std::string Label;
    std::uint32_t Initial = 0;  // initial tokens
  };
  struct Transition {
    std::uint32_t Number = 0;  // model-wide transition number
    ModelPoint At;
    double W = 0, H = 0;
    std::string Label;
  };
  struct Arc {
    ArcKind Kind = ArcKind::Flow;
    std::vector<ModelPoint> Points;  // polyline from the source's border to the target's border
    std::string Label;               // time interval or weight; empty when none is shown
    ModelPoint LabelAt;
  };
  std::string Title;  // instance path and type
  std::vector<Box> Boxes;
  std::vector<Port> Interface;  // the shown instance's own inputs (left) and outputs (right)
  std::vector<Place> Places;
  std::vector<Transition> Transitions;
  std::vector<Arc> Arcs;
  double Width = 0, Height = 0;  // everything lies within (0, 0) .. (Width, Height)
};

// The scene of `instance` (a composite's network, or a basic instance's net).
ModelScene LayoutModel(const model::TBlock& instance, const ModelDrawOptions& options);

// The assembled model: every module instance under `root` as a box inside the box of the instance that
// contains it, a basic instance's net drawn inside its box; the arcs of a net that end at its interface
// end at the box's ports. Boxes come after the box that contains them.
ModelScene LayoutAssembled(const model::TBlock& root, const ModelDrawOptions& options);

// The interval text of an arc: "[lo;hi]", "oo" for an unbounded end; empty for [0;oo].
std::string IntervalText(std::uint32_t lo, std::uint32_t hi);

// The step that led into `state`: the arc from its predecessor on `path` when the state lies on the
// path after its first state, else the first arc of the store that ends in it; empty for none.
explorer::SmallList StepInto(const explorer::TStateList& store, const explorer::SmallListLong* path,
                             std::uint32_t state);

}  // namespace quvo::views
