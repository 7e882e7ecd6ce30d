/*
 * Writes module files as XML text for the tests and sets up the Bench fixture. Module wraps net
 * elements in SNS, and Composite wraps instances and connections in ModuleNetwork, each with an
 * optional InterfaceList. Bench ties a scratch start folder, a recording view, a context and a
 * project together.
 */
#include "helpers.h"

namespace quvo::model::test {

// An empty interface leaves out the InterfaceList element entirely, giving a module without ports.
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

// This relies on Bench's declaration order: dir and view exist before ctx uses them, and ctx
// exists before project. The start folder is filled only after the project is constructed.
Bench::Bench() : ctx(dir.path(), &view), project(ctx) { dir.MakeStartFolder(MODEL_SOURCE_ROOT); }

// `rel` is relative to the scratch folder. A failed Load leaves IsBuilt false, so this also
// returns false then.
bool Bench::LoadBuild(const std::string& rel) {
  project.Load(dir.path() + "/" + rel);
  project.Build();
  return project.IsBuilt();
}

}  // namespace quvo::model::test
