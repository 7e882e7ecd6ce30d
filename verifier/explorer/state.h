// A state of the native explorer and an arc of its reachability graph: the marking, the clock values of
// the clocked places, the delay on the arc that led into the state, and the outgoing arcs. Also the bit
// vector of marked places and the named Boolean of the time diagram.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <initializer_list>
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

// CountArray: a fixed-length array of 32-bit values of a state or an arc — the marking, the clock slots,
// the clocks of an arc's target. Sixteen bytes against a vector's 24, and up to two values (the clock
// slots of a model with at most one clocked place) live in the array itself, without a block of their
// own. Reads beyond the end through GetItem answer 0, as the list it replaces in an arc does.
class CountArray {
 public:
  using value_type = std::uint32_t;
  using iterator = std::uint32_t*;
  using const_iterator = const std::uint32_t*;

  CountArray() : local_{0, 0} {}
  explicit CountArray(std::size_t n) : local_{0, 0} { Resize(n); }
  CountArray(const CountArray& o) : local_{0, 0} { Assign(o.begin(), o.size()); }
  CountArray(CountArray&& o) noexcept : local_{0, 0} { swap(o); }
  CountArray& operator=(const CountArray& o) {
    if (this != &o) Assign(o.begin(), o.size());
    return *this;
  }
  CountArray& operator=(CountArray&& o) noexcept {
    CountArray c(std::move(o));
    swap(c);
    return *this;
  }
  CountArray& operator=(const std::vector<std::uint32_t>& v) {
    Assign(v.data(), v.size());
    return *this;
  }
  CountArray& operator=(std::initializer_list<std::uint32_t> l) {
    Assign(l.begin(), l.size());
    return *this;
  }
  ~CountArray() { Free(); }

  // n values, all 0 (the old values are dropped).
  void Resize(std::size_t n);
  // The values of a marking or clock list held elsewhere.
  void Assign(const std::uint32_t* v, std::size_t n);
  std::size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  std::uint32_t* data() { return OnHeap() ? heap_ : local_; }
  const std::uint32_t* data() const { return OnHeap() ? heap_ : local_; }
  std::uint32_t* begin() { return data(); }
  std::uint32_t* end() { return data() + n_; }
  const std::uint32_t* begin() const { return data(); }
  const std::uint32_t* end() const { return data() + n_; }
  std::uint32_t& operator[](std::size_t i) { return data()[i]; }
  std::uint32_t operator[](std::size_t i) const { return data()[i]; }
  // The value at i; 0 beyond the end.
  std::uint32_t GetItem(std::size_t i) const { return i < n_ ? data()[i] : 0u; }
  operator std::vector<std::uint32_t>() const { return std::vector<std::uint32_t>(begin(), end()); }
  void swap(CountArray& o) noexcept;

  friend bool operator==(const CountArray& a, const CountArray& b) { return Same(a, b.begin(), b.size()); }
  friend bool operator==(const CountArray& a, const std::vector<std::uint32_t>& b) {
    return Same(a, b.data(), b.size());
  }

 private:
  static constexpr std::size_t kInline = 2;
  static bool Same(const CountArray& a, const std::uint32_t* b, std::size_t n) {
    return a.n_ == n && (n == 0 || std::memcmp(a.data(), b, n * sizeof(std::uint32_t)) == 0);
  }
  bool OnHeap() const { return n_ > kInline; }
  void Free() noexcept;
  union {
    std::uint32_t local_[kInline];
    std::uint32_t* heap_;
  };
  std::uint32_t n_ = 0;
};

// One arc of the reachability graph (56 bytes: one 64-byte block of the allocator).
struct TRGLinkInfo {
  TStateInfo* Source = nullptr;
  TStateInfo* Dest = nullptr;  // nil while not known
  std::int32_t DestNum = 0;
  std::int32_t Marking = 0;  // highlight in the graph view: 0, 1 or 2
  SmallList TrList;  // the step: 1-based transition numbers; empty when only time passed
  // Clock values of the target after the delay, before the step's resets, by clock slot (none when the
  // model has no clocked place: every slot then reads 0).
  CountArray ClkChg;
};

// LinkList: the outgoing arcs of a state, in order, each owned through its pointer. A state's list is
// either absent (nil: no arc was ever added) or present, possibly empty; the record holds it by value
// (a pointer and two counts) and it reads as the pointer to a list: `if (s->Links)`, `*s->Links`,
// `s->Links->size()`, and `s->Links = std::make_unique<LinkList>()` makes an absent list present.
class LinkList {
 public:
  using value_type = std::unique_ptr<TRGLinkInfo>;
  using iterator = value_type*;
  using const_iterator = const value_type*;

