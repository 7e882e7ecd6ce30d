// Text and XML forms of a net and the net-file lines of places and transitions.
#include <unordered_map>

#include "model/nces.h"

namespace quvo::model {

// The weight of the arc between a place and a transition as the transition records it: the entry of
// `weights` at the position of the k-th occurrence of `place` in `links` (1 when there is none, so that
// an inconsistent net is never read past the ends of its lists).
static std::uint32_t WeightAt(const std::vector<TSNSNode*>& links, const std::vector<std::uint32_t>& weights,
                              const TSNSNode* place, std::size_t occurrence) {
  // Occurrence counts down only on matches. For example, links [P,Q,P] with occurrence 1 skip the
  // first P and return weights[2].
  for (std::size_t i = 0; i < links.size(); ++i)
    if (links[i] == place && occurrence-- == 0) return i < weights.size() ? weights[i] : 1;
  return 1;
}

static void PlaceEntries(const TPlace& p, int k, std::string& line) {
  std::unordered_map<const TSNSNode*, std::size_t> seen;
  for (std::size_t i = 0; i < p.Links[k].size(); ++i) {
    const TSNSNode* n = p.Links[k][i];
    auto* t = dynamic_cast<const TTransition*>(n);
    std::size_t occ = seen[n]++;
    std::uint32_t w = !t ? 1 : k == 1 ? WeightAt(t->Links[2], t->OutCapacity, &p, occ)
                                     : WeightAt(t->Links[1], t->InCapacity, &p, occ);
    line += i < p.LinkNum[k].size() ? ToStr(p.LinkNum[k][i]) : std::string("???");
    if (w >= 2) line += ":" + ToStr(w);
    line += ' ';
  }
}

// Layout: ID, marking, then the pre-transition numbers. The post-transition numbers follow after "
// , " only when there are any.
std::string PlaceLine(const TPlace& p) {
  std::string line = " " + ToStr(p.ID) + " " + ToStr(p.Mark) + "   ";
  PlaceEntries(p, 1, line);
  if (!p.Links[2].empty()) {
    line += " , ";
    PlaceEntries(p, 2, line);
  }
  return line;
}

std::string SymbolicPlaceLine(const TPlace& p) {
  // The analyzer's name reader stops at the first character outside "!".."z": such characters are
  // written as "_" so that the name stays one name and the clock column is read as written.
  std::string name = p.SymbName;
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 33 || static_cast<unsigned char>(c) > 122) c = '_';
  // Names are padded to at least 30 columns. Longer names are kept whole.
  if (name.size() < 30) name.resize(30, ' ');
  return ToStr(p.ID) + ": " + name + " 0";
}

std::string TransitionLine(const TTransition& t) {
  std::string line = ToStr(t.ID) + " : " + t.Lab + "   " + ToStr(t.Priority);
  line += t.Mode == TrModes::OR_ ? " v " : t.Mode == TrModes::AND_ ? " & " : " g ";
  if (t.Numbered) {
    for (std::size_t i = 0; i < t.LinkNum[5].size(); ++i) {
      std::uint32_t w = i < t.InCapCond.size() ? t.InCapCond[i] : 1;
      if (w == 0) continue;  // merged into an earlier entry of the same place
      line += " " + ToStr(t.LinkNum[5][i]) + ":" + ToStr(w);
    }
  } else {
    for (std::size_t i = 0; i < t.Links[5].size(); ++i)
      line += " ???:" + ToStr(i < t.InCapCond.size() ? t.InCapCond[i] : 1);
  }
  line += " ; ";
  if (t.Numbered)
    for (std::uint32_t n : t.LinkNum[3]) line += ToStr(n) + " ";
  else
    for (std::size_t i = 0; i < t.Links[3].size(); ++i) line += "??? ";
  line += " ;";
  return line;
}

