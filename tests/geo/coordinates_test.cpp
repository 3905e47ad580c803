#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/reporter.h"
#include "geo/coordinates.h"
#include "geo/units.h"

namespace {

struct Conversion {
    const char* in;
    const char* out;
};

TEST(DmsToDm, ConvertsSecondsToHundredthsKeepingTheDegreeAndMinuteDigits)
{
    const std::vector<Conversion> cases{
        {"473015", "473025"}, {"0083059", "0083098"}, {"473000", "473000"}, {"473001", "473002"},
        {"473059", "473098"}, {"1234530", "1234550"},
        // A longitude typed with its hundreds digit left empty keeps its six characters.
        {"123456", "123493"},
    };
    for (const Conversion& c : cases) {
        dz::CollectingReporter rep;
        EXPECT_EQ(dz::DmsToDm(c.in, rep), c.out) << c.in;
        EXPECT_TRUE(rep.messages.empty()) << c.in;
    }
}

TEST(DmsToDm, SecondsAboveFiftyNineAreRefusedWithTheMessage)
{
    for (const char* in : {"473060", "0083099"}) {
        dz::CollectingReporter rep;
        EXPECT_EQ(dz::DmsToDm(in, rep), "") << in;
        EXPECT_EQ(rep.messages, std::vector<std::string>{"Keine gültigen Sekundeneingaben"}) << in;
    }
}

TEST(DmsToDm, WrongLengthOrBlankPairGivesAnEmptyTextSilently)
{
    for (const char* in : {"", "47305", "47301500", "4730 5", "47301 ", "4730x5"}) {
        dz::CollectingReporter rep;
        EXPECT_EQ(dz::DmsToDm(in, rep), "") << in;
        EXPECT_TRUE(rep.messages.empty()) << in;
    }
}

TEST(DmToDms, ConvertsHundredthsToSeconds)
{
    const std::vector<Conversion> cases{
        {"473050", "473030"}, {"1123599", "1123559"}, {"473001", "473001"}, {"473000", "473000"},
        {"475999", "475959"}, {"0081550", "0081530"},
        {"47305", ""}, {"", ""}, {"47305 ", ""}, {"12345678", ""},
    };
    for (const Conversion& c : cases) EXPECT_EQ(dz::DmToDms(c.in), c.out) << c.in;
}

TEST(DmToDms, RoundTripOfEveryHundredthThatIsAWholeSecondIsExact)
{
    dz::SilentReporter quiet;
    for (int s = 0; s < 60; ++s) {
        const std::string dms = "4730" + std::string(1, char('0' + s / 10)) + char('0' + s % 10);
        EXPECT_EQ(dz::DmToDms(dz::DmsToDm(dms, quiet)), dms);
    }
}

TEST(MinutesText, MagnitudeToTextAndBack)
{
    struct Case {
        std::int32_t magnitude;
        const char* text;
    };
    const std::vector<Case> cases{
        {282000, "470000"}, {30000, "050000"}, {600000, "1000000"}, {0, "000000"},
        {285025, "473025"}, {49550, "081550"}, {1079999, "1795999"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dz::MinutesText(c.magnitude), c.text) << c.magnitude;
        EXPECT_EQ(dz::MinutesMagnitude(c.text), c.magnitude) << c.text;
    }
    for (const char* bad : {"", "47302", "47302 ", "12345678", "-47302"})
        EXPECT_FALSE(dz::MinutesMagnitude(bad).has_value()) << bad;
}

TEST(DeviceCoordinate, EncodesLeastSignificantFirstAndNegativesAsTwosComplement)
{
    struct Case {
        std::int32_t value;
        dz::CoordinateBytes bytes;
    };
    const std::vector<Case> cases{
        {-285025, {0x9F, 0xA6, 0xFB}}, // 47°30.25' S
        {-512, {0x00, 0xFE, 0xFF}},
        {0, {0, 0, 0}},
        {285025, {0x61, 0x59, 0x04}},
        {81000, {0x68, 0x3C, 0x01}},
    };
    for (const Case& c : cases) EXPECT_EQ(dz::EncodeDeviceCoordinate(c.value), c.bytes) << c.value;
}

TEST(DeviceCoordinate, FitsWhatReadsBackAsSent)
{
    struct Case {
        std::int32_t value;
        std::uint32_t from;
        bool fits;
    };
    const Case cases[] = {
        {0, dz::kSouthFrom, true},         {539999, dz::kSouthFrom, true},  {540000, dz::kSouthFrom, false},
        {-540000, dz::kSouthFrom, true},   {-540001, dz::kSouthFrom, false}, {1079999, dz::kWestFrom, true},
        {1080000, dz::kWestFrom, false},   {-1080000, dz::kWestFrom, true},  {-1080001, dz::kWestFrom, false},
        {INT32_MIN, dz::kWestFrom, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dz::DeviceCoordinateFits(c.value, c.from), c.fits) << c.value;
        if (!c.fits) continue;
        const dz::CoordinateBytes b = dz::EncodeDeviceCoordinate(c.value);
        const dz::DecodedCoordinate d = dz::DecodeDeviceCoordinate(b.data(), c.from);
        EXPECT_EQ(d.negative ? -d.magnitude : d.magnitude, c.value);
    }
}

TEST(DeviceCoordinate, DecodesTheHemisphereAtItsThreshold)
{
    auto lat = [](std::uint32_t v) {
        const dz::CoordinateBytes b = dz::EncodeDeviceCoordinate(std::int32_t(v));
        return dz::DecodeDeviceCoordinate(b.data(), dz::kSouthFrom);
    };
    auto lon = [](std::uint32_t v) {
        const dz::CoordinateBytes b = dz::EncodeDeviceCoordinate(std::int32_t(v));
        return dz::DecodeDeviceCoordinate(b.data(), dz::kWestFrom);
    };
    EXPECT_FALSE(lat(539999).negative);
    EXPECT_EQ(lat(539999).magnitude, 539999);
    EXPECT_TRUE(lat(540000).negative); // not 90° north
    EXPECT_EQ(lat(540000).magnitude, 16237216);
    EXPECT_FALSE(lon(1079999).negative);
    EXPECT_TRUE(lon(1080000).negative);
    EXPECT_EQ(lon(1080000).magnitude, 16777216 - 1080000);

    const std::uint8_t south[3] = {0x9F, 0xA6, 0xFB};
    const dz::DecodedCoordinate d = dz::DecodeDeviceCoordinate(south, dz::kSouthFrom);
    EXPECT_TRUE(d.negative);
    EXPECT_EQ(d.magnitude, 285025);
    EXPECT_EQ(dz::SecondsTextOf(d), "473015");
}

TEST(Letters, RecordReadersAcceptExactlyTheListedSpellings)
{
    EXPECT_EQ(dz::ReadNorthSouth("N"), true);
    EXPECT_EQ(dz::ReadNorthSouth("n"), true);
    EXPECT_EQ(dz::ReadNorthSouth("S"), false);
    EXPECT_EQ(dz::ReadNorthSouth("s"), false);
    for (const char* bad : {"", "X", "N ", "NS", "E"}) EXPECT_FALSE(dz::ReadNorthSouth(bad).has_value()) << bad;
    for (const char* east : {"E", "e", "O", "o"}) EXPECT_EQ(dz::ReadEastWest(east), true) << east;
    EXPECT_EQ(dz::ReadEastWest("W"), false);
    EXPECT_EQ(dz::ReadEastWest("w"), false);
    for (const char* bad : {"", "0", "Ost", "N"}) EXPECT_FALSE(dz::ReadEastWest(bad).has_value()) << bad;
    // Packets: anything that is not north is south, anything not east is west.
    EXPECT_TRUE(dz::PacketIsNorth("n"));
    EXPECT_FALSE(dz::PacketIsNorth(""));
    EXPECT_TRUE(dz::PacketIsEast("O"));
    EXPECT_FALSE(dz::PacketIsEast("X"));
}

TEST(Units, WordsAreAcceptedInTheirTwoSpellingsOnly)
{
    EXPECT_EQ(dz::ReadAltitudeUnit("m"), dz::AltitudeUnit::Metres);
    EXPECT_EQ(dz::ReadAltitudeUnit("FT"), dz::AltitudeUnit::Feet);
    EXPECT_EQ(dz::ReadAltitudeUnit("ft"), dz::AltitudeUnit::Feet);
    EXPECT_FALSE(dz::ReadAltitudeUnit("Ft").has_value());
    EXPECT_FALSE(dz::ReadAltitudeUnit("fT").has_value());
    EXPECT_EQ(dz::ReadClimbUnit("m/s"), dz::ClimbUnit::MetresPerSecond);
    EXPECT_EQ(dz::ReadClimbUnit("FPM"), dz::ClimbUnit::FeetPerMinute);
    EXPECT_FALSE(dz::ReadClimbUnit("M/s").has_value());
    EXPECT_EQ(dz::ReadSpeedUnit("kts"), dz::SpeedUnit::Knots);
    EXPECT_EQ(dz::ReadSpeedUnit("MPH"), dz::SpeedUnit::Mph);
    EXPECT_EQ(dz::ReadSpeedUnit("kmh"), dz::SpeedUnit::Kmh);
    EXPECT_FALSE(dz::ReadSpeedUnit("Kmh").has_value());
}

TEST(Units, AltitudeInFeetIsRoundedToWholeMetres)
{
    EXPECT_EQ(dz::AltitudeMetres(1000, dz::AltitudeUnit::Feet), 305);
    EXPECT_EQ(dz::AltitudeMetres(19317, dz::AltitudeUnit::Feet), 5888);
    EXPECT_EQ(dz::AltitudeMetres(1250, dz::AltitudeUnit::Metres), 1250);
    EXPECT_EQ(dz::AltitudeMetres(0, dz::AltitudeUnit::Feet), 0);
    EXPECT_EQ(dz::AltitudeMetres(215003, dz::AltitudeUnit::Feet), 65533);
}

} // namespace
