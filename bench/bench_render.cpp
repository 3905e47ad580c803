// What the program does after a flight has arrived: validate, decode, draw the barogram and the
// route map. Flights of 1k, 10k, 72k (20 hours at one sample a second) and 100k samples.
// Run: QT_QPA_PLATFORM=offscreen ./bin/bench_render
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <cstdlib>
#include <map>
#include <string>

#include "flight/decode.h"
#include "flightgen.h"
#include "render/flightpaint.h"

namespace {

void BM_ValidateDecodeDraw(benchmark::State& state)
{
    const std::string& text = dz::CachedFlight(static_cast<int>(state.range(0)));
    QImage baro(dz::kBarogramWidth, dz::kBarogramHeight, QImage::Format_RGB32);
    QImage map(dz::kRouteMapWidth, dz::kRouteMapHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        dz::SilentReporter silent;
        dz::FirstOnlyReporter rep(silent);
        if (!dz::IsValidFlight(text)) state.SkipWithError("generated flight is not valid");
        dz::FlightSummary summary;
        dz::FlightView view;
        dz::DecodeSummary(text, ',', summary, view, rep);
        dz::ScanSamples(text, view, rep);
        dz::DrawBarogram(baro, text, view, rep);
        const auto r = dz::DrawRouteMap(map, text, view, true, rep);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(baro.constBits());
        benchmark::DoNotOptimize(map.constBits());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ValidateDecodeDraw)->Arg(1000)->Arg(10000)->Arg(72000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The drawing alone, to tell it apart from the decoding.
void BM_DrawOnly(benchmark::State& state)
{
    const std::string& text = dz::CachedFlight(static_cast<int>(state.range(0)));
    dz::SilentReporter rep;
    dz::FlightSummary summary;
    dz::FlightView view;
    dz::DecodeSummary(text, ',', summary, view, rep);
    dz::ScanSamples(text, view, rep);
    QImage baro(dz::kBarogramWidth, dz::kBarogramHeight, QImage::Format_RGB32);
    QImage map(dz::kRouteMapWidth, dz::kRouteMapHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        dz::DrawBarogram(baro, text, view, rep);
        benchmark::DoNotOptimize(dz::DrawRouteMap(map, text, view, true, rep));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DrawOnly)->Arg(1000)->Arg(72000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Fonts need a GUI application; offscreen, so no display is needed.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
