// State records and small containers: list operations and text forms, block size 0, list files,
// the stack, the packed bits and state equality.
#include <gtest/gtest.h>

#include <fstream>

#include "explorer/lists.h"
#include "explorer/state.h"
#include "helpers.h"

namespace quvo::explorer {
namespace {

SmallList L(std::initializer_list<std::uint16_t> xs) {
  SmallList l(static_cast<std::uint16_t>(xs.size()));
  for (auto x : xs) l.Add(x);
  return l;
}

TEST(SmallListTest, AppendKeepsAscendingOrderWithoutDuplicates) {
  struct Case {
    std::uint16_t x;
    const char* expect;
  } cases[] = {{5, "{3,5,7}"}, {7, "{3,7}"}, {1, "{1,3,7}"}, {9, "{3,7,9}"}, {3, "{3,7}"}};
  for (const auto& c : cases) {
    SmallList l = L({3, 7});
    l.Append(c.x);
    EXPECT_EQ(l.Line(), c.expect) << c.x;
  }
}

TEST(SmallListTest, SetOperations) {
  EXPECT_TRUE(L({1, 2}).Equiv(L({2, 1})));
  EXPECT_TRUE(L({}).Equiv(L({})));
  EXPECT_FALSE(L({1, 2}).Equiv(L({1, 3})));
  EXPECT_FALSE(L({1, 2}).SubSet(L({1, 2})));  // not proper
  EXPECT_FALSE(L({}).SubSet(L({1})));
  EXPECT_TRUE(L({2}).SubSet(L({1, 2})));
  EXPECT_FALSE(L({3}).SubSet(L({1, 2})));
  SmallList a = L({1, 2, 3, 2});
  a.Minus(L({2, 9}));
  EXPECT_EQ(a.Line(), "{1,3,2}");
  a.Cross(L({2, 3}));
  EXPECT_EQ(a.Line(), "{3,2}");
  a.Unity(L({2, 5, 5}));
  EXPECT_EQ(a.Line(), "{3,2,5}");
  EXPECT_EQ(a.Index(5), 2);
  EXPECT_EQ(a.Index(9), -1);
  EXPECT_TRUE(a.FindAndRemove(3));
  EXPECT_FALSE(a.FindAndRemove(3));
  a.Insert(0, 8);
  a.Insert(99, 4);
  EXPECT_EQ(a.Line(), "{8,2,5,4}");
  EXPECT_EQ(a.GetAndRemove(), 4);
  a.DeleteLastX(9);
  EXPECT_EQ(a.Count, 0);
  SmallList c = SmallList::Concat(nullptr, &a);
  EXPECT_EQ(c.Line(), "{}");
  SmallList b = L({1, 2});
  SmallList d = SmallList::Concat(&b, &b);
  EXPECT_EQ(d.Line(), "{1,2,1,2}");
}

TEST(SmallListTest, TextForms) {
  EXPECT_EQ(L({}).Line(), "{}");
  EXPECT_EQ(L({3, 7, 12}).Line(), "{3,7,12}");
  EXPECT_EQ(L({3, 7, 12}).Stroka(), " 3, 7, 12");
  EXPECT_EQ(L({4}).Stroka(), " 4");
}

TEST(SmallListTest, BlockSizeZeroStillGrows) {
  SmallListLong a(0);
  for (std::uint32_t i = 1; i <= 5; ++i) a.Add(i);
  EXPECT_EQ(a.Line(), "{1,2,3,4,5}");
  SmallListLong b = SmallListLong::Copy(SmallListLong(7));  // Copy of an empty list: block size 0
  EXPECT_EQ(b.BlkSize, 0u);
  b.Add(9);
  EXPECT_EQ(b.Line(), "{9}");
  SmallListLong f = SmallListLong::FullCopy(nullptr);
  EXPECT_EQ(f.Total, 10u);
  EXPECT_EQ(f.BlkSize, 10u);
}

TEST(SmallListTest, FillsItsElementWidthBeforeRefusing) {
  SmallList l(1000);
  for (std::uint32_t i = 0; i < 65535; ++i) l.Add(static_cast<std::uint16_t>(i));
  EXPECT_EQ(l.Count, 65535);
  EXPECT_THROW(l.Add(1), std::length_error);
}

TEST(SmallListTest, PositionsOutsideTheStorage) {
  SmallList l = L({1});
  EXPECT_EQ(l.GetItem(5), 0);
  EXPECT_THROW(l.At(5), std::out_of_range);
  EXPECT_THROW(l.Del(3), std::out_of_range);
  SmallList e(2);
  EXPECT_THROW(e.DeleteLast(), std::out_of_range);
  std::uint16_t x = 0;
  EXPECT_FALSE(e.Pop(x));
}

TEST(SmallListTest, StackElemCountsFromTheTop) {
  SmallStack s(2);
  EXPECT_EQ(s.Elem(0), -1);
  s.Push(4);
  s.Push(9);
  EXPECT_EQ(s.Elem(0), 9);
  EXPECT_EQ(s.Elem(1), 4);
  EXPECT_EQ(s.Elem(2), -1);
  std::uint16_t x = 0;
  EXPECT_TRUE(s.Pop(x));
  EXPECT_EQ(x, 9);
}

TEST(ListFileTest, LayoutRoundTripAndBrokenFiles) {
  test::ScratchDir dir;
  SmallListLong l(3);
  l.Add(7);
  l.Add(0x01020304);
  std::string f = dir.path() + "/p.pth";
  l.SaveToFile(f);
  // Block size 3, capacity 3, the two elements; all little-endian 4-byte values.
  const std::string bytes = dir.Read("p.pth");
  EXPECT_EQ(bytes, std::string("\3\0\0\0\3\0\0\0\7\0\0\0\4\3\2\1", 16));
  SmallListLong r(1);
  r.Add(99);
  r.ReadFromFile(f);
  EXPECT_EQ(r.Line(), "{7,16909060}");
  EXPECT_EQ(r.BlkSize, 3u);
  EXPECT_EQ(r.Total, 3u);

  SmallList s(2);
  s.Add(5);
  s.SaveToFile(dir.path() + "/s.lst");
  EXPECT_EQ(dir.Read("s.lst"), std::string("\2\0\2\0\5\0", 6));

  dir.Write("short", std::string("\1\0\0", 3));
  EXPECT_THROW(r.ReadFromFile(dir.path() + "/short"), ListFileError);
  dir.Write("odd", std::string("\1\0\0\0\1\0\0\0\5\0", 10));
  EXPECT_THROW(r.ReadFromFile(dir.path() + "/odd"), ListFileError);
  EXPECT_THROW(r.ReadFromFile(dir.path() + "/absent"), ListFileError);
  // A capacity of four billion in the header is not taken at its word.
  dir.Write("huge", std::string("\1\0\0\0\xff\xff\xff\xff\5\0\0\0", 12));
  r.ReadFromFile(dir.path() + "/huge");
  EXPECT_EQ(r.Line(), "{5}");
  EXPECT_LT(r.Total, 1000u);
}

TEST(PackedLogicTest, WordsAndBits) {
  PackedLogic a, b;
  a.Make(32);
  EXPECT_EQ(a.Num32, 1);
  b.Make(33);
  EXPECT_EQ(b.Num32, 2);
  b.SetPL(32, 1);
  EXPECT_EQ(b.GetPL(32), 1u);
  EXPECT_EQ(b.Words()[1], 1u);
  b.Invert(32);
  EXPECT_EQ(b.GetPL(32), 0u);
  b.Invert(0);
  PackedLogic c = b;
  EXPECT_TRUE(c.Equiv(b));
  c.SetPL(0, 0);
  EXPECT_FALSE(c.Equiv(b));
  // Beyond two words the bits live in a block of their own: copies and moves keep them apart.
  PackedLogic big;
  big.Make(100);
  EXPECT_EQ(big.Num32, 4);
  big.SetPL(99, 1);
  PackedLogic copy = big;
  copy.SetPL(3, 1);
  EXPECT_FALSE(copy.Equiv(big));
  copy.SetPL(3, 0);
  EXPECT_TRUE(copy.Equiv(big));
  PackedLogic moved = std::move(copy);
  EXPECT_EQ(moved.GetPL(99), 1u);
  EXPECT_TRUE(moved.Equiv(big));
  b = big;
  EXPECT_EQ(b.GetPL(99), 1u);
  EXPECT_EQ(b.Num32, 4);
}

TStateInfo State(std::vector<std::uint32_t> m, std::vector<std::uint32_t> ages, std::uint32_t delay = 0) {
  TStateInfo s(m.size(), ages.size());
  s.M = std::move(m);
  s.Ages = std::move(ages);
  s.TimeInc = delay;
  s.CountIndexes();
  s.Pack(s.M.size());
  return s;
}

TEST(StateTest, Equality) {
  // Same marked places, token counts 1 and 2 in one place: different in both comparisons (token
  // counts count in untimed comparison too, or states of unsafe nets would merge).
  TStateInfo a = State({1, 0, 1}, {0, 3}), b = State({2, 0, 1}, {0, 3});
  EXPECT_EQ(a.MI1, 2);
  EXPECT_FALSE(a.EQ(b, false));
  EXPECT_FALSE(a.EQ(b, true));
  // Untimed: clocks and delays are ignored.
  TStateInfo c = State({1, 0, 1}, {0, 5}, 4);
  EXPECT_TRUE(a.EQ(c, false));
  EXPECT_FALSE(a.EQ(c, true));
  // Timed: slot 0 is scratch.
  TStateInfo d = State({1, 0, 1}, {7, 3});
  EXPECT_TRUE(a.EQ(d, true));
  EXPECT_EQ(a.ComputeHash(true), d.ComputeHash(true));
  EXPECT_EQ(a.ComputeHash(false), c.ComputeHash(false));
}

TEST(StateTest, MaxMarkingAndDesc) {
  std::uint32_t pn = 0;
  EXPECT_EQ(State({0, 0}, {0}).MaxMarking(pn), 0u);
  EXPECT_EQ(pn, 1u);
  EXPECT_EQ(State({1, 3, 3}, {0}).MaxMarking(pn), 3u);
  EXPECT_EQ(pn, 2u);
  TStateInfo s = State({1}, {0}), t = State({0}, {0});
  t.ID = 5;
  s.SetDesc();
  EXPECT_TRUE(s.Desc.empty());
  s.Links = std::make_unique<LinkList>();
  s.Links->push_back(std::make_unique<TRGLinkInfo>());
  s.Links->push_back(std::make_unique<TRGLinkInfo>());
  (*s.Links)[1]->Dest = &t;
  s.SetDesc();
  EXPECT_EQ(s.Desc.Line(), "{5}");
}

TEST(CountArrayTest, InlineAndBlockValuesKeepTheirContents) {
  // Two values live in the array itself, more in a block: every change of length between the two keeps
  // the values assigned, and copies and moves are independent of their source.
  struct Case {
    std::vector<std::uint32_t> from, to;
  } cases[] = {{{}, {7}}, {{1, 2}, {3, 4, 5}}, {{9, 8, 7, 6}, {5}}, {{1, 2, 3}, {4, 5, 6}}, {{4, 0xFFFFFFFFu}, {}}};
  for (const auto& c : cases) {
    CountArray a;
    a = c.from;
    EXPECT_EQ(a, c.from);
    CountArray copy = a;
    a = c.to;
    EXPECT_EQ(a, c.to);
    EXPECT_EQ(copy, c.from);
    CountArray moved = std::move(copy);
    EXPECT_EQ(moved, c.from);
    EXPECT_TRUE(copy.empty());
    moved = a;
    EXPECT_EQ(moved, a);
    EXPECT_EQ(std::vector<std::uint32_t>(moved), c.to);
    EXPECT_EQ(a.GetItem(c.to.size()), 0u);  // beyond the end
  }
  CountArray z(5);
  EXPECT_EQ(z, (std::vector<std::uint32_t>{0, 0, 0, 0, 0}));
  z = {1, 2};
  EXPECT_NE(z, (std::vector<std::uint32_t>{1, 2, 0}));
}

TEST(LinkListTest, AbsentPresentAndManyArcs) {
  TStateInfo s;
  EXPECT_FALSE(s.Links);
  EXPECT_EQ(s.Links, nullptr);
  EXPECT_EQ(s.ArcCount(), 0u);
  // Made present without arcs (a state read from an analyzer file): no longer nil, still no arcs.
  s.Links = std::make_unique<LinkList>();
  EXPECT_TRUE(s.Links);
  EXPECT_TRUE(s.Links->empty());
  std::vector<TStateInfo> targets(300);
  for (std::uint32_t i = 0; i < 300; ++i) {
    targets[i].ID = i + 1;
    auto a = std::make_unique<TRGLinkInfo>();
    a->Source = &s;
    a->Dest = &targets[i];
    s.Links->push_back(std::move(a));
  }
  s.Links->shrink_to_fit();
  ASSERT_EQ(s.ArcCount(), 300u);
  // Insert in front, erase from the middle: the order of the others stays.
  auto first = std::make_unique<TRGLinkInfo>();
  s.Links->insert(s.Links->begin(), std::move(first));
  s.Links->erase(s.Links->begin() + 150);  // the arc to state 150
  s.SetDesc();
  ASSERT_EQ(s.Desc.Count, 299u);  // the front arc has no target
  for (std::uint32_t k = 0; k < 299; ++k) EXPECT_EQ(s.Desc[k], k < 149 ? k + 1 : k + 2) << k;
  EXPECT_EQ((*s.Links)[0]->Dest, nullptr);
  // Moving the record moves its arcs; a nil list makes it absent again.
  TStateInfo moved = std::move(s);
  EXPECT_EQ(moved.ArcCount(), 300u);
  EXPECT_EQ((*moved.Links)[299]->Dest->ID, 300u);
  moved.Links = std::unique_ptr<LinkList>();
  EXPECT_EQ(moved.Links, nullptr);
}

TEST(StateTest, ManyPlacesAndClocksCopyAndCompare) {
  // 100 places (four words of packed bits, beyond the record) and 40 clock slots.
  std::vector<std::uint32_t> m(100, 0), ages(40, 0);
  m[0] = 1;
  m[70] = 4000000000u;
  m[99] = 2;
  for (std::uint32_t k = 1; k < 40; ++k) ages[k] = k * 3;
  TStateInfo a = State(m, ages, 5);
  EXPECT_EQ(a.MI1, 169);
  EXPECT_EQ(a.PA.Num32, 4);
  EXPECT_EQ(a.PA.GetPL(70), 1u);
  EXPECT_EQ(a.PA.GetPL(71), 0u);
  std::unique_ptr<TStateInfo> c = a.Copy();
  c->TimeInc = 5;
  EXPECT_EQ(c->M, m);
  EXPECT_EQ(c->Ages, ages);
  EXPECT_TRUE(a.EQ(*c, true));
  c->Ages[39] = 1;  // the copy has storage of its own
  EXPECT_EQ(a.Ages[39], 117u);
  EXPECT_FALSE(a.EQ(*c, true));
  EXPECT_TRUE(a.EQ(*c, false));
  TStateInfo b;
  b.AssignFrom(&a);
  b.TimeInc = 5;
  EXPECT_TRUE(b.EQ(a, true));
  std::uint32_t pn = 0;
  EXPECT_EQ(b.MaxMarking(pn), 4000000000u);
  EXPECT_EQ(pn, 71u);
}

}  // namespace
}  // namespace quvo::explorer
