// TNCES: the net of one basic module — nine element lists, reading, connecting, duplicate
// checks, hidden arcs, the SNS text file, the test print and the XML export. The flat net of a built
// model is a TNCES whose place and transition lists share the instances' elements.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/context.h"
#include "model/elements.h"

namespace quvo::model {

class TBlock;

// A typed view of one element list.
template <class T>
class ListOf {
 public:
  explicit ListOf(const std::vector<TVisualObject*>& v) : v_(&v) {}
  struct iterator {
    std::vector<TVisualObject*>::const_iterator it;
    T* operator*() const { return static_cast<T*>(*it); }
    iterator& operator++() {
      ++it;
      return *this;
    }
    bool operator!=(const iterator& o) const { return it != o.it; }
  };
  iterator begin() const { return {v_->begin()}; }
  iterator end() const { return {v_->end()}; }
  std::size_t size() const { return v_->size(); }
  bool empty() const { return v_->empty(); }
  T* operator[](std::size_t i) const { return static_cast<T*>((*v_)[i]); }

 private:
  const std::vector<TVisualObject*>* v_;
};

class TNCES {
 public:
  // Create(canvas): an empty net (the flat net).
  explicit TNCES(ModelContext& ctx);
  virtual ~TNCES();
  TNCES(const TNCES&) = delete;
  TNCES& operator=(const TNCES&) = delete;

  // Create(file name): loads, records SrcFileName and TypeName, detects the document type and reads.
  // A document that is not well-formed raises "Error in XML file:" + file name.
  static std::unique_ptr<TNCES> FromFile(ModelContext& ctx, const std::string& file);
  // Create(document, document type, file name).
  static std::unique_ptr<TNCES> FromDocument(ModelContext& ctx, const pugi::xml_document& doc,
                                             const std::string& file);
  // Create(type name): a system module's net.
  static std::unique_ptr<TNCES> SystemModule(ModelContext& ctx, const std::string& typeName);

  // Fields.
  std::string SrcFileName;
  std::string TypeName;  // the module file without its extension
  TBlock* OwnerBlock = nullptr;
  bool Connected = false;
  bool Processed = false;
  std::size_t PlaceNum = 0, TransNum = 0;
  Documents DocType = Documents::VIS_ED;
  std::vector<TVisualObject*> Elem[10];  // [1]..[9]
  std::vector<std::uint32_t> LastFiredStep;

  ListOf<TPlace> Places() const { return ListOf<TPlace>(Elem[kind::Place]); }
  ListOf<TTransition> Transitions() const { return ListOf<TTransition>(Elem[kind::Trans]); }
  ListOf<TSNSArc> FlowArcs() const { return ListOf<TSNSArc>(Elem[kind::Arc]); }
  ListOf<TSNSArc> EventArcs() const { return ListOf<TSNSArc>(Elem[kind::EvArc]); }
  ListOf<TSNSArc> CondArcs() const { return ListOf<TSNSArc>(Elem[kind::CondArc]); }
  ListOf<TInputOutput> IOs(int k) const { return ListOf<TInputOutput>(Elem[k]); }

  // Add: kinds 1..9; duplicate warnings; places and transitions in order of ID, a new element
  // before equal numbers. Returns the element, or nullptr when a duplicate arc was dropped.
  TVisualObject* Add(std::unique_ptr<TVisualObject> element);
  // Appends an element owned elsewhere without checks (the flat net).
  void AppendShared(TVisualObject* element);

  // Iteration over all elements, list by list from [1] to [9].
  void InitLoop();
  TVisualObject* GetNext();
  bool EndReached() const { return Exhausted; }
  bool Exhausted = false;

  void AddHiddenArcs();
  void Connect();
  void ConnectEventArcs();
  void ConnectCondArcs();
  void SetPointersOfTransitionsAndIOs();
  void CheckDuplicateElements();
  void CheckDuplicateConditionArcsDestinations();
  // Connects when not connected; lays the net out (ColN, RowN) when ModelErrors is empty.
  void Process();
  void CoordinatesToCell();

  TInputOutput* FindInput(std::string_view name);
  TInputOutput* FindOutput(std::string_view name);
  TSNSNode* FindObj(std::string_view name);
  // Creates an event or condition arc between two elements (nothing when either is missing).
  TSNSArc* ConnectSignal(bool event, TVisualObject* source, TVisualObject* dest);

  // Model-wide link numbers, implemented in numbering.cpp.
  void AbsoluteNumbers();

  // Writers. The file forms raise ModelException when the file cannot be written.
  std::vector<std::string> SNSText() const;
  std::vector<std::string> TestPrintText() const;
  void SaveToXML(pugi::xml_document& doc) const;
  void PrintToSNSFile(const std::string& file) const;
  void PrintToFile(const std::string& file) const;

  ModelContext& Ctx() const { return *ctx_; }

 private:
  void Read(const pugi::xml_document& doc);
  void SortNodes();
  bool ConnectFlowArcs();
  void LinkFlowArcs();
  void LinkSignalArcs(bool dedupe);
  void LinkIOs();
  void Error(int code, std::string_view par1, std::string_view eTyp = "Error");
  // First element of list k whose Name or SymbName matches (normalized), optionally skipping those that
  // also match `except`.
  TVisualObject* FirstMatch(int k, std::string_view name, std::string_view except = {});
  const std::vector<TVisualObject*>& Matching(int k, std::string_view name);
  void IndexList(int k);

  ModelContext* ctx_;
  std::vector<std::unique_ptr<TVisualObject>> owned_;
  int row_ = 1;
  std::size_t col_ = 0;
  bool bulk_ = false;  // reading: places and transitions are sorted once at the end
  std::unordered_set<std::string> equiv_[10];
  std::unordered_map<std::string, std::vector<TVisualObject*>> index_[10];
  bool indexed_[10] = {};
};

// The line formats of the analyzer's net file, shared by the SNS file and the translation.
std::string PlaceLine(const TPlace& p);
std::string SymbolicPlaceLine(const TPlace& p);
std::string TransitionLine(const TTransition& t);

}  // namespace quvo::model
