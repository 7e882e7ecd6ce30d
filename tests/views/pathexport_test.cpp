// The path's files: the VCD waveform and the SVG picture of the time diagram, from a hand-made store
// (values worked out by hand) and from `quvo explore` on the pick-and-place model.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <filesystem>
#include <set>
#include <sstream>

#include "handstore.h"
#include "helpers.h"
#include "views/pathexport.h"

namespace fs = std::filesystem;

namespace quvo::views::test {
namespace {

// p1 goes 0 -> 2 -> 1 (a wide wire), p2 1 -> 1 -> 0; t1 fires from state 1, t2 from state 2; state 2
// waits 3 time units.
struct Fixture {
  HandStore h;
  explorer::SmallListLong path = PathOf({1, 2, 3});
  std::vector<VarRec> rows{TransitionRow("t1", 1), PlaceRow("p1 in", 1), PlaceRow("p2", 2)};
  Fixture() { h.S({0, 1}).S({2, 1}, 3).S({1, 0}).A(1, 2, {1}).A(2, 3, {2}).A(2, 1, {1}); }
};

std::vector<std::string> After(const std::vector<std::string>& lines, const std::string& mark) {
  auto it = std::find(lines.begin(), lines.end(), mark);
  return it == lines.end() ? std::vector<std::string>{} : std::vector<std::string>(it + 1, lines.end());
}

TEST(PathVcd, OneVariablePerRowAndTheChangesOfThePath) {
  Fixture f;
  std::vector<std::string> vcd = PathVcd(f.h.store, f.path, f.rows);
  std::vector<std::string> vars;
  for (const auto& l : vcd)
    if (l.rfind("$var", 0) == 0) vars.push_back(l);
  EXPECT_EQ(vars, (std::vector<std::string>{"$var wire 1 ! t1 $end", "$var wire 2 \" p1_in $end",
                                            "$var wire 1 # p2 $end", "$var wire 32 $ state $end",
                                            "$var wire 2 % time $end"}));
  const std::string s1 = std::string(31, '0') + "1", s2 = std::string(30, '0') + "10",
                    s3 = std::string(30, '0') + "11";
  // Columns of 8 ticks, 16 for state 2 with its delay: boundaries at 8 and 24; t1 pulses around 8.
  EXPECT_EQ(After(vcd, "$enddefinitions $end"),
            (std::vector<std::string>{"#0", "$dumpvars", "0!", "b00 \"", "1#", "b" + s1 + " $", "b00 %", "$end",
                                      "#7", "1!", "#8", "b10 \"", "b" + s2 + " $", "#9", "0!",
                                      "#24", "b01 \"", "0#", "b" + s3 + " $", "b11 %", "#32"}));
  explorer::SmallListLong stranger = PathOf({1, 9});
  EXPECT_THROW(PathVcd(f.h.store, stranger, f.rows), std::invalid_argument);
}

// The names of the texts of an SVG picture; fails the test when it is not well-formed XML.
std::set<std::string> SvgTexts(const std::string& svg) {
  std::set<std::string> texts;
  QXmlStreamReader r(QByteArray::fromStdString(svg));
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement() && r.name() == QLatin1String("text")) texts.insert(r.readElementText().toStdString());
  }
  EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
  return texts;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

TEST(TimeDiagramSvg, ParsesAndHoldsEveryRowAndState) {
  Fixture f;
  TimeDiagramInput in{&f.h.store, &f.path, &f.rows, kUnboundedWidth, true, true};
  TimeDiagramLayout lay = LayoutTimeDiagram(in, MonospaceWidth);
  std::string svg = Joined(TimeDiagramSvg(lay, f.rows, "monospace", kSvgFontPx));
  EXPECT_TRUE(QSvgRenderer(QByteArray::fromStdString(svg)).isValid());
  std::set<std::string> texts = SvgTexts(svg);
  for (const char* t : {"t1", "p1 in", "p2", "S1", "S2", "S3", "t=3", "2"}) EXPECT_TRUE(texts.count(t)) << t;
  // Names with XML's special characters are escaped, and the picture still parses.
  f.rows[1].Name = "a<b & \"c\"";
  texts = SvgTexts(Joined(TimeDiagramSvg(lay, f.rows, "monospace", kSvgFontPx)));
  EXPECT_TRUE(texts.count("a<b & \"c\""));
}

struct Cli {
  explorer::test::ScratchDir dir;
  std::ostringstream out, err;
  Cli() {
    fs::copy(fs::path(EXPLORER_SOURCE_ROOT) / "examples" / "pickplace", dir.path(), fs::copy_options::recursive);
    fs::create_directories(fs::path(dir.path()) / "torv");
  }
  int Run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    return model::RunQuvo(args, dir.path(), EXPLORER_SOURCE_ROOT "/sysmod", out, err,
                          {explorer::ExploreCommand(PathFileExports())});
  }
};

TEST(ExplorePathFiles, VcdAndSvgOfThePickAndPlacePath) {
  Cli c;
  ASSERT_EQ(c.Run({"explore", "pickplace.xml", "--untimed", "--path", "1", "4", "--path-vcd", "p.vcd", "--path-svg",
                   "p.svg"}),
            0)
      << c.err.str();
  // pickplace.var selects two transitions and five places: seven rows, in their scope.
  std::vector<std::string> vcd = explorer::test::Lines(c.dir.Read("p.vcd"));
  std::vector<std::string> rows = After(vcd, "$scope module rows $end");
  rows.resize(std::find(rows.begin(), rows.end(), "$upscope $end") - rows.begin());
  EXPECT_EQ(rows.size(), 7u);
  for (const auto& l : rows) EXPECT_EQ(l.rfind("$var wire ", 0), 0u) << l;
  // The path {1,2,4} visits states 2 and 4 after the start.
  std::string id;
  for (const auto& l : vcd)
    if (l.rfind("$var wire 32 ", 0) == 0 && l.find(" state $end") != std::string::npos) id = l.substr(13, l.find(' ', 13) - 13);
  ASSERT_FALSE(id.empty());
  std::vector<std::string> changes = After(vcd, "$enddefinitions $end");
  EXPECT_EQ(std::count(changes.begin(), changes.end(), "b" + std::string(30, '0') + "10 " + id), 1);
  EXPECT_EQ(std::count(changes.begin(), changes.end(), "b" + std::string(29, '0') + "100 " + id), 1);
  std::set<std::string> texts = SvgTexts(c.dir.Read("p.svg"));
  for (const char* t : {"S1", "S2", "S4"}) EXPECT_TRUE(texts.count(t)) << t;
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t[0] == 'p' || t[0] == 't'; }),
            7);
}

TEST(ExplorePathFiles, RefusedWithoutAPathOrAWritableFile) {
  Cli c;
  EXPECT_EQ(c.Run({"explore", "pickplace.xml", "--untimed", "--path-vcd", "p.vcd"}), 2);
  EXPECT_NE(c.err.str().find("--path-vcd needs --path or --load-path"), std::string::npos) << c.err.str();
  EXPECT_EQ(c.Run({"explore", "pickplace.xml", "--untimed", "--path", "1", "4", "--path-svg", "nodir/p.svg"}), 1);
  EXPECT_NE(c.err.str().find("--path-svg: Cannot create file"), std::string::npos) << c.err.str();
}

}  // namespace
}  // namespace quvo::views::test
