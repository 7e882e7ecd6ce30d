// Load + Build (with the analyzer files) of a generated ring of N module instances. The figure of
// issue 6 is N = 1000; the other sizes show that the time grows linearly.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "generate.h"
#include "model/project.h"

namespace fs = std::filesystem;
using namespace quvo::model;

static void BM_BuildRing(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  fs::path dir = fs::temp_directory_path() / ("quvo_bench_ring_" + std::to_string(n));
  fs::remove_all(dir);
  fs::create_directories(dir / "torv");
  std::string file = bench::WriteRing(dir.string(), n);
  for (auto _ : state) {
    ModelContext ctx(dir.string());
    Project p(ctx);
    p.Load(file);
    p.Build();
    if (!p.IsBuilt() || p.FlatNet->Places().size() != static_cast<std::size_t>(2 * n))
      state.SkipWithError("ring was not built");
  }
  state.counters["instances"] = n;
  state.SetComplexityN(n);
  fs::remove_all(dir);
}
BENCHMARK(BM_BuildRing)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();

// Load + Build of a chain of D nested composites around one basic module: every level adds one instance
// and four pass-through connections, so the time should grow linearly with D.
static void BM_BuildNested(benchmark::State& state) {
  int d = static_cast<int>(state.range(0));
  fs::path dir = fs::temp_directory_path() / ("quvo_bench_nested_" + std::to_string(d));
  fs::remove_all(dir);
  fs::create_directories(dir / "torv");
  std::string file = bench::WriteNested(dir.string(), d);
  for (auto _ : state) {
    ModelContext ctx(dir.string());
    Project p(ctx);
    p.Load(file);
    p.Build();
    if (!p.IsBuilt() || p.FlatNet->Places().size() != 2) state.SkipWithError("nested model was not built");
  }
  state.counters["depth"] = d;
  state.SetComplexityN(d);
  fs::remove_all(dir);
}
BENCHMARK(BM_BuildNested)->Arg(750)->Arg(1500)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
