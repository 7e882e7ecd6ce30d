// TimOptions: per-model options — module list, place and transition lists with their marks,
// module folders and search path, named selections; the ".var" and ".gpn" files.
#pragma once

#include <string>
#include <vector>

#include "model/context.h"

namespace quvo::model {

class TNCES;
class TBlock;

struct TCombRec {
  std::string Name;
  std::vector<bool> Vars;   // one per PlList entry
  std::vector<bool> Trans;  // one per TrList entry
};

class TimOptions {
 public:
  std::vector<std::string> ModulesList;
  std::vector<std::string> PlList, TrList;
  std::vector<bool> PlChkInfo, TrChkInfo;
  std::vector<std::string> FoldersList;
  std::vector<bool> FLChecked;
  std::string SearchPathTxt;
  std::vector<TCombRec> VarCombs;

  void InitForNewModel();
  void FillVariables(const TNCES& net);
  void AddToListOfModules(const std::string& name) { ModulesList.push_back(name); }
  std::size_t PlChkNum() const;
  std::size_t TrChkNum() const;
  // Stores the current marks under a name (nothing when both lists are empty).
  void AddNewCombination(const std::string& name);
  void SwitchToCombination(int index);

  void SetSearchPath(const std::string& text) { SearchPathTxt = text; }
  void ConvertSearchPath(ModelContext& ctx) const;
  void AddToFolders(const std::string& name);
  void CheckAllFolders();
  bool FoldChecked(std::size_t index) const { return index < FLChecked.size() && FLChecked[index]; }
  // The checked folders joined by ";" become the search path (the options dialog's composition).
  void ComposeSearchPath(ModelContext& ctx);

  // TIOList.MarkCondIOs / MarkEventIOs applied to the place and transition marks.
  void MarkCondIOs(const TBlock& instance);
  void MarkEventIOs(const TBlock& instance);
};

// Search path at program start: every folder under SourceFolder whose name does not start with "."
// (sorted by name), appended to the folder list and the search path, all marked.
void InitSearchPath(ModelContext& ctx, TimOptions& opt);

// The lines of a variable list file for the current marks: transitions first, then places, each the
// hierarchical name of its model-wide number.
std::vector<std::string> VariableListLines(const TBlock& root, const TimOptions& opt);
// Writes them; refuses (ModelException, no file) when nothing is selected.
void SaveVariableList(const TBlock& root, const TimOptions& opt, const std::string& file);

// Marks the requested variables of a loaded ".var"; `lines` keeps the lines that named no
// element; `gpn` receives the ".gpn" lines. A bad element part raises ModelException.
void FindAndMarkVariables(const TBlock& root, std::vector<std::string>& lines, TimOptions& opt,
                          std::vector<std::string>& gpn);

}  // namespace quvo::model
