// Module instances and their networks: TBlock and TFBNet, reading interfaces and networks,
// system modules, connecting instances, Make and BuildModuleNet; numbering and resolution across module
// boundaries are members implemented in numbering.cpp.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/context.h"
#include "model/elements.h"
#include "model/nces.h"
#include "model/xmlread.h"

namespace quvo::model {

struct Numbers {
  std::int32_t P = 0, T = 0;
};

class TFBNet;

class TBlock : public TVisualObject {
 public:
  explicit TBlock(ModelContext& ctx);
  ~TBlock() override;

  // TBlock.Create(file name): loads the file, records FileName, sets ModuleFolder to the file's folder,
  // reads the interface and, for a composite, the network. Conversion and XML errors raise ModelException.
  static std::unique_ptr<TBlock> Create(ModelContext& ctx, const std::string& file, int mode, TBlock* parent);

  std::string TypeN;
  std::int32_t Mode = 5;
  bool Built = false;
  // [1] event inputs, [2] event outputs, [3] condition inputs, [4] condition outputs, [11] declarations.
  std::vector<TVisualObject*> Elem[12];
  std::vector<TAlg> AlgL;
  std::unique_ptr<TFBNet> Net;
  std::unique_ptr<TNCES> Modul;
  Documents NetType = Documents::VIS_ED;
  Numbers FirstNum, LastNum;
  std::string FileName;
  bool Composite = false;
  bool TestEnv = false;
  std::string InstPrefix;
  ModelView::NodeId NodeInTree = -1;
  XmlDoc doc1;
  TBlock* ParentBlock = nullptr;

  ListOf<TInputOutput> IOs(int k) const { return ListOf<TInputOutput>(Elem[k]); }
  ListOf<TFB> Declarations() const { return ListOf<TFB>(Elem[kind::Instance]); }
  // The instances of its network (empty for a basic instance).
  const std::vector<TBlock*>& Instances() const;

  void CreateInterface(const XmlDoc& doc);
  void CreateInterface(const std::string& file);
  void CreateBody();
  TBlock* AddBlock(int mode, const std::string& typeName, double y, double x, const std::string& instName);
  TBlock* AddSystemBlock(int mode, const std::string& typeName, const std::string& instName, double x, double y);
  bool NoSameInstance(const std::string& instName) const;
  void Make(ModelView::NodeId node, int& moduleCounter);
  void BuildModuleNet();
  void ConnectIOsWithModul();
  TInputOutput* FindInput(std::string_view port) const;
  TInputOutput* FindOutput(std::string_view port) const;
  bool HasConnectedInputs() const;
  // The name of the system module for this instance's document type ("serv_ve" or "service").
  std::string SystemModuleType() const;
  // Instance path for messages: the instance names from the root down, joined by ".".
  std::string Path() const;
  void SetGlobalNumbers(const std::string& prefix);
  void Connections();
  void CopyPlaces(TNCES& flat) const;
  void CopyTransitions(TNCES& flat) const;
  std::string GetPrefixP(std::uint32_t n) const;
  std::string GetPrefixT(std::uint32_t n) const;
  // Resolves a qualified variable name (docs/model.md) to a model-wide place number.
  bool FindVarPlace(std::string_view name, std::uint32_t& number) const;
  // The element part of a qualified name within this instance.
  bool FindLocalVarPlace(std::string_view element, std::uint32_t& number) const;

  ModelContext& Ctx() const { return *ctx_; }

 private:
  void ReadTypeElement(const pugi::xml_document& doc);
  ModelContext* ctx_;
  std::vector<std::unique_ptr<TVisualObject>> owned_;
  std::unordered_set<std::string> declared_;  // normalized names of Elem[11], for NoSameInstance
};

class TFBNet {
 public:
  TFBNet(ModelContext& ctx, TBlock* owner);
  ~TFBNet();

  std::string SrcFileName;
  TBlock* OwnerBlock;
  // [1]..[4] the owner's interface elements, [9] event connections, [10] data connections.
  std::vector<TVisualObject*> Elem[13];
  std::vector<TBlock*> Instances;  // list [11]

  void Add(TVisualObject* element);
  TBlock* AddInstance(std::unique_ptr<TBlock> block);
  TBlock* Find(std::string_view instName) const;
  // TFBNet.Connect: resolves the two ends, records Sources/Targets, keeps the connection or drops it
  // with an error entry.
  void Connect(std::unique_ptr<TConnection> conn, bool event);
  bool InputsOfAllAreConnected() const;
  ListOf<TConnection> Connections(int k) const { return ListOf<TConnection>(Elem[k]); }

 private:
  ModelContext* ctx_;
  std::vector<std::unique_ptr<TBlock>> blocks_;
  std::vector<std::unique_ptr<TConnection>> conns_;
  std::unordered_map<std::string, TBlock*> byName_;  // first instance of each name, for Find
};

// Splits "instance.port" at its first "."; without a "." the instance is empty and the port is the text.
void SplitPort(std::string_view text, std::string& instance, std::string& port);

}  // namespace quvo::model
