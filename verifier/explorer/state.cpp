/*
 * Records for the states and arcs of a reachability graph, together with their compact storage.
 * Token counts and ages live in CountArray, the marked-places bit set in PackedLogic, and the arcs
 * in LinkList; each of the first two keeps a small buffer inline and switches to a heap block
 * above a threshold. TStateInfo builds its marking arrays, derives the bit set (Pack, Refresh) and
 * MI1 (CountIndexes) from the token counts, and lists its successor IDs in Desc from its arcs. EQ
 * and ComputeHash compare and hash states; PA, MI1 and M must be current before EQ is called,
 * because it reads them directly.
 */
#include "explorer/state.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace quvo::explorer {

// A graph holds millions of these records: keep them within their allocator blocks (on 64-bit targets,
// 112 bytes for a state and 64 for an arc, each with its 8-byte header).
static_assert(sizeof(void*) != 8 || sizeof(TStateInfo) <= 104, "a state record outgrew its block");
static_assert(sizeof(void*) != 8 || sizeof(TRGLinkInfo) <= 56, "an arc record outgrew its block");

void PackedLogic::Free() noexcept {
  if (cap_ > kInline) delete[] heap_;
  cap_ = 0;
  allocated_ = false;
  local_[0] = local_[1] = 0;
}

// Copies only as many words as the source really holds: min(Num32, o.cap_).
PackedLogic::PackedLogic(const PackedLogic& o) : Num32(o.Num32), local_{0, 0} {
  if (o.allocated_) {
    Alloc();
    std::copy(o.Words(), o.Words() + std::min(Num32, o.cap_), Words());
  }
}

PackedLogic& PackedLogic::operator=(const PackedLogic& o) {
  if (this != &o) {
    PackedLogic c(o);
    *this = std::move(c);
  }
  return *this;
}

PackedLogic::PackedLogic(PackedLogic&& o) noexcept : Num32(o.Num32), local_{0, 0} { *this = std::move(o); }

PackedLogic& PackedLogic::operator=(PackedLogic&& o) noexcept {
  if (this == &o) return *this;
  Free();
  Num32 = o.Num32;
  cap_ = o.cap_;
  allocated_ = o.allocated_;
  if (o.cap_ > kInline) {
    heap_ = o.heap_;
  } else {
    local_[0] = o.local_[0];
    local_[1] = o.local_[1];
  }
  o.cap_ = 0;
  o.allocated_ = false;
  o.local_[0] = o.local_[1] = 0;
  return *this;
}

void PackedLogic::Make(std::size_t n) {
  Prepare();
  // Number of 32-bit words, rounded up: 70 places need (70 + 31) / 32 = 3 words.
  Num32 = static_cast<std::uint16_t>((n + 31) / 32);
  Alloc();
}

void PackedLogic::Alloc() {
  Free();
  if (Num32 == 0) return;
  // Heap words are zero-initialized and inline words were zeroed by Free, so a new set always
  // starts with every bit clear.
  if (Num32 > kInline) heap_ = new std::uint32_t[Num32]();
  cap_ = Num32;
  allocated_ = true;
}

// Bit k lives in word k >> 5 at table position k & 31. For example, k = 37 selects word 1, entry
// 5. The words must already be allocated to cover k.
void PackedLogic::SetPL(std::size_t k, std::uint32_t v) {
  if (v != 0)
    Words()[k >> 5] |= Bits[k & 31];
  else
    Words()[k >> 5] &= Neg[k & 31];
}

bool PackedLogic::Equiv(const PackedLogic& o) const {
  if (Num32 == 0) return true;
  // An empty set equals anything. Otherwise both sides must be allocated with at least Num32
  // words, and only this set's Num32 words are compared, so a longer o can still match.
  if (!allocated_ || !o.allocated_ || o.Num32 < Num32 || cap_ < Num32 || o.cap_ < Num32) return false;
  return std::memcmp(Words(), o.Words(), Num32 * sizeof(std::uint32_t)) == 0;
}

void CountArray::Free() noexcept {
  if (OnHeap()) delete[] heap_;
  n_ = 0;
  local_[0] = local_[1] = 0;
}

