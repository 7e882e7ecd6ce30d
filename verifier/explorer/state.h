// A state of the native explorer and an arc of its reachability graph: the marking, the clock values of
// the clocked places, the delay on the arc that led into the state, and the outgoing arcs. Also the bit
// vector of marked places and the named Boolean of the time diagram.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "explorer/lists.h"

namespace quvo::explorer {

// PackedLogic: bit k is bit (k mod 32) of word k div 32. Up to two words (64 places) are held in the
// record itself; more get a block of their own.
class PackedLogic {
 public:
  std::uint16_t Num32 = 0;
  // Bits[i]: only bit i set; Neg[i]: all bits but i. Shared tables instead of a copy per state.
  static constexpr std::array<std::uint32_t, 32> Bits = [] {
    std::array<std::uint32_t, 32> b{};
    for (int i = 0; i < 32; ++i) b[i] = 1u << i;
    return b;
  }();
  static constexpr std::array<std::uint32_t, 32> Neg = [] {
    std::array<std::uint32_t, 32> b{};
    for (int i = 0; i < 32; ++i) b[i] = ~(1u << i);
    return b;
  }();

  PackedLogic() : local_{0, 0} {}
  ~PackedLogic() { Free(); }
  PackedLogic(const PackedLogic& o);
  PackedLogic& operator=(const PackedLogic& o);
  PackedLogic(PackedLogic&& o) noexcept;
  PackedLogic& operator=(PackedLogic&& o) noexcept;

  void Prepare() {}  // the tables are constants
  void Make(std::size_t n);
  void Alloc();
  void SetPL(std::size_t k, std::uint32_t v);
  std::uint32_t GetPL(std::size_t k) const { return (Words()[k >> 5] & Bits[k & 31]) ? 1u : 0u; }
  void Invert(std::size_t k) { Words()[k >> 5] ^= Bits[k & 31]; }
  bool Equiv(const PackedLogic& o) const;
  // The words A (storage made by Alloc; none before, or when Num32 is 0).
  bool Allocated() const { return allocated_; }
  std::uint32_t* Words() { return cap_ <= kInline ? local_ : heap_; }
  const std::uint32_t* Words() const { return cap_ <= kInline ? local_ : heap_; }

 private:
  static constexpr std::uint16_t kInline = 2;
  void Free() noexcept;
  std::uint16_t cap_ = 0;  // words of the storage
  bool allocated_ = false;
  union {
    std::uint32_t local_[kInline];
    std::uint32_t* heap_;
  };
};

class TStateInfo;

// One arc of the reachability graph.
struct TRGLinkInfo {
  TStateInfo* Source = nullptr;
  TStateInfo* Dest = nullptr;  // nil while not known
  std::int32_t DestNum = 0;
  std::int32_t Marking = 0;  // highlight in the graph view: 0, 1 or 2
  SmallList TrList;  // the step: 1-based transition numbers; empty when only time passed
  // Clock values of the target after the delay, before the step's resets; read by position (Count 0).
  SmallListLong ClkChg;
};

using LinkList = std::vector<std::unique_ptr<TRGLinkInfo>>;

// StAct: an activity of a module in a state (time diagram).
struct StAct {
  std::string Name;
  bool Val = false;
};

class TStateInfo {
 public:
  TStateInfo() = default;
  // Create(net, n): storage for the marking of `places` places and n clock slots.
  TStateInfo(std::size_t places, std::size_t n);
  TStateInfo(const TStateInfo&) = delete;
  TStateInfo& operator=(const TStateInfo&) = delete;
  TStateInfo(TStateInfo&&) = default;
  TStateInfo& operator=(TStateInfo&&) = default;

  std::uint32_t ID = 0;
  std::uint32_t TimeInc = 0;
  std::vector<std::uint32_t> M;     // token count per place (0-based place index)
  std::vector<std::uint32_t> Ages;  // clock slot k = 1..clocked places; slot 0 belongs to no place
  PackedLogic PA;
  std::int64_t MI1 = 0;  // sum of the indexes of the marked places (a quick equality key)
  std::unique_ptr<LinkList> Links;  // nil until the first arc is added
  SmallListLong Desc;
  TStateInfo* Suspect = nullptr;
  bool Compared = false;
  bool MarkingAssigned = false;
  bool Expanded = false;  // the generator has computed the state's arcs
  std::uint64_t Hash = 0;  // hash of what EQ compares, kept by the graph store's index

  // InitMemory(S): S's lengths for M and Ages, a new empty PA.
  void InitMemory(const TStateInfo& s);
  void CountIndexes();
  void Pack(std::size_t n);
  // Sets or clears the bit of every place index in `changed`.
  void Refresh(const SmallList& changed);
  void CopyPA(const TStateInfo& s) { PA = s.PA; }
  // Copy: M, Ages, PA, MI1 and ID (not TimeInc, the arcs or Desc).
  std::unique_ptr<TStateInfo> Copy() const;
  void AssignFrom(const TStateInfo* s);
  // Equality. Untimed: the same marked places and the same token counts (clocks ignored). Timed: also
  // the same delay and the same clocks in slots 1.. (slot 0 is scratch).
  bool EQ(const TStateInfo& s, bool timed) const;
  void SetDesc();
  // The largest token count (0 when nothing is marked); pn := 1-based first place holding it (1 when none).
  std::uint32_t MaxMarking(std::uint32_t& pn) const;
  std::size_t ArcCount() const { return Links ? Links->size() : 0; }
  // The hash that agrees with EQ(., timed).
  std::uint64_t ComputeHash(bool timed) const;

  // The state's block in the graph listing, its lines in the aiSee and Tulip files.
  void Print(std::vector<std::string>& out) const;
  void aiSeeState(std::vector<std::string>& out) const;
  void aiSeeTrans(std::vector<std::string>& out) const;
  void TulipState(std::string& nodesLine, std::uint32_t position) const;
  void TulipStateProperty(std::vector<std::string>& out) const;
  void TulipTrans(std::vector<std::string>& out, std::uint32_t& k) const;
  void TulipTransLabel(std::vector<std::string>& out, std::uint32_t& k) const;
};

}  // namespace quvo::explorer
