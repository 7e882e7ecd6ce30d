// The main window's engine commands without the window: the engine options preparation, the command
// files of "Check with Zorik", "Check all", "Generate graph and read it" and "Call TORV", the formula
// history "ctl.log", and the start of an in-process run.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/zorik.h"

namespace quvo::bridge {

// The Check page's choices that the preparation reads and may change.
struct CheckPageChoices {
  bool Timed = true;          // the box "Timed"
  bool MaximalSteps = false;  // the group "Firing rule": "Single spontaneous" (false), "Maximal steps" (true)
};

// Firing rule from the group; with "Timed" set: timed or untimed by the model's clocked places, and
// for clocked places with greedy transitions the synchronisation-set emulation with maximal steps
// (the group is switched to "Maximal steps"). Returns the status-bar message, "" when none.
std::string PrepareEngineOptions(TZorik& zorik, CheckPageChoices& page, bool hasTimedArcs, bool needSyncSets);

// The formula with every blank removed.
std::string RemoveBlanks(std::string_view formula);
// A formula goes into a command file as one line: a line break or another control character in it
// would make the rest of it a command. FALSE with the reason for such a formula.
bool FormulaFitsCommandFile(std::string_view formula, std::string& reason);

// The command files, one command per line; `pnt` is the net file's name (T.pnt).
std::vector<std::string> CheckingScript(const std::string& pnt, const std::string& formula);
std::vector<std::string> CheckAllScript(const std::string& pnt, const std::vector<std::string>& formulas);
std::vector<std::string> GraphScript(const std::string& pnt);
// "Call TORV": the formula unchanged; "Timed" first for a timed model.
std::vector<std::string> ExternalScript(const std::string& pnt, const std::string& formula, bool modelTimed);

// Writes the lines with CR LF; FALSE with a message naming the file when it cannot be written.
bool WriteCommandFile(const std::string& file, const std::vector<std::string>& lines, std::string& error);

// The formula history: the formula box's text, trimmed, is added to `entries` when no entry equals
// it, and the whole list is saved as "ctl.log" in `appFolder`. FALSE with a message when the file
// cannot be written (the list is changed all the same).
bool RecordFormulaHistory(const std::string& formulaBox, std::vector<std::string>& entries, const std::string& appFolder,
                          std::string& error);

enum class EngineCommand { CheckWithZorik, CheckAll, GenerateGraph };

struct EngineRunRequest {
  EngineCommand Command = EngineCommand::CheckWithZorik;
  std::string AnalyzerFolder;          // the folder of the analyzer files (AppFolder + "Location"'s folder)
  std::string TypeName;                // T: the top module's type name
  std::string Formula;                 // "Check with Zorik": the formula box's text
  std::vector<std::string> Formulas;   // "Check all": the formula list
};

// The files of a started run.
struct EngineRunFiles {
  std::string CommandFile;  // T.in
  std::string NetFile;      // T.pnt
  std::string ArcFile;      // T.arc
};

// Starting a run: refuses with "TORV is not found" (no analyzer folder), "List of properties is
// empty" ("Check all" without formulas), a formula that does not fit a command file, a command file
// that cannot be written, or the busy message; otherwise writes T.in and starts the worker, which
// calls `ended` after Invoke. The formula history is the caller's (it belongs to the window).
bool StartEngineRun(TZorik& zorik, const EngineRunRequest& request, std::function<void(const RunOutcome&)> ended,
                    EngineRunFiles& files, std::string& refusal);

}  // namespace quvo::bridge
