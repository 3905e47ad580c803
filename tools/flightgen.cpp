#include "flightgen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace dz {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMetresPerUnit = 1852.0 / 100.0; // one hundredth of an arc minute of latitude

// splitmix64: the same numbers on every platform and library, unlike <random>'s distributions.
class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint64_t next()
    {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform(double a, double b) { return a + (b - a) * static_cast<double>(next() >> 11) * 0x1.0p-53; }
    int range(int a, int b) { return a + static_cast<int>(next() % static_cast<uint64_t>(b - a + 1)); }

private:
    uint64_t s_;
};

struct Sample {
    long lat = 0, lon = 0; // hundredths of an arc minute
    int alt = 0;           // metres
    double groundSpeed = 0; // km/h
    double track = 0;       // degrees clockwise from north
    double vario = 0;       // m/s
};

enum class Phase { Glide, Thermal, Final };

std::string Hex(long v, int width)
{
    const long maxv = (1L << (4 * width)) - 1;
    v = std::clamp(v, 0L, maxv);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*lX", width, v);
    return buf;
}

std::string Clock(long secondsOfDay, bool withSeconds)
{
    secondsOfDay %= 86400;
    char buf[16];
    if (withSeconds)
        std::snprintf(buf, sizeof buf, "%02ld%02ld%02ld", secondsOfDay / 3600, secondsOfDay / 60 % 60,
                      secondsOfDay % 60);
    else
        std::snprintf(buf, sizeof buf, "%02ld%02ld", secondsOfDay / 3600, secondsOfDay / 60 % 60);
    return buf;
}

// Ground speed field: half km/h below 64 km/h, whole km/h above 128 (nothing fits in between).
int SpeedField(double kmh)
{
    const long half = std::lround(kmh * 2);
    if (half < 128) return static_cast<int>(std::max(0L, half));
    return static_cast<int>(std::clamp(std::lround(kmh), 129L, 255L));
}

