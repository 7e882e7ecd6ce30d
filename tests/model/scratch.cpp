/*
 * Test helpers for working with files. Each ScratchDir owns a fresh folder under the system temp
 * directory, named from a prefix, the process id and a per-process counter, and removes it when
 * destroyed. Write, Read and Exists take paths relative to that folder. MakeStartFolder lays out
 * the torv and sysmod folders a build expects, copying the two system modules from the source
 * tree. Lines splits text into lines for comparing outputs whether they end in CRLF or LF.
 */
#include "scratch.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace quvo::model::test {

ScratchDir::ScratchDir(const std::string& prefix) {
  // The process id plus this counter keeps parallel processes and repeated instances in one
  // process from sharing a folder.
  static std::atomic<int> counter{0};
  path_ =
      (fs::temp_directory_path() / (prefix + std::to_string(::getpid()) + "_" + std::to_string(counter++))).string();
  // Removes anything already under the same name before creating the folder, so each instance
  // starts empty.
  fs::remove_all(path_);
  fs::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // Uses the error_code overload so the destructor never throws when removal fails.
  fs::remove_all(path_, ec);
}

// Creates any missing parent folders and writes content byte for byte, returning the full path.
std::string ScratchDir::Write(const std::string& rel, const std::string& content) const {
  fs::path p = fs::path(path_) / rel;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
  return p.string();
}

// Returns the whole file unchanged, binary mode keeping CR bytes.
std::string ScratchDir::Read(const std::string& rel) const {
  std::ifstream in(fs::path(path_) / rel, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool ScratchDir::Exists(const std::string& rel) const { return fs::exists(fs::path(path_) / rel); }

// sourceRoot must contain sysmod/serv_ve.xml and sysmod/service.xml; existing copies are
// overwritten.
void ScratchDir::MakeStartFolder(const std::string& sourceRoot) const {
  fs::create_directories(fs::path(path_) / "torv");
  fs::create_directories(fs::path(path_) / "sysmod");
  for (const char* f : {"serv_ve.xml", "service.xml"})
    fs::copy_file(fs::path(sourceRoot) / "sysmod" / f, fs::path(path_) / "sysmod" / f,
                  fs::copy_options::overwrite_existing);
}

// A trailing newline adds no empty last line, and one trailing CR is dropped from each line, so
// "a\r\nb" gives {"a", "b"}.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::string l;
  std::istringstream in(text);
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

}  // namespace quvo::model::test
