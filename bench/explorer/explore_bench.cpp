// Scale of the native explorer: a generated model whose state count doubles when its parameter doubles
// (a pool of N parts moved between two places, beside a two-state switch: 2 (N + 1) states, up to three
// arcs per state). Breadth-first generation, untimed, single steps; and the shortest path from the
// initial state to the last one over the whole graph.
#include <benchmark/benchmark.h>

#include "explorer/explorer.h"
#include "PoolModel.h"

namespace {

using quvo::bench::HeapInUse;

void BM_Explore(benchmark::State& state) {
  const long states = state.range(0);
  quvo::bench::PoolModel m("quvo_explore_bench", states / 2 - 1);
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
  quvo::bench::PoolModel m("quvo_explore_bench", states / 2 - 1);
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
