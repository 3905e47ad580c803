#include <gtest/gtest.h>

#include <vector>

#include "core/reporter.h"
#include "flight/gpslog.h"
#include "flighttext.h"

namespace {

using dz::test::FlightText;
using Bytes = std::vector<unsigned>;

const std::string kBanner("DOVOVODI Logfile V1.1:\0", 23);

// Bytes [from, from + n) of record i of a log.
Bytes RecordBytes(const std::string& log, size_t i, size_t from, size_t n)
{
    Bytes out;
    for (size_t k = 0; k < n; ++k)
        out.push_back(static_cast<unsigned char>(log.at(23 + 45 * i + from + k)));
    return out;
}

dz::GpsLogResult Export(const std::string& text, dz::CollectingReporter& rep)
{
    return dz::WriteGpsLog(text, rep);
}

TEST(GpsLog, BannerAndOneRecordPerSample)
{
    dz::CollectingReporter rep;
    const auto empty = Export(FlightText().timeMark().str(), rep);
    EXPECT_TRUE(empty.ok);
    EXPECT_EQ(empty.bytes, kBanner);

    const auto three = Export(FlightText()
                                  .sample("044DEE", "0108D8")
                                  .timeMark()
                                  .sample("044DEE", "0108D8")
                                  .sample("044DEE", "0108D8")
                                  .str(),
                              rep);
    EXPECT_TRUE(three.ok);
    EXPECT_EQ(three.bytes.size(), 23u + 45 * 3);
    EXPECT_EQ(three.bytes.substr(0, 23), kBanner);
    EXPECT_TRUE(rep.messages.empty());
}

TEST(GpsLog, PositionDegreesMinutesSeconds)
{
    // Latitude and longitude share the rule; each case is run as both.
    const struct {
        const char* field;
        Bytes bytes; // degrees, 0, minutes, 0, 0x78, 0x78, mantissa, exponent
    } cases[] = {
        {"044DEE", {47, 0, 0, 0, 0x78, 0x78, 0x63, 0x42}},   // 47 deg 0.94 min
        {"044D90", {47, 0, 0, 0, 0x78, 0x78, 0x01, 0x3F}},   // h = 0
        {"045B48", {47, 0, 35, 0, 0x78, 0x78, 0xE9, 0x40}},  // 35.12 min: h = 12
        {"044DC2", {47, 0, 0, 0, 0x78, 0x78, 0xEA, 0x41}},   // h = 50
        {"044DF3", {47, 0, 0, 0, 0x78, 0x78, 0x6F, 0x42}},   // h = 99
        {"044D93", {47, 0, 0, 0, 0x78, 0x78, 0xFD, 0x3F}},   // h = 3, last of its band
        {"044D94", {47, 0, 0, 0, 0x78, 0x78, 0x4E, 0x40}},   // h = 4
        {"044D9D", {47, 0, 0, 0, 0x78, 0x78, 0xFD, 0x40}},   // h = 13
        {"044D9E", {47, 0, 0, 0, 0x78, 0x78, 0x07, 0x41}},   // h = 14
        {"044DC5", {47, 0, 0, 0, 0x78, 0x78, 0xFD, 0x41}},   // h = 53
        {"044DC6", {47, 0, 0, 0, 0x78, 0x78, 0x03, 0x42}},   // h = 54
        {"176FFF", {255, 0, 59, 0, 0x78, 0x78, 0x6F, 0x42}}, // the largest that fits a byte
        {"000000", {0, 0, 0, 0, 0x78, 0x78, 0x01, 0x3F}},
    };
    for (const auto& c : cases) {
        dz::CollectingReporter rep;
        const auto log =
            Export(FlightText().sample(c.field, "000000").sample("000000", c.field).str(), rep);
        ASSERT_TRUE(log.ok) << c.field;
        EXPECT_EQ(RecordBytes(log.bytes, 0, 0, 8), c.bytes) << "latitude " << c.field;
        EXPECT_EQ(RecordBytes(log.bytes, 1, 8, 8), c.bytes) << "longitude " << c.field;
    }
}

TEST(GpsLog, CourseAltitudeAndFixedBytes)
{
    const struct {
        const char* alt;
        const char* e;
        Bytes bytes; // record offsets 16 to 21
    } cases[] = {
        {"0320", "B4", {0, 0, 0x68, 0x01, 0x20, 0x03}}, // 2 x 180 = 360; 800 m
        {"0000", "80", {0, 0, 0x00, 0x01, 0x00, 0x00}},
        {"FFFF", "FF", {0, 0, 0xFE, 0x01, 0xFF, 0xFF}},
        {"00ff", "00", {0, 0, 0x00, 0x00, 0xFF, 0x00}},
    };
    const Bytes tail = {0x00, 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF,
                        0xFF, 0xFF, 0x23, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0x3F};
    for (const auto& c : cases) {
        dz::CollectingReporter rep;
        const auto log =
            Export(FlightText().sample("044DEE", "0108D8", c.alt, "00", c.e).str(), rep);
        EXPECT_EQ(RecordBytes(log.bytes, 0, 16, 6), c.bytes) << c.alt << " " << c.e;
        EXPECT_EQ(RecordBytes(log.bytes, 0, 23, 22), tail);
    }
}

TEST(GpsLog, SpeedByte)
{
    // D below 128 is halved, above 128 taken as it is, and exactly 128 repeats the sample before.
    const struct {
        std::vector<const char*> d;
        Bytes speeds;
    } cases[] = {
        {{"48", "C8"}, {10, 56}},
        {{"00", "7F", "FF"}, {0, 18, 71}},
        {{"80", "48", "80", "C8", "80"}, {0, 10, 10, 56, 56}},
    };
    for (const auto& c : cases) {
        FlightText text;
        for (const char* d : c.d) text.sample("044DEE", "0108D8", "0320", d, "00");
        dz::CollectingReporter rep;
        const auto log = Export(text.str(), rep);
        Bytes speeds;
        for (size_t i = 0; i < c.d.size(); ++i)
            speeds.push_back(RecordBytes(log.bytes, i, 22, 1)[0]);
        EXPECT_EQ(speeds, c.speeds) << c.d.front();
    }
}

TEST(GpsLog, DegreesBeyondAByteStopTheExport)
{
    for (const char* bad : {"FFFFFF", "177000"}) { // 2796 and 256 degrees
        for (bool asLatitude : {true, false}) {
            dz::CollectingReporter rep;
            FlightText text;
            text.sample("044DEE", "0108D8");
            if (asLatitude)
                text.sample(bad, "0108D8");
            else
                text.sample("044DEE", bad);
            text.sample("044DEE", "0108D8");
            const auto log = Export(text.str(), rep);
            EXPECT_FALSE(log.ok) << bad;
            EXPECT_EQ(log.bytes.size(), 23u + 45) << bad; // the records before it stay
            EXPECT_EQ(rep.messages, std::vector<std::string>{"Keine Flugdaten !"}) << bad;
        }
    }
}

TEST(GpsLog, OneConversionMessagePerExportAndTheStopStillShows)
{
    dz::CollectingReporter rep;
    const auto log = Export(FlightText()
                                .sample("044DXE", "0108D8")
                                .sample("044DEE", "01Y8D8", "0Z20")
                                .sample("FFFFFF", "0108D8")
                                .str(),
                            rep);
    EXPECT_FALSE(log.ok);
    EXPECT_EQ(log.bytes.size(), 23u + 45 * 2); // bad digits count 0 and the export goes on
    EXPECT_EQ(rep.messages, (std::vector<std::string>{"Umwandlung nicht möglich!\r\r044DXE",
                                                      "Keine Flugdaten !"}));
}

} // namespace