  LinkList() = default;
  LinkList(const LinkList&) = delete;
  LinkList& operator=(const LinkList&) = delete;
  LinkList(LinkList&& o) noexcept { swap(o); }
  LinkList& operator=(LinkList&& o) noexcept {
    LinkList c(std::move(o));
    swap(c);
    return *this;
  }
  // A present list taking l's arcs; a nil l makes the list absent (its arcs are freed).
  LinkList& operator=(std::unique_ptr<LinkList> l);
  ~LinkList() { Free(); }

  explicit operator bool() const { return (cap_ & kPresent) != 0; }
  LinkList& operator*() { return *this; }
  const LinkList& operator*() const { return *this; }
  LinkList* operator->() { return this; }
  const LinkList* operator->() const { return this; }
  friend bool operator==(const LinkList& l, std::nullptr_t) { return !l; }

  std::size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  std::size_t capacity() const { return cap_ & ~kPresent; }
  // Room for n arcs; makes the list present.
  void reserve(std::size_t n);
  // Trims the storage to the arcs held (a state keeps its arcs for the life of the store).
  void shrink_to_fit();
  void push_back(value_type a);
  iterator insert(const_iterator pos, value_type a);
  iterator erase(const_iterator pos);
  void clear();
  value_type* begin() { return items_; }
  value_type* end() { return items_ + n_; }
  const value_type* begin() const { return items_; }
  const value_type* end() const { return items_ + n_; }
  value_type& operator[](std::size_t i) { return items_[i]; }
  const value_type& operator[](std::size_t i) const { return items_[i]; }
  void swap(LinkList& o) noexcept {
    std::swap(items_, o.items_);
    std::swap(n_, o.n_);
    std::swap(cap_, o.cap_);
  }

 private:
  static constexpr std::uint32_t kPresent = 0x80000000u;
  void Free() noexcept;
  void Relocate(std::size_t cap);
  value_type* items_ = nullptr;
  std::uint32_t n_ = 0;
  std::uint32_t cap_ = 0;  // capacity, and kPresent when the list exists
};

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

  // The fields are ordered so that the record takes 104 bytes (one 112-byte block of the allocator).
  std::uint32_t ID = 0;
  std::uint32_t TimeInc = 0;
  // Sum of the indexes of the marked places, modulo 2^32 (a quick equality key; it fits as a plain sum
  // for up to 65,535 places).
  std::int32_t MI1 = 0;
  bool Compared = false;  // during graph comparison: this state has been matched
  bool MarkingAssigned = false;
  bool Expanded = false;  // the generator has computed the state's arcs
  CountArray M;     // token count per place (0-based place index)
  CountArray Ages;  // clock slot k = 1..clocked places; slot 0 belongs to no place
  PackedLogic PA;
  LinkList Links;  // nil until the first arc is added
  SmallListLong Desc;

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
  // Adds or removes place index p in MI1.
  void MarkIndex(std::uint32_t p) { MI1 = static_cast<std::int32_t>(static_cast<std::uint32_t>(MI1) + p); }
  void UnmarkIndex(std::uint32_t p) { MI1 = static_cast<std::int32_t>(static_cast<std::uint32_t>(MI1) - p); }
  // Equality. Untimed: the same marked places and the same token counts (clocks ignored). Timed: also
  // the same delay and the same clocks in slots 1.. (slot 0 is scratch).
  bool EQ(const TStateInfo& s, bool timed) const;
  void SetDesc();
  // The largest token count (0 when nothing is marked); pn := 1-based first place holding it (1 when none).
  std::uint32_t MaxMarking(std::uint32_t& pn) const;
  std::size_t ArcCount() const { return Links.size(); }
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

// Depth first from `root` over the stored arcs, each state's arcs in their order, on an explicit
// stack: an arc's target is entered (its own arcs followed next) when it exists and
// enter(from, arc) says so. `enter` keeps track of what it has entered.
template <class Enter>
void DepthFirst(TStateInfo& root, Enter&& enter) {
  struct Frame {
    TStateInfo* v;
    std::size_t next;
  };
  std::vector<Frame> stack{{&root, 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    TStateInfo* v = f.v;
    if (!v->Links || f.next >= v->Links->size()) {
      stack.pop_back();
      continue;
    }
    auto& arc = *(*v->Links)[f.next++];
    if (arc.Dest && enter(*v, arc)) stack.push_back({arc.Dest, 0});
  }
}

}  // namespace quvo::explorer
