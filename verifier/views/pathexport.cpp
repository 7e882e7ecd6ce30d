/*
 * Turns a path of the reachability graph into text files: a VCD waveform built straight from the
 * states' markings and the steps between them, and an SVG drawing of a time-diagram layout already
 * computed by LayoutTimeDiagram. PathVcd maps each column unit to 8 ticks so its timeline lines up
 * with the diagram, using Step2NextState to find which transition rows pulse. TimeDiagramSvg only
 * translates layout coordinates into SVG elements, shifted right of the label column and below the
 * state band. ExportRows and PathFileExports wire both writers into the command-line explorer,
 * which has no window and measures text with MonospaceWidth.
 */
#include "views/pathexport.h"

#include <algorithm>
#include <stdexcept>

#include "explorer/graphfiles.h"
#include "model/project.h"

namespace quvo::views {

namespace {

// Identifier codes of VCD variables: printable characters from '!' to '~', more than one when needed.
std::string VcdId(std::size_t n) {
  // Base-94 digits, least significant first, so distinct numbers give distinct codes. Example: 94
  // gives two characters, '!' for digit 0 then the character for digit 1.
  std::string id;
  do {
    id += static_cast<char>('!' + n % 94);
    n /= 94;
  } while (n > 0);
  return id;
}

// A reference name holds no blank: blanks and control characters become "_".
std::string VcdName(const std::string& name) {
  std::string out = name.empty() ? std::string("_") : name;
  for (char& c : out)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) c = '_';
  return out;
}

// Example: Binary(5, 3) is "101", highest bit first.
std::string Binary(std::uint64_t v, unsigned width) {
  std::string b;
  for (unsigned i = width; i-- > 0;) b += ((v >> i) & 1) ? '1' : '0';
  return b;
}

// Smallest width, at least 1, that holds v: 5 needs 3 bits, 0 and 1 need one.
unsigned BitsFor(std::uint64_t v) {
  unsigned w = 1;
  while (w < 64 && (v >> w) != 0) ++w;
  return w;
}

// A 1-bit wire uses the scalar form "1id"; wider ones use "b101 id".
std::string Value(std::uint64_t v, unsigned width, const std::string& id) {
  return width == 1 ? std::to_string(v ? 1 : 0) + id : "b" + Binary(v, width) + " " + id;
}

// Apostrophes are left as they are because every attribute is written in double quotes; tab
// survives, other control characters including line breaks become spaces.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Control characters are not allowed in XML 1.0 text.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') out += ' ';
        else out += c;
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> PathVcd(const TStateList& store, const SmallListLong& path, const std::vector<VarRec>& rows) {
  // Every state is looked up first, so a missing one throws before any line is written.
  std::vector<const TStateInfo*> states;
  for (std::uint32_t n : path) {
    const TStateInfo* s = store.State(n);
    if (!s) throw std::invalid_argument("State " + std::to_string(n) + " of the path is not in the reachability graph");
    states.push_back(s);
  }
  // Out-of-range place numbers read as 0 tokens.
  auto marking = [&](std::size_t k, std::uint32_t p) -> std::uint32_t {
    return p >= 1 && p <= states[k]->M.size() ? states[k]->M[p - 1] : 0;
  };
  std::vector<unsigned> width(rows.size(), 1);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].Typ != EventData::Data_) continue;
    std::uint32_t most = 0;
    for (std::size_t k = 0; k < states.size(); ++k) most = std::max(most, marking(k, rows[i].Pl));
    // A place never above one token stays a 1-bit wire; a peak of 5 gives a 3-bit wire.
    width[i] = most > 1 ? BitsFor(most) : 1;
  }
  std::uint64_t totalDelay = 0;
  for (const TStateInfo* s : states) totalDelay += s->TimeInc;
  // The state and time codes follow the row codes 0..rows-1, so they never clash with them.
  const std::string stateId = VcdId(rows.size()), timeId = VcdId(rows.size() + 1);
  // A path without delay still gets a 1-bit time wire.
  const unsigned timeWidth = BitsFor(totalDelay);

  std::vector<std::string> out;
  out.push_back("$comment");
  out.push_back("  Path " + path.Line());
  out.push_back("  One column of the time diagram is 8 ticks; a state with a delay that is not the last takes two.");
  out.push_back("$end");
  out.push_back("$timescale 1 ns $end");
  out.push_back("$scope module rows $end");
  for (std::size_t i = 0; i < rows.size(); ++i)
    out.push_back("$var wire " + std::to_string(width[i]) + " " + VcdId(i) + " " + VcdName(rows[i].Name) + " $end");
  out.push_back("$upscope $end");
  out.push_back("$scope module path $end");
  out.push_back("$var wire 32 " + stateId + " state $end");
  out.push_back("$var wire " + std::to_string(timeWidth) + " " + timeId + " time $end");
  out.push_back("$upscope $end");
  out.push_back("$enddefinitions $end");

  out.push_back("#0");
  out.push_back("$dumpvars");
  for (std::size_t i = 0; i < rows.size(); ++i)
    out.push_back(Value(rows[i].Typ == EventData::Data_ ? marking(0, rows[i].Pl) : 0, width[i], VcdId(i)));
  if (!states.empty()) out.push_back(Value(states[0]->ID, 32, stateId));
  out.push_back(Value(0, timeWidth, timeId));
  out.push_back("$end");

  // tick ends at the boundary of column k. Example: states A (delay 2), B (no delay), C give
  // boundaries at 16 and 24, and the dump ends at 32.
  std::uint64_t tick = 0, elapsed = 0;
  for (std::size_t k = 0; k + 1 < states.size(); ++k) {
    tick += states[k]->TimeInc != 0 ? 16 : 8;
    elapsed += states[k]->TimeInc;
    SmallList step = Step2NextState(store, path, k);
    std::vector<std::size_t> pulses;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].Typ != EventData::Event_) continue;
      bool fires = false;
      // A row can stand for several transitions; it pulses when any of them is in the step.
      for (std::uint16_t t : rows[i].L) fires = fires || step.Exists(t);
      if (fires) pulses.push_back(i);
    }
    if (!pulses.empty()) {
      // The pulse rises one tick before the boundary and falls one tick after it, so it is 2 ticks
      // wide around the change.
      out.push_back("#" + std::to_string(tick - 1));
      for (std::size_t i : pulses) out.push_back(Value(1, 1, VcdId(i)));
    }
    out.push_back("#" + std::to_string(tick));
    // Only changed markings are dumped, as VCD records changes.
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].Typ == EventData::Data_ && marking(k + 1, rows[i].Pl) != marking(k, rows[i].Pl))
        out.push_back(Value(marking(k + 1, rows[i].Pl), width[i], VcdId(i)));
    out.push_back(Value(states[k + 1]->ID, 32, stateId));
    // The elapsed time changes only after leaving a state with a delay.
    if (states[k]->TimeInc != 0) out.push_back(Value(elapsed, timeWidth, timeId));
    if (!pulses.empty()) {
      out.push_back("#" + std::to_string(tick + 1));
      for (std::size_t i : pulses) out.push_back(Value(0, 1, VcdId(i)));
    }
  }
  // The last column ends one column (or two) after its start.
  if (!states.empty()) out.push_back("#" + std::to_string(tick + 8));
  return out;
}

