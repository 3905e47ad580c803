#pragma once
// Believable sample flights in the instrument's transfer text layout, for tests, benchmarks and
// the demo.
#include <cstdint>
#include <string>

namespace dz {

struct FlightGenOptions {
    int samples = 600;          // sample records
    int secondsPerSample = 1;   // time between samples; a time mark every minute of flight
    uint32_t seed = 1;
    double startLatDeg = 47.2, startLonDeg = 11.3; // north / east, whole-number hemispheres only
    int takeoffAltitude = 1800; // metres
    int landingAltitude = 600;
    std::string site = "HOCHFELLN";
};

// The whole text: header, sample region, "@EOF" and a line break.
std::string GenerateFlight(const FlightGenOptions& opt);

} // namespace dz