void CountArray::Resize(std::size_t n) {
  if (n > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("too many values for a state");
  // Resizing to the same length only zeroes the values and keeps the existing storage.
  if (n == n_) {
    std::fill(begin(), end(), 0u);
    return;
  }
  // The new block is allocated before the old one is freed, so a failing allocation leaves the
  // array unchanged.
  std::uint32_t* fresh = n > kInline ? new std::uint32_t[n]() : nullptr;
  Free();
  if (fresh) heap_ = fresh;
  n_ = static_cast<std::uint32_t>(n);
}

void CountArray::Assign(const std::uint32_t* v, std::size_t n) {
  if (n != n_) Resize(n);
  // memmove tolerates v pointing into this array's own storage when the length is unchanged, since
  // no reallocation happens then.
  if (n) std::memmove(data(), v, n * sizeof(std::uint32_t));
}

void CountArray::swap(CountArray& o) noexcept {
  // The storage is inline values or a block pointer, told apart by the length: swap its bits.
  unsigned char tmp[sizeof(local_)];
  std::memcpy(tmp, local_, sizeof(local_));
  std::memcpy(local_, o.local_, sizeof(local_));
  std::memcpy(o.local_, tmp, sizeof(local_));
  std::swap(n_, o.n_);
}

LinkList& LinkList::operator=(std::unique_ptr<LinkList> l) {
  if (!l) {
    Free();
    return *this;
  }
  // Moving from *this into a temporary and swapping back would empty it, so self-assignment is
  // skipped. In either case the list ends up flagged as present.
  if (l.get() != this) {
    LinkList taken(std::move(*l));
    swap(taken);
  }
  cap_ |= kPresent;
  return *this;
}

void LinkList::Free() noexcept {
  delete[] items_;
  items_ = nullptr;
  n_ = 0;
  cap_ = 0;
}

void LinkList::Relocate(std::size_t cap) {
  // The capacity shares its word with the kPresent flag, so a capacity that reaches the flag bit
  // is refused.
  if (cap >= kPresent) throw std::length_error("too many arcs for one state");
  value_type* fresh = cap ? new value_type[cap] : nullptr;
  std::move(items_, items_ + n_, fresh);
  delete[] items_;
  items_ = fresh;
  cap_ = static_cast<std::uint32_t>(cap) | kPresent;
}

void LinkList::reserve(std::size_t n) {
  cap_ |= kPresent;
  if (n > capacity()) Relocate(n);
}

void LinkList::shrink_to_fit() {
  if (capacity() > n_) Relocate(n_);
}

void LinkList::push_back(value_type a) {
  // Capacity grows 0 → 4 → 8 → 16, doubling after the first four arcs.
  if (n_ == capacity()) reserve(std::max<std::size_t>(4, capacity() * 2));
  cap_ |= kPresent;
  items_[n_++] = std::move(a);
}

LinkList::iterator LinkList::insert(const_iterator pos, value_type a) {
  std::size_t i = static_cast<std::size_t>(pos - items_);
  push_back(std::move(a));
  // The new arc is appended and then rotated into position i, shifting the later arcs one place
  // right.
  std::rotate(items_ + i, items_ + n_ - 1, items_ + n_);
  return items_ + i;
}

LinkList::iterator LinkList::erase(const_iterator pos) {
  std::size_t i = static_cast<std::size_t>(pos - items_);
  std::move(items_ + i + 1, items_ + n_, items_ + i);
  // The slot vacated at the end is reset so that it no longer owns an arc.
  items_[--n_].reset();
  return items_ + i;
}

void LinkList::clear() {
  // The arcs are released, but the capacity and the present flag are kept.
  for (std::size_t i = 0; i < n_; ++i) items_[i].reset();
  n_ = 0;
}

TStateInfo::TStateInfo(std::size_t places, std::size_t n) {
  if (places == 0) return;
  M.Resize(places);
  // Values start at zero. With no places, both arrays stay empty.
  Ages.Resize(n);
}

void TStateInfo::InitMemory(const TStateInfo& s) {
  if (s.M.empty()) return;
  // Takes the sizes from s but not its values: everything is zero and the bit set is emptied.
  M.Resize(s.M.size());
  Ages.Resize(s.Ages.size());
  PA = PackedLogic();
}

void TStateInfo::CountIndexes() {
  MI1 = 0;
  for (std::size_t i = 0; i < M.size(); ++i)
    if (M[i] != 0) MarkIndex(static_cast<std::uint32_t>(i));
}

void TStateInfo::Pack(std::size_t n) {
  PA.Make(n);
  for (std::size_t i = 0; i < n && i < M.size(); ++i)
    if (M[i] != 0) PA.SetPL(i, 1);
}

void TStateInfo::Refresh(const SmallList& changed) {
  // Updates only the listed places, each of which must lie within M and within the words allocated
  // by Pack.
  for (std::uint16_t i : changed) PA.SetPL(i, M[i] != 0);
}

std::unique_ptr<TStateInfo> TStateInfo::Copy() const {
  auto s = std::make_unique<TStateInfo>();
  s->M = M;
  s->Ages = Ages;
  s->PA = PA;
  s->MI1 = MI1;
  s->ID = ID;
  // Links, Desc and TimeInc are not taken over.
  s->MarkingAssigned = MarkingAssigned;
  return s;
}

void TStateInfo::AssignFrom(const TStateInfo* s) {
  if (!s) return;
  PA = s->PA;
  M = s->M;
  Ages = s->Ages;
  MI1 = s->MI1;
  ID = s->ID;
}

bool TStateInfo::EQ(const TStateInfo& s, bool timed) const {
  // Cheap checks come first: the delay, MI1 and the bit set. The full token comparison runs last.
  if (timed && TimeInc != s.TimeInc) return false;
  if (MI1 != s.MI1 || !PA.Equiv(s.PA)) return false;
  if (timed) {
    std::size_t n = std::min(Ages.size(), s.Ages.size());
    if (Ages.size() != s.Ages.size()) return false;
    // Ages are compared from index 1, so entry 0 never distinguishes two states; the same range is
    // hashed in ComputeHash.
    for (std::size_t k = 1; k < n; ++k)
      if (Ages[k] != s.Ages[k]) return false;
  }
  // Token counts count in untimed comparison too: the marked-places picture alone would merge states of
  // nets that are not safe.
  return M == s.M;
}

void TStateInfo::SetDesc() {
  if (!Links) return;
  // Capacity is one slot per arc, but arcs without a destination are skipped, so Desc can be
  // shorter than Links. The order follows the arcs.
  Desc = SmallListLong(static_cast<std::uint32_t>(Links.size()));
  for (const auto& l : Links)
    if (l->Dest) Desc.Add(l->Dest->ID);
}

std::uint32_t TStateInfo::MaxMarking(std::uint32_t& pn) const {
  std::uint32_t best = 0;
  pn = 1;
  // The strict comparison keeps the first place on ties. Example: M = {0, 3, 3} gives 3 with pn =
  // 2. An all-zero marking gives 0 with pn = 1.
  for (std::size_t i = 0; i < M.size(); ++i)
    if (M[i] > best) {
      best = M[i];
      pn = static_cast<std::uint32_t>(i + 1);
    }
  return best;
}

namespace {
inline std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  h *= 0xff51afd7ed558ccdull;
  return h ^ (h >> 33);
}
}  // namespace

std::uint64_t TStateInfo::ComputeHash(bool timed) const {
  // Hashes exactly what EQ compares, so states equal under EQ hash alike. The array length is
  // mixed into the seed.
  std::uint64_t h = 0x84222325cbf29ce4ull ^ M.size();
  for (std::uint32_t m : M) h = Mix(h, m);
  if (timed) {
    h = Mix(h, TimeInc);
    // In timed mode the delay and the ages from index 1 on are mixed in as well.
    for (std::size_t k = 1; k < Ages.size(); ++k) h = Mix(h, Ages[k]);
  }
  return h;
}

}  // namespace quvo::explorer
