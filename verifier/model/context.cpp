/*
 * Implements the file helpers and the ModelContext, which holds the folders, the search path and a
 * per-command cache of parsed module files. The constructor derives every folder string from the
 * start folder after trimming trailing slashes, so AppFolder + "/..." never doubles a separator.
 * FindModuleFile looks in ModuleFolder first, then tries the bare name and each SearchPath folder,
 * with .xml before .fbt. Document keys parsed files by canonical path, so two spellings of one
 * file share one parse until ForgetDocuments clears the cache. Paths are split on '/' only.
 */
#include "model/context.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "model/outfiles.h"
#include "model/text.h"

namespace fs = std::filesystem;

namespace quvo::model {

bool IsSafeFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    // Rejects separators of both platforms and control characters (below 0x20 and DEL), so "a/b"
    // and "..\\x" both fail.
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  // The error_code overload keeps a missing or unreadable path from throwing; any error reads as
  // false.
  return !path.empty() && fs::is_regular_file(path, ec);
}

bool DirExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

std::string FolderOf(const std::string& path) {
  std::size_t p = path.find_last_of('/');
  // Keeps the trailing slash: "a/b.xml" gives "a/", and a name with no slash gives "".
  return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string FileNameOf(const std::string& path) {
  std::size_t p = path.find_last_of('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}

std::string WithoutExtension(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  std::size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "d.x/f" is returned unchanged, while
  // "d/f.tar.gz" gives "d/f.tar".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

std::string LinesText(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) {
    text += l;
    text += "\r\n";
  }
  return text;
}

void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  OutputFiles out;
  out.Stage(path, LinesText(lines));
  out.Commit();
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ModelException("Cannot open file " + path);
  std::vector<std::string> lines;
  std::string l;
  while (std::getline(in, l)) {
    // Strips one CR so that CR LF files read the same as LF files; getline still keeps a last line
    // that has no line end.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

ModelContext::ModelContext(std::string startFolder, ModelView* view) : view_(view) {
  while (startFolder.size() > 1 && startFolder.back() == '/') startFolder.pop_back();
  AppFolder = startFolder;
  SourceFolder = AppFolder + "/src/";
  BasePath = AppFolder + ";" + AppFolder + "/sysmod";
  SearchPath = BasePath;
  ModuleFolder = AppFolder + "/";
}

std::string ModelContext::SysModuleFile(const std::string& typeName) const {
  std::string f = AppFolder + "/sysmod/" + typeName + ".xml";
  // The installed folder is used only when AppFolder has no sysmod folder and one is configured;
  // the file itself is not checked.
  if (!DirExists(AppFolder + "/sysmod") && !InstalledSysmodFolder.empty()) {
    std::string folder = InstalledSysmodFolder;
    if (folder.back() != '/') folder += '/';
    f = folder + typeName + ".xml";
  }
  return f;
}

std::string ModelContext::FindModuleFile(const std::string& t) const {
  // A type name is a file name, never a path: one that would leave the folder is found nowhere.
  if (!IsSafeFileName(t)) return {};
  // ModuleFolder is tried with both extensions before any other place, so a type next to the
  // module read last wins over one on the search path.
  for (const char* ext : {".xml", ".fbt"})
    if (FileExists(ModuleFolder + t + ext)) return ModuleFolder + t + ext;
  for (const char* ext : {".xml", ".fbt"}) {
    // The bare name is looked up relative to the working directory.
    if (FileExists(t + ext)) return t + ext;
    std::string rest = SearchPath;
    // Example: SearchPath "a;;b/" tries "a/" and then "b/"; the empty entry is skipped.
    while (!rest.empty()) {
      std::size_t p = rest.find(';');
      std::string folder = rest.substr(0, p);
      rest = p == std::string::npos ? std::string() : rest.substr(p + 1);
      if (folder.empty()) continue;
      if (folder.back() != '/') folder += '/';
      if (FileExists(folder + t + ext)) return folder + t + ext;
    }
  }
  return {};
}

XmlDoc ModelContext::Document(const std::string& file, bool netMessage) {
  std::error_code ec;
  // weakly_canonical also accepts paths that do not exist; on error the path as given becomes the
  // key.
  std::string key = fs::weakly_canonical(file, ec).string();
  if (ec || key.empty()) key = file;
  auto it = docs_.find(key);
  // A hit returns the cached XmlDoc, so the netMessage of a later call has no effect.
  if (it != docs_.end()) return it->second;
  XmlDoc d = LoadXml(file, netMessage);
  docs_.emplace(key, d);
  return d;
}

}  // namespace quvo::model
