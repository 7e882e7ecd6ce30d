/*
 * Turns a state store into line lists for several text formats: a plain listing, Tulip and aiSee
 * graph files, a listing by wave of the last path search, and a path report. It also reads a path
 * back from such a report or from a binary list. Each TStateInfo method appends its own part of a
 * format, and the store-level functions call them over store.States in order, reporting progress
 * to the store's view when there is one. ParsePath reads the "State " lines that PathReport
 * writes.
 */
#include "explorer/graphfiles.h"

#include <fstream>
#include <iterator>

#include "explorer/evolution.h"

namespace quvo::explorer {

namespace {
const char kDq = '"';
// Wraps the text in double quotes without escaping anything inside it.
std::string Quoted(const std::string& s) { return std::string(1, kDq) + s + kDq; }
}  // namespace

// Width(42, 6) gives four spaces and "42"; Width(1234567, 4) gives all seven digits.
std::string Width(std::uint64_t value, std::size_t w) {
  std::string s = std::to_string(value);
  if (s.size() < w) s.insert(0, w - s.size(), ' ');
  return s;
}

void TStateInfo::Print(std::vector<std::string>& out) const {
  // The state's ID is written as both its state number and its marking number.
  out.push_back(" State Nr." + Width(ID, 6) + " Marking nr.  " + Width(ID, 6) + " Clocks nr.  " + "     Delay =   " +
                Width(TimeInc, 4));
  if (ArcCount() == 0) {
    out.push_back("Deadlock");
  } else {
    for (const auto& l : *Links) {
      // Each arc shows the target's delay, the step, and the target number padded to four
      // characters, for example "=>s  12".
      if (l->Dest)
        out.push_back("==" + Width(l->Dest->TimeInc, 1) + ":" + l->TrList.Line() + "=>s" + Width(l->Dest->ID, 4));
      else
        out.push_back("==>Deadlock");
    }
  }
  out.push_back("");
}

void TStateInfo::aiSeeState(std::vector<std::string>& out) const {
  out.push_back("node: { title:" + Quoted(std::to_string(ID)) + " }");
}

void TStateInfo::aiSeeTrans(std::vector<std::string>& out) const {
  if (!Links) return;
  for (const auto& l : *Links)
    if (l->Dest)
      out.push_back("edge: { source: " + Quoted(std::to_string(ID)) + " target: " + Quoted(std::to_string(l->Dest->ID)) +
                    "}");
}

// Names the state by its 1-based position in States, while the edge and property lines name states
// by ID.
void TStateInfo::TulipState(std::string& nodesLine, std::uint32_t position) const {
  nodesLine += std::to_string(position) + " ";
}

void TStateInfo::TulipStateProperty(std::vector<std::string>& out) const {
  out.push_back("(node " + std::to_string(ID) + " S" + std::to_string(ID) + " )");
}

// k numbers edges across all states, starting from the caller's value. TulipTransLabel must walk
// the same states and arcs with k restarted from the same value, so each label lands on its own
// edge; both skip arcs without Dest so the numbering agrees.
void TStateInfo::TulipTrans(std::vector<std::string>& out, std::uint32_t& k) const {
  if (!Links) return;
  for (const auto& l : *Links)
    if (l->Dest)
      out.push_back("(edge " + std::to_string(++k) + " " + std::to_string(ID) + " " + std::to_string(l->Dest->ID) + ")");
}

void TStateInfo::TulipTransLabel(std::vector<std::string>& out, std::uint32_t& k) const {
  if (!Links) return;
  for (const auto& l : *Links)
    if (l->Dest) out.push_back("(edge " + std::to_string(++k) + " " + l->TrList.Line() + " )");
}

std::vector<std::string> GraphListing(const TStateList& store) {
  std::vector<std::string> out;
  // Four lines per state is only an estimate for the reservation; Print writes one line per arc.
  out.reserve(store.Count() * 4 + 1);
  out.push_back("Reachability graph consists of " + std::to_string(store.Count()) + " states");
  for (const auto& s : store.States) {
    s->Print(out);
    if (store.View) store.View->Progress("Written state" + std::to_string(s->ID));
  }
  return out;
}

std::vector<std::string> TulipLines(const TStateList& store) {
  ExplorerView* v = store.View;
  std::vector<std::string> out;
  out.push_back("(tlp " + Quoted("2.0") + " ");
  std::string nodes = "(nodes ";
  for (std::size_t i = 0; i < store.States.size(); ++i) {
    store.States[i]->TulipState(nodes, static_cast<std::uint32_t>(i + 1));
    if (v) v->Progress("Written for Tulip state " + std::to_string(store.States[i]->ID));
  }
  out.push_back(nodes + ")");
  std::uint32_t k = 0;
  for (const auto& s : store.States) {
    s->TulipTrans(out, k);
    if (v) v->Progress("Written for Tulip trans " + std::to_string(s->ID));
  }
  out.push_back(")");
  out.push_back("(property  0 string " + Quoted("viewLabel"));
  out.push_back("(default " + Quoted("") + " " + Quoted("") + " )");
  for (const auto& s : store.States) {
    s->TulipStateProperty(out);
    if (v) v->Progress("Written for Tulip state property" + std::to_string(s->ID));
  }
  // Restarts the edge numbering so the labels match the edge numbers written above.
  k = 0;
  for (const auto& s : store.States) {
    s->TulipTransLabel(out, k);
    if (v) v->Progress("Written for Tulip edges property" + std::to_string(s->ID));
  }
  out.push_back(")");
  out.push_back("( property  0 int " + Quoted("viewShape"));
  out.push_back("( default " + Quoted("2") + " " + Quoted("14") + " )");
  out.push_back(")");
  out.push_back("(property  0 size " + Quoted("viewSize"));
  out.push_back("(default " + Quoted("(5,5,5)") + " " + Quoted("(0.125,0.125,0.5)") + ")");
  out.push_back(")");
  out.push_back("(property  0 color " + Quoted("viewLabelColor"));
  out.push_back("(default " + Quoted("(0,0,0,255)") + " " + Quoted("(0,0,0,255)"));
  out.push_back(")");
  out.push_back(")");
  return out;
}

std::vector<std::string> AiSeeLines(const TStateList& store) {
  ExplorerView* v = store.View;
  std::vector<std::string> out;
  out.push_back("graph: {node.shape     : circle");
  out.push_back("        node.width     : 30");
  for (const auto& s : store.States) {
    s->aiSeeState(out);
    if (v) v->Progress("Written for aiSee state " + std::to_string(s->ID));
  }
  for (const auto& s : store.States) {
    s->aiSeeTrans(out);
    if (v) v->Progress("Written for aiSee trans " + std::to_string(s->ID));
  }
  out.push_back("}");
  return out;
}

std::vector<std::string> WaveListing(const TStateList& store) {
  std::vector<std::string> out;
  out.push_back("Reachability graph consists of " + std::to_string(store.Count()) + " states");
  std::size_t n = store.Waves.size();
  // Waves are walked from the last to the first, and the step numbers count up from 1. With 3
  // waves, Waves[2] is "Step No.1" and Waves[0] is "Step No.3". Ids not in the store are skipped.
  for (std::size_t i = n; i-- > 0;) {
    out.push_back("Step No." + std::to_string(n - i));
    for (std::uint32_t id : store.Waves[i])
      if (const TStateInfo* s = store.State(id)) s->Print(out);
  }
  return out;
}

std::vector<std::string> PathReport(const TStateList& store, const SmallListLong& path,
                                    const std::vector<std::uint32_t>& placeRows) {
  // When the model is not a TEvolutionLite, every place uses clock slot 0.
  auto* model = dynamic_cast<const TEvolutionLite*>(store.Model);
  std::vector<std::string> out;
  std::string line;
  // The first line lists the place numbers; each path state then adds a header line, a line of
  // marking values and a line of clock changes.
  for (std::uint32_t p : placeRows) line += std::to_string(p) + " ";
  out.push_back(line);
  for (std::size_t i = 0; i < path.Count; ++i) {
    const TStateInfo* s = store.State(path[i]);
    if (!s) throw ListFileError("State " + std::to_string(path[i]) + " of the path is not in the graph");
    out.push_back("State " + std::to_string(s->ID) + " TimeInc=" + std::to_string(s->TimeInc));
    line.clear();
    // A place beyond the marking prints 0; with placeRows {2,5} and a 4-place marking, place 5
    // shows 0.
    for (std::uint32_t p : placeRows) line += std::to_string(p >= 1 && p <= s->M.size() ? s->M[p - 1] : 0) + " ";
    out.push_back(line);
    const TRGLinkInfo* arc = nullptr;
    // The first arc to the next path state is used. The last state, or a state with no such arc,
    // prints zeros for its clock changes.
    if (i + 1 < path.Count && s->Links)
      for (const auto& l : *s->Links)
        if (l->Dest && l->Dest->ID == path[i + 1]) {
          arc = l.get();
          break;
        }
    line.clear();
    for (std::uint32_t p : placeRows) {
      // TimerHash maps a 1-based place to its clock slot; places outside it use slot 0.
      std::uint32_t slot = model && p >= 1 && p <= model->TimerHash.size() ? model->TimerHash[p - 1] : 0;
      line += std::to_string(arc ? arc->ClkChg.GetItem(slot) : 0) + " ";
    }
    out.push_back(line);
  }
  return out;
}

void SaveLines(const std::string& file, const std::vector<std::string>& lines) {
  // Binary mode keeps the CR LF written below exactly as given on every platform.
  std::ofstream f(file, std::ios::binary | std::ios::trunc);
  if (!f) throw ListFileError("Cannot create file " + file);
  for (const auto& l : lines) f << l << "\r\n";
  f.flush();
  // The flush comes before the check, so a failed write is reported here rather than lost when the
  // stream closes.
  if (!f) throw ListFileError("Cannot write file " + file);
}

void ParsePath(std::span<const unsigned char> bytes, SmallListLong& path) {
  // The report is text (no NUL) with "State " at the start of a line; the binary file starts with its
  // block size, whose high bytes are 0 for any list this program writes.
  bool text = !bytes.empty();
  for (unsigned char c : bytes)
    if (c == 0) {
      text = false;
      break;
    }
  if (text) {
    std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    SmallListLong found(10);
    bool any = false;
    std::size_t pos = 0, lineNo = 0;
    // The <= also reads a last line that has no line break; after a final break it reads one empty
    // line, which matches nothing.
    while (pos <= all.size()) {
      std::size_t e = all.find('\n', pos);
      if (e == std::string_view::npos) e = all.size();
      std::string_view l = all.substr(pos, e - pos);
      ++lineNo;
      // Strips the CR of CR LF reports, so "State " matches lines from both line-end styles.
      if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
      if (l.substr(0, 6) == "State ") {
        any = true;
        std::string_view rest = l.substr(6);
        std::uint64_t v = 0;
        std::size_t k = 0;
        while (k < rest.size() && rest[k] >= '0' && rest[k] <= '9' && v <= 0xFFFFFFFFull) v = v * 10 + (rest[k++] - '0');
        if (k == 0 || v == 0 || v > 0xFFFFFFFFull || (k < rest.size() && rest[k] != ' '))
          throw ListFileError("line " + std::to_string(lineNo) + ": no state number after \"State \"");
        // Lines that do not start with "State ", such as the place rows, are ignored.
        found.Add(static_cast<std::uint32_t>(v));
      }
      pos = e + 1;
    }
    if (!any) throw ListFileError("neither a path report nor a binary path file");
    // `path` is replaced only after the whole text has parsed.
    path = std::move(found);
    return;
  }
  path.FromBytes(bytes);
}

void LoadPath(const std::string& file, SmallListLong& path) {
  std::vector<unsigned char> b = ReadListFileBytes(file);
  try {
    ParsePath(b, path);
  } catch (const ListFileError& e) {
    // Prefixes the file name to the reason from ParsePath or FromBytes.
    throw ListFileError(file + ": " + e.what());
  }
}

}  // namespace quvo::explorer
