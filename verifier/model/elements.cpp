/*
 * Reads module-file elements from pugixml nodes into the element classes and writes some of their
 * attributes back for the flat-net export. Tag names map to kind and tag codes. DocumentTypeOf
 * picks the document type from the doctype and the node after it, and that type, carried in
 * ReadCtx, decides the units and how a centre becomes a top-left corner. Each derived Fill runs
 * the common TVisualObject::Fill (through FillNode for nodes) before reading its own attributes.
 * ConvertInt raises a message built by Where on bad numbers, while drawing values that fail to
 * parse fall back to 0.
 */
#include "model/elements.h"

#include <cctype>
#include <cmath>
#include <limits>

namespace quvo::model {

// The input flag matters only for the generic tags "Event" and "VarDeclaration", whose direction
// comes from the list they sit in; unknown tags give kind::Unknown (-1).
int ElementKindOf(std::string_view t, bool input) {
  if (t == "place") return kind::Place;
  if (t == "trans") return kind::Trans;
  if (t == "arc") return kind::Arc;
  if (t == "evarc") return kind::EvArc;
  if (t == "condarc") return kind::CondArc;
  if (t == "EventInputs") return kind::EventIn;
  if (t == "EventOutputs") return kind::EventOut;
  if (t == "Event") return input ? kind::EventIn : kind::EventOut;
  if (t == "InputVars") return kind::CondIn;
  if (t == "OutputVars") return kind::CondOut;
  if (t == "VarDeclaration") return input ? kind::CondIn : kind::CondOut;
  if (t == "PlaceInputs") return kind::PlaceInputs;
  if (t == "PlaceOutputs") return kind::PlaceOutputs;
  return kind::Unknown;
}

int ModuleTagCodeOf(std::string_view t) {
  if (t == "EventInputs") return tag::EventInputs;
  if (t == "EventOutputs") return tag::EventOutputs;
  if (t == "InputVars") return tag::InputVars;
  if (t == "OutputVars") return tag::OutputVars;
  if (t == "VarDeclaration") return tag::VarDeclaration;
  if (t == "EventConnections") return tag::EventConnections;
  if (t == "DataConnections") return tag::DataConnections;
  // "FB" and "ModuleInstance" both name an instance, so both forms read alike.
  if (t == "FB" || t == "ModuleInstance") return tag::FB;
  if (t == "Event") return tag::Event;
  if (t == "Connections") return tag::Connections;
  if (t == "Algorithm") return tag::Algorithm;
  if (t == "evarc") return tag::EvArc;
  if (t == "condarc") return tag::CondArc;
  return tag::Unknown;
}

// The case numbers follow kind::Place through kind::PlaceOutputs (1..11); any other kind has no
// prefix.
std::string_view DefaultPrefix(int k) {
  switch (k) {
    case 1: return "p";
    case 2: return "t";
    case 3: return "arc";
    case 4: return "earc";
    case 5: return "carc";
    case 6: return "ei";
    case 7: return "eo";
    case 8: return "ci";
    case 9: return "co";
    case 10: return "pi";
    case 11: return "po";
    default: return "";
  }
}

static std::string FirstWord(std::string_view s) {
  std::string t = Trim(s);
  std::size_t e = 0;
  while (e < t.size() && static_cast<unsigned char>(t[e]) > 32 && t[e] != '[') ++e;
  return t.substr(0, e);
}

static std::string NodeName(const pugi::xml_node& n) {
  // pugixml keeps a document type declaration's name inside its value.
  if (n.type() == pugi::node_doctype) return FirstWord(n.value());
  return n.name();
}

Documents DocumentTypeOf(const pugi::xml_document& doc) {
  pugi::xml_node first = doc.first_child();
  // Only a doctype that is the first child is examined. A NetConditionEventSystem doctype is told
  // apart by the name of the next node, and anything unrecognised falls back to VIS_ED.
  if (first && first.type() == pugi::node_doctype) {
    std::string name = NodeName(first);
    if (name == "FBType") return Documents::FBDK;
    if (name == "NetConditionEventSystem") {
      pugi::xml_node second = first.next_sibling();
      std::string n2 = second ? NodeName(second) : std::string();
      if (n2 == "TNCES-Editor") return Documents::TNCES_EDITOR;
      if (n2 == "Pelvo-Generator") return Documents::GENERATED;
      if (n2 == "xml") return Documents::VIS_ED;
    }
  }
  return Documents::VIS_ED;
}

std::string_view NetworkTag(Documents doc) {
  // TNCES editor and VIS_ED files keep the network under "ModuleNetwork", every other type under
  // "FBNetwork".
  return (doc == Documents::TNCES_EDITOR || doc == Documents::VIS_ED) ? "ModuleNetwork" : "FBNetwork";
}

std::string Attr(const pugi::xml_node& element, const char* name) { return element.attribute(name).value(); }

std::string ReadXYAttribute(std::string_view name, const pugi::xml_node& element) {
  // Upper-casing then lower-casing gives the lower-case name whatever case is passed, so "x" tries
  // "x" and then "X".
  std::string lower = Upper(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string v = element.attribute(lower.c_str()).value();
  if (v.empty()) v = element.attribute(Upper(name).c_str()).value();
  return ShortStr(v);
}

// "FILE: place "Name"" — where a conversion failed.
static std::string Where(const pugi::xml_node& element, const ReadCtx& ctx, const char* attr) {
  std::string who = element.name();
  std::string name = Attr(element, "Name");
  // Falls back to "#" plus LocNum when there is no Name, so a message reads like: Error in f.xml:
  // place "#3", attribute "Mark".
  if (name.empty()) name = Attr(element, "LocNum").empty() ? "" : "#" + Attr(element, "LocNum");
  if (!name.empty()) who += " \"" + ShortStr(name) + "\"";
  return "Error in " + ctx.file + ": " + who + ", attribute \"" + attr + "\"";
}

static std::int32_t ClampInt(double v) {
  // NaN fails v == v and maps to 0. Values beyond int32 saturate, and the rest round half away
  // from zero, so 2.5 gives 3.
  if (!(v == v)) return 0;
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(std::lround(v));
}

void TVisualObject::Fill(const pugi::xml_node& e, const ReadCtx& ctx) {
  // Positions and sizes are drawing matters: an unreadable one reads as 0 instead of stopping the load.
  double x = 0, y = 0, w = 0, h = 0, d = 0;
  ParseDecimal(ReadXYAttribute("x", e), x);
  ParseDecimal(ReadXYAttribute("y", e), y);
  if (!ParseDecimal(Attr(e, "Width"), w)) w = 0;
  if (!ParseDecimal(Attr(e, "Height"), h)) h = 0;
  std::string dia = Attr(e, "Diameter");
  // A readable Diameter overrides both Width and Height.
  if (!dia.empty() && ParseDecimal(dia, d)) w = h = d;
  DocType = ctx.doc;
  MMMeasure = ctx.mm();
  // VISIO and TNCES editor values are scaled by 11.81, so x = 10 becomes 118.1.
  if (MMMeasure) {
    x *= 11.81;
    y *= 11.81;
    w *= 11.81;
    h *= 11.81;
  }
  X = x;
  Y = y;
  Width = GrWidth = ClampInt(w);
  Height = GrHeight = ClampInt(h);
  // VIS_ED positions are already the top-left corner. Other types give the centre, so half the
  // size is subtracted: x=100 with w=40 gives GrLeft 80. In millimetre documents half the height
  // is added to y instead.
  if (ctx.doc == Documents::VIS_ED) {
    GrLeft = ClampInt(x);
    GrTop = ClampInt(y);
  } else {
    GrLeft = ClampInt(x - w / 2);
    GrTop = ClampInt(MMMeasure ? y + h / 2 : y - h / 2);
  }
  std::string locNum = Attr(e, "LocNum");
  // LocNum must lie in 0..65535 to fit the 16-bit Num. ID copies Num at the end, so an element
  // without LocNum keeps Num's earlier value.
  if (!locNum.empty()) Num = static_cast<std::uint16_t>(ConvertInt(locNum, 0, 65535, Where(e, ctx, "LocNum")));
  std::string comment = Attr(e, "Comment");
  // An empty comment, "_", or one starting with '[' is not taken as the caption.
  if (!comment.empty() && comment != "_" && comment[0] != '[') Caption = comment;
  std::string name = Attr(e, "Name");
  if (!name.empty()) SymbName = ShortStr(name);
  ID = Num;
}

void TVisualObject::SetXML(pugi::xml_node e) const {
  // Writes SymbName under "Comment", not Caption.
  e.append_attribute("Num") = ID;
  e.append_attribute("LocNum") = Num;
  e.append_attribute("Comment") = SymbName.c_str();
}

bool TVisualObject::Equivalent(const TVisualObject& o) const {
  // Objects match when they are of the same kind and either their internal or their symbolic names
  // agree after normalisation.
  return TypeIdentifier == o.TypeIdentifier &&
         (NormalizedName(Name) == NormalizedName(o.Name) || NormalizedName(SymbName) == NormalizedName(o.SymbName));
}

bool TVisualObject::MatchesName(std::string_view name) const {
  // An exact match is also a match of the normalized names.
  std::string n = NormalizedName(name);
  return NormalizedName(Name) == n || NormalizedName(SymbName) == n;
}

void TSNSNode::FillNode(const pugi::xml_node& e, bool input, const ReadCtx& ctx) {
  TypeIdentifier = ElementKindOf(e.name(), input);
  Input = input;
  TVisualObject::Fill(e, ctx);
  // Kinds 1..9 get a generated name such as "p3" for a place with LocNum 3; other kinds leave Name
  // unchanged.
  if (TypeIdentifier >= 1 && TypeIdentifier <= 9) Name = std::string(DefaultPrefix(TypeIdentifier)) + ToStr(Num);
}

void TPlace::Fill(const pugi::xml_node& e, const ReadCtx& ctx) {
  // Places are always read with input false; each of Capacity, Mark and Clock must fit
  // 0..0xFFFFFFFF.
  FillNode(e, false, ctx);
  const std::int64_t kMax = 0xFFFFFFFFll;
  Capacity = static_cast<std::uint32_t>(ConvertInt(Attr(e, "Capacity"), 0, kMax, Where(e, ctx, "Capacity")));
  Mark = static_cast<std::uint32_t>(ConvertInt(Attr(e, "Mark"), 0, kMax, Where(e, ctx, "Mark")));
  Clock = static_cast<std::uint32_t>(ConvertInt(Attr(e, "Clock"), 0, kMax, Where(e, ctx, "Clock")));
  ID = Num;
}

void TPlace::SetXML(pugi::xml_node e) const {
  TVisualObject::SetXML(e);
  e.append_attribute("Mark") = Mark;
  e.append_attribute("Clock") = Clock;
  e.append_attribute("Capacity") = Capacity;
}

void TTransition::Fill(const pugi::xml_node& e, const ReadCtx& ctx) {
  FillNode(e, false, ctx);
  std::string type = Attr(e, "Type");
  // "SYNC" sets Syncro and keeps the AND default. Any other type except "AND", including none,
  // gives OR. SwitchMode "g" or "i" then overrides both with Greed.
  Mode = TrModes::AND_;
  if (type == "SYNC")
    Syncro = true;
  else
    Mode = type == "AND" ? TrModes::AND_ : TrModes::OR_;
  std::string sw = Attr(e, "SwitchMode");
  if (sw == "g" || sw == "i") Mode = TrModes::Greed;
  std::string pri = Attr(e, "Priority");
  Priority = pri.empty() ? 0 : static_cast<std::uint8_t>(ConvertInt(pri, 0, 255, Where(e, ctx, "Priority")));
  ID = Num;
}

void TTransition::SetXML(pugi::xml_node e) const {
  TVisualObject::SetXML(e);
  // Greed is written as "G"; Syncro is not written.
  e.append_attribute("Type") = Mode == TrModes::AND_ ? "AND" : Mode == TrModes::OR_ ? "OR" : "G";
  e.append_attribute("Priority") = static_cast<unsigned>(Priority);
}

void TInputOutput::FillIO(const pugi::xml_node& e, bool input, const ReadCtx& ctx) { FillNode(e, input, ctx); }

// Reads "[lo;hi]" (text before '[' is ignored) or "lo;hi". Text with neither '[' nor ';' leaves
// the default of 0 to kInfinite. When ']' is missing, the rest of the text is taken as the upper
// bound.
void ParseTimeValue(std::string_view text, std::uint32_t& lo, std::uint32_t& hi, const std::string& where) {
  const std::int64_t kMax = 0xFFFFFFFFll;
  std::string t(text);
  lo = 0;
  hi = kInfinite;
  auto upper = [&](std::string_view s) {
    // The lower limit of min/2 lets any negative upper bound through, and a negative bound means
    // infinite, so an upper bound of -1 gives kInfinite.
    std::int64_t v = ConvertInt(s, std::numeric_limits<std::int64_t>::min() / 2, kMax, where);
    return v < 0 ? kInfinite : static_cast<std::uint32_t>(v);
  };
  std::size_t br = t.find('[');
  if (br != std::string::npos) {
    std::string rest = t.substr(br + 1);
    std::string head = SplitHead(rest, ";");
    lo = static_cast<std::uint32_t>(ConvertInt(head, 0, kMax, where));
    std::size_t close = rest.find(']');
    hi = upper(close != std::string::npos ? std::string_view(rest).substr(0, close) : std::string_view(rest));
  } else if (t.find(';') != std::string::npos) {
    std::string rest = t;
    std::string head = SplitHead(rest, ";");
    lo = static_cast<std::uint32_t>(ConvertInt(head, 0, kMax, where));
    hi = upper(rest);
  }
}

void TSNSArc::Fill(const pugi::xml_node& e, const ReadCtx& ctx) {
  TypeIdentifier = ElementKindOf(e.name(), false);
  TVisualObject::Fill(e, ctx);
  Name.clear();
  StartPoint = ShortStr(Attr(e, "StartPoint"));
  EndPoint = ShortStr(Attr(e, "EndPoint"));
  std::string w = Attr(e, "ArcWeight");
  // A missing ArcWeight means weight 1; an explicit 0 is accepted.
  Weight = w.empty() ? 1 : static_cast<std::uint32_t>(ConvertInt(w, 0, 0xFFFFFFFFll, Where(e, ctx, "ArcWeight")));
  ParseTimeValue(Attr(e, "TimeValue"), LoTime, HiTime, Where(e, ctx, "TimeValue"));
  // Each child element is a bend point, kept in document order and rounded to integers.
  for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    double x = 0, y = 0;
    ParseDecimal(ReadXYAttribute("x", c), x);
    ParseDecimal(ReadXYAttribute("y", c), y);
    Points.emplace_back(ClampInt(x), ClampInt(y));
  }
}

void TSNSArc::SetXML(pugi::xml_node e) const {
  e.append_attribute("StartPoint") = StartPoint.c_str();
  e.append_attribute("EndPoint") = EndPoint.c_str();
}

bool TSNSArc::Equivalent(const TVisualObject& other) const {
  // Only another TSNSArc can match, and only with the same kind and name and the same endpoints
  // after normalisation.
  auto* o = dynamic_cast<const TSNSArc*>(&other);
  return o && TVisualObject::Equivalent(other) && NormalizedName(StartPoint) == NormalizedName(o->StartPoint) &&
         NormalizedName(EndPoint) == NormalizedName(o->EndPoint);
}

std::string TSNSArc::IntervalLine() const {
  // Example: LoTime 2 with HiTime kInfinite gives "2, oo".
  return ToStr(LoTime) + ", " + (HiTime == kInfinite ? std::string("oo") : ToStr(HiTime));
}

void TFBAtom::Fill(const pugi::xml_node& e, const ReadCtx&) {
  Name = ShortStr(Trim(Attr(e, "Name")));
  TypeId = ShortStr(Trim(Attr(e, "Type")));
  Comment = ShortStr(Trim(Attr(e, "Comment")));
}

void TEvent::Fill(const pugi::xml_node& e, const ReadCtx& ctx) {
  TFBAtom::Fill(e, ctx);
  for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) WithVar.push_back(TWith{ShortStr(Attr(c, "Var")), nullptr});
}

