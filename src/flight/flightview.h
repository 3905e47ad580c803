#pragma once
// Values of the current flight written by the decoding steps and read by the barogram, the route
// map and the GPS log export. Each holds its value until the next valid flight is decoded.
#include <cstdint>
#include <string>

namespace dz {

struct FlightView {
    int32_t TopAltitude = 0;     // metres
    int32_t LandingAltitude = 0; // metres
    double MaxClimb = 0;         // m/s
    double MaxSink = 0;          // m/s, positive
    double LatMin = 0, LatMax = 0;   // hundredths of an arc minute
    double EastMin = 0, EastMax = 0; // same unit, longitude x cos(whole degrees of latitude)
    double MapSpan = 0;
    double SamplesPerPixel = 0;
    double MetresPerPixel = 0;
};

// Texts of the FILE page's summary fields, as set (before the fields upper-case them).
// Windows-1252 bytes: the take-off site name comes from the instrument unchanged.
struct FlightSummary {
    std::string GB_2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9, Edit11, Edit12;
};

} // namespace dz
