#include "points/liftpacket.h"

#include <algorithm>
#include <cmath>

#include "geo/coordinates.h"
#include "geo/units.h"
#include "points/frames.h"
#include "points/record.h"

namespace dz {
namespace {

constexpr std::uint8_t kLiftMark = 0x81;
constexpr long kZonePointSpeed = 254; // a wind speed of 254 marks a zone point

long Round(double v)
{
    return static_cast<long>(std::nearbyint(v)); // halves to even
}

bool Is(const std::string& s, const char* upper, const char* lower)
{
    return s == upper || s == lower;
}

bool PutByte(std::string& p, size_t byteNumber, long value)
{
    if (value < 0 || value > 255) return false;
    p[byteNumber - 1] = static_cast<char>(value);
    return true;
}

void PutCoordinate(std::string& p, size_t firstByte, std::int32_t value)
{
    const CoordinateBytes b = EncodeDeviceCoordinate(value);
    for (size_t i = 0; i < b.size(); ++i) p[firstByte - 1 + i] = static_cast<char>(b[i]);
}

// Point name characters 1..5 go to bytes 2, 3, 4, 5 and 13.
void PutName(std::string& p, const LiftFields& f)
{
    static constexpr size_t kByteOf[5] = {2, 3, 4, 5, 13};
    char name[5] = {0, 0, 0, 0, 0};
    for (size_t i = 0; i < f.ken.size() && i < 5; ++i) name[i] = f.ken[i];
    if (f.ken.size() < 3)
        for (size_t i = 0; i < f.name.size() && i < 3; ++i) name[2 + i] = f.name[i];
    for (size_t i = 0; i < 5; ++i) p[kByteOf[i] - 1] = name[i];
}

} // namespace

LiftPacketResult BuildLiftPacket(const LiftFields& f, Reporter& rep)
{
    LiftPacketResult r;
    std::string& p = r.packet;
    p.assign(kLiftPacketSize, '\0');
    auto fail = [&r](LiftPacketOutcome o) {
        r.outcome = o;
        r.packet.clear();
        return r;
    };
    p[0] = static_cast<char>(kLiftMark);
    PutName(p, f);

    const std::string lat = DmsToDm(f.lat, rep);
    if (lat.size() < 6) {
        rep.message("Ungülitge N/S Koordinaten !");
        return fail(LiftPacketOutcome::BadLatitude);
    }
    const auto latMag = MinutesMagnitude(std::string_view(lat).substr(0, 6)); // degrees are two digits
    if (!latMag) return fail(LiftPacketOutcome::InputError);
    // A position the instrument would read as another one (90 degrees north or more comes out
    // south) is not sent.
    const std::int32_t latValue = PacketIsNorth(f.ns) || *latMag == 0 ? *latMag : -*latMag;
    if (!DeviceCoordinateFits(latValue, kSouthFrom)) return fail(LiftPacketOutcome::InputError);
    PutCoordinate(p, 6, latValue);

    const auto lonMag = MinutesMagnitude(DmsToDm(f.lon, rep));
    if (!lonMag) return fail(LiftPacketOutcome::InputError);
    const std::int32_t lonValue = PacketIsEast(f.ow) || *lonMag == 0 ? *lonMag : -*lonMag;
    if (!DeviceCoordinateFits(lonValue, kWestFrom)) return fail(LiftPacketOutcome::InputError);
    PutCoordinate(p, 9, lonValue);

    const auto alt = ParseWholeNumber(f.hohe);
    if (!alt) return fail(LiftPacketOutcome::InputError);
    const bool feet = Is(f.hoheUnit, "FT", "ft");
    const auto metres = AltitudeMetres(*alt, feet ? AltitudeUnit::Feet : AltitudeUnit::Metres);
    if (!PutByte(p, 12, static_cast<long>(metres / 25))) return fail(LiftPacketOutcome::InputError);

    double climb = 0;
    const auto speedValue = ParseWholeNumber(f.speed);
    if (!ReadDecimalNumber(f.aufstieg, climb) || !speedValue) return fail(LiftPacketOutcome::InputError);
    const long speed = *speedValue;
    // A zone point carries its forward heading (2 x code) in the climb field.
    const long t = speed == kZonePointSpeed ? Round(climb / 2) : Round(climb * 10);
    const long climbByte = Is(f.aufstiegUnit, "FPM", "fpm") ? Round(t / kFeetPerMetre / 60) : std::min(t, 254L);
    if (!PutByte(p, 14, climbByte)) return fail(LiftPacketOutcome::InputError);

    long speedByte = 0;
    if (Is(f.speedUnit, "KMH", "kmh")) speedByte = std::min(2 * speed, 254L);
    else if (Is(f.speedUnit, "KTS", "kts")) speedByte = Round(speed / 0.54 * 2);
    else if (Is(f.speedUnit, "MPH", "mph")) speedByte = Round(speed / 0.6213 * 2);
    if (!PutByte(p, 16, speedByte)) return fail(LiftPacketOutcome::InputError);

    const auto dir = ParseWholeNumber(f.richtung);
    if (!dir || !PutByte(p, 15, Round(*dir / 2.0))) return fail(LiftPacketOutcome::InputError);

    // The check byte covers the two letters of the frame ("L" XOR "I" is 5) and bytes 1 to 24.
    p[24] = static_cast<char>(XorCheck("LI") ^ XorCheck(std::string_view(p).substr(0, 24)));
    return r;
}

std::string LiftFrame(std::string_view packet)
{
    return FrameOf(kLiftFrameHeader, packet);
}

std::optional<std::string> LiftRecordFromFrame(std::string_view frame, char decimalSeparator)
{
    frame = FrameInBuffer(frame, kLiftFrameSignature);
    if (frame.size() < 20) return std::nullopt; // the last byte read is the speed at 20
    auto at = [frame](size_t position) { return static_cast<std::uint8_t>(frame[position - 1]); };
    // Name bytes are taken as they are, zero bytes included, except those that would split the
    // line or end its reading (and a '.' in the identifier, which would move the name).
    std::string rec;
    auto name = [&rec](char c, bool identifier) {
        const bool breaks = c == '\t' || c == '\r' || c == '\n' || c == ';' || (identifier && c == '.');
        rec += breaks ? '_' : c;
    };
    name(frame[5], true);
    name(frame[6], true);
    rec += '.';
    name(frame[7], false);
    name(frame[8], false);
    name(frame[16], false);
    rec += '\t';

    const DecodedCoordinate lat = DecodeDeviceCoordinate(reinterpret_cast<const std::uint8_t*>(frame.data()) + 9, kSouthFrom);
    rec += lat.negative ? "S\t" : "N\t";
    rec += SecondsTextOf(lat) + '\t';
    const DecodedCoordinate lon = DecodeDeviceCoordinate(reinterpret_cast<const std::uint8_t*>(frame.data()) + 12, kWestFrom);
    rec += lon.negative ? "W\t" : "E\t";
    rec += SecondsTextOf(lon) + '\t';

    rec += std::to_string(at(16) * 25) + "\tM\t";
    const int climb = at(18);
    rec += std::to_string(climb / 10);
    if (climb % 10) {
        rec += decimalSeparator;
        rec += static_cast<char>('0' + climb % 10);
    }
    rec += "\tM/S\t";
    rec += std::to_string(at(19) * 2) + '\t';
    const int half = at(20) / 2;
    const int speed = (at(20) % 2 && half % 2) ? half + 1 : half; // x.5 rounds to the even neighbour
    rec += std::to_string(speed) + "\tKMH\t";
    return rec;
}

} // namespace dz
