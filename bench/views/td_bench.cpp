// The time diagram of a long path: a hand-made store whose path has N states (every third with a delay),
// 15 place rows whose markings change along it and 5 transition rows that pulse. The layout (with the
// widget's font measure), showing the path in the widget and painting a 1200 x 600 window of it, and the
// SVG and VCD files of the whole path.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <map>
#include <memory>

#include "views/TimeDiagramView.h"
#include "views/pathexport.h"

namespace {

using namespace quvo;

struct LongPath {
  explorer::TStateList store;
  explorer::SmallListLong path;
  std::vector<views::VarRec> rows;
  explicit LongPath(std::uint32_t n) {
    const std::size_t places = 15;
    for (std::uint32_t k = 1; k <= n; ++k) {
      auto s = std::make_unique<explorer::TStateInfo>(places, 1);
      // Place p gets bit p % 5 of k, doubled when p % 3 is 0; for k = 6 (binary 110), place 1 gets
      // 1, place 3 gets 0 and place 6 gets 2.
      for (std::size_t p = 0; p < places; ++p) s->M[p] = ((k >> (p % 5)) & 1) * (p % 3 == 0 ? 2 : 1);
      s->TimeInc = k % 3 == 0 ? 2 : 0;
      // The first state starts the store through Init and every later one is appended, so states
      // are numbered 1 to n in the same order as the path.
      if (k == 1)
        store.Init(*s, true);
      else
        store.Append(std::move(s));
      path.Add(k);
    }
    // Each of the n - 1 arcs joins state k to state k + 1 and carries transition 1 + k % 5, so k =
    // 7 fires transition 3.
    for (std::uint32_t k = 1; k < n; ++k) {
      auto a = std::make_unique<explorer::TRGLinkInfo>();
      a->Source = store.State(k);
      a->Dest = store.State(k + 1);
      a->TrList.Add(static_cast<std::uint16_t>(1 + k % 5));
      // The arc's raw pointer goes into store.Arcs before the arc is moved, so the source state's
      // Links list owns the arc that Arcs points to.
      store.Arcs.push_back(a.get());
      store.State(k)->Links = std::make_unique<explorer::LinkList>();
      store.State(k)->Links->push_back(std::move(a));
    }
    for (std::uint16_t t = 1; t <= 5; ++t) {
      views::VarRec r;
      r.Name = "t" + std::to_string(t) + "/step";
      r.Typ = views::EventData::Event_;
      // Each of the five event rows lists only its own transition number.
      r.L.Add(t);
      rows.push_back(r);
    }
    for (std::uint32_t p = 1; p <= places; ++p) {
      views::VarRec r;
      r.Name = "p" + std::to_string(p) + "/place";
      // Place rows number their places from 1, the same numbering the markings loop uses from 0.
      r.Pl = p;
      rows.push_back(r);
    }
  }
};

LongPath& Path(std::uint32_t n) {
  // Each path size is built once and kept for the whole run, so the four benchmarks share it and
  // building it is never timed.
  static std::map<std::uint32_t, std::unique_ptr<LongPath>> cache;
  auto& p = cache[n];
  if (!p) p = std::make_unique<LongPath>(n);
  return *p;
}

void BM_Layout(benchmark::State& state) {
  LongPath& lp = Path(static_cast<std::uint32_t>(state.range(0)));
  QFontMetrics fm(QApplication::font());
  for (auto _ : state) {
    views::TimeDiagramInput in{&lp.store, &lp.path, &lp.rows, 1200, false};
    views::TimeDiagramLayout lay = views::LayoutTimeDiagram(
        in, [&](std::string_view s) { return fm.horizontalAdvance(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()))); });
    benchmark::DoNotOptimize(lay.Width);
  }
}

void BM_ShowAndPaint(benchmark::State& state) {
  LongPath& lp = Path(static_cast<std::uint32_t>(state.range(0)));
  views::TimeDiagramView td;
  td.resize(1200, 600);
  QImage img(1200, 600, QImage::Format_RGB32);
  for (auto _ : state) {
    // The path is handed to the widget again in every iteration, so the timing covers showing it
    // as well as painting; the painter ends at the end of each iteration.
    td.showPath(&lp.store, lp.path, lp.rows);
    QPainter p(&img);
    td.render(&p);
  }
}

void BM_Svg(benchmark::State& state) {
  LongPath& lp = Path(static_cast<std::uint32_t>(state.range(0)));
  for (auto _ : state) {
    // The width is unbounded, so the layout covers the whole path rather than a 1200-wide window.
    views::TimeDiagramInput in{&lp.store, &lp.path, &lp.rows, views::kUnboundedWidth, false, true};
    views::TimeDiagramLayout lay = views::LayoutTimeDiagram(in, views::MonospaceWidth);
    // Passing the size of the result keeps the SVG string from being optimized away.
    benchmark::DoNotOptimize(views::TimeDiagramSvg(lay, lp.rows, "monospace", views::kSvgFontPx).size());
  }
}

void BM_Vcd(benchmark::State& state) {
  LongPath& lp = Path(static_cast<std::uint32_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(views::PathVcd(lp.store, lp.path, lp.rows).size());
}

BENCHMARK(BM_Layout)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowAndPaint)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Svg)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Vcd)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // A QT_QPA_PLATFORM that is already set is kept; otherwise the offscreen platform lets the
  // widget benchmarks run without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The QApplication must exist before any benchmark runs, because the benchmarks measure fonts
  // and create widgets.
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
