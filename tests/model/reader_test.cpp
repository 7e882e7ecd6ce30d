// Readers, conversions, document types, error texts.
#include <gtest/gtest.h>

#include <cstring>

#include "helpers.h"
#include "model/elements.h"
#include "model/nces.h"
#include "model/xmlread.h"

namespace quvo::model {
namespace {

struct TimeCase {
  const char* text;
  std::uint32_t lo, hi;
};

TEST(TimeValue, EveryFormOfTheSpecification) {
  // Brackets and spaces are optional, and any negative upper bound means kInfinite. A lone number
  // or an empty text gives 0 to kInfinite, and the largest 32-bit value reads as kInfinite.
  const TimeCase cases[] = {{"[2;5]", 2, 5},           {"2;5", 2, 5},     {"[2;-1]", 2, kInfinite},
                            {"2;-7", 2, kInfinite},    {"3", 0, kInfinite}, {"", 0, kInfinite},
                            {" [ 4 ; 9 ] ", 4, 9},     {"[0;4294967295]", 0, kInfinite}};
  for (const auto& c : cases) {
    // Preset to 99 so a case passes only if ParseTimeValue actually writes both bounds.
    std::uint32_t lo = 99, hi = 99;
    ParseTimeValue(c.text, lo, hi, "t");
    EXPECT_EQ(lo, c.lo) << c.text;
    EXPECT_EQ(hi, c.hi) << c.text;
  }
}

TEST(TimeValue, BadNumbersStopWithAConversionMessage) {
  // A parse fails on a non-number, a negative lower bound, a bracketed single value or an upper
  // bound beyond 32 bits.
  for (const char* bad : {"[2;oo]", "2;oo", "[-1;5]", "-3;4", "[2]", "[x;5]", "[2;99999999999]"}) {
    std::uint32_t lo, hi;
    EXPECT_THROW(ParseTimeValue(bad, lo, hi, "arc"), ModelException) << bad;
  }
}

pugi::xml_node Parse(pugi::xml_document& d, const char* text) {
  // Returns the document's first element; a load failure is counted but parsing goes on.
  EXPECT_TRUE(d.load_string(text));
  return d.first_child();
}

TEST(Readers, PlaceNeedsItsIntegers) {
  ReadCtx rc{"m.xml", Documents::VIS_ED};
  pugi::xml_document d;
  TPlace p;
  // A place without Mark is refused; Capacity and Clock alone are not enough.
  EXPECT_THROW(p.Fill(Parse(d, R"(<place LocNum="1" Capacity="1" Clock="0"/>)"), rc), ModelException);
  pugi::xml_document d2;
  TPlace q;
  try {
    q.Fill(Parse(d2, R"(<place Name="buf" LocNum="1" Mark="-1" Capacity="1" Clock="0"/>)"), rc);
    FAIL();
  } catch (const ModelException& e) {
    // The message names the file, the element and the attribute.
    EXPECT_NE(std::string(e.what()).find("m.xml"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("buf"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("Mark"), std::string::npos);
  }
  pugi::xml_document d3;
  TPlace r;
  // With no LocNum the number defaults to 0, giving the local name p0, and a Comment of "_" leaves
  // Caption empty.
  r.Fill(Parse(d3, R"(<place Mark="2" Capacity="3" Clock="4" Comment="_"/>)"), rc);
  EXPECT_EQ(r.Num, 0);
  EXPECT_EQ(r.Name, "p0");
  EXPECT_EQ(r.Mark, 2u);
  EXPECT_EQ(r.Caption, "");
  EXPECT_EQ(r.SymbName, "");
}

TEST(Readers, NumbersOutOfRange) {
  ReadCtx rc{"m.xml", Documents::VIS_ED};
  // Each value is one step outside its field's range: LocNum 65536, Mark beyond 64 bits, Priority
  // 256 and a negative ArcWeight.
  const char* bad[] = {R"(<place LocNum="65536" Mark="0" Capacity="0" Clock="0"/>)",
                       R"(<place LocNum="1" Mark="99999999999999999999" Capacity="0" Clock="0"/>)",
                       R"(<trans LocNum="1" Priority="256"/>)", R"(<arc StartPoint="a" EndPoint="b" ArcWeight="-2"/>)"};
  for (const char* b : bad) {
    pugi::xml_document d;
    pugi::xml_node n = Parse(d, b);
    std::unique_ptr<TVisualObject> o;
    if (std::string_view(n.name()) == "place")
      o = std::make_unique<TPlace>();
    else if (std::string_view(n.name()) == "trans")
      o = std::make_unique<TTransition>();
    else
      o = std::make_unique<TSNSArc>();
    EXPECT_THROW(o->Fill(n, rc), ModelException) << b;
  }
}

TEST(Readers, TransitionModes) {
  ReadCtx rc{"m.xml", Documents::VIS_ED};
  struct Case {
    const char* xml;
    TrModes mode;
    bool sync;
    int prio;
  } cases[] = {
      {R"(<trans x="1" y="2"/>)", TrModes::OR_, false, 0},
      {R"(<trans Type="AND"/>)", TrModes::AND_, false, 0},
      {R"(<trans Type="SYNC"/>)", TrModes::AND_, true, 0},
      {R"(<trans Type="SYNC" SwitchMode="g"/>)", TrModes::Greed, true, 0},
      {R"(<trans Type="OR" SwitchMode="i" Priority="7"/>)", TrModes::Greed, false, 7},
  };
  for (const auto& c : cases) {
    pugi::xml_document d;
    TTransition t;
    t.Fill(Parse(d, c.xml), rc);
    EXPECT_EQ(t.Mode, c.mode) << c.xml;
    EXPECT_EQ(t.Syncro, c.sync) << c.xml;
    EXPECT_EQ(t.Priority, c.prio) << c.xml;
  }
}

TEST(Readers, CommentsAndNames) {
  ReadCtx rc{"m.xml", Documents::VIS_ED};
  pugi::xml_document d;
  TPlace p;
  // Name goes to SymbName, while Name itself becomes "p" plus LocNum. MatchesName accepts either
  // one after trimming, ignoring case.
  p.Fill(Parse(d, R"(<place LocNum="4" Name="buffer" Comment="[a]" Mark="0" Capacity="0" Clock="0"/>)"), rc);
  EXPECT_EQ(p.Name, "p4");
  EXPECT_EQ(p.SymbName, "buffer");
  EXPECT_EQ(p.Caption, "");
  EXPECT_TRUE(p.MatchesName(" BUFFER "));
  EXPECT_TRUE(p.MatchesName("P4"));
}

TEST(Readers, DocumentTypes) {
  struct Case {
    const char* text;
    Documents doc;
  } cases[] = {
      {"<!DOCTYPE FBType SYSTEM \"x.dtd\"><FBType/>", Documents::FBDK},
      {"<!DOCTYPE NetConditionEventSystem><?TNCES-Editor v1?><FBType/>", Documents::TNCES_EDITOR},
      {"<!DOCTYPE NetConditionEventSystem><?Pelvo-Generator?><FBType/>", Documents::GENERATED},
      {"<!DOCTYPE NetConditionEventSystem><?xml-stylesheet?><FBType/>", Documents::VIS_ED},
      // An XML declaration is reported as a node named "xml" and so comes before the doctype.
      {"<?xml version=\"1.0\"?><!DOCTYPE FBType><FBType/>", Documents::VIS_ED},
      {"<FBType/>", Documents::VIS_ED},
  };
  for (const auto& c : cases) {
    XmlDoc d = ParseXmlText(c.text, std::strlen(c.text), "t", false);
    EXPECT_EQ(DocumentTypeOf(*d), c.doc) << c.text;
  }
}

TEST(Readers, KindsAndTagCodes) {
  // The second argument picks between the two kinds for the same tag name.
  EXPECT_EQ(ElementKindOf("Event", true), 6);
  EXPECT_EQ(ElementKindOf("Event", false), 7);
  EXPECT_EQ(ElementKindOf("VarDeclaration", true), 8);
  EXPECT_EQ(ElementKindOf("PLACE", false), -1);  // exact, case-sensitive
  EXPECT_EQ(ModuleTagCodeOf("ModuleInstance"), 11);
  EXPECT_EQ(ModuleTagCodeOf("condarc"), 20);
  EXPECT_EQ(ModuleTagCodeOf("Connection"), -1);
}

TEST(Readers, SplitHeadAndNormalizedName) {
  // SplitHead trims and returns the text before the separator, leaving the trimmed rest in its
  // argument; with no separator it returns everything and empties the argument.
  std::string t = "  /a/b //p3 ";
  EXPECT_EQ(SplitHead(t, "//"), "/a/b");
  EXPECT_EQ(t, "p3");
  std::string u = "abc";
  EXPECT_EQ(SplitHead(u, ";"), "abc");
  EXPECT_EQ(u, "");
  // Trims the ends and upper-cases, keeping inner spaces as they are.
  EXPECT_EQ(NormalizedName("  xY z "), "XY Z");
}

TEST(ErrorList, TextFormAndCutting) {
  EList l;
  // Text() joins the kind, the message for the code, both names and the file, as in the expected
  // string.
  l.Append("Error", "m.xml", 0, "a.x", "a.x", CompileError::ArcDestinationDoesNotExist);
  EXPECT_EQ(l[0].Text(), "Error: Arc destination does not exist: a.x - a.x in m.xml");
  l.Append("Warning", std::string(100, 'f'), 1, "", "", CompileError::DuplicateObject);
  // The file-name field is cut to its first 80 characters.
  EXPECT_EQ(l[1].FBName.size(), 80u);
  EXPECT_EQ(MessageOf(CompileError::MultipleCondArcs2SameIO), "Multiple Condition Arcs To Same Input Output");
  EXPECT_EQ(MessageOf(CompileError::NoError), " ");
}

TEST(ModuleSearch, FolderOrderAndSystemModules) {
  test::ScratchDir dir;
  dir.Write("src/lib/a.xml", "<FBType/>");
  dir.Write("src/lib/b.fbt", "<FBType/>");
  dir.Write("here/b.xml", "<FBType/>");
  ModelContext ctx(dir.path());
  // Search folders are separated by ';'.
  ctx.SearchPath = ctx.BasePath + ";" + ctx.SourceFolder + "lib";
  ctx.ModuleFolder = dir.path() + "/here/";
  EXPECT_EQ(ctx.FindModuleFile("a"), dir.path() + "/src/lib/a.xml");
  EXPECT_EQ(ctx.FindModuleFile("b"), dir.path() + "/here/b.xml");
  EXPECT_EQ(ctx.FindModuleFile("c"), "");
  EXPECT_EQ(ctx.FindModuleFile("../here/b"), "");  // a type name is never a path
  // System modules are found in the sysmod folder under the base path.
  EXPECT_EQ(ctx.SysModuleFile("serv_ve"), dir.path() + "/sysmod/serv_ve.xml");
}

}  // namespace
}  // namespace quvo::model
