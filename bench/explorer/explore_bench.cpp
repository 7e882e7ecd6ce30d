// Scale of the native explorer: a generated model whose state count doubles when its parameter doubles
// (a pool of N parts moved between two places, beside a two-state switch: 2 (N + 1) states, up to three
// arcs per state). Breadth-first generation, untimed, single steps; and the shortest path from the
// initial state to the last one over the whole graph.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "explorer/explorer.h"
#include "model/project.h"

namespace {

namespace fs = std::filesystem;

struct Model {
  fs::path dir;
  std::unique_ptr<quvo::model::ModelContext> ctx;
  std::unique_ptr<quvo::model::Project> project;
  explicit Model(long n) {
    dir = fs::temp_directory_path() / ("quvo_explore_bench_" + std::to_string(::getpid()) + "_" + std::to_string(n));
    fs::create_directories(dir);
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
  ~Model() {
    project.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

std::size_t HeapInUse() { return mallinfo2().uordblks; }

void BM_Explore(benchmark::State& state) {
  const long states = state.range(0);
  Model m(states / 2 - 1);
  quvo::explorer::Explorer ex;
  ex.Options.ModelTimed = false;
  ex.SetModel(m.project->FlatNet.get(), m.project->Root.get());
  std::size_t bytes = 0;
  quvo::explorer::TStateList* store = nullptr;
  for (auto _ : state) {
    state.PauseTiming();
    ex.SetModel(m.project->FlatNet.get(), m.project->Root.get());  // frees the previous graph
    std::size_t before = HeapInUse();
    state.ResumeTiming();
    ex.RunGeneration(quvo::explorer::GenerationModes::WholeGraph);
    state.PauseTiming();
    store = ex.ActiveStore();
    bytes = HeapInUse() - before;
    state.ResumeTiming();
  }
  state.counters["states"] = store->Count();
  state.counters["arcs"] = static_cast<double>(store->Arcs.size());
  state.counters["bytes_per_state"] = static_cast<double>(bytes) / store->Count();
  state.counters["heap_MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
  state.counters["states_per_s"] = benchmark::Counter(static_cast<double>(store->Count()), benchmark::Counter::kIsRate);
  state.SetComplexityN(store->Count());
}
BENCHMARK(BM_Explore)->Arg(125000)->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2)->Complexity();

void BM_PathBuild(benchmark::State& state) {
  const long states = state.range(0);
  Model m(states / 2 - 1);
  quvo::explorer::Explorer ex;
  ex.Options.ModelTimed = false;
  ex.SetModel(m.project->FlatNet.get(), m.project->Root.get());
  ex.RunGeneration(quvo::explorer::GenerationModes::WholeGraph);
  quvo::explorer::TStateList* store = ex.ActiveStore();
  std::unique_ptr<quvo::explorer::SmallListLong> path;
  for (auto _ : state) store->PathBuild(1, store->Count(), path);
  state.counters["path_states"] = path ? path->Count : 0;
  state.SetComplexityN(store->Count());
}
BENCHMARK(BM_PathBuild)->Arg(125000)->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2)->Complexity();

}  // namespace

BENCHMARK_MAIN();
