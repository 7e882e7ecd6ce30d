/*
 * Turns a built model into the analyzer's line files and the flat-net XML text. PntLines writes
 * three sections, each closed by "@": place lines, symbolic place lines and transition lines, in
 * the flat net's list order. TmdLines walks the block tree instead of the flat net, so timing
 * lines come from each basic instance's own net. SynLines puts the numbers from GetAllGreedy into
 * one synchronisation set. The Save functions hand those lines to WriteLines; SaveFlatXml stages
 * the XML text in an OutputFiles set and commits it.
 */
#include "model/translate.h"

#include <algorithm>
#include <sstream>
#include <unordered_map>

#include "model/outfiles.h"

namespace quvo::model {

std::vector<std::string> PntLines(const TNCES& flat) {
  std::vector<std::string> out;
  // Two lines per place, one per transition, and six fixed lines (three headers and three "@"), so
  // the vector is allocated once.
  out.reserve(flat.Places().size() * 2 + flat.Transitions().size() + 6);
  out.push_back("P   M   PRE,POST  NET 1:");
  for (TPlace* p : flat.Places()) out.push_back(PlaceLine(*p));
  out.push_back("@");
  out.push_back("pl-nr. name             icp");
  for (TPlace* p : flat.Places()) out.push_back(SymbolicPlaceLine(*p));
  out.push_back("@");
  out.push_back("tr-nr. name             pri it conditions; signals;");
  for (TTransition* t : flat.Transitions()) out.push_back(TransitionLine(*t));
  out.push_back("@");
  return out;
}

// Composite blocks add nothing of their own and only recurse, in Instances() order; a basic block
// without a Modul adds no lines.
static void PrintTiming(const TBlock& b, std::vector<std::string>& out) {
  if (b.Composite) {
    for (TBlock* c : b.Instances()) PrintTiming(*c, out);
    return;
  }
  if (!b.Modul) return;
  const TNCES& net = *b.Modul;
  // Place by place, and for each place its arcs in the order of the transition list (ascending number),
  // arcs to the same transition in list order.
  std::unordered_map<const TVisualObject*, std::size_t> tpos;
  // tpos gives each transition its list index and also filters the arcs: an arc whose destination
  // is not a transition of this net is never grouped.
  for (std::size_t i = 0; i < net.Transitions().size(); ++i) tpos.emplace(net.Transitions()[i], i);
  std::unordered_map<const TVisualObject*, std::vector<const TSNSArc*>> byPlace;
  for (TSNSArc* a : net.FlowArcs())
    if (a->Source && a->Source->TypeIdentifier == kind::Place && a->Dest && tpos.count(a->Dest))
      byPlace[a->Source].push_back(a);
  for (TPlace* p : net.Places()) {
    auto it = byPlace.find(p);
    if (it == byPlace.end()) continue;
    auto& arcs = it->second;
    // stable_sort keeps list order among arcs to the same transition: arcs to transitions at
    // indexes 2, 0, 2 come out as 0, then the two arcs to 2 in their original order.
    std::stable_sort(arcs.begin(), arcs.end(),
                     [&](const TSNSArc* x, const TSNSArc* y) { return tpos[x->Dest] < tpos[y->Dest]; });
    // For place ID 3 and transition ID 7 the line is " 3-   7: " followed by the arc's
    // IntervalLine().
    for (const TSNSArc* a : arcs)
      out.push_back(" " + ToStr(p->ID) + "-   " + ToStr(a->Dest->ID) + ": " + a->IntervalLine());
  }
}

std::vector<std::string> TmdLines(const TBlock& root) {
  std::vector<std::string> out;
  PrintTiming(root, out);
  return out;
}

std::vector<std::uint32_t> GetAllGreedy(const TNCES& flat) {
  std::vector<std::uint32_t> g;
  for (TTransition* t : flat.Transitions())
    if (t->Mode == TrModes::Greed) g.push_back(t->ID);
  // Sorted by transition ID, not by list position.
  std::sort(g.begin(), g.end());
  return g;
}

std::vector<std::string> SynLines(const TNCES& flat) {
  std::string set = "1: ";
  bool first = true;
  // Greedy IDs 4 and 9 give "1:  4, 9;"; with no greedy transition the set is "1: ;".
  for (std::uint32_t n : GetAllGreedy(flat)) {
    if (!first) set += ",";
    set += " " + ToStr(n);
    first = false;
  }
  set += ";";
  return {"Synchro for net 1:", set, "@"};
}

void SavePntTo(const TNCES& flat, const std::string& file) { WriteLines(file, PntLines(flat)); }
void SaveTmdTo(const TBlock& root, const std::string& file) { WriteLines(file, TmdLines(root)); }
void SaveSynTo(const TNCES& flat, const std::string& file) { WriteLines(file, SynLines(flat)); }

std::string FlatXmlText(const TNCES& flat) {
  pugi::xml_document doc;
  pugi::xml_node decl = doc.append_child(pugi::node_declaration);
  // The declaration is appended before SaveToXML so that it comes first in the document.
  decl.append_attribute("version") = "1.0";
  flat.SaveToXML(doc);
  std::ostringstream text;
  doc.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
  return text.str();
}

void SaveFlatXml(const TNCES& flat, const std::string& file) {
  OutputFiles out;
  // The whole text is built before anything is staged, so a failure while building it writes no
  // file.
  out.Stage(file, FlatXmlText(flat));
  out.Commit();
}

}  // namespace quvo::model
