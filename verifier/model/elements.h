// Element classes: places, transitions, arcs, interface elements, atoms, connections.
// Drawing-only fields are kept to those the readers fill (positions and sizes);
// the views add their own state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "model/errors.h"
#include "model/text.h"

namespace quvo::model {

enum class Documents { VISIO, FBDK, TNCES_EDITOR, GENERATED, VIS_ED };
enum class TrModes { AND_, OR_, Greed };

// Element kinds (TypeIdentifier) of a module net; instances renumber interface elements to 1..4.
namespace kind {
inline constexpr int Place = 1, Trans = 2, Arc = 3, EvArc = 4, CondArc = 5, EventIn = 6, EventOut = 7,
                     CondIn = 8, CondOut = 9, PlaceInputs = 10, PlaceOutputs = 11, Unknown = -1;
// Inside a module instance (TBlock).
inline constexpr int InstEventIn = 1, InstEventOut = 2, InstCondIn = 3, InstCondOut = 4, Instance = 11,
                     EventConnection = 9, DataConnection = 10;
}  // namespace kind

// Module-structure tag codes (ModuleTagCodeOf).
namespace tag {
inline constexpr int EventInputs = 1, EventOutputs = 2, InputVars = 3, OutputVars = 4, VarDeclaration = 5,
                     EventConnections = 9, DataConnections = 10, FB = 11, Event = 15, Connections = 16,
                     Algorithm = 18, EvArc = 19, CondArc = 20, Unknown = -1;
}

int ElementKindOf(std::string_view tagName, bool input);
int ModuleTagCodeOf(std::string_view tagName);
std::string_view DefaultPrefix(int kind);
Documents DocumentTypeOf(const pugi::xml_document& doc);
// The tag of a composite's network element for a document type.
std::string_view NetworkTag(Documents doc);

// What a reader needs to know about the document it reads: the file (for messages) and its type.
struct ReadCtx {
  std::string file;
  Documents doc = Documents::VIS_ED;
  bool mm() const { return doc == Documents::VISIO || doc == Documents::TNCES_EDITOR; }
};

// ReadXYAttribute: the lower-case attribute, or the upper-case one when that is empty.
std::string ReadXYAttribute(std::string_view name, const pugi::xml_node& element);
std::string Attr(const pugi::xml_node& element, const char* name);

class TVisualObject {
 public:
  virtual ~TVisualObject() = default;

  std::int32_t TypeIdentifier = 0;
  std::uint32_t ID = 0;
  std::string Name;
  std::uint16_t Num = 0;
  std::string SymbName;
  std::string Caption;
  bool Input = false;
  double SizeRatio = 1.0;
  std::int32_t Height = 0, Width = 0;
  std::int32_t GrLeft = 0, GrTop = 0, GrWidth = 0, GrHeight = 0;
  std::int32_t RowN = 0, ColN = 0;
  bool MMMeasure = false;
  Documents DocType = Documents::VIS_ED;
  double X = 0, Y = 0;  // centre as read (drawing units)

  // The common part (TVisualObject.Fill).
  virtual void Fill(const pugi::xml_node& element, const ReadCtx& ctx);
  // Attributes for the flat-net export.
  virtual void SetXML(pugi::xml_node element) const;
  virtual bool Equivalent(const TVisualObject& other) const;
  bool MatchesName(std::string_view name) const;

  virtual bool IsNode() const { return false; }
  virtual bool IsArc() const { return false; }
  // A short label for messages: the symbolic name when there is one, else the internal name.
  std::string Label() const { return SymbName.empty() ? Name : SymbName; }
};

class TNode : public TVisualObject {};

class TSNSNode : public TNode {
 public:
  // TSNSNode.Fill: kind from the tag, the common part, default name prefix + Num.
  void FillNode(const pugi::xml_node& element, bool input, const ReadCtx& ctx);
  bool IsNode() const override { return true; }
};

class TTransition;
class TSNSArc;
class TArc;

class TPlace : public TSNSNode {
 public:
  std::uint32_t Capacity = 0, Mark = 0, Clock = 0, CSP = 0;
  std::vector<TSNSNode*> Links[3];        // [1] transitions before, [2] transitions after
  std::vector<std::uint32_t> LinkNum[3];  // model-wide numbers of the same