std::vector<Sample> Fly(const FlightGenOptions& opt, Rng& rng)
{
    const int n = std::max(0, opt.samples);
    const double dt = std::max(1, opt.secondsPerSample);
    std::vector<Sample> out;
    out.reserve(static_cast<size_t>(n));
    if (n == 0) return out;

    const double windDir = rng.uniform(0, 2 * kPi);
    const double windSpeed = rng.uniform(1.0, 5.0); // m/s, blowing toward windDir
    const double windX = windSpeed * std::sin(windDir), windY = windSpeed * std::cos(windDir);
    const double lat0 = opt.startLatDeg * 6000.0, lon0 = opt.startLonDeg * 6000.0;
    const double cosLat = std::cos(opt.startLatDeg * kPi / 180.0);
    const double landing = opt.landingAltitude;
    const double totalSeconds = (n - 1) * dt;

    double x = 0, y = 0, alt = opt.takeoffAltitude;
    double heading = rng.uniform(0, 2 * kPi), course = heading;
    Phase phase = Phase::Glide;
    double phaseLeft = rng.uniform(30, 120); // seconds of the first glide off the hill
    double climb = 0, turnRate = 0, ceiling = 0;
    double finalStartAlt = 0, finalStartT = 0;

    for (int i = 0; i < n; ++i) {
        const double t = i * dt;
        double airspeed = 10.0, vz = 0;
        if (i > 0) {
            const double remaining = totalSeconds - t + dt; // seconds until the last sample
            const double need = (alt - landing) / remaining;
            if (phase != Phase::Final && (need >= 1.1 || remaining <= dt)) {
                phase = Phase::Final;
                finalStartAlt = alt;
                finalStartT = t - dt;
                course = windDir + rng.uniform(-0.6, 0.6); // land downwind of the hill
            }
            switch (phase) {
            case Phase::Glide:
                airspeed = rng.uniform(9.0, 11.5);
                vz = -rng.uniform(0.9, 1.6);
                heading += std::clamp(std::remainder(course - heading, 2 * kPi), -0.3, 0.3) * dt / 4;
                phaseLeft -= dt;
                if (alt < landing + 350 || phaseLeft <= 0) {
                    phase = Phase::Thermal;
                    climb = rng.uniform(0.8, 3.5);
                    turnRate = (rng.range(0, 1) ? 1 : -1) * 2 * kPi / rng.uniform(18, 28);
                    ceiling = std::max(alt, static_cast<double>(opt.takeoffAltitude)) + rng.uniform(300, 1200);
                    // Climb no higher than the time left can glide away, so that the flight
                    // goes on with more glides and thermals rather than one long final glide.
                    ceiling = std::min(ceiling, landing + remaining * rng.uniform(0.6, 0.95));
                    phaseLeft = rng.uniform(120, 600);
                }
                break;
            case Phase::Thermal: {
                airspeed = rng.uniform(8.0, 9.5);
                heading += turnRate * dt;
                // Stronger lift on the side of the circle facing into the wind: the core leans.
                vz = climb * (1.0 + 0.35 * std::cos(heading - windDir)) + rng.uniform(-0.4, 0.4);
                phaseLeft -= dt;
                if (alt > ceiling || phaseLeft <= 0) {
                    phase = Phase::Glide;
                    course += rng.uniform(-0.8, 0.8);
                    phaseLeft = rng.uniform(120, 900);
                }
                break;
            }
            case Phase::Final:
                airspeed = rng.uniform(9.5, 11.0);
                heading += std::clamp(std::remainder(course - heading, 2 * kPi), -0.3, 0.3) * dt / 4;
                break;
            }
            x += (airspeed * std::sin(heading) + windX) * dt;
            y += (airspeed * std::cos(heading) + windY) * dt;
            if (phase == Phase::Final) {
                // Straight down to the landing field: the last sample lands exactly.
                const double span = totalSeconds - finalStartT;
                const double f = span > 0 ? (t - finalStartT) / span : 1.0;
                const double next = finalStartAlt + (landing - finalStartAlt) * f;
                vz = (next - alt) / dt;
                alt = i == n - 1 ? landing : next + rng.uniform(-0.5, 0.5) * (1 - f);
            } else {
                alt += vz * dt;
            }
            alt = std::clamp(alt, 0.0, 9999.0);
        }
        Sample s;
        s.lat = std::lround(lat0 + y / kMetresPerUnit);
        s.lon = std::lround(lon0 + x / (kMetresPerUnit * cosLat));
        s.alt = static_cast<int>(std::lround(alt));
        const double gx = airspeed * std::sin(heading) + windX, gy = airspeed * std::cos(heading) + windY;
        s.groundSpeed = i == 0 ? 0 : std::hypot(gx, gy) * 3.6;
        double track = std::atan2(gx, gy) * 180.0 / kPi;
        if (track < 0) track += 360;
        s.track = track;
        s.vario = vz;
        out.push_back(s);
    }
    return out;
}

} // namespace