// Example: ten characters count 80 px.
int MonospaceWidth(std::string_view text) {
  // A monospace glyph is about 0.6 em wide; 12 px gives 7.2, rounded up so that texts never overflow.
  return static_cast<int>(text.size()) * 8;
}

std::vector<std::string> TimeDiagramSvg(const TimeDiagramLayout& lay, const std::vector<VarRec>& rows,
                                        const std::string& fontFamily, int fontPx) {
  const int margin = 4;
  // An empty layout gets a small 400 by 40 picture, holding the refusal text when there is one.
  const int w = lay.Empty ? 400 : lay.LabelWidth + lay.Width + 2 * margin;
  const int h = lay.Empty ? 40 : kStateLineHeight + lay.Height;
  const int x0 = lay.LabelWidth;     // the diagram area starts right of the label column
  const int y0 = kStateLineHeight;   // and below the state line
  auto num = [](int v) { return std::to_string(v); };
  std::vector<std::string> out;
  out.push_back("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  out.push_back("<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + num(w) + "\" height=\"" + num(h) +
                "\" viewBox=\"0 0 " + num(w) + " " + num(h) + "\" font-family=\"" + Escape(fontFamily) +
                "\" font-size=\"" + num(fontPx) + "px\">");
  out.push_back("<title>Signal diagram of trajectory</title>");
  out.push_back("<rect x=\"0\" y=\"0\" width=\"" + num(w) + "\" height=\"" + num(h) + "\" fill=\"white\"/>");
  if (lay.Empty) {
    if (!lay.Refusal.empty())
      out.push_back("<text x=\"" + num(margin) + "\" y=\"24\">" + Escape(lay.Refusal) + "</text>");
    out.push_back("</svg>");
    return out;
  }
  // Column boundaries as faint guides, the state line above them.
  out.push_back("<g stroke=\"#d8d8d8\" stroke-width=\"1\">");
  for (int b : lay.Boundaries)
    out.push_back("<line x1=\"" + num(x0 + b) + "\" y1=\"" + num(y0) + "\" x2=\"" + num(x0 + b) + "\" y2=\"" +
                  num(y0 + lay.Height) + "\"/>");
  out.push_back("</g>");
  out.push_back("<g class=\"stateline\">");
  for (const StateLineText& t : lay.StateLine)
    if (t.Shown)
      out.push_back("<text x=\"" + num(x0 + t.X) + "\" y=\"" + num(t.Centred ? kStateLabelBaseline : kTimeLabelBaseline) +
                    "\" text-anchor=\"" + (t.Centred ? "middle" : "end") + "\"" + (t.Centred ? "" : " fill=\"#606060\"") + ">" +
                  Escape(t.Text) + "</text>");
  out.push_back("</g>");
  for (std::size_t i = 0; i < rows.size() && i < lay.Rows.size(); ++i) {
    const RowGeometry& g = lay.Rows[i];
    const bool place = rows[i].Typ == EventData::Data_;
    const char* colour = place ? kPlaceColour : kTransitionColour;
    // Each row is a group whose id is the row's tag, such as "t3" or "p2" from BuildRows.
    out.push_back("<g class=\"row\" id=\"" + Escape(rows[i].Tag) + "\">");
    out.push_back("<text x=\"" + num(margin) + "\" y=\"" + num(y0 + RowLow(i) - 4) + "\">" + Escape(rows[i].Name) +
                  "</text>");
    for (const Bar& b : g.Bars)
      out.push_back("<rect x=\"" + num(x0 + b.Left) + "\" y=\"" + num(y0 + b.Top) + "\" width=\"" +
                    num(b.Right - b.Left) + "\" height=\"" + num(b.Bottom - b.Top) + "\" fill=\"" + colour + "\"/>");
    std::string pts;
    for (const Point& p : g.Line) pts += (pts.empty() ? "" : " ") + num(x0 + p.X) + "," + num(y0 + p.Y);
    out.push_back("<polyline fill=\"none\" stroke=\"" + std::string(colour) + "\" stroke-width=\"" + num(kPenWidth) +
                  "\" points=\"" + pts + "\"/>");
    for (const TokenNumber& t : g.Tokens)
      out.push_back("<text x=\"" + num(x0 + t.X) + "\" y=\"" + num(y0 + t.Y + fontPx / 2 - 1) +
                    "\" text-anchor=\"middle\" fill=\"" + (g.Bars.empty() ? "black" : "white") + "\">" +
                    Escape(t.Text) + "</text>");
    out.push_back("</g>");
  }
  out.push_back("</svg>");
  return out;
}

