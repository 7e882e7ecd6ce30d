/*
 * Holds a function-block network: the instances of an owning block and the connections between
 * their ports. AddInstance takes ownership of each instance and indexes it by name. Connect
 * resolves each connection's "instance.port" texts through Find and the owner's own interface,
 * refuses missing or mismatched ports with errors in the shared context, and links both ports in
 * both directions. Instances must therefore be added before the connections that name them.
 * InputsOfAllAreConnected checks that every event and condition input of every instance is the
 * destination of some connection.
 */
#include <set>
#include <utility>

#include "model/block.h"

namespace quvo::model {

// The text is split at its first dot: "tank.level" gives instance "tank" and port "level". Without
// a dot the instance is empty, which stands for a port of the owner itself.
void SplitPort(std::string_view text, std::string& instance, std::string& port) {
  std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) {
    instance.clear();
    port = Trim(text);
  } else {
    instance = Trim(text.substr(0, dot));
    port = Trim(text.substr(dot + 1));
  }
}

TFBNet::TFBNet(ModelContext& ctx, TBlock* owner) : OwnerBlock(owner), ctx_(&ctx) {
  SrcFileName = owner ? owner->FileName : std::string();
}
TFBNet::~TFBNet() = default;

void TFBNet::Add(TVisualObject* e) {
  int k = e->TypeIdentifier;
  // Only kinds 1 to 12 are listed; any other kind is not stored.
  if (k >= 1 && k <= 12) Elem[k].push_back(e);
}

TBlock* TFBNet::AddInstance(std::unique_ptr<TBlock> block) {
  TBlock* b = block.get();
  blocks_.push_back(std::move(block));
  Instances.push_back(b);
  // A second instance of the same name is still kept and listed in Instances, but Find returns the
  // first.
  byName_.emplace(b->Name, b);  // keeps the first of a name
  return b;
}

TBlock* TFBNet::Find(std::string_view instName) const {
  auto it = byName_.find(std::string(instName));
  return it == byName_.end() ? nullptr : it->second;
}

void TFBNet::Connect(std::unique_ptr<TConnection> conn, bool event) {
  conn->Event = event;
  conn->TypeIdentifier = event ? kind::EventConnection : kind::DataConnection;
  std::string si, sp, di, dp;
  SplitPort(conn->SourceS, si, sp);
  SplitPort(conn->DestinationS, di, dp);
  TBlock* sb = si.empty() ? nullptr : Find(si);
  TBlock* db = di.empty() ? nullptr : Find(di);
  // An empty instance means the owner's boundary. A source there is one of the owner's inputs and
  // a destination one of its outputs, so signals enter through the owner's inputs and leave
  // through its outputs.
  TInputOutput* src = sb ? sb->FindOutput(sp) : OwnerBlock->FindInput(sp);
  TInputOutput* dst = db ? db->FindInput(dp) : OwnerBlock->FindOutput(dp);
  if (!src) {
    // The line number is always 1, and both parameters carry the same "instance.port" text.
    ctx_->ModelErrors.Append("Error", SrcFileName, 1, si + "." + sp, si + "." + sp, CompileError::ArcSourceDoesNotExist);
    return;
  }
  if (!dst) {
    ctx_->ModelErrors.Append("Error", SrcFileName, 1, di + "." + dp, di + "." + dp,
                             CompileError::ArcDestinationDoesNotExist);
    return;
  }
  // An event port joined to a condition port would be resolved into place numbers standing as signal
  // senders (or the reverse): refused as a wrong connection.
  if (src->Event != dst->Event) {
    ctx_->ModelErrors.Append("Error", SrcFileName, 1, conn->SourceS, conn->DestinationS, CompileError::WrongConnection);
    return;
  }
  conn->Source = src;
  conn->Dest = dst;
  // The destination records both its source port and the arc, and the source records its target,
  // so the links can be walked from either end.
  dst->Sources.push_back(src);
  dst->InArcs.push_back(conn.get());
  src->Targets.push_back(dst);
  // A connection between two of the owner's own ports is linked but not added to Elem.
  if (sb || db) Add(conn.get());
  // The net owns every accepted connection; a refused one is destroyed when Connect returns.
  conns_.push_back(std::move(conn));
}

bool TFBNet::InputsOfAllAreConnected() const {
  // Set 0 holds event destinations and set 1 data destinations, keyed by the instance text as
  // written and the normalized port name.
  std::set<std::pair<std::string, std::string>> dest[2];
  for (int i = 0; i < 2; ++i)
    for (TConnection* c : Connections(i == 0 ? kind::EventConnection : kind::DataConnection)) {
      std::string inst, port;
      SplitPort(c->DestinationS, inst, port);
      dest[i].emplace(inst, NormalizedName(port));
    }
  for (TBlock* b : Instances) {
    for (int i = 0; i < 2; ++i)
      for (TInputOutput* io : b->IOs(i == 0 ? kind::InstEventIn : kind::InstCondIn))
        if (!dest[i].count({b->Name, NormalizedName(io->Name)}) && !dest[i].count({b->Name, NormalizedName(io->SymbName)}))
          return false;
  }
  return true;
}

}  // namespace quvo::model