std::string GenerateFlight(const FlightGenOptions& opt)
{
    Rng rng(opt.seed);
    const std::vector<Sample> track = Fly(opt, rng);
    const int n = static_cast<int>(track.size());
    const int dt = std::max(1, opt.secondsPerSample);

    const long takeoffClock = 10 * 3600 + rng.range(0, 3 * 60) * 60; // between 10:00 and 13:00
    const long landingClock = takeoffClock + static_cast<long>(std::max(0, n - 1)) * dt;
    const int year = rng.range(4, 8), month = rng.range(4, 9), day = rng.range(1, 28);
    const int instrument = opt.instrumentNumber >= 0 ? opt.instrumentNumber : rng.range(0x100, 0x7FFF);

    // Header figures, all taken from the track as written.
    const int takeoffAlt = n ? track.front().alt : opt.takeoffAltitude;
    const int landingAlt = n ? track.back().alt : opt.landingAltitude;
    int maxAlt = takeoffAlt, lowest = takeoffAlt, maxGain = 0;
    for (const Sample& s : track) {
        maxAlt = std::max(maxAlt, s.alt);
        lowest = std::min(lowest, s.alt);
        maxGain = std::max(maxGain, s.alt - lowest);
    }
    const int k = std::max(1, (kVarioWindowSeconds + dt - 1) / dt);
    long maxClimb = 0, maxSink = 0;
    for (int i = k; i < n; ++i) {
        const double v = static_cast<double>(track[i].alt - track[i - k].alt) / (k * dt);
        maxClimb = std::max(maxClimb, std::lround(v * 10));
        maxSink = std::max(maxSink, std::lround(-v * 10));
    }
    long distance = 0;
    if (n) {
        const double cosLat = std::cos(opt.startLatDeg * kPi / 180.0);
        const double dy = (track.back().lat - track.front().lat) * kMetresPerUnit;
        const double dx = (track.back().lon - track.front().lon) * kMetresPerUnit * cosLat;
        distance = std::lround(std::hypot(dx, dy) / 100.0);
    }

    std::string site = opt.site.substr(0, 11);
    for (char& c : site)
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    site.resize(11, ' ');

    char date[8];
    std::snprintf(date, sizeof date, "%02d%02d%02d", year, month, day);

    std::string text;
    text.reserve(static_cast<size_t>(n) * 34 + static_cast<size_t>(n * dt / 60 + 2) * 18 + 128);
    text += "@KV";
    text += "  ";                       // 3..4
    text += Hex(instrument, 4);         // 5..8
    text += opt.versionMajor;           // 9
    text += opt.versionMinor;           // 10
    text += "    ";                     // 11..14
    text += date;                       // 15..20
    text += Clock(takeoffClock, false); // 21..24
    text += Clock(landingClock, false); // 25..28
    text += "  ";                       // 29..30
    text += site;                       // 31..41
    text += "    ";                     // 42..45
    text += Hex(takeoffAlt, 4);         // 46..49
    text += Hex(landingAlt, 4);         // 50..53
    text += Hex(maxAlt, 4);             // 54..57
    text += Hex(maxGain, 4);            // 58..61
    text += "0000";                     // 62..65
    text += Hex(maxClimb, 2);           // 66..67
    text += Hex(maxSink, 2);            // 68..69
    text += "0000";                     // 70..73
    text += Hex(distance, 4);           // 74..77
    text += "\r\n";                     // 78..79

    const auto timeMark = [&](long clock, long minute) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%s00  MIN%03ld", Clock(clock, false).c_str(), minute % 1000);
        text += buf;
        text += "\r\n\r\n";
    };
    timeMark(takeoffClock, 0);
    for (int i = 0; i < n; ++i) {
        const long elapsed = static_cast<long>(i) * dt;
        if (i > 0 && elapsed / 60 > (elapsed - dt) / 60) timeMark(takeoffClock + elapsed / 60 * 60, elapsed / 60);
        const Sample& s = track[i];
        const long tenths = std::clamp(std::lround(s.vario * 10), -999L, 999L);
        char vario[8];
        std::snprintf(vario, sizeof vario, "%c%03ld", tenths < 0 ? '-' : '+', std::labs(tenths));
        text += Hex(s.lat, 6);
        text += Hex(s.lon, 6);
        text += Hex(s.alt, 4);
        text += vario;
        text += Hex(SpeedField(s.groundSpeed), 2);
        text += Hex(std::lround(s.track / 2) % 180, 2);
        text += Clock(takeoffClock + elapsed, true);
        text += "\r\n\r\n";
    }
    text += "@EOF\r\n";
    return text;
}

const std::string& CachedFlight(int samples)
{
    static std::map<int, std::string> cache;
    auto it = cache.find(samples);
    if (it == cache.end()) {
        FlightGenOptions opt;
        opt.samples = samples;
        it = cache.emplace(samples, GenerateFlight(opt)).first;
    }
    return it->second;
}

} // namespace dz