std::vector<VarRec> ExportRows(const model::Project& project) {
  std::vector<VarRec> rows = BuildRows(project.Opt);
  // Falls back only when no row is checked and a flattened net exists: then every place is shown
  // and no transition.
  if (!rows.empty() || !project.FlatNet) return rows;
  model::TimOptions all = project.Opt;
  all.PlChkInfo.assign(all.PlList.size(), true);
  all.TrChkInfo.assign(all.TrList.size(), false);
  return BuildRows(all);
}

std::vector<explorer::PathFileExport> PathFileExports() {
  std::vector<explorer::PathFileExport> e;
  e.push_back({"--path-vcd", "the path as a VCD waveform (rows as for --path-report)",
               [](const TStateList& store, const SmallListLong& path, const model::Project& project,
                  const std::string& file) { explorer::SaveLines(file, PathVcd(store, path, ExportRows(project))); }});
  e.push_back({"--path-svg", "the path's time diagram as an SVG picture",
               [](const TStateList& store, const SmallListLong& path, const model::Project& project,
                  const std::string& file) {
                 std::vector<VarRec> rows = ExportRows(project);
                 // Nominal unit widths, no Gantt bars and full labels; a refusal becomes an
                 // exception, while an empty path writes the small empty picture.
                 TimeDiagramInput in{&store, &path, &rows, kUnboundedWidth, false, true};
                 TimeDiagramLayout lay = LayoutTimeDiagram(in, MonospaceWidth);
                 if (!lay.Refusal.empty()) throw std::invalid_argument(lay.Refusal);
                 explorer::SaveLines(file, TimeDiagramSvg(lay, rows, "monospace", kSvgFontPx));
               }});
  return e;
}

}  // namespace quvo::views
