// Files of a path: the VCD waveform (a place row is a 1-bit wire, or a wide one when it holds more than
// one token somewhere on the path; a transition row is a wire that pulses where it fires) and the time
// diagram as an SVG picture. Plain text writers, usable without a display (`quvo explore --path-vcd`,
// `--path-svg`) and by the time-diagram widget's exports.
#pragma once

#include <string>
#include <vector>

#include "explorer/explore_cli.h"
#include "views/timediagram.h"

namespace quvo::model {
class Project;
}

namespace quvo::views {

// The drawing constants that the widget and the SVG picture share.
// The state band above the rows: "S" labels on its first line, "t=" labels on its second.
inline constexpr int kStateLineHeight = 32;
inline constexpr int kStateLabelBaseline = 13, kTimeLabelBaseline = 27;
inline constexpr int kPenWidth = 3;
inline constexpr const char* kPlaceColour = "#000080";       // navy
inline constexpr const char* kTransitionColour = "#ff0000";  // red

// The VCD lines of the path. Time runs over the diagram's columns: a column unit is 8 ticks, values of
// places change at the column boundaries, and a transition's pulse spans the tick before and after the
// boundary where it fires. Besides one variable per row, the scope "path" holds the state number and the
// elapsed time (the delays of the states left behind). Raises std::invalid_argument for a state of the
// path that the store does not hold.
std::vector<std::string> PathVcd(const TStateList& store, const SmallListLong& path, const std::vector<VarRec>& rows);

// The SVG picture of a computed layout (nothing to draw gives a picture with the message or empty).
// `fontFamily` and `fontPx` name the font the layout was measured in.
std::vector<std::string> TimeDiagramSvg(const TimeDiagramLayout& lay, const std::vector<VarRec>& rows,
                                        const std::string& fontFamily, int fontPx);

// The text measure of pictures made without a display: a monospace font of kSvgFontPx pixels.
inline constexpr int kSvgFontPx = 12;
int MonospaceWidth(std::string_view text);

// The rows a windowless export shows: the checked places and transitions of the model, or every place
// when none is checked (as the path report does).
std::vector<VarRec> ExportRows(const model::Project& project);

// `--path-vcd FILE` and `--path-svg FILE` for `quvo explore`.
std::vector<explorer::PathFileExport> PathFileExports();

}  // namespace quvo::views