// In_arcs gives the count of incoming event links, not their numbers.
static std::string TransitionSNSLine(const TTransition& t) {
  std::string line = TransitionLine(t);
  if (!t.LinkNum[4].empty()) {
    line += "out events: ";
    for (std::uint32_t n : t.LinkNum[4]) line += ToStr(n) + " ";
  }
  if (!t.Links[3].empty()) line += "In_arcs:" + ToStr(static_cast<std::int64_t>(t.Links[3].size()));
  return line;
}

// Each section is written only when its list is non-empty. Only arcs that end at an interface
// output are listed as connections.
std::vector<std::string> TNCES::SNSText() const {
  std::vector<std::string> out;
  if (!EventArcs().empty()) {
    out.push_back("EVENT_CONNECTIONS");
    for (TSNSArc* a : EventArcs())
      if (a->Dest && a->Dest->TypeIdentifier == kind::EventOut && a->Source)
        out.push_back(" " + ToStr(a->Source->Num) + " TO " + a->Dest->SymbName);
    out.push_back("END_CONNECTIONS");
  }
  if (!CondArcs().empty()) {
    out.push_back("DATA_CONNECTIONS");
    for (TSNSArc* a : CondArcs())
      if (a->Dest && a->Dest->TypeIdentifier == kind::CondOut && a->Source) {
        std::uint32_t n = a->Source->Num;
        // The pair is the source's Num preceded by Num minus one. For example, Num 5 writes "4,5".
        // A Num of 0 or 1 gets 2 as its first value.
        out.push_back(" " + ToStr(n > 1 ? n - 1 : 2) + "," + ToStr(n) + " TO " + a->Dest->SymbName);
      }
    out.push_back("END_CONNECTIONS");
  }
  if (!Places().empty()) {
    out.push_back("SNS_PLACES");
    for (TPlace* p : Places()) out.push_back(PlaceLine(*p));
    out.push_back("END_PLACES");
    out.push_back("SNS_PLACE_XY");
    // Coordinates follow the order of the places list, line for line.
    for (TPlace* p : Places()) out.push_back(ToStr(p->ColN) + " " + ToStr(p->RowN));
    out.push_back("END_XY");
  }
  if (!Transitions().empty()) {
    out.push_back("SNS_TRANSITIONS");
    for (TTransition* t : Transitions()) out.push_back(TransitionSNSLine(*t));
    out.push_back("SNS_TRANS_XY");
    for (TTransition* t : Transitions()) out.push_back(ToStr(t->ColN) + " " + ToStr(t->RowN));
    out.push_back("END_XY");
  }
  out.push_back("");
  return out;
}

// Places are introduced by "@". Transitions follow without a header.
std::vector<std::string> TNCES::TestPrintText() const {
  std::vector<std::string> out;
  if (!Places().empty()) {
    out.push_back("@");
    for (TPlace* p : Places()) out.push_back(PlaceLine(*p));
  }
  for (TTransition* t : Transitions()) out.push_back(TransitionSNSLine(*t));
  out.push_back("");
  return out;
}

void TNCES::SaveToXML(pugi::xml_document& doc) const {
  pugi::xml_node root = doc.append_child("FBType");
  pugi::xml_node il = root.append_child("InterfaceList");
  static const char* kListTag[] = {"EventInputs", "EventOutputs", "CondInputs", "CondOutputs"};
  for (int k = kind::EventIn; k <= kind::CondOut; ++k) {
    if (Elem[k].empty()) continue;
    pugi::xml_node list = il.append_child(kListTag[k - kind::EventIn]);
    for (TVisualObject* o : Elem[k]) o->SetXML(list.append_child(k <= kind::EventOut ? "event" : "VarDeclaration"));
  }
  pugi::xml_node sns = root.append_child("SNS");
  static const char* kTag[] = {"", "place", "transition", "arc", "evarc", "condarc"};
  for (int k = kind::Place; k <= kind::CondArc; ++k)
    for (TVisualObject* o : Elem[k]) o->SetXML(sns.append_child(kTag[k]));
}

void TNCES::PrintToSNSFile(const std::string& file) const { WriteLines(file, SNSText()); }
void TNCES::PrintToFile(const std::string& file) const { WriteLines(file, TestPrintText()); }

}  // namespace quvo::model
