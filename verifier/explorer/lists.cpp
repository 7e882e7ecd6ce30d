/*
 * Implements BasicSmallList, a growable list of unsigned integers with Count used elements out of
 * Total capacity. While the capacity stays within kInline it uses local_; beyond that it uses a
 * heap block. Growth goes in BlkSize steps, capped by the element type's maximum. The set
 * operations work by linear search, and Append keeps an ascending list free of duplicates. Lists
 * serialize to little-endian bytes: block size, capacity, then the elements. ReadListFileBytes
 * bounds a file before FromBytes rebuilds a list from it. Only the 16- and 32-bit element types
 * are instantiated.
 */
#include "explorer/lists.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

namespace quvo::explorer {

template <class T>
void BasicSmallList<T>::Reserve(std::size_t n) {
  // Never shrinks. Capacity is stored in T, so a size above T's maximum throws.
  if (n <= Total) return;
  if (n > std::numeric_limits<T>::max()) throw std::length_error("list capacity exceeds its element width");
  // This branch runs only while Total < n <= kInline, because a larger capacity has already
  // returned above.
  if (n <= kInline) {
    // Still inline: the new places read 0, as a fresh block's do.
    for (std::size_t i = Total; i < n; ++i) local_[i] = T(0);
    Total = static_cast<T>(n);
    return;
  }
  // The new block is zeroed and only Count elements are copied, so positions from Count to the old
  // Total read 0 afterwards.
  T* fresh = new T[n]();
  if (Count) std::copy(Ptr(), Ptr() + Count, fresh);
  if (OnHeap()) delete[] heap_;
  heap_ = fresh;
  Total = static_cast<T>(n);
}

template <class T>
void BasicSmallList<T>::Grow() {
  // A block size of 0 (Create(0), Copy of an empty list) would never grow: such a list grows by one.
  std::size_t step = BlkSize ? BlkSize : 1;
  // The last block may be short: a list fills its element width before it refuses to grow.
  Reserve(std::min<std::size_t>(std::size_t{Total} + step, std::numeric_limits<T>::max()) == Total
              ? std::size_t{Total} + 1
              : std::min<std::size_t>(std::size_t{Total} + step, std::numeric_limits<T>::max()));
}

template <class T>
BasicSmallList<T> BasicSmallList<T>::Copy(const BasicSmallList& src) {
  BasicSmallList l(src.Count);
  std::copy(src.begin(), src.end(), l.Ptr());
  l.Count = src.Count;
  return l;
}

template <class T>
BasicSmallList<T> BasicSmallList<T>::FullCopy(const BasicSmallList* src) {
  // A null source gives a fresh list built with 10. Otherwise the block size and at least the
  // source's capacity are kept.
  if (!src) return BasicSmallList(10);
  BasicSmallList l(std::max(src->Count, src->Total));
  l.BlkSize = src->BlkSize;
  std::copy(src->begin(), src->end(), l.Ptr());
  l.Count = src->Count;
  return l;
}

template <class T>
BasicSmallList<T> BasicSmallList<T>::Concat(const BasicSmallList* a, const BasicSmallList* b) {
  // The size is checked before the narrowing cast, so an overflowing sum throws instead of
  // wrapping.
  std::size_t n = (a ? a->Count : 0) + (b ? b->Count : 0);
  if (n > std::numeric_limits<T>::max()) throw std::length_error("list capacity exceeds its element width");
  BasicSmallList l(static_cast<T>(n));
  if (a) l.BlockAdd(*a, a->Count);
  if (b) l.BlockAdd(*b, b->Count);
  return l;
}

template <class T>
void BasicSmallList<T>::Add(T x) {
  if (Count == Total) Grow();
  Ptr()[Count++] = x;
}

template <class T>
void BasicSmallList<T>::BlockAdd(const BasicSmallList& src, T n) {
  // Copies the first n elements of src.
  if (n > src.Count) throw std::out_of_range("BlockAdd beyond the source list");
  std::size_t need = std::size_t{Count} + n;
  if (need > std::numeric_limits<T>::max()) throw std::length_error("list capacity exceeds its element width");
  if (need > Total) {
    std::size_t step = BlkSize ? BlkSize : 1;
    std::size_t t = Total;
    while (t < need) t += step;
    Reserve(std::min<std::size_t>(t, std::numeric_limits<T>::max()));
  }
  std::copy(src.begin(), src.begin() + n, Ptr() + Count);
  Count = static_cast<T>(need);
}

template <class T>
T BasicSmallList<T>::At(std::size_t i) const {
  // Bounded by capacity, not Count: positions from Count up to Total can be read, and they hold
  // zeros or old values.
  if (i >= Total) throw std::out_of_range("list position " + std::to_string(i) + " outside the storage");
  return Ptr()[i];
}

template <class T>
void BasicSmallList<T>::Set(std::size_t i, T x) {
  if (i >= Total) throw std::out_of_range("list position " + std::to_string(i) + " outside the storage");
  Ptr()[i] = x;
}

template <class T>
void BasicSmallList<T>::Del(std::size_t i) {
  if (i >= Count) throw std::out_of_range("list position " + std::to_string(i) + " outside the list");
  // Shifts the tail left by one, keeping the order.
  std::copy(Ptr() + i + 1, Ptr() + Count, Ptr() + i);
  --Count;
}

template <class T>
void BasicSmallList<T>::DelRest(T n) {
  // Any n up to Total is accepted, so this can also raise Count over values already in storage.
  if (n > Total) throw std::out_of_range("DelRest beyond the storage");
  Count = n;
}

template <class T>
void BasicSmallList<T>::DeleteLast() {
  if (Count == 0) throw std::out_of_range("DeleteLast on an empty list");
  --Count;
}

template <class T>
T BasicSmallList<T>::GetAndRemove() {
  if (Count == 0) throw std::out_of_range("GetAndRemove on an empty list");
  return Ptr()[--Count];
}

template <class T>
std::int64_t BasicSmallList<T>::Index(T x) const {
  for (std::size_t i = 0; i < Count; ++i)
    if (Ptr()[i] == x) return static_cast<std::int64_t>(i);
  return -1;
}

template <class T>
bool BasicSmallList<T>::FindAndRemove(T x) {
  // Removes only the first occurrence, so Minus removes one copy for each element of l2.
  std::int64_t i = Index(x);
  if (i < 0) return false;
  Del(static_cast<std::size_t>(i));
  return true;
}

template <class T>
void BasicSmallList<T>::Minus(const BasicSmallList& l2) {
  for (T x : l2) FindAndRemove(x);
}

template <class T>
void BasicSmallList<T>::Cross(const BasicSmallList& l2) {
  T k = 0;
  for (std::size_t i = 0; i < Count; ++i)
    if (l2.Exists(Ptr()[i])) Ptr()[k++] = Ptr()[i];
  Count = k;
}

template <class T>
void BasicSmallList<T>::Unity(const BasicSmallList& l2) {
  // Exists also sees the elements added in this loop, so a value repeated in l2 is added once.
  for (T x : l2)
    if (!Exists(x)) Add(x);
}

template <class T>
bool BasicSmallList<T>::Equiv(const BasicSmallList& l2) const {
  // Checks counts and membership only: {1,1,2} and {1,2,2} compare equal.
  if (Count != l2.Count) return false;
  for (T x : l2)
    if (!Exists(x)) return false;
  return true;
}

template <class T>
bool BasicSmallList<T>::SubSet(const BasicSmallList& l2) const {
  // Strict subset by count; an empty list on either side is never a subset.
  if (Count == 0 || l2.Count == 0 || Count >= l2.Count) return false;
  for (T x : *this)
    if (!l2.Exists(x)) return false;
  return true;
}

template <class T>
void BasicSmallList<T>::Insert(std::size_t p, T x) {
  // A position at or past Count appends.
  if (p >= Count) {
    Add(x);
    return;
  }
  if (Count == Total) Grow();
  std::copy_backward(Ptr() + p, Ptr() + Count, Ptr() + Count + 1);
  Ptr()[p] = x;
  ++Count;
}

template <class T>
void BasicSmallList<T>::Append(T x) {
  // Keeps the list ascending: {2,5,9} with 7 becomes {2,5,7,9}, 1 goes to the front, and 5 leaves
  // it unchanged.
  if (Count == 0 || x > Ptr()[Count - 1]) {
    Add(x);
    return;
  }
  if (x < Ptr()[0]) {
    Insert(0, x);
    return;
  }
  for (std::size_t i = 0; i + 1 < Count; ++i)
    if (Ptr()[i] < x && x < Ptr()[i + 1]) {
      Insert(i + 1, x);
      return;
    }
  // Equal to an element: not inserted.
}

template <class T>
void BasicSmallList<T>::FinalSize() {
  // Shrinks the capacity to Count, keeping the block size, and swaps the new storage in.
  if (Count == Total) return;
  BasicSmallList fresh(0);
  fresh.Reserve(Count);
  std::copy(Ptr(), Ptr() + Count, fresh.Ptr());
  fresh.Count = Count;
  fresh.BlkSize = BlkSize;
  swap(fresh);
}

template <class T>
std::string BasicSmallList<T>::Line() const {
  std::string s = "{";
  for (std::size_t i = 0; i < Count; ++i) {
    if (i) s += ",";
    s += std::to_string(Ptr()[i]);
  }
  return s + "}";
}

template <class T>
std::string BasicSmallList<T>::Stroka() const {
  std::string s;
  for (std::size_t i = 0; i < Count; ++i) {
    // {1,2} gives " 1, 2", while Line gives "{1,2}".
    s += " " + std::to_string(Ptr()[i]);
    if (i + 1 < Count) s += ",";
  }
  return s;
}

template <class T>
bool BasicSmallList<T>::Pop(T& x) {
  if (Count == 0) return false;
  x = Ptr()[--Count];
  return true;
}

namespace {
template <class T>
void PutLE(std::vector<unsigned char>& out, T v) {
  // Writes the low byte first, so the file layout does not depend on the machine's byte order.
  for (std::size_t b = 0; b < sizeof(T); ++b) out.push_back(static_cast<unsigned char>(v >> (8 * b)));
}
template <class T>
T GetLE(const unsigned char* p) {
  T v = 0;
  for (std::size_t b = 0; b < sizeof(T); ++b) v = static_cast<T>(v | (T(p[b]) << (8 * b)));
  return v;
}
}  // namespace

template <class T>
std::vector<unsigned char> BasicSmallList<T>::ToBytes() const {
  std::vector<unsigned char> out;
  out.reserve(sizeof(T) * (2 + Count));
  // The element count is not stored; FromBytes derives it from the length that follows the two
  // header values.
  PutLE(out, BlkSize);
  PutLE(out, Total);
  for (T x : *this) PutLE(out, x);
  return out;
}

template <class T>
void BasicSmallList<T>::FromBytes(std::span<const unsigned char> bytes) {
  constexpr std::size_t w = sizeof(T);
  if (bytes.size() < 2 * w) throw ListFileError("too short for a list file (block size and capacity missing)");
  if ((bytes.size() - 2 * w) % w != 0)
    throw ListFileError("the elements do not fill whole " + std::to_string(w) + "-byte values");
  std::size_t n = (bytes.size() - 2 * w) / w;
  if (n > std::numeric_limits<T>::max()) throw ListFileError("more elements than a list can hold");
  T blk = GetLE<T>(bytes.data());
  T total = GetLE<T>(bytes.data() + w);
  // The capacity comes from the file: it is trusted only as far as the elements that follow need
  // (a damaged header must not make us allocate gigabytes).
  std::size_t cap = total <= n + 65536 ? std::max<std::size_t>(total, n) : n;
  Init();
  BasicSmallList fresh(0);
  fresh.Reserve(cap);
  fresh.BlkSize = blk;
  for (std::size_t i = 0; i < n; ++i) fresh.Ptr()[i] = GetLE<T>(bytes.data() + 2 * w + i * w);
  fresh.Count = static_cast<T>(n);
  swap(fresh);
}

template <class T>
void BasicSmallList<T>::SaveToFile(const std::string& name) const {
  std::ofstream f(name, std::ios::binary | std::ios::trunc);
  if (!f) throw ListFileError("Cannot create file " + name);
  auto b = ToBytes();
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  // Checked after the write, so a short or failed write raises ListFileError.
  if (!f) throw ListFileError("Cannot write file " + name);
}

template <class T>
void BasicSmallList<T>::ReadFromFile(const std::string& name) {
  std::vector<unsigned char> b = ReadListFileBytes(name);
  try {
    FromBytes(b);
  } catch (const ListFileError& e) {
    throw ListFileError(name + ": " + e.what());
  }
}

std::vector<unsigned char> ReadListFileBytes(const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::file_status st = fs::status(name, ec);
  // Existence, file type and size are checked before any buffer is allocated.
  if (ec || !fs::exists(st)) throw ListFileError("Cannot open file " + name);
  if (!fs::is_regular_file(st)) throw ListFileError(name + " is not a regular file");
  std::uintmax_t size = fs::file_size(name, ec);
  if (ec) throw ListFileError("Cannot read file " + name);
  if (size > kMaxListFileBytes)
    throw ListFileError(name + " is larger than " + std::to_string(kMaxListFileBytes) + " bytes");
  std::ifstream f(name, std::ios::binary);
  if (!f) throw ListFileError("Cannot open file " + name);
  // Read no more than the size found (one byte more tells a file that grew past the bound meanwhile).
  std::vector<unsigned char> b(static_cast<std::size_t>(size) + 1);
  f.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
  // Only bad() fails here: reading size + 1 bytes normally hits the end of the file and sets eof,
  // which is expected.
  if (f.bad()) throw ListFileError("Cannot read file " + name);
  std::size_t got = static_cast<std::size_t>(f.gcount());
  if (got > kMaxListFileBytes)
    throw ListFileError(name + " is larger than " + std::to_string(kMaxListFileBytes) + " bytes");
  // Keeps only the bytes actually read, so a file that shrank after the size check is handled too.
  b.resize(got);
  return b;
}

// The member definitions live in this file, so only these two element widths can be linked.
template class BasicSmallList<std::uint16_t>;
template class BasicSmallList<std::uint32_t>;

}  // namespace quvo::explorer
