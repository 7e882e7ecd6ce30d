/*
 * Builds a drawable picture of a reachability graph from a state store and renders it as Graphviz
 * DOT text. MakeGraphPicture either draws every state or, past MaxWholeStates, a breadth-first
 * neighbourhood found by Neighbourhood around the selected state. It keeps only arcs with both
 * ends drawn and marks states whose arcs cross that boundary. DotText adds path highlighting,
 * built from PathArcs, and the selected state on top of the picture. SaveDot splits that text into
 * lines and hands them to SaveLines.
 */
#include "explorer/graphdot.h"

#include <algorithm>
#include <deque>
#include <set>

#include "explorer/graphfiles.h"

namespace quvo::explorer {

// With delays shown, state 7 with delay 3 gives "7", a line break and "d=3"; DotString later
// writes the break as DOT's "\n".
std::string StateLabel(const TStateInfo& s, const GraphDrawOptions& options) {
  std::string l = std::to_string(s.ID);
  if (options.ShowStateDelays) l += "\nd=" + std::to_string(s.TimeInc);
  return l;
}

// An empty step gives an empty string, which DotText treats as an arc without a label.
std::string StepLabel(const SmallList& step) {
  std::string l;
  for (std::size_t i = 0; i < step.Count; ++i) {
    if (i) l += ",";
    l += "t" + std::to_string(step[i]);
  }
  return l;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> PathArcs(const SmallListLong* path) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> arcs;
  if (!path) return arcs;
  // The path 4,7,9 gives the arcs (4,7) and (7,9); a path of fewer than two states gives none, and
  // the i + 1 test avoids underflow when Count is 0.
  for (std::size_t i = 0; i + 1 < path->Count; ++i) arcs.emplace_back((*path)[i], (*path)[i + 1]);
  return arcs;
}

namespace {

// The states nearest to `centre`, breadth-first along arcs in both directions, at most `cap` of them.
std::vector<char> Neighbourhood(const TStateList& store, std::uint32_t centre, std::uint32_t cap) {
  const std::uint32_t n = store.Count();
  // Predecessors: the store keeps only outgoing arcs.
  std::vector<std::uint32_t> inStart(n + 2, 0), inFrom;
  // Counting pass: inStart[d + 1] counts the arcs into state d; after the prefix sum, the sources
  // of arcs into d sit at inFrom[inStart[d] .. inStart[d + 1]). Example with n = 3 and arcs 1→2,
  // 3→2, 2→3: counts [0,0,0,2,1] become [0,0,0,2,3], so state 2 reads inFrom[0..2) and state 3
  // reads inFrom[2..3).
  for (const TRGLinkInfo* a : store.Arcs)
    if (a->Dest && a->Source && a->Dest->ID >= 1 && a->Dest->ID <= n) ++inStart[a->Dest->ID + 1];
  for (std::uint32_t i = 1; i <= n + 1; ++i) inStart[i] += inStart[i - 1];
  inFrom.resize(inStart[n + 1]);
  // One write cursor per destination, starting at its block; the second pass advances it as it
  // places each source.
  std::vector<std::uint32_t> fill(inStart.begin(), inStart.end() - 1);
  for (const TRGLinkInfo* a : store.Arcs)
    if (a->Dest && a->Source && a->Dest->ID >= 1 && a->Dest->ID <= n) inFrom[fill[a->Dest->ID]++] = a->Source->ID;

  // Indexed by state number 1..n; slot 0 stays unused. The caller guarantees that centre lies in
  // 1..n.
  std::vector<char> in(n + 1, 0);
  std::deque<std::uint32_t> queue{centre};
  in[centre] = 1;
  std::uint32_t taken = 1;
  // Admits each state once, ignores numbers outside 1..n and stops admitting at cap, so the result
  // never holds more than cap states, the centre included.
  auto visit = [&](std::uint32_t m) {
    if (taken >= cap || m < 1 || m > n || in[m]) return;
    in[m] = 1;
    ++taken;
    queue.push_back(m);
  };
  // Successors are visited before predecessors, so when the cap is reached this order decides
  // which states make up the neighbourhood.
  while (!queue.empty() && taken < cap) {
    std::uint32_t s = queue.front();
    queue.pop_front();
    if (const TStateInfo* st = store.State(s); st && st->Links)
      for (const auto& l : *st->Links)
        if (l->Dest) visit(l->Dest->ID);
    for (std::uint32_t k = inStart[s]; k < inStart[s + 1]; ++k) visit(inFrom[k]);
  }
  return in;
}

}  // namespace

// An empty store returns an empty picture that still counts as whole.
GraphPicture MakeGraphPicture(const TStateList& store, const GraphDrawOptions& options, std::uint32_t selected) {
  GraphPicture p;
  const std::uint32_t n = store.Count();
  p.TotalStates = n;
  if (n == 0) return p;
  std::vector<char> in;
  if (n > options.MaxWholeStates) {
    p.Whole = false;
    // A selected state outside 1..n falls back to state 1. The cap is at least 1, so with
    // NeighbourhoodStates 0 the centre alone is drawn.
    p.Centre = selected >= 1 && selected <= n ? selected : 1;
    in = Neighbourhood(store, p.Centre, std::max<std::uint32_t>(options.NeighbourhoodStates, 1));
  }
  // `in` is built only when the picture is not whole, so it is read only in that case.
  auto drawn = [&](std::uint32_t s) { return p.Whole ? s >= 1 && s <= n : s >= 1 && s <= n && in[s]; };
  std::vector<char> cut(n + 1, 0);
  for (const auto& st : store.States) {
    if (!drawn(st->ID) || !st->Links) continue;
    for (const auto& l : *st->Links) {
      if (!l->Dest) continue;
      // Only arcs with both ends drawn are kept; an arc leaving the drawn set marks its source as
      // cut instead.
      if (drawn(l->Dest->ID)) {
        p.Arcs.push_back({st->ID, l->Dest->ID, options.ShowTransitionSteps ? StepLabel(l->TrList) : std::string()});
      } else {
        cut[st->ID] = 1;
      }
    }
  }
  // Arcs entering the drawn set from outside mark their destination as cut. This search through
  // all arcs is skipped when the store is whole, since no state is left out then.
  if (!p.Whole)
    for (const TRGLinkInfo* a : store.Arcs)
      if (a->Source && a->Dest && drawn(a->Dest->ID) && !drawn(a->Source->ID)) cut[a->Dest->ID] = 1;
  for (const auto& st : store.States) {
    if (!drawn(st->ID)) continue;
    GraphPicture::Node node;
    node.State = st->ID;
    node.Label = StateLabel(*st, options);
    // A state's arcs are known once it is expanded or the store is complete. An unexpanded state
    // of an incomplete store is therefore never called a deadlock.
    bool known = st->Expanded || !store.Incomplete;
    node.Deadlock = known && st->ArcCount() == 0;
    node.Unexpanded = !known;
    node.Cut = cut[st->ID] != 0;
    p.Nodes.push_back(std::move(node));
  }
  if (!p.Whole)
    p.Message = "The graph has " + std::to_string(n) + " states, too many to draw (at most " +
                std::to_string(options.MaxWholeStates) + "): shown are the " + std::to_string(p.Nodes.size()) +
                " states nearest to state " + std::to_string(p.Centre) + ".";
  return p;
}

namespace {
// A DOT string: quotes and backslashes escaped, line breaks as "\n".
std::string DotString(const std::string& s) {
  // The input a"b, a line break and c becomes "a\"b\nc", with the surrounding quotes added.
  std::string r = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') r += '\\';
    if (c == '\n') {
      r += "\\n";
      continue;
    }
    r += c;
  }
  return r + "\"";
}
}  // namespace

