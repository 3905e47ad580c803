#pragma once
// Believable sample flights in the instrument's transfer text layout, for tests, benchmarks and
// the demo.
//
// Layout written (0-based offsets):
//   header   0..77  fixed fields, unread offsets filled with spaces or zeros
//           78..79  CR LF (the header is one 78-character line)
//   80      the take-off time mark (14 characters), then CR LF and two more characters
//   then    sample records (30 characters) and a time mark at every new minute of flight time,
//           each followed by CR LF and two more characters
//   last    "@EOF" CR LF
// The two characters after each data line are CR LF (an empty line), so every reader of the
// sample region, whether it starts at 80 or at the barogram's 96, sees the same lines.
#include <cstdint>
#include <string>

namespace dz {

struct FlightGenOptions {
    int samples = 600;          // sample records
    int secondsPerSample = 1;   // time between samples; a time mark every minute of flight time
    uint32_t seed = 1;
    double startLatDeg = 47.2, startLonDeg = 11.3; // north / east, whole-number hemispheres only
    int takeoffAltitude = 1800; // metres
    int landingAltitude = 600;
    std::string site = "HOCHFELLN";
    // Windows-1252 is the instrument's character set; the site name is written as given,
    // cut or space-padded to 11 characters.
    int instrumentNumber = -1;  // 0..0xFFFF; -1: chosen from the seed
    char versionMajor = '2', versionMinor = '5';
};

// The whole text: header, sample region, "@EOF" and a line break.
std::string GenerateFlight(const FlightGenOptions& opt);

// A flight of that many samples with the default options, made once per process and kept
// (benchmarks run the same sizes many times).
const std::string& CachedFlight(int samples);

// How the generator derives the header's climb and sink figures from the track, so tests can
// check them: the steepest altitude change over a window of k samples, where k is the smallest
// count spanning at least kVarioWindowSeconds (at least 1), in tenths of m/s, rounded.
inline constexpr int kVarioWindowSeconds = 10;

} // namespace dz
