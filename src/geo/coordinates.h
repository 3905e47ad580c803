#pragma once
// Position texts and the instrument's binary coordinate, shared by waypoints, lift points and
// zones.
//
// A position text is digits only: ddmmXX for a latitude, dddmmXX for a longitude (or ddmmXX
// when the hundreds digit of the degrees was left empty), where XX is either hundredths of a
// minute (the minutes form, "dddmm.mm") or seconds (the seconds form, "dddmmss"). Records keep
// the seconds form; the instrument counts hundredths of a minute.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/reporter.h"

namespace dz {

enum class PositionForm { Minutes, Seconds };

// The message of a seconds pair above 59.
inline constexpr const char* kBadSecondsMessage = "Keine gültigen Sekundeneingaben";

// Seconds form to minutes form (473015 -> 473025). Empty when the text has neither 6 nor 7
// characters or its last pair is not two ASCII digits (no message: the caller fails on the
// empty text), and empty after kBadSecondsMessage when the seconds are above 59.
std::string DmsToDm(std::string_view dms, Reporter& reporter);

// Minutes form to seconds form (473050 -> 473030); hundredths are not range-checked. Empty when
// the text has neither 6 nor 7 characters or its last pair is not two ASCII digits.
std::string DmToDms(std::string_view dm);

// Hundredths of an arc minute (degrees x 6000 + minutes x 100 + hundredths) as a minutes-form
// text: the degrees with at least two digits, then exactly four digits (282000 -> "470000",
// 600000 -> "1000000"). Negative magnitudes are taken as 0.
std::string MinutesText(std::int32_t magnitude);

// The magnitude of a minutes-form text: degrees from the characters before the last four, the
// rest from the last four. Empty unless the text is 6 or 7 ASCII digits.
std::optional<std::int32_t> MinutesMagnitude(std::string_view dm);

// The instrument's coordinate: hundredths of an arc minute, north and east positive, sent as
// three bytes least significant first, negative values as their 24-bit two's complement.
using CoordinateBytes = std::array<std::uint8_t, 3>;

CoordinateBytes EncodeDeviceCoordinate(std::int32_t value);

// Received values at or above these are south / west (two's complement of the magnitude).
inline constexpr std::uint32_t kSouthFrom = 540000;
inline constexpr std::uint32_t kWestFrom = 1080000;

// Whether the instrument reads a signed coordinate as it was meant: within 90 degrees of
// latitude (southOrWestFrom kSouthFrom) or 180 of longitude (kWestFrom). North and east stay
// below the threshold, since from there on the bytes mean south and west.
bool DeviceCoordinateFits(std::int32_t value, std::uint32_t southOrWestFrom);

struct DecodedCoordinate {
    bool negative = false;      // south or west
    std::int32_t magnitude = 0; // hundredths of an arc minute
};

// bytes points at the three bytes, least significant first; southOrWestFrom is kSouthFrom for a
// latitude and kWestFrom for a longitude.
DecodedCoordinate DecodeDeviceCoordinate(const std::uint8_t* bytes, std::uint32_t southOrWestFrom);

// A received coordinate as the records keep it: the seconds-form digits of its magnitude.
std::string SecondsTextOf(const DecodedCoordinate& c);

} // namespace dz
