#include "helpers.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace quvo::model::test {

ScratchDir::ScratchDir() {
  static std::atomic<int> counter{0};
  path_ = (fs::temp_directory_path() / ("quvo_model_" + std::to_string(::getpid()) + "_" + std::to_string(counter++)))
              .string();
  fs::remove_all(path_);
  fs::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string ScratchDir::Write(const std::string& rel, const std::string& content) const {
  fs::path p = fs::path(path_) / rel;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
  return p.string();
}

std::string ScratchDir::Read(const std::string& rel) const {
  std::ifstream in(fs::path(path_) / rel, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool ScratchDir::Exists(const std::string& rel) const { return fs::exists(fs::path(path_) / rel); }

std::string Module(const std::string& type, const std::string& interface, const std::string& sns) {
  return "<?xml version=\"1.0\"?>\n<FBType Name=\"" + type + "\">\n" +
         (interface.empty() ? std::string() : "<InterfaceList>" + interface + "</InterfaceList>\n") + "<SNS>\n" + sns +
         "\n</SNS>\n</FBType>\n";
}

std::string Composite(const std::string& type, const std::string& interface, const std::string& network) {
  return "<?xml version=\"1.0\"?>\n<FBType Name=\"" + type + "\">\n" +
         (interface.empty() ? std::string() : "<InterfaceList>" + interface + "</InterfaceList>\n") +
         "<ModuleNetwork>\n" + network + "\n</ModuleNetwork>\n</FBType>\n";
}

Bench::Bench() : ctx(dir.path(), &view), project(ctx) {
  fs::create_directories(fs::path(dir.path()) / "torv");
  fs::create_directories(fs::path(dir.path()) / "sysmod");
  for (const char* f : {"serv_ve.xml", "service.xml"})
    fs::copy_file(fs::path(MODEL_SOURCE_ROOT) / "sysmod" / f, fs::path(dir.path()) / "sysmod" / f);
}

bool Bench::LoadBuild(const std::string& rel) {
  project.Load(dir.path() + "/" + rel);
  project.Build();
  return project.IsBuilt();
}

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
