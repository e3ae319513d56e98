// bench-links: toolkit
// Markup panes format, parse and render their template on every paint: what one paint costs.
#include "toolkit/Markup.h"
#include "toolkit/Resources.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

// The six %s take position, velocity, tracked, PDOP, HDOP and VDOP in that order. Both benchmarks
// pass exactly six strings, so a slot added here needs an argument in each call.
const char* kSatellites =
    "<StackPanel Orientation='Horizontal'><TextBlock Foreground='#666666' FontSize='10' Margin='5'  "
    "VerticalAlignment='Center' HorizontalAlignment='Center'>Position: <Run Foreground='#333333'>%s</Run><LineBreak/>"
    "Velocity: <Run Foreground='#333333'>%s</Run><LineBreak/>Tracked: <Run Foreground='#333333'>%s</Run></TextBlock>  "
    "<TextBlock Foreground='#666666' FontSize='10' Margin='5, 5, 5, 5'  VerticalAlignment='Center' "
    "HorizontalAlignment='Center'>PDOP: <Run Foreground='#333333'>%s</Run><LineBreak/>HDOP: <Run "
    "Foreground='#333333'>%s</Run><LineBreak/>VDOP: <Run Foreground='#333333'>%s</Run></TextBlock></StackPanel>";

void BM_FormatAndParse(benchmark::State& state) {
  markup::Context context;
  for (auto _ : state) {
    auto root = context.Parse(markup::Format(kSatellites, "11", "10", "14", "1.6", "0.9", "1.3"));
    // Uses the parsed tree, so that the compiler cannot drop the work being timed.
    benchmark::DoNotOptimize(root.get());
  }
}
BENCHMARK(BM_FormatAndParse);

void BM_FormatParseAndRender(benchmark::State& state) {
  markup::Context context;
  // Made once outside the loop, so its allocation is not timed; each pass paints over the one
  // before.
  QImage image(400, 90, QImage::Format_RGB32);
  for (auto _ : state) {
    auto root = context.Parse(markup::Format(kSatellites, "11", "10", "14", "1.6", "0.9", "1.3"));
    // Declared inside the loop so that it ends before the next pass: an image takes one active
    // painter at a time.
    QPainter painter(&image);
    context.Render(painter, *root, QRectF(0, 0, 400, 90));
  }
}
BENCHMARK(BM_FormatParseAndRender);

}  // namespace

int main(int argc, char** argv) {
  // Must come before the QApplication, which picks its platform when constructed; offscreen needs
  // no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
