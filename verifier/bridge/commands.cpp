/*
 * Builds the analyzer's command files and starts in-process engine runs. StartEngineRun checks the
 * request in a fixed order, builds the script from one of the script builders, writes it as T.in
 * into the analyzer folder with WriteCommandFile and hands that file to zorik.Start.
 * PrepareEngineOptions sets the engine's modes before a run, and RecordFormulaHistory saves its
 * list through the same line writer.
 */
#include "bridge/commands.h"

#include <filesystem>
#include <fstream>

#include "explorer/explorer.h"
#include "model/text.h"

namespace quvo::bridge {

std::string PrepareEngineOptions(TZorik& zorik, CheckPageChoices& page, bool hasTimedArcs, bool needSyncSets) {
  std::string message;
  // The rule follows the page first; the sync-set branch below may switch it to 'N'.
  zorik.SetFiringRule(page.MaximalSteps ? 'N' : 'S');
  // With "Timed" off, neither the timed mode nor the sync-set emulation is touched, so both keep
  // what an earlier call left.
  if (page.Timed) {
    if (hasTimedArcs) {
      zorik.SetTimed();
    } else {
      zorik.ResetTimed();
      message = kNonTimedMessage;
    }
    if (needSyncSets) {
      // The emulation runs with maximal steps, so both the page's choice and the engine's rule
      // become 'N' even when single steps were chosen.
      zorik.EmulateGreedyBySyncSets();
      page.MaximalSteps = true;
      zorik.SetFiringRule('N');
    } else {
      zorik.ResetSyncSetEmulation();
    }
  }
  return message;
}

std::string RemoveBlanks(std::string_view formula) {
  std::string r;
  r.reserve(formula.size());
  // Only spaces and tabs go: "AG ( p )" becomes "AG(p)". A CR or line break stays and is then
  // refused by FormulaFitsCommandFile.
  for (char c : formula)
    if (c != ' ' && c != '\t') r.push_back(c);
  return r;
}

bool FormulaFitsCommandFile(std::string_view formula, std::string& reason) {
  for (char c : formula) {
    const auto u = static_cast<unsigned char>(c);
    // Every byte below 0x20 except the tab is refused, so "p\nq" fails; bytes from 0x7F up pass.
    if (u < 0x20 && c != '\t') {
      reason = "the formula holds a line break or another control character";
      return false;
    }
  }
  return true;
}

std::vector<std::string> CheckingScript(const std::string& pnt, const std::string& formula) {
  std::vector<std::string> s = {"ReadNet", pnt, "PreAnalyse", "StateGraph"};
  // An empty formula gives a graph-only script with no CTL commands.
  if (!formula.empty()) s.insert(s.end(), {"InitCTL", "ProofCTL", formula, "ReleaseCTL"});
  s.insert(s.end(), {"ReleaseStateGraph", "ReleaseNet", "Quit"});
  return s;
}

std::vector<std::string> CheckAllScript(const std::string& pnt, const std::vector<std::string>& formulas) {
  std::vector<std::string> s = {"ReadNet", pnt, "PreAnalyse", "StateGraph", "InitCTL"};
  for (const std::string& f : formulas) {
    // An empty line is skipped when the file is run: "ProofCTL" would take the next command as its formula.
    if (f.empty()) continue;
    s.push_back("ProofCTL");
    s.push_back(f);
  }
  // InitCTL once before all the proofs and ReleaseCTL once after them.
  s.insert(s.end(), {"ReleaseCTL", "ReleaseStateGraph", "ReleaseNet", "Quit"});
  return s;
}

std::vector<std::string> GraphScript(const std::string& pnt) {
  return {"ReadNet", pnt, "PreAnalyse", "StateGraph", "WriteArcs", "ReleaseStateGraph", "Quit"};
}

std::vector<std::string> ExternalScript(const std::string& pnt, const std::string& formula, bool modelTimed) {
  std::vector<std::string> s;
  if (modelTimed) s.push_back("Timed");
  s.insert(s.end(), {"ReadNet", pnt, "PreAnalyse", "Wait", "StateGraph"});
  if (!formula.empty()) s.insert(s.end(), {"InitCTL", "ProofCTL", formula, "Wait", "ReleaseCTL"});
  s.insert(s.end(), {"Wait", "ReleaseStateGraph", "Wait", "Quit"});
  return s;
}

bool WriteCommandFile(const std::string& file, const std::vector<std::string>& lines, std::string& error) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  // Binary mode keeps the CR LF unchanged on every platform.
  for (const std::string& l : lines) out << l << "\r\n";
  out.close();
  // The stream is tested after close, so both a failed open and a failed final flush are reported.
  if (!out) {
    error = "Cannot write the command file " + file;
    return false;
  }
  return true;
}

