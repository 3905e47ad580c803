#include "points/zone.h"

#include <cmath>
#include <cstdint>
#include <string_view>

#include "geo/coordinates.h"
#include "points/pointlist.h"

namespace dz {
namespace {

constexpr double kRadiansPerUnit = 2.9088821E-6; // one hundredth of an arc minute
constexpr double kDegreesPerRadian = 57.2958;
constexpr double kPointSpacing = 145.7883; // hundredths of a minute, about 2.7 km
constexpr double kHalfSpacing = 72.89417;
constexpr double kPi = 3.14159265358979323846;

// Plain decimal digits only: what a position field yields. Empty, blanks or signs are not a
// number.
bool ReadDigits(std::string_view text, std::int64_t& value)
{
    if (text.empty() || text.size() > 12) return false;
    std::int64_t v = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return false;
        v = v * 10 + (ch - '0');
    }
    value = v;
    return true;
}

// A minutes-form text in hundredths of a minute. The degrees are everything before the last
// four digits, so a longitude typed without its hundreds digit (6 characters) means what the
// pilot typed rather than a position ten times further east.
bool ReadPosition(std::string_view text, double& units)
{
    std::int64_t all = 0;
    if (!ReadDigits(text, all)) return false;
    const size_t degDigits = text.size() > 4 ? text.size() - 4 : 0;
    std::int64_t deg = 0, rest = 0;
    if (degDigits > 0) ReadDigits(text.substr(0, degDigits), deg);
    ReadDigits(text.substr(degDigits), rest);
    units = static_cast<double>(deg * 6000 + rest);
    return true;
}

std::string Padded(std::int64_t v, size_t width)
{
    std::string s = std::to_string(v);
    if (s.size() < width) s.insert(0, width - s.size(), '0');
    return s;
}

std::string Join(std::initializer_list<std::string> fields)
{
    std::string line;
    bool first = true;
    for (const std::string& f : fields) {
        if (!first) line += '\t';
        line += f;
        first = false;
    }
    return line;
}

std::string CornerLine(const ZoneCorner& c, const std::string& climb, const std::string& direction)
{
    return Join({c.Name, c.Hemisphere, DmToDms(c.Latitude), c.EastWest,
                 DmToDms(c.Longitude), "0", "M", climb, "M/S", direction, "254", "KMH"});
}

// The point name: three characters of the corner name and two digits, or two characters and
// three digits from the hundredth point on, so it always fits the instrument's five.
std::string PointName(const std::string& cornerName, int count)
{
    if (count < 100) return cornerName.substr(0, 3) + Padded(count, 2);
    return cornerName.substr(0, 2) + Padded(count, 3);
}

void Keep(std::string& field, const std::string& text, size_t room)
{
    field = text.substr(0, room);
}

// The corner name becomes the identifier of every zone point: a byte that ends or splits a
// record field there (or a "." that would start a lift name) would leave lines no reader takes.
std::string CornerName(const std::string& typed)
{
    std::string name = typed;
    for (char& c : name) {
        if (c == '\t' || c == '\r' || c == '\n' || c == ';' || c == '.' || c == '\0') c = '_';
    }
    return name;
}

} // namespace

ZoneCorner DefaultZoneCorner(int number)
{
    ZoneCorner c;
    c.Name = "LOXX" + std::to_string(number - 1);
    c.Hemisphere = "N";
    c.Latitude = "000000";
    c.EastWest = "E";
    c.Longitude = "000000";
    return c;
}

ZoneCornerTable DefaultZoneCorners()
{
    ZoneCornerTable t;
    for (int i = 0; i < kZoneCornerCount; ++i) t[i] = DefaultZoneCorner(i + 1);
    return t;
}

bool ZoneCornerUsed(const ZoneCorner& c)
{
    std::int64_t lat = 0, lon = 0;
    return ReadDigits(c.Latitude, lat) && ReadDigits(c.Longitude, lon) && lat != 0 && lon != 0;
}

