// What the program keeps program-wide for the model library: the error
// lists, the folders and search path, the options that Build reads, and the view. One object per program
// (or per test); nothing here is global.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/errors.h"
#include "model/view.h"
#include "model/xmlread.h"

namespace quvo::model {

class TPlace;
class TTransition;
class TBlock;

// The options dialog settings that the model library reads, at their defaults.
struct ModelOptions {
  std::string Location = "/torv/torvwinr";  // "Location"; its folder is the analyzer folder
  bool Make4TORV = true;                     // "Make for TORV"
  bool ModelTimed = true;                    // "Model Timed"
  bool MinCapacityOnPath = true;             // "Intermodule condition arcs": minimum (true) or maximum
  bool SumOfCapacities = false;              // "Single sourced  condition arcs ": sum (true) or maximum
};

class ModelContext {
 public:
  // Sets AppFolder to `startFolder` and derives SourceFolder, BasePath and SearchPath.
  explicit ModelContext(std::string startFolder, ModelView* view = nullptr);

  EList ModelErrors;
  EList ModelWarnings;

  std::string AppFolder;     // ends without "/"
  std::string SourceFolder;  // AppFolder + "/src/"
  std::string BasePath;      // AppFolder + ";" + AppFolder + "/sysmod"
  std::string SearchPath;
  std::string ModuleFolder;  // folder of the module file whose interface was read last, ends in "/"
  // The sysmod folder installed with the program: used when AppFolder/sysmod does not exist.
  std::string InstalledSysmodFolder;

  ModelOptions Options;

  ModelView& View() { return view_ ? *view_ : nullView_; }
  void SetView(ModelView* v) { view_ = v; }
  void Status(std::string_view m) { View().Status(m); }

  // File of a system module type (AppFolder + "/sysmod/" + T + ".xml", else the installed one).
  std::string SysModuleFile(const std::string& typeName) const;
  // Finding a module file for a type name; empty when none exists.
  std::string FindModuleFile(const std::string& typeName) const;

  // Module files are parsed once per command and shared by all instances of a type.
  XmlDoc Document(const std::string& file, bool netMessage);
  void ForgetDocuments() { docs_.clear(); }

  // Numbering state of Build.
  TPlace* DefaultCondSource = nullptr;
  TTransition* DefaultEventSource = nullptr;
  TBlock* SystemModule = nullptr;
  int ModuleCounter = 0;
  std::uint32_t PlaceCounter = 0, TransCounter = 0;
  // The files of the composites whose Make is running (the ancestors of the instance being made).
  std::unordered_set<std::string> CompositesInMake;

  // Test seam handed to the output files of Build (OutputFiles::Hook).
  std::function<void(std::string_view step, const std::string& path)> OutputHook;

 private:
  ModelView* view_ = nullptr;
  ModelView nullView_;
  std::unordered_map<std::string, XmlDoc> docs_;
};

// A name that the library turns into a file name (a module type name, with an extension added) names a
// file inside its folder: not empty, not "." or "..", without a path separator ("/" or "\\") and
// without control characters.
bool IsSafeFileName(std::string_view name);

bool FileExists(const std::string& path);
bool DirExists(const std::string& path);
// The folder part of a path, ending in "/" ("" when there is none).
std::string FolderOf(const std::string& path);
// The path with its extension (the part from the last "." of its last component) removed.
std::string WithoutExtension(const std::string& path);
std::string FileNameOf(const std::string& path);
// The lines, each ended by CR LF (the line end of written files).
std::string LinesText(const std::vector<std::string>& lines);
// Writes the lines as one whole file (OutputFiles: a temporary file renamed into place); raises
// ModelException naming the file when it cannot be created or written.
void WriteLines(const std::string& path, const std::vector<std::string>& lines);
std::vector<std::string> ReadLines(const std::string& path);  // accepts LF and CR LF

}  // namespace quvo::model
