#pragma once
// The one way the sample region of a flight text is cut into lines. Every reader (summary
// statistics, barogram, route map, GPS log) runs it with its own callback.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dz {

enum class LineKind { TimeMark, SampleRecord }; // 14- and 30-character lines

inline constexpr size_t kSampleRegionStart = 80;
inline constexpr size_t kBarogramScanStart = 96;

struct ScanOptions {
    size_t start = kSampleRegionStart;
    bool crOnly = false; // the barogram tests only CR as end of line
};

// Calls onLine(kind, line) for each 14- and 30-character line, in text order. Never reads past
// the end of buf. Returns the length of buf minus one: the bound the original transfer length
// record kept for the GPS log export.
template <typename F>
int32_t SampleLineScan(std::string_view buf, ScanOptions opt, F&& onLine)
{
    const int64_t L = static_cast<int64_t>(buf.size());
    int64_t p = static_cast<int64_t>(opt.start);
    int64_t lineStart = p;
    while (p < L - 2) {
        const bool eol = buf[p] == '\r' || (!opt.crOnly && buf[p + 1] == '\n');
        if (eol) {
            const int64_t n = p - lineStart;
            if (n == 14 || n == 30) {
                onLine(n == 14 ? LineKind::TimeMark : LineKind::SampleRecord,
                       buf.substr(static_cast<size_t>(lineStart), static_cast<size_t>(n)));
                p += 2;
            }
            p += 2;
            if (p >= L) break; // a skip past the end of the text ends the scan
            lineStart = p;
        }
        ++p; // the character at p joins the current line
    }
    return static_cast<int32_t>(L - 1);
}

} // namespace dz
