/*
 * Builds time-diagram rows from the checked places and transitions, lays a path out as pixel
 * geometry, and answers per-state queries for the state views. LayoutTimeDiagram refuses
 * unsuitable input with a message, sizes the label column and a unit width, turns the path into
 * cumulative column boundaries, places state and time labels, then lets PlaceRow draw
 * marked/unmarked levels and TransitionRow draw pulses at the boundaries where a row's transitions
 * fire. Step2NextState and ArcTo find the transitions of the arc between consecutive path states,
 * which transition rows, the VCD writer and the clock and activity queries rely on.
 */
#include "views/timediagram.h"

#include <algorithm>
#include <limits>

#include "explorer/evolution.h"
#include "model/timoptions.h"

namespace quvo::views {

std::vector<VarRec> BuildRows(const model::TimOptions& opt) {
  std::vector<VarRec> rows;
  // Nothing checked gives no rows, which layout reports as no variables. Transition rows come
  // first, then place rows, each in list order.
  if (opt.PlChkNum() + opt.TrChkNum() == 0) return rows;
  for (std::size_t j = 0; j < opt.TrChkInfo.size() && j < opt.TrList.size(); ++j) {
    if (!opt.TrChkInfo[j]) continue;
    VarRec r;
    r.Name = opt.TrList[j];
    r.Typ = EventData::Event_;
    // L holds the 1-based transition number that Step2NextState's lists are matched against.
    r.L.Add(static_cast<std::uint16_t>(j + 1));
    r.Tag = "t" + std::to_string(j + 1);
    rows.push_back(std::move(r));
  }
  for (std::size_t j = 0; j < opt.PlChkInfo.size() && j < opt.PlList.size(); ++j) {
    if (!opt.PlChkInfo[j]) continue;
    VarRec r;
    r.Name = opt.PlList[j];
    r.Typ = EventData::Data_;
    r.Pl = static_cast<std::uint32_t>(j + 1);
    r.Tag = "p" + std::to_string(j + 1);
    rows.push_back(std::move(r));
  }
  return rows;
}

int TimeDiagramLayout::ColumnAt(int x) const {
  // Example: boundaries 8,24,32 put x 10 in column 1, x 8 also in column 1 (a boundary starts the
  // next column) and x 32 outside.
  if (x < 0 || Boundaries.empty() || x >= Boundaries.back()) return -1;
  auto it = std::upper_bound(Boundaries.begin(), Boundaries.end(), x);
  return static_cast<int>(it - Boundaries.begin());
}

namespace {

// The marking of place p (1-based) in s; 0 for a place the state does not have.
std::uint32_t Marking(const TStateInfo& s, std::uint32_t p) { return p >= 1 && p <= s.M.size() ? s.M[p - 1] : 0; }

const explorer::TRGLinkInfo* ArcTo(const TStateInfo& s, std::uint32_t next) {
  if (!s.Links) return nullptr;
  for (const auto& l : *s.Links) {
    // An arc's target comes from its Dest state when linked, else from DestNum with negatives read
    // as 0; the first matching arc wins.
    std::uint32_t dest = l->Dest ? l->Dest->ID : static_cast<std::uint32_t>(std::max(l->DestNum, 0));
    if (dest == next) return l.get();
  }
  return nullptr;
}

void PlaceRow(const TimeDiagramLayout& lay, const std::vector<const TStateInfo*>& states, const VarRec& row,
              std::size_t i, bool gantt, RowGeometry& g) {
  // high is the upper y of the row's band, used as the bar's top.
  const int low = RowLow(i), high = RowHigh(i);
  const std::size_t n = states.size();
  // The signal starts at the level of the first column: a first marking above 1 is high from the start,
  // not a rise at time 0.
  bool level = Marking(*states[0], row.Pl) != 0;
  g.Line.push_back({0, level ? high : low});
  int barStart = 0;
  for (std::size_t k = 0; k < n; ++k) {
    std::uint32_t m = Marking(*states[k], row.Pl);
    // Counts above one are printed at the column's centre.
    if (m > 1) g.Tokens.push_back({std::to_string(m), (lay.Left(k) + lay.Boundaries[k]) / 2, (low + high) / 2});
    const int edge = lay.Boundaries[k];
    if (k + 1 < n) {
      bool next = Marking(*states[k + 1], row.Pl) != 0;
      if (next != level) {
        // A level change gives a vertical step at the boundary where the next state begins.
        g.Line.push_back({edge, level ? high : low});
        g.Line.push_back({edge, next ? high : low});
        // In Gantt style each high stretch, from where it rose to where it fell, becomes a bar.
        if (level && gantt) g.Bars.push_back({barStart, edge, high, low});
        if (next) barStart = edge;
        level = next;
      }
    } else {
      g.Line.push_back({edge, level ? high : low});
      if (level && gantt) g.Bars.push_back({barStart, edge, high, low});
    }
  }
}

void TransitionRow(const TimeDiagramLayout& lay, const TStateList& store, const SmallListLong& path, const VarRec& row,
                   std::size_t i, RowGeometry& g) {
  const int low = RowLow(i), high = RowHigh(i);
  // Pulse half-width is an eighth of the unit, at least 1 px: a unit of 24 px gives a pulse 6 px
  // wide.
  const int half = std::max(1, lay.UnitWidth / 8);
  g.Line.push_back({0, low});
  for (std::size_t k = 0; k + 1 < path.Count; ++k) {
    SmallList step = Step2NextState(store, path, k);
    bool fires = false;
    for (std::uint16_t t : row.L) fires = fires || step.Exists(t);
    if (!fires) continue;
    const int edge = lay.Boundaries[k];
    g.Line.push_back({edge - half, low});
    g.Line.push_back({edge - half, high});
    g.Line.push_back({edge + half, high});
    g.Line.push_back({edge + half, low});
  }
  g.Line.push_back({lay.Width, low});
}

}  // namespace

TimeDiagramLayout LayoutTimeDiagram(const TimeDiagramInput& in, const TextWidth& width) {
  TimeDiagramLayout lay;
  if (!in.Store || !in.Path || in.Path->Count == 0) return lay;
  const SmallListLong& path = *in.Path;
  // Refusals are checked cheapest first; a single-state path has no step to draw.
  if (path.Count == 1) {
    lay.Refusal = kPathOfLengthOne;
    return lay;
  }
  if (!in.Rows || in.Rows->empty()) {
    lay.Refusal = kNoVariables;
    return lay;
  }
  const std::vector<VarRec>& rows = *in.Rows;
  // 25 px per row plus 14 px must stay within the height limit.
  if (25 * rows.size() + 14 > static_cast<std::size_t>(kMaxDiagramHeight)) {
    lay.Refusal = kTooManyVariables;
    return lay;
  }
  std::vector<const TStateInfo*> states(path.Count);
  for (std::size_t k = 0; k < path.Count; ++k) {
    states[k] = in.Store->State(path[k]);
    if (!states[k]) {
      lay.Refusal = "State " + std::to_string(path[k]) + " of the path is not in the reachability graph";
      return lay;
    }
  }
  lay.Empty = false;

  // The label column: the widest row name and a margin.
  int widest = 0;
  for (const VarRec& r : rows) widest = std::max(widest, width(r.Name));
  lay.LabelWidth = widest + 10;

  // The nominal unit: the widest state label, or the total delay's label, two thirds of it counted.
  const int sWidth = width("S");
  int claim = 0;
  for (const TStateInfo* s : states) {
    lay.TotalDelay += s->TimeInc;
    // Two thirds of the number's width is counted. Example: "S" 8 px wide and "123" 24 px claim 8
    // + 16, so the nominal unit is 26.
    claim = std::max(claim, sWidth + width(std::to_string(s->ID)) * 2 / 3);
  }
  claim = std::max(claim, width("t=" + std::to_string(lay.TotalDelay)) * 2 / 3);
  lay.NominalUnit = claim + 2;
  // Full labels widen the unit until each whole "S" label fits with 4 px to spare.
  if (in.FullLabels) {
    int whole = 0;
    for (const TStateInfo* s : states) whole = std::max(whole, width("S" + std::to_string(s->ID)));
    lay.NominalUnit = std::max({lay.NominalUnit, whole + 4, width("t=" + std::to_string(lay.TotalDelay)) / 2 + 2});
  }

  // Units: a state with a delay that is not the last takes two, every other state one.
  auto unitsOf = [&](std::size_t k) -> std::uint32_t { return k + 1 < path.Count && states[k]->TimeInc != 0 ? 2 : 1; };
  for (std::size_t k = 0; k < path.Count; ++k) lay.Units += unitsOf(k);
  // Example: 40 units of nominal 26 need 1040 px; with 300 px of room each unit gets 7 px, or
  // kMinUnitWidth if larger.
  const std::int64_t room = static_cast<std::int64_t>(in.BackgroundWidth) - lay.LabelWidth;
  if (static_cast<std::int64_t>(lay.Units) * lay.NominalUnit <= room)
    lay.UnitWidth = lay.NominalUnit;
  else
    lay.UnitWidth = static_cast<int>(std::max<std::int64_t>(kMinUnitWidth, room / lay.Units));

  // The refusal also marks the layout empty, so views draw nothing.
  if (static_cast<std::int64_t>(lay.Units) * lay.UnitWidth > kMaxDiagramWidth) {
    lay.Empty = true;
    lay.Refusal = "The path is too long to draw (" + std::to_string(path.Count) + " states)";
    return lay;
  }
  std::uint32_t running = 0;
  std::uint64_t elapsed = 0;
  lay.Boundaries.resize(path.Count);
  for (std::size_t k = 0; k < path.Count; ++k) {
    running += unitsOf(k);
    // Units 2, 1, 1 at 20 px give boundaries 40, 60, 80.
    lay.Boundaries[k] = static_cast<int>(running) * lay.UnitWidth;
    lay.StateLine.push_back({"S" + std::to_string(states[k]->ID), (lay.Left(k) + lay.Boundaries[k]) / 2, true});
    elapsed += states[k]->TimeInc;
    // The elapsed time after a delayed state is labelled at that state's right boundary.
    if (unitsOf(k) == 2) lay.StateLine.push_back({"t=" + std::to_string(elapsed), lay.Boundaries[k], false});
  }
  // Labels that would overlap the one drawn before them are left out (a long path in a narrow window).
  int lastRight[2] = {std::numeric_limits<int>::min(), std::numeric_limits<int>::min()};
  // State and time labels are checked against separate trackers, each needing a 2 px gap from the
  // last label shown in its line.
  for (StateLineText& t : lay.StateLine) {
    const int w = width(t.Text);
    const int left = t.Centred ? t.X - w / 2 : t.X - w;
    int& last = lastRight[t.Centred ? 0 : 1];
    t.Shown = last == std::numeric_limits<int>::min() || left >= last + 2;
    if (t.Shown) last = left + w;
  }
  lay.Width = lay.Boundaries.back();
  lay.Height = static_cast<int>(25 * rows.size() + 14);

  lay.Rows.resize(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].Typ == EventData::Data_)
      PlaceRow(lay, states, rows[i], i, in.Gantt, lay.Rows[i]);
    else
      TransitionRow(lay, *in.Store, path, rows[i], i, lay.Rows[i]);
  }
  return lay;
}