std::string DotText(const GraphPicture& picture, const SmallListLong* path, std::uint32_t selected,
                    bool externalLabels) {
  // States are highlighted by membership in the path. Arcs are highlighted only when they join
  // consecutive path states.
  std::set<std::uint32_t> onPath;
  if (path)
    for (std::size_t i = 0; i < path->Count; ++i) onPath.insert((*path)[i]);
  auto pathArcs = PathArcs(path);
  std::set<std::pair<std::uint32_t, std::uint32_t>> pathArcSet(pathArcs.begin(), pathArcs.end());
  std::string t = "digraph RG {\n";
  t += "  node [shape=circle, fontsize=10, margin=0.02];\n";
  t += "  edge [fontsize=9];\n";
  if (!picture.Message.empty()) t += "  label=" + DotString(picture.Message) + ";\n";
  for (const auto& n : picture.Nodes) {
    std::string attrs = "label=" + DotString(n.Label);
    if (n.Deadlock) attrs += ", shape=doublecircle";
    if (n.Unexpanded || n.Cut) attrs += ", style=dashed";
    if (onPath.count(n.State)) attrs += ", color=red, penwidth=2";
    // The selected state sets style again, so dashed is kept inside the combined style rather than
    // lost.
    if (n.State == selected) attrs += std::string(n.Unexpanded || n.Cut ? ", style=\"dashed,filled\"" : ", style=filled") +
                                      ", fillcolor=gold";
    t += "  s" + std::to_string(n.State) + " [" + attrs + "];\n";
  }
  for (const auto& a : picture.Arcs) {
    std::string attrs;
    // xlabel places the step after the layout, while label makes the layout place it.
    if (!a.Label.empty()) attrs = (externalLabels ? "xlabel=" : "label=") + DotString(a.Label);
    if (pathArcSet.count({a.From, a.To})) attrs += std::string(attrs.empty() ? "" : ", ") + "color=red, penwidth=2";
    t += "  s" + std::to_string(a.From) + " -> s" + std::to_string(a.To);
    // Arcs with no attributes are written bare, as "s1 -> s2;".
    t += attrs.empty() ? ";\n" : " [" + attrs + "];\n";
  }
  t += "}\n";
  return t;
}

void SaveDot(const std::string& file, const GraphPicture& picture, const SmallListLong* path, std::uint32_t selected) {
  std::string text = DotText(picture, path, selected);
  std::vector<std::string> lines;
  std::size_t p = 0;
  // DotText always ends with a line break, so the last piece ends exactly at the end of the text
  // and no empty trailing line is produced.
  while (p < text.size()) {
    std::size_t e = text.find('\n', p);
    lines.push_back(text.substr(p, e - p));
    p = e + 1;
  }
  // SaveLines adds CR LF to each line and raises ListFileError on failure.
  SaveLines(file, lines);
}

}  // namespace quvo::explorer
