// The Load and Build commands as far as the model is concerned: the loaded model,
// the flat net, the per-model options and the variable list. The window (later) and `quvo build` drive
// this class; it reports through the ModelView of its context.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/block.h"
#include "model/context.h"
#include "model/namemap.h"
#include "model/nces.h"
#include "model/timoptions.h"

namespace quvo::model {

class OutputFiles;

class Project {
 public:
  explicit Project(ModelContext& ctx);
  ~Project();

  // Load command (model part) for a module file. Raises ModelException for conversion, XML and syntax
  // errors (after showing the error lists when they are not empty).
  void Load(const std::string& file);
  // Build command. Raises ModelException when an error ends it (the model is then loaded again, unbuilt;
  // after a file that cannot be written the model stays built and no file of this Build is written).
  void Build();

  bool Loaded() const { return Root != nullptr; }
  bool IsBuilt() const { return Root && Root->Built; }
  // AppFolder followed by the folder part of the option "Location".
  std::string AnalyzerFolder() const;
  // The analyzer files written by the last Build ("" when none was written).
  std::string PntFile, TmdFile, SynFile, XmlFile, GpnFile, NamesFile;
  // Hierarchical names of the built model's places and transitions (written as TYPE.names beside the
  // analyzer files) and what in them a formula could confuse.
  NameMap Names;
  std::vector<std::string> NameWarnings;

  ModelContext& ctx;
  TimOptions Opt;
  std::unique_ptr<TBlock> Root;
  std::unique_ptr<TNCES> FlatNet;  // the flat net (base of the explorer's TEvolution)
  std::string ModelFile;
  std::vector<std::string> RequestedVars;  // lines of the ".var" loaded with the model
  std::vector<std::string> Formulas;       // lines of the ".fla" loaded with the model
  // Lines of the ".var" that named no element of the model at the last Build (no ".gpn" was written).
  std::vector<std::string> UnmatchedVars;

 private:
  void LoadSteps(const std::string& file);
  void StageAnalyzerFiles(OutputFiles& out);
  void ShowErrorsIfAny();
  void Discard();
};

}  // namespace quvo::model