SmallList Step2NextState(const TStateList& store, const SmallListLong& path, std::size_t i) {
  // Empty for the last position, a state the store lacks, or when no arc joins the two states.
  if (i + 1 >= path.Count) return SmallList();
  const TStateInfo* s = store.State(path[i]);
  const explorer::TRGLinkInfo* arc = s ? ArcTo(*s, path[i + 1]) : nullptr;
  return arc ? arc->TrList : SmallList();
}

std::string StateValues(const TStateList& store, const std::vector<VarRec>& rows, std::uint32_t n) {
  const TStateInfo* s = store.State(n);
  // Markings of the place rows, separated by blanks; an unknown state gives an empty text.
  if (!s) return "";
  std::string out;
  for (const VarRec& r : rows) {
    if (r.Typ != EventData::Data_) continue;
    if (!out.empty()) out += ' ';
    out += std::to_string(Marking(*s, r.Pl));
  }
  return out;
}

std::string StateClocks(const TStateList& store, const std::vector<VarRec>& rows, std::uint32_t n, std::uint32_t next) {
  const TStateInfo* s = n == 0 ? nullptr : store.State(n);
  const explorer::TRGLinkInfo* arc = s ? ArcTo(*s, next) : nullptr;
  // Clock values are read only from that evolution model; others, a missing arc or a place without
  // timer slot give 0.
  auto* model = dynamic_cast<const explorer::TEvolutionLite*>(store.Model);
  std::string out;
  for (const VarRec& r : rows) {
    if (r.Typ != EventData::Data_) continue;
    std::uint32_t slot = model && r.Pl >= 1 && r.Pl <= model->TimerHash.size() ? model->TimerHash[r.Pl - 1] : 0;
    if (!out.empty()) out += ' ';
    out += std::to_string(arc && slot ? arc->ClkChg.GetItem(slot) : 0);
  }
  return out;
}

// The 1-based place numbers of the place rows, in row order.
std::string StateGlobalPlaces(const std::vector<VarRec>& rows) {
  std::string out;
  for (const VarRec& r : rows) {
    if (r.Typ != EventData::Data_) continue;
    if (!out.empty()) out += ' ';
    out += std::to_string(r.Pl);
  }
  return out;
}

std::vector<StAct> StateActivity(const TStateList& store, const std::vector<VarRec>& rows, std::string_view block,
                                 std::uint32_t n, const SmallList& firedFromN) {
  std::vector<StAct> out;
  const std::string prefix = std::string(block) + ".ECC";
  const TStateInfo* s = store.State(n);
  for (const VarRec& r : rows) {
    // Only rows named with the block's ".ECC" prefix count; a place row is active when marked in
    // n, a transition row when any of its transitions is in firedFromN.
    if (r.Name.compare(0, prefix.size(), prefix) != 0) continue;
    bool active = false;
    if (r.Typ == EventData::Data_)
      active = s && Marking(*s, r.Pl) != 0;
    else
      for (std::uint16_t t : r.L) active = active || firedFromN.Exists(t);
    out.push_back({r.Name, active});
  }
  return out;
}

}  // namespace quvo::views