StoreResult StoreCorner(const CornerFields& f, ZoneCorner& corner, Reporter& rep)
{
    std::int64_t lat = 0, lon = 0;
    if (!ReadDigits(f.latitude, lat)) {
        rep.message("Position NS ist keine gültige Zahl !");
        return {StoreOutcome::NotANumber, CornerField::Latitude};
    }
    if (lat >= 896000) {
        rep.message("Koordinaten N/S ungültig !");
        return {StoreOutcome::Refused, CornerField::Latitude};
    }
    if (!ReadDigits(f.longitude, lon)) {
        rep.message("Position EW ist keine gültige Zahl !");
        return {StoreOutcome::NotANumber, CornerField::Longitude};
    }
    if (lon >= 1796000) {
        rep.message("Koordinaten E/W ungültig !");
        return {StoreOutcome::Refused, CornerField::Longitude};
    }
    const std::string& ns = f.hemisphere;
    if (ns != "N" && ns != "S" && ns != "n" && ns != "s") {
        rep.message("Koordinaten N/S ungültig!");
        return {StoreOutcome::Refused, CornerField::Hemisphere};
    }
    const std::string& ew = f.eastWest;
    if (ew != "E" && ew != "W" && ew != "e" && ew != "w") {
        rep.message("Koordinaten O/W ungültig !");
        return {StoreOutcome::Refused, CornerField::EastWest};
    }
    // Minutes form: stored at full width, as every zone point is written. A short text means
    // what its digits say (the degrees stand before the last four), but the corner's own line
    // converts only a full-width text and would otherwise go out with no position at all.
    std::string latText = Padded(lat, 6), lonText = Padded(lon, 7);
    if (f.secondsForm) {
        // Seconds above 59 or a text of the wrong length convert to nothing: storing that
        // would leave a corner no walk can read, so the corner stays as it was.
        latText = DmsToDm(f.latitude, rep);
        if (latText.empty()) {
            rep.message("Koordinaten N/S ungültig !");
            return {StoreOutcome::Refused, CornerField::Latitude};
        }
        lonText = DmsToDm(f.longitude, rep);
        if (lonText.empty()) {
            rep.message("Koordinaten E/W ungültig !");
            return {StoreOutcome::Refused, CornerField::Longitude};
        }
    }
    // Seconds converted to minutes keep the width they were typed in; stored at full width too,
    // the corner shown again stores unchanged.
    std::int64_t v = 0;
    if (ReadDigits(latText, v)) latText = Padded(v, 6);
    if (ReadDigits(lonText, v)) lonText = Padded(v, 7);
    Keep(corner.Name, CornerName(f.name), 5);
    Keep(corner.Latitude, latText, 8);
    Keep(corner.Longitude, lonText, 9);
    Keep(corner.Hemisphere, ns, 1);
    Keep(corner.EastWest, ew, 1);
    return {};
}

CornerFields ShowCorner(const ZoneCorner& c)
{
    CornerFields f;
    f.name = c.Name;
    f.hemisphere = c.Hemisphere;
    f.latitude = c.Latitude;
    f.eastWest = c.EastWest;
    f.longitude = c.Longitude;
    f.secondsForm = false;
    return f;
}

ZoneRun GenerateZonePoints(ZoneCornerTable& corners, Reporter& rep)
{
    ZoneRun run;
    std::string latLetter, lonLetter; // carried over when a value is exactly 0
    for (int i = 1; i <= kZoneCornerCount - 1; ++i) {
        ZoneCorner& from = corners[i - 1];
        const ZoneCorner& to = corners[i];
        double lat1 = 0, lon1 = 0, lat2 = 0, lon2 = 0;
        if (!ZoneCornerUsed(to) || !ReadPosition(from.Latitude, lat1) || !ReadPosition(from.Longitude, lon1) ||
            !ReadPosition(to.Latitude, lat2) || !ReadPosition(to.Longitude, lon2))
            break;
        ++run.edges;
        const double cosf = std::cos(std::fabs(lat1) * kRadiansPerUnit);
        if (lat1 == 0) lat1 = 1;
        if (lon1 == 0) lon1 = 1;
        // Only the upper-case letters turn a position south or west, as the instrument's
        // zones were always computed.
        if (from.Hemisphere == "S") lat1 = -lat1;
        if (from.EastWest == "W") lon1 = -lon1;
        if (to.Hemisphere == "S") lat2 = -lat2;
        if (to.EastWest == "W") lon2 = -lon2;
        double dx = lon2 - lon1, dy = lat2 - lat1;
        const double dxc = dx * cosf;
        if (dx == 0) dx = 1;
        if (dy == 0) dy = 1;

        double theta = std::atan(std::fabs(dxc / dy));
        if (dy < 0 && dx >= 0) theta = kPi - theta;
        else if (dy < 0 && dx < 0) theta = kPi + theta;
        else if (dy >= 0 && dx < 0) theta = 2 * kPi - theta;
        int h = static_cast<int>(std::nearbyint(kDegreesPerRadian * theta / 2));
        if (h >= 180) h = 0;
        int r = h - 90;
        if (r < 0) r += 180;

        const double d = std::sqrt(dy * dy + dxc * dxc);
        const long n = static_cast<long>(std::floor(d / kHalfSpacing + 1));
        const long m = (n - 1) / 2;
        if (m == 0) {
            run.lines.push_back(CornerLine(from, std::to_string(2 * h), "255"));
            run.lines.push_back(CornerLine(to, std::to_string(2 * r), "255"));
            continue;
        }
        const double cosT = std::cos(theta), sinT = std::sin(theta);
        for (long k = 1; k <= m; ++k) {
            const double latk = lat1 + kPointSpacing * k * cosT;
            const double lonk = lon1 + kPointSpacing * k * sinT / cosf;
            if (latk < 0) latLetter = "S";
            else if (latk > 0) latLetter = "N";
            if (lonk < 0) lonLetter = "W";
            else if (lonk > 0) lonLetter = "E";
            const auto la = static_cast<std::int64_t>(std::nearbyint(std::fabs(latk)));
            const auto lo = static_cast<std::int64_t>(std::nearbyint(std::fabs(lonk)));
            const std::string latText = Padded(la / 6000, 2) + Padded(la % 6000, 4);
            const std::string lonText = Padded(lo / 6000, 3) + Padded(lo % 6000, 4);
            run.lines.push_back(Join({PointName(from.Name, run.points), latLetter, DmToDms(latText),
                                      lonLetter, DmToDms(lonText), "0", "M", std::to_string(2 * h),
                                      "M/S", std::to_string(2 * r), "254", "KMH"}));
            if (++run.points >= kZonePointLimit) {
                rep.message("Maximal mögliche Punktezahl ist mit 768 begrenzt !");
                run.stoppedAtLimit = true;
                return run;
            }
        }
        from.EdgeHeading = h;
        if (i > 1) from.EdgeBackHeading = r;
    }

    if (run.points > 1) {
        // Corner 1 opens the chain; the corner where the last edge starts closes it. Its line
        // is written once: a second identical line would be a zero-length step that only
        // takes a place in the instrument's list.
        for (int c = 1; c <= kZoneCornerCount && ZoneCornerUsed(corners[c - 1]); ++c) {
            const ZoneCorner& corner = corners[c - 1];
            if (c == 1)
                run.lines.push_back(CornerLine(corner, std::to_string(2 * corner.EdgeHeading), "255"));
            else if (c == run.edges)
                run.lines.push_back(CornerLine(corner, std::to_string(2 * corner.EdgeHeading),
                                               std::to_string(2 * corner.EdgeBackHeading)));
        }
    }
    return run;
}

