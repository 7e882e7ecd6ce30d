/*
 * Per-model selection state for places, transitions and module folders. FillVariables builds the
 * place and transition lists from a net and sizes the mark vectors to them, so it comes before
 * marks are set or combinations stored; named combinations copy the marks and restore them.
 * Checked folder names joined by ";" become the context's search path beneath SourceFolder. The
 * variable list functions turn marks into hierarchical names and, the other way round, match
 * ".var" lines against the leaf modules' places and transitions.
 */
#include "model/timoptions.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "model/block.h"

namespace quvo::model {

void TimOptions::InitForNewModel() {
  ModulesList.clear();
  PlList.clear();
  TrList.clear();
  PlChkInfo.clear();
  TrChkInfo.clear();
  VarCombs.clear();
}

void TimOptions::FillVariables(const TNCES& net) {
  PlList.clear();
  TrList.clear();
  for (TPlace* p : net.Places())
    PlList.push_back("p" + ToStr(p->ID) + (p->SymbName.empty() ? std::string() : "/" + p->SymbName));
  for (TTransition* t : net.Transitions())
    TrList.push_back("t" + ToStr(t->ID) + (t->SymbName.empty() ? std::string() : "/" + t->SymbName));
  // resize keeps the marks already at indices that remain and adds unmarked ones only for new
  // entries.
  PlChkInfo.resize(PlList.size(), false);
  TrChkInfo.resize(TrList.size(), false);
}

std::size_t TimOptions::PlChkNum() const { return static_cast<std::size_t>(std::count(PlChkInfo.begin(), PlChkInfo.end(), true)); }
std::size_t TimOptions::TrChkNum() const { return static_cast<std::size_t>(std::count(TrChkInfo.begin(), TrChkInfo.end(), true)); }

void TimOptions::AddNewCombination(const std::string& name) {
  if (PlList.empty() && TrList.empty()) return;
  VarCombs.push_back(TCombRec{name, PlChkInfo, TrChkInfo});
}

void TimOptions::SwitchToCombination(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= VarCombs.size()) return;
  const TCombRec& c = VarCombs[static_cast<std::size_t>(index)];
  // Marks beyond the stored combination's length become false; stored values beyond the current
  // lists are ignored.
  for (std::size_t i = 0; i < PlChkInfo.size(); ++i) PlChkInfo[i] = i < c.Vars.size() && c.Vars[i];
  for (std::size_t i = 0; i < TrChkInfo.size(); ++i) TrChkInfo[i] = i < c.Trans.size() && c.Trans[i];
}

void TimOptions::ConvertSearchPath(ModelContext& ctx) const {
  ctx.SearchPath = ctx.BasePath;
  std::string rest = SearchPathTxt;
  while (!rest.empty()) {
    std::size_t p = rest.find(';');
    std::string name = rest.substr(0, p);
    rest = p == std::string::npos ? std::string() : rest.substr(p + 1);
    // Empty segments are skipped: with SearchPathTxt "a;;b" the path is BasePath, then ";"
    // SourceFolder "a", then ";" SourceFolder "b".
    if (!name.empty()) ctx.SearchPath += ";" + ctx.SourceFolder + name;
  }
}

void TimOptions::AddToFolders(const std::string& name) {
  FoldersList.push_back(name);
  FLChecked.push_back(false);
}

void TimOptions::CheckAllFolders() { std::fill(FLChecked.begin(), FLChecked.end(), true); }

void TimOptions::ComposeSearchPath(ModelContext& ctx) {
  if (FoldersList.empty()) return;
  std::string t;
  for (std::size_t i = 0; i < FoldersList.size(); ++i)
    if (FoldChecked(i)) t += (t.empty() ? "" : ";") + FoldersList[i];
  SetSearchPath(t);
  ConvertSearchPath(ctx);
}

static void MarkIOs(const TBlock& b, bool event, std::vector<bool>& marks) {
  if (!b.Built) return;
  // The kinds are held by value: a braced list chosen by ?: would not outlive the condition.
  const std::array<int, 2> kinds = event ? std::array<int, 2>{kind::InstEventIn, kind::InstEventOut}
                                         : std::array<int, 2>{kind::InstCondIn, kind::InstCondOut};
  for (int k : kinds)
    for (TInputOutput* io : b.IOs(k))
      for (std::uint32_t n : io->Origins)
        if (n >= 1 && n <= marks.size()) marks[n - 1] = true;
}

void TimOptions::MarkCondIOs(const TBlock& instance) { MarkIOs(instance, false, PlChkInfo); }
void TimOptions::MarkEventIOs(const TBlock& instance) { MarkIOs(instance, true, TrChkInfo); }

