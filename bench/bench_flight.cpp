// The flight text readers over generated flights of growing length. A full instrument memory is
// about 72,000 samples; the GPS log export of such a flight should stay well under 50 ms.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "core/reporter.h"
#include "flight/decode.h"
#include "flight/gpslog.h"
#include "flightgen.h"

namespace {

void BM_WriteGpsLog(benchmark::State& state)
{
    const std::string& text = dz::CachedFlight(static_cast<int>(state.range(0)));
    dz::SilentReporter rep;
    for (auto _ : state) {
        dz::GpsLogResult log = dz::WriteGpsLog(text, rep);
        benchmark::DoNotOptimize(log.bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_DecodeSummaryAndScanSamples(benchmark::State& state)
{
    const std::string& text = dz::CachedFlight(static_cast<int>(state.range(0)));
    dz::SilentReporter rep;
    for (auto _ : state) {
        dz::FlightSummary summary;
        dz::FlightView view;
        dz::DecodeSummary(text, ',', summary, view, rep);
        benchmark::DoNotOptimize(dz::ScanSamples(text, view, rep));
        benchmark::DoNotOptimize(view.MapSpan);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

} // namespace

BENCHMARK(BM_WriteGpsLog)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(72000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSummaryAndScanSamples)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(72000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
