// The explorer's small containers: growable lists of 16-bit (`SmallList`) and 32-bit (`SmallListLong`)
// elements with set-like operations, text forms and binary list files; the stack `SmallStack` and the
// path list `TPathList`. They are built for many small instances (one or more per state and per arc):
// the storage grows by a fixed block, not by doubling.
#pragma once

#include <algorithm>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace quvo::explorer {

// A list file that cannot be read or written, or whose bytes are not a list file.
class ListFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest list or path file read (64 MiB: a path of 16 million states).
inline constexpr std::uintmax_t kMaxListFileBytes = 64u << 20;

// The bytes of a list or path file. Refuses (ListFileError) what is not a regular file — a device or a
// pipe could be endless or block — and a file larger than kMaxListFileBytes.
std::vector<unsigned char> ReadListFileBytes(const std::string& name);

template <class T>
class BasicSmallList {
 public:
  using value_type = T;

  // Create(n): empty, capacity n, block size n. A block size of 0 grows by one element at a time.
  explicit BasicSmallList(T n = 0) : Total(0), BlkSize(n), local_{} { Reserve(n); }
  BasicSmallList(const BasicSmallList& o) : Count(0), Total(0), BlkSize(o.BlkSize), local_{} {
    Reserve(o.Total);
    std::copy(o.data(), o.data() + o.Count, Ptr());
    Count = o.Count;
  }
  BasicSmallList& operator=(const BasicSmallList& o) {
    if (this != &o) {
      BasicSmallList c(o);
      swap(c);
    }
    return *this;
  }
  BasicSmallList(BasicSmallList&& o) noexcept : Count(0), Total(0), BlkSize(o.BlkSize), local_{} { swap(o); }
  BasicSmallList& operator=(BasicSmallList&& o) noexcept {
    BasicSmallList c(std::move(o));
    swap(c);
    return *this;
  }
  // Not virtual: lists are held by value (one or more per state and arc), and no list is deleted through
  // a pointer to its base; a vtable pointer would cost every list eight bytes.
  ~BasicSmallList() {
    if (OnHeap()) delete[] heap_;
  }

  T Count = 0;    // elements in use
  T Total = 0;    // capacity
  T BlkSize = 0;  // growth step

  // Copy(src): src's elements; capacity and block size = src's Count.
  static BasicSmallList Copy(const BasicSmallList& src);
  // FullCopy(src): capacity max(Count, Total) and src's block size; a nil src gives capacity 10, block 10.
  static BasicSmallList FullCopy(const BasicSmallList* src);
  // Concat(a, b): a's elements, then b's (either may be nil).
  static BasicSmallList Concat(const BasicSmallList* a, const BasicSmallList* b);

  void Init() { Count = 0; }
  void Add(T x);
  // Appends the first n elements of src.
  void BlockAdd(const BasicSmallList& src, T n);
  // 0 when i lies beyond the storage.
  T GetItem(std::size_t i) const { return i < Total ? Ptr()[i] : T(0); }
  T operator[](std::size_t i) const { return At(i); }
  T At(std::size_t i) const;
  void Set(std::size_t i, T x);
  void Del(std::size_t i);
  void DelRest(T n);
  void DeleteLast();
  void DeleteLastX(T n) { Count = n > Count ? T(0) : T(Count - n); }
  T GetAndRemove();
  bool Exists(T x) const { return Index(x) >= 0; }
  std::int64_t Index(T x) const;
  void Remove(T x) { FindAndRemove(x); }
  bool FindAndRemove(T x);
  void Minus(const BasicSmallList& l2);
  void Cross(const BasicSmallList& l2);
  void Unity(const BasicSmallList& l2);
  // Same Count and every element of l2 occurs here; two empty lists are equivalent.
  bool Equiv(const BasicSmallList& l2) const;
  // Proper subset: both not empty, fewer elements, every element of this list occurs in l2.
  bool SubSet(const BasicSmallList& l2) const;
  void Insert(std::size_t p, T x);
  // Insertion into an ascending list without duplicates.
  void Append(T x);
  void FinalSize();
  std::string Line() const;
  std::string Stroka() const;
  void Push(T x) { Add(x); }
  bool Pop(T& x);

  void SaveToFile(const std::string& name) const;
  void ReadFromFile(const std::string& name);
  // The binary list file as bytes, and reading it from bytes (the file readers use these).
  std::vector<unsigned char> ToBytes() const;
  void FromBytes(std::span<const unsigned char> bytes);

  const T* data() const { return Ptr(); }
  const T* begin() const { return Ptr(); }
  const T* end() const { return Ptr() + Count; }
  bool empty() const { return Count == 0; }
  std::size_t size() const { return Count; }
  void swap(BasicSmallList& o) noexcept {
    std::swap(Count, o.Count);
    std::swap(Total, o.Total);
    std::swap(BlkSize, o.BlkSize);
    // The storage is either inline elements or a block pointer, told apart by Total: swap its bits.
    unsigned char tmp[sizeof(local_)];
    std::memcpy(tmp, local_, sizeof(local_));
    std::memcpy(local_, o.local_, sizeof(local_));
    std::memcpy(o.local_, tmp, sizeof(local_));
  }

 protected:
  void Reserve(std::size_t n);
  void Grow();
  // Items: the element storage. A capacity of up to eight bytes of elements (a step of four transitions,
  // two successor numbers) is held in the list itself; a larger one is a block of its own.
  static constexpr std::size_t kInline = sizeof(T*) / sizeof(T);
  bool OnHeap() const { return Total > kInline; }
  T* Ptr() { return OnHeap() ? heap_ : local_; }
  const T* Ptr() const { return OnHeap() ? heap_ : local_; }

 private:
  union {
    T local_[kInline];
    T* heap_;
  };
};

using SmallList = BasicSmallList<std::uint16_t>;
using SmallListLong = BasicSmallList<std::uint32_t>;

extern template class BasicSmallList<std::uint16_t>;
extern template class BasicSmallList<std::uint32_t>;

// A list present and not empty (nil counts as empty).
template <class L>
bool Filled(const L* l) {
  return l && l->Count > 0;
}

// SmallStack: the top is the last element.
class SmallStack : public SmallList {
 public:
  explicit SmallStack(std::uint16_t n = 0) : SmallList(n) {}
  // The i-th element from the top (0 = top); -1 when empty or deeper than the stack.
  std::int32_t Elem(std::size_t i) const { return i < Count ? Ptr()[Count - 1 - i] : -1; }
};

// TPathList: a path of state numbers and the sum of the delays of its states.
class TPathList : public SmallListLong {
 public:
  explicit TPathList(std::uint32_t n = 0) : SmallListLong(n) {}
  std::uint64_t Duration = 0;  // wider than a delay so that long paths do not wrap
};

}  // namespace quvo::explorer
