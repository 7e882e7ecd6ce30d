// Reading an arcs file back into the graph store, markings assigned: the pool model of the explorer's
// benchmark (a pool of N parts moved one at a time between two places, beside a two-state switch:
// 2 (N + 1) states, up to three arcs per state). Its graph is generated once by the native explorer and
// written in the arcs-file form of the analyzer engine; the benchmark reads that file into a fresh store.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "bridge/readback.h"
#include "explorer/explorer.h"
#include "PoolModel.h"

namespace {

namespace fs = std::filesystem;
using quvo::bench::HeapInUse;

// The graph of the store as the engine's "WriteArcs" writes an untimed graph.
void WriteArcs(const quvo::explorer::TStateList& g, const fs::path& file) {
  std::ofstream out(file, std::ios::binary);
  char num[32];
  for (const auto& s : g.States) {
    std::snprintf(num, sizeof num, "%5u", s->ID);
    out << "State nr. " << num << "\r\n";
    if (!s->Links || s->Links->empty()) {
      out << "dead state\r\n";
      continue;
    }
    for (const auto& a : *s->Links) {
      out << "=={";
      bool first = true;
      for (auto t : a->TrList) {
        out << (first ? "t" : ",t") << t;
        first = false;
      }
      out << "}=> s" << a->Dest->ID << "\r\n";
    }
  }
}

void BM_ReadArcs(benchmark::State& state) {
  const long states = state.range(0);
  quvo::bench::PoolModel m("quvo_readback_bench", states / 2 - 1);
  quvo::explorer::Explorer ex;
  ex.Options.ModelTimed = false;
  ex.SetModel(m.project->FlatNet.get(), m.project->Root.get());
  ex.RunGeneration(quvo::explorer::GenerationModes::WholeGraph);
  const fs::path file = m.dir / "pool.arc";
  WriteArcs(*ex.ActiveStore(), file);
  quvo::explorer::TEvolution& gen = *ex.Generator();
  quvo::explorer::TStateList* store = nullptr;
  std::size_t bytes = 0;
  quvo::bridge::ReadBackResult r;
  for (auto _ : state) {
    state.PauseTiming();
    gen.RG1.reset();
    gen.RG2.reset();
    gen.RG = nullptr;
    std::size_t before = HeapInUse();
    state.ResumeTiming();
    store = &gen.NewStore(1);
    gen.Init(false);
    r = quvo::bridge::ReadArcsFile(gen, *store, file.string(), {});
    state.PauseTiming();
    bytes = HeapInUse() - before;
    if (!r.Complete || r.Unmarked != 0) state.SkipWithError(r.Error.c_str());
    state.ResumeTiming();
  }
  state.counters["states"] = store->Count();
  state.counters["arcs"] = static_cast<double>(store->Arcs.size());
  state.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0);
  state.counters["bytes_per_state"] = static_cast<double>(bytes) / store->Count();
  state.counters["heap_MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
  state.counters["states_per_s"] = benchmark::Counter(static_cast<double>(store->Count()), benchmark::Counter::kIsRate);
  state.SetComplexityN(store->Count());
}
BENCHMARK(BM_ReadArcs)->Arg(125000)->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2)->Complexity();

}  // namespace

BENCHMARK_MAIN();