void AppendZoneLines(PointList& list, const ZoneRun& run)
{
    if (run.lines.empty()) return;
    const size_t first = list.Count();
    for (const std::string& line : run.lines) list.Append(line);
    list.SetCurrentIndex(first);
}

CornerFields ZoneSession::Enter()
{
    corners_ = DefaultZoneCorners();
    current_ = 1;
    return ShowCorner(corners_[0]);
}

CornerFields ZoneSession::Move(const CornerFields& typed, int step, Reporter& rep, StoreResult* result)
{
    const StoreResult r = StoreCorner(typed, corners_[current_ - 1], rep);
    if (result) *result = r;
    if (r.outcome == StoreOutcome::NotANumber) return typed;
    current_ += step;
    if (current_ < 1) current_ = 1;
    if (current_ > kZoneCornerCount) current_ = kZoneCornerCount;
    return ShowCorner(corners_[current_ - 1]);
}

CornerFields ZoneSession::Previous(const CornerFields& typed, Reporter& rep, StoreResult* result)
{
    return Move(typed, -1, rep, result);
}

CornerFields ZoneSession::Next(const CornerFields& typed, Reporter& rep, StoreResult* result)
{
    return Move(typed, +1, rep, result);
}

namespace {
void Place(ZoneCorner& c, const char* lat, const char* lon)
{
    c.Hemisphere = "N";
    c.Latitude = lat;
    c.EastWest = "E";
    c.Longitude = lon;
}
CornerFields Typed(CornerFields f, const char* lat, const char* lon)
{
    f.hemisphere = "N";
    f.latitude = lat;
    f.eastWest = "E";
    f.longitude = lon;
    return f;
}
} // namespace

CornerFields ZoneSession::PresetHochgreit(const CornerFields& typed)
{
    for (int i = 2; i <= 4; ++i) Place(corners_[i - 1], "470798", "0152632");
    return Typed(typed, "470798", "0152632");
}

CornerFields ZoneSession::PresetGraz(const CornerFields& typed)
{
    Place(corners_[1], "470500", "0151600");
    Place(corners_[2], "464400", "0152100");
    Place(corners_[3], "464600", "0153800");
    Place(corners_[4], "470700", "0153400");
    return Typed(typed, "470700", "0153400");
}

ZoneRun ZoneSession::Finish(const CornerFields& typed, Reporter& rep, StoreResult* result)
{
    const StoreResult r = StoreCorner(typed, corners_[current_ - 1], rep);
    if (result) *result = r;
    if (r.outcome == StoreOutcome::NotANumber) return {};
    return GenerateZonePoints(corners_, rep);
}

} // namespace dz
