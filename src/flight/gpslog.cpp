#include "flight/gpslog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "flight/hexvalue.h"
#include "flight/samplescan.h"

namespace dz {

namespace {

constexpr char kBanner[] = "DOVOVODI Logfile V1.1:"; // written with its terminating zero
constexpr size_t kBannerSize = sizeof kBanner;         // 23
constexpr size_t kRecordSize = 45;

// Offsets 23 to 44 of every record; their meaning is the reading software's business.
constexpr unsigned char kRecordTail[22] = {0x00, 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00,
                                           0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x23, 0xFF, 0xFF,
                                           0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0x3F};

// Every conversion into a byte or word goes through here: the fields are fixed-width, so the
// clamp never bites on a real flight, but a cast of an out-of-range double would be undefined.
unsigned ClampToRange(double v, unsigned hi)
{
    if (!(v > 0)) return 0;
    if (v >= hi) return hi;
    return static_cast<unsigned>(v);
}

// Degrees, minutes and the seconds float of one position field (hundredths of a minute) into
// out[0..7]. False when the degrees do not fit into their byte.
bool PutPosition(double a, unsigned char* out)
{
    const int64_t whole = static_cast<int64_t>(std::nearbyint(a));
    const int64_t d = whole / 6000;
    if (d > 255 || d < 0) return false;
    const double m = static_cast<double>(whole - 6000 * d) / 100;
    const double wholeMinutes = std::trunc(m);
    const double f = (m - wholeMinutes) * 100;
    const double h = std::nearbyint(f);

    // A stepwise approximation of 0.6 x f seconds as a float whose two low bytes stay 0x78 0x78;
    // the readers of the log expect exactly these bytes.
    double mantissa;
    unsigned char exponent;
    if (h <= 3) {
        mantissa = 84 * f + 1;
        exponent = 0x3F;
    } else if (h <= 13) {
        mantissa = 19.4 * f + 1;
        exponent = 0x40;
    } else if (h <= 53) {
        mantissa = 6.3 * (f - 13) + 1;
        exponent = 0x41;
    } else {
        mantissa = 2.4 * (f - 53) + 1;
        exponent = 0x42;
    }
    out[0] = static_cast<unsigned char>(d);
    out[1] = 0;
    out[2] = static_cast<unsigned char>(ClampToRange(wholeMinutes, 255));
    out[3] = 0;
    out[4] = 0x78;
    out[5] = 0x78;
    out[6] = static_cast<unsigned char>(ClampToRange(std::trunc(mantissa), 255));
    out[7] = exponent;
    return true;
}

} // namespace

GpsLogResult WriteGpsLog(std::string_view buf, Reporter& rep)
{
    GpsLogResult result;
    // One conversion message per export, however damaged the flight; the stop message below
    // still goes through.
    OnceForPrefixReporter hexRep(rep, kConversionMessagePrefix);

    // A sample takes at least 34 characters of text, so this is room for all of them at once.
    result.bytes.reserve(kBannerSize + kRecordSize * (buf.size() / 34 + 1));
    result.bytes.append(kBanner, kBannerSize);

    double previousSpeed = 0; // a speed field of exactly 128 repeats the sample before
    bool stopped = false;
    SampleLineScan(buf, ScanOptions{}, [&](LineKind kind, std::string_view line) {
        if (stopped || kind != LineKind::SampleRecord) return;
        unsigned char rec[kRecordSize] = {};
        if (!PutPosition(HexValue(line.substr(0, 6), hexRep), rec) ||
            !PutPosition(HexValue(line.substr(6, 6), hexRep), rec + 8)) {
            stopped = true;
            return;
        }
        const unsigned altitude =
            ClampToRange(std::nearbyint(HexValue(line.substr(12, 4), hexRep)), 65535);
        const double dField = HexValue(line.substr(20, 2), hexRep);
        const unsigned twiceE =
            ClampToRange(2 * std::nearbyint(HexValue(line.substr(22, 2), hexRep)), 65535);

        double speed = previousSpeed;
        if (dField < 128)
            speed = dField / 2;
        else if (dField > 128)
            speed = dField;
        previousSpeed = speed;

        rec[16] = rec[17] = 0;
        rec[18] = static_cast<unsigned char>(twiceE & 0xFF);
        rec[19] = static_cast<unsigned char>(twiceE >> 8);
        rec[20] = static_cast<unsigned char>(altitude & 0xFF);
        rec[21] = static_cast<unsigned char>(altitude >> 8);
        rec[22] = static_cast<unsigned char>(ClampToRange(std::nearbyint(speed / 3.6), 255));
        std::copy(std::begin(kRecordTail), std::end(kRecordTail), rec + 23);
        result.bytes.append(reinterpret_cast<const char*>(rec), kRecordSize);
    });

    if (stopped) {
        result.ok = false;
        hexRep.message("Keine Flugdaten !");
    }
    return result;
}

} // namespace dz