  void Fill(const pugi::xml_node& element, const ReadCtx& ctx) override;
  void SetXML(pugi::xml_node element) const override;
};

class TTransition : public TSNSNode {
 public:
  std::uint16_t LocNum = 0;
  std::string Lab;
  std::uint8_t Priority = 0;
  bool Syncro = false;
  bool Independent = true;
  bool ForcedOnlyByInputs = false;
  TrModes Mode = TrModes::AND_;
  bool WillFire = false;
  std::vector<TSNSArc*> InArcs;
  std::vector<TSNSArc*> InCondArcs;
  // [1] input places, [2] output places, [3] event sources, [4] event targets, [5] condition sources
  std::vector<TSNSNode*> Links[6];
  std::vector<std::uint32_t> LinkNum[6];
  std::vector<std::uint32_t> InCapacity, InCapCond, OutCapacity;
  std::vector<std::uint32_t> AllForced;
  bool Numbered = false;  // LinkNum[1..5] hold model-wide numbers

  void Fill(const pugi::xml_node& element, const ReadCtx& ctx) override;
  void SetXML(pugi::xml_node element) const override;
};

class TInputOutput : public TSNSNode {
 public:
  std::vector<TArc*> InArcs;
  std::uint32_t Value = 0;
  std::vector<TVisualObject*> Sources;
  std::vector<TVisualObject*> Targets;
  std::vector<std::uint32_t> Origins;
  TInputOutput* ShellLink = nullptr;
  std::vector<std::uint32_t> SourceWeights;
  bool Composite = false;
  bool Event = false;
  std::uint32_t InWeight = 0;
  TVisualObject* Parent = nullptr;

  // TEventIO.Fill / TCondIO.Fill: the element as a node with the Input flag of its list.
  void FillIO(const pugi::xml_node& element, bool input, const ReadCtx& ctx);
  // An interface element of a module instance (kinds 1..4) rather than of a module net (6..9).
  bool OfInstance() const { return TypeIdentifier >= 1 && TypeIdentifier <= 4; }
};

class TCondIO : public TInputOutput {
 public:
  TCondIO() { Event = false; }
};
class TEventIO : public TInputOutput {
 public:
  TEventIO() { Event = true; }
};

class TArc : public TVisualObject {
 public:
  TVisualObject* Source = nullptr;
  TVisualObject* Dest = nullptr;
  std::string StartPoint, EndPoint;
  std::vector<std::pair<std::int32_t, std::int32_t>> Points;
  std::uint32_t Weight = 1;
  bool IsArc() const override { return true; }
};

inline constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;

class TSNSArc : public TArc {
 public:
  std::uint32_t LoTime = 0, HiTime = kInfinite;

  // TSNSArc.Fill(flag, element).
  void Fill(const pugi::xml_node& element, const ReadCtx& ctx) override;
  void SetXML(pugi::xml_node element) const override;
  bool Equivalent(const TVisualObject& other) const override;
  // The interval text of the ".tmd" line: LoTime ", " HiTime or "oo".
  std::string IntervalLine() const;
};
class TEventArc : public TSNSArc {};
class TCondArc : public TSNSArc {};

// Parses a "TimeValue" attribute; throws ModelException naming `where` on a bad number.
void ParseTimeValue(std::string_view text, std::uint32_t& lo, std::uint32_t& hi, const std::string& where);

class TFBAtom : public TNode {
 public:
  std::string TypeId, Comment;
  void Fill(const pugi::xml_node& element, const ReadCtx& ctx) override;
};

class TWith {
 public:
  std::string Name;
  TFBAtom* Ref = nullptr;
};

class TVar : public TFBAtom {
 public:
  std::int32_t ArraySize = 0;
  std::string InitialValue;
};

class TEvent : public TFBAtom {
 public:
  std::vector<TWith> WithVar;
  void Fill(const pugi::xml_node& element, const ReadCtx& ctx) override;
};

class TFB : public TFBAtom {
 public:
  std::int32_t FX = 0, FY = 0;  // drawing position
  double XR = 0, YR = 0;
  void Fill(const pugi::xml_node& element, const ReadCtx& ctx) override;
};

class TAlg {
 public:
  std::string Name;
  std::string Text;
  void Fill(const pugi::xml_node& element);
};

class TConnection : public TArc {
 public:
  std::string SourceS, DestinationS;
  std::string dx1s, dx2s, dys;
  bool Event = false;
  // TConnection.Fill(Norm, Element).
  void Fill(const pugi::xml_node& element, const ReadCtx& ctx) override;
};

}  // namespace quvo::model
