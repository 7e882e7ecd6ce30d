// The time diagram of a path: its rows, its layout (label column, unit width, column boundaries, state
// line), the polylines, pulses, bars and token numbers of its rows, and the text forms of a path's states
// that the state views use. Plain functions of the path, the graph store and a text measure; the widget
// only paints what they compute, and the picture and VCD exports read the same geometry.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "explorer/lists.h"
#include "explorer/state.h"
#include "explorer/statelist.h"

namespace quvo::model {
class TimOptions;
}

namespace quvo::views {

using explorer::SmallList;
using explorer::SmallListLong;
using explorer::StAct;
using explorer::TStateInfo;
using explorer::TStateList;

enum class EventData { Event_, Data_ };

// One row of the diagram: a selected transition (a pulse where it fires) or place (a signal).
struct VarRec {
  std::string Name;  // the row label: the selected list entry's text
  EventData Typ = EventData::Data_;
  std::uint32_t Pl = 0;  // place row: 1-based place number
  SmallList L;           // transition row: the 1-based transition numbers of the row
  std::string Tag;       // "t3", "p12"
};

// The rows of the checked entries: checked transitions first, then checked places, each in list order.
// Empty when nothing is checked.
std::vector<VarRec> BuildRows(const model::TimOptions& opt);

inline constexpr const char* kPathOfLengthOne = "Path of length 1 cannot be shown as a time diagram";
inline constexpr const char* kNoVariables = "No variables to show.";
inline constexpr const char* kTooManyVariables = "Too many variables to show.";

// Pixel width of a text in the diagram's font.
using TextWidth = std::function<int(std::string_view)>;

// Vertical geometry of row i (0-based): low level at 25·i + 25, high level at 25·i + 13.
inline int RowLow(std::size_t i) { return static_cast<int>(25 * i + 25); }
inline int RowHigh(std::size_t i) { return static_cast<int>(25 * i + 13); }

struct StateLineText {
  std::string Text;
  int X = 0;            // the column's centre ("S" labels) or right edge ("t=" labels)
  bool Centred = true;  // false: a "t=" label, drawn left of its x
  // false: it would overlap the label of its kind before it (columns too narrow), not drawn. The "S"
  // labels and the "t=" labels are on two lines of the state band.
  bool Shown = true;
};

struct Point {
  int X = 0, Y = 0;
  bool operator==(const Point&) const = default;
};

struct TokenNumber {
  std::string Text;
  int X = 0, Y = 0;  // centre of the text
};

struct Bar {
  int Left = 0, Right = 0, Top = 0, Bottom = 0;
};

// The geometry of one row: the polyline of its signal or pulses, the filled bars of a place row in
// Gantt style, and the token numbers written inside its columns.
struct RowGeometry {
  std::vector<Point> Line;
  std::vector<Bar> Bars;
  std::vector<TokenNumber> Tokens;
};

// The whole layout. X positions of the diagram area count from the right edge of the label column;
// Y positions of the rows count from the top of the diagram area (the state line is drawn above it).
struct TimeDiagramLayout {
  std::string Refusal;    // non-empty: the diagram is refused with this message, nothing else is set
  bool Empty = true;      // an empty path or no graph: nothing is drawn (no message either)
  int LabelWidth = 50;    // the label column
  int NominalUnit = 0;    // the unit width the texts of the state line claim
  int UnitWidth = 0;      // the unit width used
  std::uint32_t Units = 0;
  std::uint64_t TotalDelay = 0;
  std::vector<int> Boundaries;  // the right edge of each state's column
  int Width = 0, Height = 0;    // the diagram area (Width = the last boundary)
  std::vector<StateLineText> StateLine;
  std::vector<RowGeometry> Rows;
  // The column of path position i (0-based): [Left(i), Boundaries[i]).
  int Left(std::size_t i) const { return i == 0 ? 0 : Boundaries[i - 1]; }
  // The 0-based path position whose column contains x (diagram-area coordinate), or -1 outside.
  int ColumnAt(int x) const;
};

struct TimeDiagramInput {
  const TStateList* Store = nullptr;
  const SmallListLong* Path = nullptr;
  const std::vector<VarRec>* Rows = nullptr;
  int BackgroundWidth = 0;  // the visible width the diagram (label column included) should fit
  bool Gantt = false;       // "Gannt chart style": high stretches of place rows as filled bars
  // Pictures of the whole path: the unit holds a whole state label (not two thirds of it), so that every
  // label is written.
  bool FullLabels = false;
};

// The smallest unit width used: a path too long for the visible width at one pixel a unit is scrolled
// rather than drawn with columns of no width.
inline constexpr int kMinUnitWidth = 1;
// The tallest diagram drawn: beyond it the rows are refused as too many.
inline constexpr int kMaxDiagramHeight = 32000;
// The widest diagram: pixel positions stay within int.
inline constexpr std::int64_t kMaxDiagramWidth = 1'000'000'000;
// A background wide enough for every path: the nominal unit width is used (pictures of the whole path).
inline constexpr int kUnboundedWidth = 2'000'000'000;

// Computes the layout and the rows' geometry. A state of the path that the store does not hold is bad
// input: a refusal naming it.
TimeDiagramLayout LayoutTimeDiagram(const TimeDiagramInput& in, const TextWidth& width);

// The transitions fired from the path's i-th state (0-based) into its (i+1)-th: the step of the arc
// between them; empty for the last state or when no arc joins them.
SmallList Step2NextState(const TStateList& store, const SmallListLong& path, std::size_t i);

// Text forms of a state for the state views (rows as the diagram has them):
// the marking of every place row in state n, separated by single blanks ("" when n is not in the store);
std::string StateValues(const TStateList& store, const std::vector<VarRec>& rows, std::uint32_t n);
// the clocks of the place rows on the arc from state n to state next (all zeros when n is 0 or no arc);
std::string StateClocks(const TStateList& store, const std::vector<VarRec>& rows, std::uint32_t n, std::uint32_t next);
// the place numbers of all place rows;
std::string StateGlobalPlaces(const std::vector<VarRec>& rows);
// the activities of the rows whose name begins with block + ".ECC": a place row is active while its
// place is marked in state n, a transition row while it fires from n into the path's next state.
std::vector<StAct> StateActivity(const TStateList& store, const std::vector<VarRec>& rows, std::string_view block,
                                 std::uint32_t n, const SmallList& firedFromN);

}  // namespace quvo::views
