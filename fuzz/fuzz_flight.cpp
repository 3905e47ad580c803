// Every reader of a flight text over the same bytes: whatever arrives on the line or sits in a
// file must neither crash nor read outside the buffer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/reporter.h"
#include "flight/decode.h"
#include "flight/gpslog.h"
#include "flight/kvcfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view buf(reinterpret_cast<const char*>(data), size);
    dz::SilentReporter rep;
    dz::IsValidFlight(buf);
    dz::FlightSummary summary;
    dz::FlightView view;
    dz::DecodeSummary(buf, ',', summary, view, rep);
    dz::ScanSamples(buf, view, rep);
    dz::WriteGpsLog(buf, rep);
    const std::string kvc = dz::ToKvcText(buf);
    // Saving and loading again must not change the text any further.
    if (dz::LinesToTransferText(kvc) != kvc) __builtin_trap();
    dz::FileTypeOf(buf);
    return 0;
}