void InitSearchPath(ModelContext& ctx, TimOptions& opt) {
  ctx.SearchPath = ctx.BasePath;
  std::vector<std::string> names;
  std::error_code ec;
  // An error opening or reading SourceFolder ends the scan quietly with the names found so far; an
  // entry whose type cannot be read counts as no folder.
  for (std::filesystem::directory_iterator it(ctx.SourceFolder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string n = it->path().filename().string();
    std::error_code ec2;
    if (!n.empty() && n[0] != '.' && it->is_directory(ec2)) names.push_back(n);
  }
  std::sort(names.begin(), names.end());
  for (const auto& n : names) {
    opt.AddToFolders(n);
    ctx.SearchPath += ";" + ctx.SourceFolder + n;
  }
  opt.CheckAllFolders();
  std::string t;
  // SearchPathTxt holds only the bare folder names, while ctx.SearchPath holds them prefixed by
  // SourceFolder.
  for (const auto& n : names) t += (t.empty() ? "" : ";") + n;
  opt.SetSearchPath(t);
}

std::vector<std::string> VariableListLines(const TBlock& root, const TimOptions& opt) {
  std::vector<std::string> lines;
  // Mark index j stands for model-wide number j + 1.
  for (std::size_t j = 0; j < opt.TrChkInfo.size(); ++j)
    if (opt.TrChkInfo[j]) lines.push_back(root.GetPrefixT(static_cast<std::uint32_t>(j + 1)));
  for (std::size_t j = 0; j < opt.PlChkInfo.size(); ++j)
    if (opt.PlChkInfo[j]) lines.push_back(root.GetPrefixP(static_cast<std::uint32_t>(j + 1)));
  return lines;
}

void SaveVariableList(const TBlock& root, const TimOptions& opt, const std::string& file) {
  std::vector<std::string> lines = VariableListLines(root, opt);
  if (lines.empty()) throw ModelException("No place and no transition is selected: " + file + " not written");
  WriteLines(file, lines);
}

static void MarkIn(const TBlock& b, std::vector<std::string>& lines, TimOptions& opt, std::vector<std::string>& gpn) {
  // A composite block passes the remaining lines to its instances in order and stops once none
  // remain; a leaf takes the lines whose part before "//", plus "/", equals its InstPrefix.
  if (lines.empty()) return;
  if (b.Composite) {
    for (TBlock* c : b.Instances()) {
      MarkIn(*c, lines, opt, gpn);
      if (lines.empty()) return;
    }
    return;
  }
  if (!b.Modul) return;
  std::vector<std::string> keep;
  for (const std::string& line : lines) {
    std::string rest = line;
    std::string head = SplitHead(rest, "//");
    if (head + "/" != b.InstPrefix) {
      keep.push_back(line);
      continue;
    }
    char k = rest.empty() ? '\0' : rest[0];
    // For "M1//p 4" with InstPrefix "M1/": rest is "p 4", the kind is 'p' and numText is "4", so
    // the place with Num 4 is marked by its ID and "M1/ " plus that ID goes to gpn.
    std::string numText = Upper(Trim(rest.empty() ? std::string() : rest.substr(1)));
    // The full 64-bit range makes this reject only text that is no integer, which throws and ends
    // the search.
    std::int64_t n = ConvertInt(numText, INT64_MIN, INT64_MAX, "Variable list, line \"" + ShortStr(line) + "\"");
    bool found = false;
    if (k == 'p') {
      for (TPlace* p : b.Modul->Places())
        if (p->Num == n) {
          if (p->ID >= 1 && p->ID <= opt.PlChkInfo.size()) opt.PlChkInfo[p->ID - 1] = true;
          gpn.push_back(head + "/" + " " + ToStr(p->ID));
          found = true;
          break;
        }
    } else if (k == 't') {
      for (TTransition* t : b.Modul->Transitions())
        if (t->Num == n) {
          if (t->ID >= 1 && t->ID <= opt.TrChkInfo.size()) opt.TrChkInfo[t->ID - 1] = true;
          found = true;
          break;
        }
    }
    // A line with another kind letter, or whose number matches no element, stays in `lines`; a
    // matched transition is marked but adds no ".gpn" line.
    if (!found) keep.push_back(line);
  }
  lines = std::move(keep);
}

void FindAndMarkVariables(const TBlock& root, std::vector<std::string>& lines, TimOptions& opt,
                          std::vector<std::string>& gpn) {
  MarkIn(root, lines, opt, gpn);
}

}  // namespace quvo::model
