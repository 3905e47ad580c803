#include "geo/coordinates.h"

#include <cstdio>

namespace dz {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The third pair of a 6- or 7-character position text; -1 when the length is wrong or the pair
// is not two digits (an empty mask position reads as a blank).
int LastPair(std::string_view text)
{
    if (text.size() != 6 && text.size() != 7) return -1;
    const char a = text[text.size() - 2], b = text[text.size() - 1];
    if (!IsDigit(a) || !IsDigit(b)) return -1;
    return (a - '0') * 10 + (b - '0');
}

std::string WithPair(std::string_view text, int pair)
{
    std::string out(text.substr(0, text.size() - 2));
    out += char('0' + pair / 10);
    out += char('0' + pair % 10);
    return out;
}

} // namespace

std::string DmsToDm(std::string_view dms, Reporter& reporter)
{
    const int seconds = LastPair(dms);
    if (seconds < 0) return {};
    if (seconds > 59) {
        reporter.message(kBadSecondsMessage);
        return {};
    }
    // seconds / 60 x 100 is a whole number of thirds: rounding never meets a half.
    return WithPair(dms, (seconds * 10 + 3) / 6);
}

std::string DmToDms(std::string_view dm)
{
    const int hundredths = LastPair(dm);
    if (hundredths < 0) return {};
    // hundredths / 100 x 60 is a whole number of fifths: no halves either.
    return WithPair(dm, (hundredths * 6 + 5) / 10);
}

std::string MinutesText(std::int32_t magnitude)
{
    if (magnitude < 0) magnitude = 0;
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02d%04d", int(magnitude / 6000), int(magnitude % 6000));
    return buf;
}

std::optional<std::int32_t> MinutesMagnitude(std::string_view dm)
{
    if (dm.size() != 6 && dm.size() != 7) return std::nullopt;
    std::int32_t degrees = 0, rest = 0;
    const std::size_t split = dm.size() - 4;
    for (std::size_t i = 0; i < dm.size(); ++i) {
        if (!IsDigit(dm[i])) return std::nullopt;
        std::int32_t& part = i < split ? degrees : rest;
        part = part * 10 + (dm[i] - '0');
    }
    return degrees * 6000 + rest;
}

CoordinateBytes EncodeDeviceCoordinate(std::int32_t value)
{
    const std::uint32_t v = static_cast<std::uint32_t>(value) & 0xFFFFFFu;
    return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16)};
}

bool DeviceCoordinateFits(std::int32_t value, std::uint32_t southOrWestFrom)
{
    if (value >= 0) return std::uint32_t(value) < southOrWestFrom;
    return -std::int64_t(value) <= std::int64_t(southOrWestFrom);
}

DecodedCoordinate DecodeDeviceCoordinate(const std::uint8_t* bytes, std::uint32_t southOrWestFrom)
{
    const std::uint32_t v = bytes[0] | (std::uint32_t(bytes[1]) << 8) | (std::uint32_t(bytes[2]) << 16);
    if (v >= southOrWestFrom) return {true, std::int32_t(0x1000000u - v)};
    return {false, std::int32_t(v)};
}

std::string SecondsTextOf(const DecodedCoordinate& c) { return DmToDms(MinutesText(c.magnitude)); }

} // namespace dz