bool RecordFormulaHistory(const std::string& formulaBox, std::vector<std::string>& entries, const std::string& appFolder,
                          std::string& error) {
  const std::string text = model::Trim(formulaBox);
  bool known = false;
  // Entries are compared exactly, case included, against the trimmed text.
  for (const std::string& e : entries)
    if (e == text) known = true;
  if (!known) entries.push_back(text);
  // The whole list is rewritten each time; on failure the writer's message is replaced by one
  // naming the history file.
  if (WriteCommandFile(appFolder + "/ctl.log", entries, error)) return true;
  error = "Cannot write the formula history " + appFolder + "/ctl.log";
  return false;
}

bool StartEngineRun(TZorik& zorik, const EngineRunRequest& r, std::function<void(const RunOutcome&)> ended,
                    EngineRunFiles& files, std::string& refusal) {
  // Checks run in this order: busy, empty list, analyzer folder, type name; the first that fails
  // gives the refusal.
  if (zorik.Busy()) {
    refusal = explorer::kBusyMessage;
    return false;
  }
  if (r.Command == EngineCommand::CheckAll && r.Formulas.empty()) {
    refusal = kListEmpty;
    return false;
  }
  std::error_code ec;
  if (r.AnalyzerFolder.empty() || !std::filesystem::is_directory(r.AnalyzerFolder, ec)) {
    refusal = kTorvNotFound;
    return false;
  }
  // A slash is refused so that T names files directly inside the analyzer folder.
  if (r.TypeName.empty() || r.TypeName.find('/') != std::string::npos) {
    refusal = "Please load and build model first";
    return false;
  }
  const std::string pnt = r.TypeName + ".pnt";
  std::vector<std::string> script;
  std::string reason;
  switch (r.Command) {
    case EngineCommand::CheckWithZorik: {
      const std::string f = RemoveBlanks(r.Formula);
      if (!FormulaFitsCommandFile(f, reason)) {
        refusal = "Formula not checked: " + reason;
        return false;
      }
      script = CheckingScript(pnt, f);
      break;
    }
    case EngineCommand::CheckAll: {
      std::vector<std::string> fs;
      for (const std::string& f : r.Formulas) {
        fs.push_back(RemoveBlanks(f));
        // Each formula is checked after its blanks are removed, but the refusal quotes it as
        // given.
        if (!FormulaFitsCommandFile(fs.back(), reason)) {
          refusal = "Formulas not checked: " + reason + ": " + f;
          return false;
        }
      }
      script = CheckAllScript(pnt, fs);
      break;
    }
    case EngineCommand::GenerateGraph:
      script = GraphScript(pnt);
      break;
  }
  // The paths are set before the write, so the caller sees them even when the write or the start
  // fails.
  files.CommandFile = r.AnalyzerFolder + "/" + r.TypeName + ".in";
  files.NetFile = r.AnalyzerFolder + "/" + pnt;
  files.ArcFile = r.AnalyzerFolder + "/" + r.TypeName + ".arc";
  if (!WriteCommandFile(files.CommandFile, script, refusal)) return false;
  // The start can still refuse, and it fills `refusal` itself.
  return zorik.Start(files.CommandFile, std::move(ended), refusal);
}

}  // namespace quvo::bridge