void TFB::Fill(const pugi::xml_node& e, const ReadCtx& ctx) {
  TFBAtom::Fill(e, ctx);
  // Set after TFBAtom::Fill, kind::Instance (11) marks the atom as a module instance.
  TypeIdentifier = kind::Instance;
  double v = 0;
  // XR and YR change only when their value parses and otherwise keep their earlier values.
  if (ParseDecimal(ReadXYAttribute("x", e), v)) XR = v;
  if (ParseDecimal(ReadXYAttribute("y", e), v)) YR = v;
}

void TAlg::Fill(const pugi::xml_node& e) {
  Name = ShortStr(Trim(Attr(e, "Name")));
  // The Text of all ST children is joined without a separator.
  for (pugi::xml_node c = e.child("ST"); c; c = c.next_sibling("ST")) Text += Attr(c, "Text");
}

void TConnection::Fill(const pugi::xml_node& e, const ReadCtx& ctx) {
  TypeIdentifier = ModuleTagCodeOf(e.name());
  DocType = ctx.doc;
  // A "Connection" element gives Source, Destination and offset strings with weight 1. Any other
  // tag is read as an arc with StartPoint, EndPoint, ArcWeight and bend points.
  if (std::string_view(e.name()) == "Connection") {
    SourceS = ShortStr(Attr(e, "Source"));
    DestinationS = ShortStr(Attr(e, "Destination"));
    dx1s = ShortStr(Attr(e, "dx1"));
    dx2s = ShortStr(Attr(e, "dx2"));
    dys = ShortStr(Attr(e, "dy"));
    Weight = 1;
  } else {
    SourceS = ShortStr(Attr(e, "StartPoint"));
    DestinationS = ShortStr(Attr(e, "EndPoint"));
    std::string w = Attr(e, "ArcWeight");
    Weight = w.empty() ? 1 : static_cast<std::uint32_t>(ConvertInt(w, 0, 0xFFFFFFFFll, Where(e, ctx, "ArcWeight")));
    for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element) continue;
      double x = 0, y = 0;
      ParseDecimal(ReadXYAttribute("x", c), x);
      ParseDecimal(ReadXYAttribute("y", c), y);
      Points.emplace_back(ClampInt(x), ClampInt(y));
    }
  }
  // Both forms end with StartPoint and EndPoint set, whatever the tag.
  StartPoint = SourceS;
  EndPoint = DestinationS;
}

}  // namespace quvo::model
