// The graph view's work on generated graph stores of 500, 1,000 and 5,000 states: the picture (made on
// the user-interface thread) and the Graphviz layout (made in the worker thread). The stores are shaped
// like reachability graphs of a cyclic process: state i leads on to i + 1 and, every third state, back to
// an earlier state or forward to a later one (fixed seed), about 1.7 arcs per state; the last state leads
// back to the first.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "explorer/graphdot.h"
#include "explorer/statelist.h"
#include "views/GraphLayout.h"

namespace {

using namespace quvo;

std::unique_ptr<explorer::TStateList> Store(std::uint32_t n) {
  auto store = std::make_unique<explorer::TStateList>();
  std::mt19937 rng(12345);
  for (std::uint32_t i = 0; i < n; ++i) {
    auto s = std::make_unique<explorer::TStateInfo>(1, 1);
    s->M[0] = i;
    s->CountIndexes();
    s->Pack(1);
    if (i == 0)
      store->Init(*s, false);
    else
      store->Append(std::move(s));
  }
  auto arc = [&](std::uint32_t from, std::uint32_t to, std::uint16_t t) {
    explorer::TStateInfo* f = store->State(from);
    auto a = std::make_unique<explorer::TRGLinkInfo>();
    a->Source = f;
    a->Dest = store->State(to);
    a->TrList.Add(t);
    if (!f->Links) f->Links = std::make_unique<explorer::LinkList>();
    store->Arcs.push_back(a.get());
    f->Links->push_back(std::move(a));
  };
  for (std::uint32_t i = 1; i <= n; ++i) {
    arc(i, i % n + 1, static_cast<std::uint16_t>(i % 7 + 1));
    if (i % 3 == 0) {
      std::uint32_t back = std::uniform_int_distribution<std::uint32_t>(std::max<std::int64_t>(1, i - 40), i)(rng);
      std::uint32_t fwd = std::min(n, i + std::uniform_int_distribution<std::uint32_t>(2, 40)(rng));
      arc(i, (i % 2) ? back : fwd, static_cast<std::uint16_t>(i % 5 + 8));
    }
  }
  return store;
}

void BM_GraphPicture(benchmark::State& state) {
  auto store = Store(static_cast<std::uint32_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(explorer::MakeGraphPicture(*store, {}, 1));
  state.counters["arcs"] = static_cast<double>(store->Arcs.size());
}

void BM_GraphLayout(benchmark::State& state) {
  auto store = Store(static_cast<std::uint32_t>(state.range(0)));
  explorer::GraphPicture p = explorer::MakeGraphPicture(*store, {}, 1);
  std::string engine;
  for (auto _ : state) {
    views::GraphGeometry g = views::LayoutGraph(p);
    engine = g.Engine;
    benchmark::DoNotOptimize(g);
  }
  state.SetLabel(engine);
  state.counters["arcs"] = static_cast<double>(store->Arcs.size());
}

}  // namespace

BENCHMARK(BM_GraphPicture)->Arg(500)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphLayout)->Arg(500)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
