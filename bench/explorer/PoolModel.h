// The pool model shared by the explorer's benchmarks: a pool of N parts moved one at a time between two
// places (an unsafe net: token counts matter) beside a two-state switch, 2 (N + 1) states and up to three
// arcs per state. Built in a scratch folder under the system's temporary folder, removed afterwards.
#pragma once

#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "model/project.h"

namespace quvo::bench {

struct PoolModel {
  std::filesystem::path dir;
  std::unique_ptr<quvo::model::ModelContext> ctx;
  std::unique_ptr<quvo::model::Project> project;
  PoolModel(const std::string& prefix, long n) {
    dir = std::filesystem::temp_directory_path() / (prefix + "_" + std::to_string(::getpid()) + "_" + std::to_string(n));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "pool.xml") << "<?xml version=\"1.0\"?>\n<FBType Name=\"pool\">\n<SNS>\n"
                                    << "<place Name=\"pool\" LocNum=\"1\" Mark=\"" << n << "\" Capacity=\"0\" Clock=\"0\"/>\n"
                                    << R"(<place Name="out" LocNum="2" Mark="0" Capacity="0" Clock="0"/>
<place Name="off" LocNum="3" Mark="1" Capacity="1" Clock="0"/>
<place Name="on" LocNum="4" Mark="0" Capacity="1" Clock="0"/>
<trans Name="take" LocNum="1"/>
<trans Name="give" LocNum="2"/>
<trans Name="flip" LocNum="3"/>
<trans Name="flop" LocNum="4"/>
<arc StartPoint="pool" EndPoint="take"/>
<arc StartPoint="take" EndPoint="out"/>
<arc StartPoint="out" EndPoint="give"/>
<arc StartPoint="give" EndPoint="pool"/>
<arc StartPoint="off" EndPoint="flip"/>
<arc StartPoint="flip" EndPoint="on"/>
<arc StartPoint="on" EndPoint="flop"/>
<arc StartPoint="flop" EndPoint="off"/>
</SNS>
</FBType>
)";
    ctx = std::make_unique<quvo::model::ModelContext>(dir.string());
    ctx->Options.Make4TORV = false;
    project = std::make_unique<quvo::model::Project>(*ctx);
    project->Load((dir / "pool.xml").string());
    project->Build();
  }
  ~PoolModel() {
    project.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// Bytes of the heap in use, to measure what a run keeps.
inline std::size_t HeapInUse() { return mallinfo2().uordblks; }

}  // namespace quvo::bench
