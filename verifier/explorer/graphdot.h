// The picture of a reachability graph as the graph view draws it and as the DOT file holds it: which
// states are drawn (the whole store, or the neighbourhood of the selected state when the store is too
// large to draw usefully), their labels, the arcs with their steps, deadlocks and the selected path.
// GUI-free; the view lays the picture out with Graphviz, `quvo explore --dot` writes it as DOT.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "explorer/lists.h"
#include "explorer/statelist.h"

namespace quvo::explorer {

// The options dialog's switches of the graph view ("Reachability" page) and the drawing bound.
struct GraphDrawOptions {
  bool ShowTransitionSteps = true;  // "Show transition steps": arcs labelled by their steps
  bool ShowStateDelays = false;     // "Show state delays ": a state's delay under its number
  // Stores with more states than this are not drawn whole: the states nearest to the selected one are.
  std::uint32_t MaxWholeStates = 5000;
  // How many states the neighbourhood of the selected state holds at most.
  std::uint32_t NeighbourhoodStates = 400;
};

struct GraphPicture {
  struct Node {
    std::uint32_t State = 0;
    std::string Label;
    bool Deadlock = false;    // expanded, without outgoing arcs
    bool Unexpanded = false;  // not expanded (an incomplete store): its arcs are not known
    bool Cut = false;         // has arcs to or from states that the neighbourhood leaves out
  };
  struct Arc {
    std::uint32_t From = 0, To = 0;
    std::string Label;  // the step ("t3,t5"); empty when only time passed or steps are not shown
  };
  std::vector<Node> Nodes;  // ascending state numbers
  std::vector<Arc> Arcs;    // in order of the source states and their arcs
  std::uint32_t TotalStates = 0;
  bool Whole = true;        // every state of the store is drawn
  std::uint32_t Centre = 0; // the state the neighbourhood is built around (0 when whole)
  std::string Message;      // why only a part is drawn; empty when whole
};

// The picture of `store`. A store of at most MaxWholeStates states is drawn whole; a larger one as the
// NeighbourhoodStates states nearest to `selected` along arcs in either direction (state 1 when
// `selected` is 0 or not in the store), with a message saying so.
GraphPicture MakeGraphPicture(const TStateList& store, const GraphDrawOptions& options, std::uint32_t selected);

// The label of a state: its number, with "d=" and its delay below when delays are shown.
std::string StateLabel(const TStateInfo& s, const GraphDrawOptions& options);
// The label of a step: "t" and the transition number for each transition, separated by ",".
std::string StepLabel(const SmallList& step);

// The arcs (from, to) of a path given as consecutive state numbers.
std::vector<std::pair<std::uint32_t, std::uint32_t>> PathArcs(const SmallListLong* path);

// The picture as a Graphviz DOT digraph: states "s<number>", deadlocks double-circled, states and arcs of
// `path` (may be nil) drawn red and bold, `selected` filled. Lines end with "\n". With `externalLabels`
// the steps are external labels ("xlabel"), placed after the layout: a layered layout of labelled arcs
// is many times slower, as every label takes a rank of its own.
std::string DotText(const GraphPicture& picture, const SmallListLong* path = nullptr, std::uint32_t selected = 0,
                    bool externalLabels = false);

// Writes DotText to `file` (CR LF line ends); raises ListFileError naming the file when it cannot be written.
void SaveDot(const std::string& file, const GraphPicture& picture, const SmallListLong* path = nullptr,
             std::uint32_t selected = 0);

}  // namespace quvo::explorer
