#include "points/waypoint.h"

#include <algorithm>

#include "core/cp1252.h"
#include "geo/units.h"
#include "points/frames.h"
#include "points/record.h"

namespace dz {
namespace {

int SymbolCode(std::string_view box)
{
    for (std::size_t i = 0; i < kWaypointSymbols.size(); ++i)
        if (kWaypointSymbols[i] == box) return int(i);
    return -1;
}

// A record may also name the symbol by its code digit.
int SymbolCodeInRecord(std::string_view field)
{
    if (field.size() == 1 && field[0] >= '0' && field[0] <= '6') return field[0] - '0';
    return SymbolCode(field);
}

bool AllDigits(std::string_view s)
{
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Characters that would end a field, cut the reading or split the line.
bool HoldsSeparator(std::string_view s) { return s.find_first_of("\t\r\n;") != std::string_view::npos; }

std::string Shown(std::string_view line)
{
    std::string s(line);
    for (char& c : s)
        if (c == '\0') c = '?';
    return Cp1252ToUtf8(s);
}

// A seconds-form position as the instrument's signed coordinate; empty when it cannot be, or
// when the instrument would read another position (90 degrees north and beyond come out south).
std::optional<std::int32_t> PacketCoordinate(std::string_view digits, bool positive, std::uint32_t southOrWestFrom,
                                             Reporter& reporter)
{
    const std::optional<std::int32_t> magnitude = MinutesMagnitude(DmsToDm(digits, reporter));
    if (!magnitude) return std::nullopt;
    const std::int32_t value = positive ? *magnitude : -*magnitude;
    if (!DeviceCoordinateFits(value, southOrWestFrom)) return std::nullopt;
    return value;
}

void Put(std::string& packet, std::size_t at, const CoordinateBytes& b)
{
    for (std::size_t i = 0; i < b.size(); ++i) packet[at + i] = char(b[i]);
}

} // namespace

WaypointFields WaypointFields::PageStart()
{
    WaypointFields f;
    f.northSouth = "N";
    f.eastWest = "E";
    f.unit = "M";
    f.latitude = "000000";
    f.longitude = "0000000";
    return f;
}

WaypointFields ReadWaypointRecord(std::string_view line, Reporter& reporter)
{
    WaypointFields f;
    if (line.size() <= 4) return f;
    if (line.find('\0') != std::string_view::npos) {
        // No entry field can hold a NUL: the line is not a record.
        reporter.message("Ungültige Daten :" + Shown(line));
        return f;
    }
    RecordFields r(line);
    std::optional<std::string_view> v;
    if (!(v = r.Next())) return f;
    f.name = *v;
    if (!(v = r.Next())) return f;
    f.country = *v;
    if (!(v = r.Next())) return f;
    if (const int code = SymbolCodeInRecord(*v); code >= 0) f.symbol = kWaypointSymbols[std::size_t(code)];
    else reporter.message("Die Kennung kann nicht gelesen werden !");
    if (!(v = r.Next())) return f;
    const std::optional<bool> north = ReadNorthSouth(*v);
    if (!north) {
        reporter.message("Kann die Koordinatenzuordnung  N/S nicht lesen !");
        return f;
    }
    f.northSouth = *north ? "N" : "S";
    if (!(v = r.Next())) return f;
    f.latitude = *v;
    if (!(v = r.Next())) return f;
    const std::optional<bool> east = ReadEastWest(*v);
    if (!east) {
        reporter.message("Kann die Koordinatenzuordnung  E/W nicht lesen !");
        return f;
    }
    f.eastWest = *east ? "E" : "W";
    if (!(v = r.Next())) return f;
    f.longitude = *v;
    if (!(v = r.Next())) return f;
    f.altitude = *v;
    if (!(v = r.Next())) return f;
    if (const std::optional<AltitudeUnit> u = ReadAltitudeUnit(*v)) f.unit = *u == AltitudeUnit::Feet ? "ft" : "M";
    else reporter.message("Kann die Maßeinheit M/ft nicht lesen !");
    return f;
}

std::optional<std::string> MakeWaypointRecord(WaypointFields& f, PositionForm form, Reporter& reporter)
{
    auto refuse = [&](const char* message) -> std::optional<std::string> {
        reporter.message(message);
        return std::nullopt;
    };
    if (SymbolCode(f.symbol) < 0) {
        f.symbol.clear();
        return refuse("Keine gültige Wegpunktkennung !");
    }
    const std::optional<AltitudeUnit> unit = ReadAltitudeUnit(f.unit);
    if (!unit) {
        f.unit.clear();
        return refuse("Keine gültige Wegpunktmaßeinheit !");
    }
    if (f.name.empty()) return refuse("Kein Wegpunktname !");
    if (f.latitude.size() < 6 || f.longitude.size() < 6) return refuse("Koordinaten kontrollieren");

    const char* notANumber = "Eingaben kontrollieren !";
    const std::optional<std::int32_t> altitude = ParseWholeNumber(f.altitude);
    if (!altitude) return refuse(notANumber);
    if (*altitude > (*unit == AltitudeUnit::Feet ? 19317 : 5888)) return refuse("Wegpunkthöhe kontrollieren !");
    const bool minutes = form == PositionForm::Minutes;
    // A position is digits only; a sign or a blank makes it no number.
    const std::optional<std::int32_t> lat = ParseWholeNumber(f.latitude);
    if (!lat || !AllDigits(f.latitude)) return refuse(notANumber);
    if (*lat > (minutes ? 995999 : 995959)) return refuse("Koordinaten kontrollieren !");
    const std::optional<std::int32_t> lon = ParseWholeNumber(f.longitude);
    if (!lon || !AllDigits(f.longitude)) return refuse(notANumber);
    if (*lon > (minutes ? 1795999 : 1795959)) return refuse("Koordinaten kontrollieren !");

    // Beyond the page's own checks: a record this program writes must read back and send as
    // entered. An unselected letter would store an unreadable record and send south or west;
    // a TAB or ";" in a text would cut the record.
    if (!ReadNorthSouth(f.northSouth) || !ReadEastWest(f.eastWest) || f.latitude.size() > 7 || f.longitude.size() > 7)
        return refuse("Koordinaten kontrollieren !");
    if (HoldsSeparator(f.name) || HoldsSeparator(f.country)) return refuse(notANumber);

    const std::string latitude = minutes ? DmToDms(f.latitude) : f.latitude;
    const std::string longitude = minutes ? DmToDms(f.longitude) : f.longitude;
    std::string record;
    record.reserve(64);
    for (std::string_view part : {std::string_view(f.name), std::string_view(f.country), std::string_view(f.symbol),
                                  std::string_view(f.northSouth), std::string_view(latitude),
                                  std::string_view(f.eastWest), std::string_view(longitude),
                                  std::string_view(f.altitude)}) {
        record += part;
        record += '\t';
    }
    record += f.unit;
    return record;
}

std::optional<std::string> WaypointPacket(const WaypointFields& f, Reporter& reporter)
{
    std::string p(kWaypointPacketSize, '\0');
    p[0] = 0x57;
    p[1] = 0x50;
    p[2] = char(0x81);

    const std::optional<std::int32_t> altitude = ParseWholeNumber(f.altitude);
    if (!altitude) return std::nullopt;
    const bool feet = f.unit == "ft" || f.unit == "FT";
    const std::int64_t metres = AltitudeMetres(*altitude, feet ? AltitudeUnit::Feet : AltitudeUnit::Metres);
    if (metres < 0 || metres > 65535) return std::nullopt;
    p[3] = char(metres >> 8);
    p[4] = char(metres & 0xFF);

    if (f.name.size() < 11) return std::nullopt;
    p.replace(5, 11, f.name, 0, 11);
    if (f.country.size() == 2) p.replace(16, 2, f.country);
    p[18] = char(std::max(0, SymbolCode(f.symbol)));

    const std::optional<std::int32_t> lat = PacketCoordinate(f.latitude, PacketIsNorth(f.northSouth), kSouthFrom, reporter);
    if (!lat) return std::nullopt;
    Put(p, 20, EncodeDeviceCoordinate(*lat));
    const std::optional<std::int32_t> lon = PacketCoordinate(f.longitude, PacketIsEast(f.eastWest), kWestFrom, reporter);
    if (!lon) return std::nullopt;
    Put(p, 23, EncodeDeviceCoordinate(*lon));

    p[26] = char(XorCheck(std::string_view(p).substr(0, 26)));
    return p;
}

std::string WaypointFrame(std::string_view packet) { return FrameOf(kWaypointFrameHeader, packet); }

std::optional<std::string> WaypointRecordFromFrame(std::string_view buffer)
{
    buffer = FrameInBuffer(buffer, kWaypointFrameSignature);
    // Positions below count from 1 in the buffer: "@@" at 1 and 2, the packet from 3.
    if (buffer.size() < 28) return std::nullopt;
    auto at = [&](std::size_t position) { return std::uint8_t(buffer[position - 1]); };
    // A zero byte is an empty position; TAB, CR, LF and ";" would break the record, so they
    // are shown as empty positions too.
    auto text = [&](std::size_t from, std::size_t to, std::string& out) {
        for (std::size_t i = from; i <= to; ++i) {
            const char c = char(at(i));
            out += (c == '\0' || c == '\t' || c == '\r' || c == '\n' || c == ';') ? '_' : c;
        }
        out += '\t';
    };
    std::string record;
    record.reserve(48);
    text(8, 18, record);
    text(19, 20, record);
    static const char letters[] = "+XHTO-";
    const std::uint8_t symbol = at(21);
    if (symbol <= 6) record += kWaypointSymbols[symbol];
    else
        for (int i = 0; i < 6; ++i)
            if (symbol == std::uint8_t(letters[i])) record += letters[i];
    record += '\t';

    const auto lat = DecodeDeviceCoordinate(reinterpret_cast<const std::uint8_t*>(buffer.data()) + 22, kSouthFrom);
    record += lat.negative ? "S\t" : "N\t";
    record += SecondsTextOf(lat);
    record += '\t';
    const auto lon = DecodeDeviceCoordinate(reinterpret_cast<const std::uint8_t*>(buffer.data()) + 25, kWestFrom);
    record += lon.negative ? "W\t" : "E\t";
    record += SecondsTextOf(lon);
    record += '\t';
    record += std::to_string(at(6) * 256 + at(7));
    record += "\tM";
    return record;
}

} // namespace dz
