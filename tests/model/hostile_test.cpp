// Malformed and hostile module files: error entries or clear messages, never a crash or a hang.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "generate.h"
#include "helpers.h"

namespace fs = std::filesystem;

namespace quvo::model {
namespace {

// Loads and builds a fixture copied into a start folder; returns the exception message ("" when none).
std::string LoadBuild(test::Bench& b, const std::string& name) {
  for (const auto& e : fs::directory_iterator(MODEL_FIXTURES "/broken"))
    fs::copy_file(e.path(), fs::path(b.dir.path()) / e.path().filename(), fs::copy_options::overwrite_existing);
  try {
    b.project.Load(b.dir.path() + "/" + name);
    b.project.Build();
  } catch (const ModelException& e) {
    return e.what();
  }
  return "";
}

TEST(Broken, FilesThatStopTheLoadWithAMessage) {
  struct Case {
    const char* file;
    const char* message;
  } cases[] = {
      {"not_xml.xml", "not_xml.xml: "},
      {"empty.xml", "empty.xml: "},
      {"missing_mark.xml", "attribute \"Mark\""},
      {"huge_numbers.xml", "attribute \"Mark\""},
      {"negative_weight.xml", "attribute \"ArcWeight\""},
      {"oo_time.xml", "attribute \"TimeValue\""},
  };
  for (const auto& c : cases) {
    test::Bench b;
    std::string msg = LoadBuild(b, c.file);
    EXPECT_NE(msg.find(c.message), std::string::npos) << c.file << ": " << msg;
    EXPECT_FALSE(b.project.IsBuilt());
  }
}

TEST(Broken, ArcsWithoutEndsAreErrorEntries) {
  test::Bench b;
  EXPECT_EQ(LoadBuild(b, "arc_nowhere.xml"), "");
  ASSERT_FALSE(b.view.errorPage.empty());
  EXPECT_NE(b.view.errorPage[0].find("Arc destination does not exist: missing"), std::string::npos);
}

TEST(Broken, ElementsWithoutAttributes) {
  test::Bench b;
  std::string msg = LoadBuild(b, "no_attributes.xml");
  EXPECT_EQ(msg, "");
  EXPECT_TRUE(b.project.IsBuilt());
  EXPECT_EQ(b.project.Root->Name, "TestOf_no_attributes");  // unnamed type: the file's name
  EXPECT_TRUE(b.dir.Exists("torv/no_attributes.pnt"));
}

TEST(Broken, ConnectionCyclesDoNotHang) {
  test::Bench b;
  EXPECT_EQ(LoadBuild(b, "connection_loop.xml"), "");
  EXPECT_TRUE(b.project.IsBuilt());
}

TEST(Hostile, DeepNestingAndManyElements) {
  test::Bench b;
  std::string deep = "<?xml version=\"1.0\"?><FBType Name=\"deep\">";
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  for (int i = 0; i < 100000; ++i) deep += "</a>";
  deep += "</FBType>";
  b.dir.Write("deep.xml", deep);
  EXPECT_NO_THROW(b.project.Load(b.dir.path() + "/deep.xml"));
  std::string many = "<?xml version=\"1.0\"?><FBType Name=\"many\"><SNS>";
  for (int i = 0; i < 20000; ++i) many += "<place LocNum=\"7\" Mark=\"0\" Capacity=\"0\" Clock=\"0\"/>";
  for (int i = 0; i < 20000; ++i) many += "<arc StartPoint=\"p7\" EndPoint=\"p7\"/>";
  many += "</SNS></FBType>";
  b.dir.Write("many.xml", many);
  auto start = std::chrono::steady_clock::now();
  b.project.Load(b.dir.path() + "/many.xml");
  b.project.Build();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_FALSE(b.view.errorPage.empty());
}

// A chain of 500 composites, each passing its event and condition ports through to one instance of the
// next level, around one basic module whose output feeds its own input at the top: the signal and the
// condition resolve through all levels and back.
TEST(Hostile, DeeplyNestedModules) {
  test::Bench b;
  std::string file = bench::WriteNested(b.dir.path(), 500);
  b.project.Load(file);
  b.project.Build();
  ASSERT_TRUE(b.project.IsBuilt()) << (b.view.errorPage.empty() ? "" : b.view.errorPage[0]);
  const TNCES& flat = *b.project.FlatNet;
  ASSERT_EQ(flat.Places().size(), 2u);
  ASSERT_EQ(flat.Transitions().size(), 2u);
  std::string path;
  for (int i = 0; i < 500; ++i) path += "/i";
  EXPECT_EQ(b.project.Root->GetPrefixP(2), path + "//p2");
  TTransition* start = flat.Transitions()[0];
  TTransition* finish = flat.Transitions()[1];
  EXPECT_EQ(start->LinkNum[3], (std::vector<std::uint32_t>{2}));  // signalled by finish through every level
  EXPECT_EQ(finish->LinkNum[5], (std::vector<std::uint32_t>{2}));  // reads work through every level
  EXPECT_EQ(finish->InCapCond, (std::vector<std::uint32_t>{1}));
}

// Random byte mutations of a good module file (fixed seed): every outcome is an error entry or a
// ModelException, never a crash.
TEST(Hostile, MutatedModuleFiles) {
  std::string good = test::Module("M", R"(<EventInputs><Event Name="go" LocNum="1"/></EventInputs>)",
                                  R"(<place Name="a" LocNum="1" Mark="1" Capacity="1" Clock="0"/>
      <trans Name="t" LocNum="1" Type="AND"/><arc StartPoint="a" EndPoint="t" TimeValue="[1;3]"/>
      <arc StartPoint="t" EndPoint="a" ArcWeight="2"/><evarc StartPoint="go" EndPoint="t"/>)");
  std::mt19937 rng(12345);
  const char alphabet[] = "<>/=\"[];-0123456789apteg ";
  test::Bench b;
  for (int i = 0; i < 300; ++i) {
    std::string m = good;
    int edits = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < edits; ++k) m[rng() % m.size()] = alphabet[rng() % (sizeof(alphabet) - 1)];
    b.dir.Write("m.xml", m);
    try {
      b.project.Load(b.dir.path() + "/m.xml");
      b.project.Build();
    } catch (const ModelException&) {
    }
  }
  SUCCEED();
}

}  // namespace
}  // namespace quvo::model
