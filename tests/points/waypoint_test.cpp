#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/reporter.h"
#include "points/frames.h"
#include "points/waypoint.h"

namespace {

using Messages = std::vector<std::string>;

const std::string kHomebase = "HOMEBASE___\tAT\tH\tN\t473015\tE\t0133020\t1250\tM";
const std::string kHomebasePacket = "57 50 81 04 E2 48 4F 4D 45 42 41 53 45 5F 5F 5F 41 54 02 00 61 59 04 89 3C 01 BA";

dz::WaypointFields Fields(const std::string& record)
{
    dz::SilentReporter quiet;
    return dz::ReadWaypointRecord(record, quiet);
}

std::string PacketHex(const dz::WaypointFields& f)
{
    dz::SilentReporter quiet;
    const auto p = dz::WaypointPacket(f, quiet);
    return p ? dz::HexPairs(*p) : "refused";
}

// A received frame for a packet given as hex.
std::string Frame(const std::string& packetHex) { return dz::WaypointFrame(*dz::ParseHexPairs(packetHex)); }

TEST(WaypointPacket, HomebaseByteForByteAndBackThroughTheDownload)
{
    const dz::WaypointFields f = Fields(kHomebase);
    EXPECT_EQ(PacketHex(f), kHomebasePacket);
    dz::SilentReporter quiet;
    const std::string frame = dz::WaypointFrame(*dz::WaypointPacket(f, quiet));
    EXPECT_EQ(dz::HexPairs(frame), "40 40 " + kHomebasePacket + " 0D 0A");
    // The longitude typed with seven digits comes back with six: the same position.
    EXPECT_EQ(dz::WaypointRecordFromFrame(frame), "HOMEBASE___\tAT\tH\tN\t473015\tE\t133020\t1250\tM");
    EXPECT_EQ(PacketHex(Fields(*dz::WaypointRecordFromFrame(frame))), kHomebasePacket);
}

TEST(WaypointPacket, FieldsThatChangeSingleBytes)
{
    struct Case {
        const char* what;
        std::string record;
        std::size_t offset;
        std::string bytes; // hex at offset
    };
    const std::vector<Case> cases{
        {"1000 ft is sent as 305 m", "HOMEBASE___\tAT\tH\tN\t473015\tE\t0133020\t1000\tft", 3, "01 31"},
        {"upper-case FT too", "HOMEBASE___\tAT\tH\tN\t473015\tE\t0133020\t1000\tFT", 3, "01 31"},
        {"a one-letter country", "HOMEBASE___\tA\tH\tN\t473015\tE\t0133020\t1250\tM", 16, "00 00"},
        {"symbol digit 6", "HOMEBASE___\tAT\t6\tN\t473015\tE\t0133020\t1250\tM", 18, "06"},
        {"south, magnitude 512", "HOMEBASE___\tAT\tH\tS\t000507\tE\t0133020\t1250\tM", 20, "00 FE FF"},
        {"south 47 30.25", "HOMEBASE___\tAT\tH\ts\t473015\tE\t0133020\t1250\tM", 20, "9F A6 FB"},
        {"a longitude without its hundreds digit", "HOMEBASE___\tAT\tH\tN\t473015\tO\t133020\t1250\tM", 23, "89 3C 01"},
        {"a name longer than eleven is cut", "HOMEBASE___XYZ\tAT\tH\tN\t473015\tE\t0133020\t1250\tM", 15, "5F 41"},
    };
    for (const Case& c : cases) {
        const std::string hex = PacketHex(Fields(c.record));
        ASSERT_NE(hex, "refused") << c.what;
        EXPECT_EQ(hex.substr(c.offset * 3, c.bytes.size()), c.bytes) << c.what << ": " << hex;
        const auto bytes = *dz::ParseHexPairs(hex);
        EXPECT_EQ(dz::XorCheck(bytes.substr(0, 26)), std::uint8_t(bytes[26])) << c.what;
    }
    // A symbol the box does not offer is sent as code 0.
    dz::WaypointFields f = Fields(kHomebase);
    f.symbol = "Q";
    EXPECT_EQ(PacketHex(f).substr(18 * 3, 2), "00");
}

TEST(WaypointPacket, RefusesFieldsItCannotEncode)
{
    struct Case {
        const char* what;
        void (*change)(dz::WaypointFields&);
        Messages messages;
    };
    const std::vector<Case> cases{
        {"a name of 8 characters", [](dz::WaypointFields& f) { f.name = "HOMEBASE"; }, {}},
        {"seconds above 59", [](dz::WaypointFields& f) { f.latitude = "473060"; }, {"Keine gültigen Sekundeneingaben"}},
        {"a five-digit latitude", [](dz::WaypointFields& f) { f.latitude = "47301"; }, {}},
        {"a blank in the seconds", [](dz::WaypointFields& f) { f.longitude = "01330 0"; }, {}},
        {"an eight-digit longitude", [](dz::WaypointFields& f) { f.longitude = "01330200"; }, {}},
        {"an empty altitude", [](dz::WaypointFields& f) { f.altitude = ""; }, {}},
        {"a negative altitude", [](dz::WaypointFields& f) { f.altitude = "-1"; }, {}},
        {"above 65535 m", [](dz::WaypointFields& f) { f.altitude = "65536"; }, {}},
        {"a position with a sign", [](dz::WaypointFields& f) { f.latitude = "-73015"; }, {}},
        // The instrument would read these as positions in the south and west.
        {"90 degrees north", [](dz::WaypointFields& f) { f.latitude = "900000"; }, {}},
        {"99 degrees south", [](dz::WaypointFields& f) { f.latitude = "990000"; f.northSouth = "S"; }, {}},
        {"180 degrees east", [](dz::WaypointFields& f) { f.longitude = "1800000"; }, {}},
        {"185 degrees west", [](dz::WaypointFields& f) { f.longitude = "1850000"; f.eastWest = "W"; }, {}},
    };
    for (const Case& c : cases) {
        dz::WaypointFields f = Fields(kHomebase);
        c.change(f);
        dz::CollectingReporter rep;
        EXPECT_FALSE(dz::WaypointPacket(f, rep).has_value()) << c.what;
        EXPECT_EQ(rep.messages, c.messages) << c.what;
    }
    dz::WaypointFields f = Fields(kHomebase);
    f.altitude = "65535";
    EXPECT_EQ(PacketHex(f).substr(3 * 3, 5), "FF FF");
    // The farthest positions still go out and come back through the download as they were.
    for (const auto& [ns, lat, ew, lon] : {std::array<std::string, 4>{"N", "895959", "E", "1795959"},
                                           std::array<std::string, 4>{"S", "900000", "W", "1800000"}}) {
        f.northSouth = ns;
        f.latitude = lat;
        f.eastWest = ew;
        f.longitude = lon;
        dz::SilentReporter quiet;
        const auto packet = dz::WaypointPacket(f, quiet);
        ASSERT_TRUE(packet.has_value()) << lat;
        const auto record = dz::WaypointRecordFromFrame(dz::WaypointFrame(*packet));
        EXPECT_NE(record->find(ns + "\t" + lat + "\t" + ew + "\t" + lon), std::string::npos) << *record;
    }
}

TEST(WaypointDownload, FrameToRecord)
{
    // Packet bytes after "@@": WP 81, altitude, name (11), country (2), symbol, 0, lat, lon, check.
    struct Case {
        const char* what;
        std::string packet;
        const char* record;
    };
    const std::vector<Case> cases{
        {"a short name padded with zero bytes",
         "57 50 81 00 64 41 4C 50 48 41 00 00 00 00 00 00 00 00 04 00 00 00 00 00 00 00 00",
         "ALPHA______\t__\tO\tN\t000000\tE\t000000\t100\tM"},
        {"47 00.00 N, 8 15.50 E",
         "57 50 81 00 00 41 41 41 41 41 41 41 41 41 41 41 44 45 48 00 90 4D 04 8E C1 00 00",
         "AAAAAAAAAAA\tDE\tH\tN\t470000\tE\t081530\t0\tM"},
        {"120 00.00 W and an unknown symbol",
         "57 50 81 00 00 41 41 41 41 41 41 41 41 41 41 41 44 45 09 00 00 00 00 80 03 F5 00",
         "AAAAAAAAAAA\tDE\t\tN\t000000\tW\t1200000\t0\tM"},
        {"symbols sent as letters, TPT as 6", "57 50 81 00 00 41 41 41 41 41 41 41 41 41 41 41 44 45 2D 00 00 00 00 00 00 00 00",
         "AAAAAAAAAAA\tDE\t-\tN\t000000\tE\t000000\t0\tM"},
        {"TAB, CR, LF and ';' in a name would break the record",
         "57 50 81 00 00 41 09 0D 0A 3B 41 41 41 41 41 41 44 45 06 00 00 00 00 00 00 00 00",
         "A____AAAAAA\tDE\tTPT\tN\t000000\tE\t000000\t0\tM"},
        {"Windows-1252 letters stay as they are",
         "57 50 81 00 00 C4 D6 DC E4 F6 FC DF 41 41 41 41 44 45 01 00 00 00 00 00 00 00 00",
         "\xc4\xd6\xdc\xe4\xf6\xfc\xdf"
         "AAAA\tDE\tX\tN\t000000\tE\t000000\t0\tM"},
    };
    for (const Case& c : cases) EXPECT_EQ(dz::WaypointRecordFromFrame(Frame(c.packet)), c.record) << c.what;
}

TEST(WaypointDownload, LengthDecidesBetweenARecordAndInvalidData)
{
    const std::string frame = Frame(kHomebasePacket);
    EXPECT_FALSE(dz::WaypointRecordFromFrame(frame.substr(0, 20)).has_value());
    EXPECT_FALSE(dz::WaypointRecordFromFrame(frame.substr(0, 27)).has_value());
    EXPECT_FALSE(dz::WaypointRecordFromFrame("").has_value());
    // The check byte and the line end are not needed; a second frame behind is not read.
    EXPECT_EQ(dz::WaypointRecordFromFrame(frame.substr(0, 28)), dz::WaypointRecordFromFrame(frame));
    EXPECT_EQ(dz::WaypointRecordFromFrame(frame + Frame("57 50 81 00 00 41 41 41 41 41 41 41 41 41 41 41 44 45 "
                                                        "48 00 D0 4D 04 8E C1 00 00")),
              dz::WaypointRecordFromFrame(frame));
}

TEST(WaypointDownload, NoiseAheadOfTheFrameIsSkipped)
{
    const std::string frame = Frame(kHomebasePacket);
    const auto record = dz::WaypointRecordFromFrame(frame);
    // Noise that came inside the quiet time would shift every field; a stray '@' included.
    for (const std::string& noise : {std::string(1, '\xFF'), std::string("\0@", 2), std::string("@")})
        EXPECT_EQ(dz::WaypointRecordFromFrame(noise + frame), record) << dz::HexPairs(noise);
    // Noise followed by only part of a frame is still too short to read.
    EXPECT_FALSE(dz::WaypointRecordFromFrame("\xFF" + frame.substr(0, 20)).has_value());
}

TEST(ShowWaypoint, ReadsTheFieldsAndReportsWhatItCannot)
{
    struct Case {
        const char* what;
        std::string line;
        dz::WaypointFields fields;
        Messages messages;
    };
    const dz::WaypointFields none;
    const std::vector<Case> cases{
        {"a full record", kHomebase, {"HOMEBASE___", "AT", "H", "N", "473015", "E", "0133020", "1250", "M"}, {}},
        {"lower-case letters, O for east, FT",
         "NAME\tDE\t4\ts\t123456\to\t0010203\t99\tFT",
         {"NAME", "DE", "O", "S", "123456", "E", "0010203", "99", "ft"}, {}},
        {"a comment line", ";HOMEBASE___\tAT\tH\tN", none, {}},
        {"four characters or fewer", "AB\tC", none, {}},
        {"a latitude letter X", "HOMEBASE___\tAT\tH\tX\t473015\tE\t0133020\t1250\tM",
         {"HOMEBASE___", "AT", "H", "", "", "", "", "", ""}, {"Kann die Koordinatenzuordnung  N/S nicht lesen !"}},
        {"an unknown symbol, reading goes on", "HOMEBASE___\tAT\t9\tN\t473015\tW\t0133020\t1250\tm",
         {"HOMEBASE___", "AT", "", "N", "473015", "W", "0133020", "1250", "M"},
         {"Die Kennung kann nicht gelesen werden !"}},
        {"a bad longitude letter", "HOMEBASE___\tAT\tH\tN\t473015\tQ\t0133020\t1250\tM",
         {"HOMEBASE___", "AT", "H", "N", "473015", "", "", "", ""},
         {"Kann die Koordinatenzuordnung  E/W nicht lesen !"}},
        {"a unit in mixed case", "HOMEBASE___\tAT\tH\tN\t473015\tE\t0133020\t1250\tFt",
         {"HOMEBASE___", "AT", "H", "N", "473015", "E", "0133020", "1250", ""},
         {"Kann die Maßeinheit M/ft nicht lesen !"}},
        {"a ';' in the altitude stops the reading there", "HOMEBASE___\tAT\tH\tN\t473015\tE\t0133020\t12;50\tM",
         {"HOMEBASE___", "AT", "H", "N", "473015", "E", "0133020", "", ""}, {}},
        {"no TAB at all", "HOMEBASE___ AT H",
         {"HOMEBASE___ AT H", "", "", "", "", "", "", "", ""},
         {"Die Kennung kann nicht gelesen werden !", "Kann die Koordinatenzuordnung  N/S nicht lesen !"}},
        {"a NUL byte", std::string("HOME\0BASE\tAT", 12), none, {"Ungültige Daten :HOME?BASE\tAT"}},
    };
    for (const Case& c : cases) {
        dz::CollectingReporter rep;
        EXPECT_EQ(dz::ReadWaypointRecord(c.line, rep), c.fields) << c.what;
        EXPECT_EQ(rep.messages, c.messages) << c.what;
    }
}

struct InsertCase {
    const char* what;
    void (*change)(dz::WaypointFields&);
    dz::PositionForm form;
    const char* result; // the record, or the one message
};

TEST(InsertWaypoint, ChecksAtTheirLimits)
{
    using F = dz::WaypointFields;
    const auto seconds = dz::PositionForm::Seconds, minutes = dz::PositionForm::Minutes;
    const std::vector<InsertCase> cases{
        {"as read", [](F&) {}, seconds, "HOMEBASE___\tAT\tH\tN\t473015\tE\t0133020\t1250\tM"},
        {"19317 ft", [](F& f) { f.altitude = "19317"; f.unit = "ft"; }, seconds,
         "HOMEBASE___\tAT\tH\tN\t473015\tE\t0133020\t19317\tft"},
        {"19318 ft", [](F& f) { f.altitude = "19318"; f.unit = "FT"; }, seconds, "Wegpunkthöhe kontrollieren !"},
        {"5888 M", [](F& f) { f.altitude = "5888"; }, seconds, "HOMEBASE___\tAT\tH\tN\t473015\tE\t0133020\t5888\tM"},
        {"5889 m", [](F& f) { f.altitude = "5889"; f.unit = "m"; }, seconds, "Wegpunkthöhe kontrollieren !"},
        {"5889 ft", [](F& f) { f.altitude = "5889"; f.unit = "ft"; }, seconds,
         "HOMEBASE___\tAT\tH\tN\t473015\tE\t0133020\t5889\tft"},
        {"minutes form 47 59.99", [](F& f) { f.latitude = "475999"; }, minutes,
         "HOMEBASE___\tAT\tH\tN\t475959\tE\t0133012\t1250\tM"},
        {"minutes form 99 60.00", [](F& f) { f.latitude = "996000"; }, minutes, "Koordinaten kontrollieren !"},
        {"seconds form 99 59 59", [](F& f) { f.latitude = "995959"; }, seconds,
         "HOMEBASE___\tAT\tH\tN\t995959\tE\t0133020\t1250\tM"},
        {"seconds form 99 59 60", [](F& f) { f.latitude = "995960"; }, seconds, "Koordinaten kontrollieren !"},
        {"longitude 179 59 59", [](F& f) { f.longitude = "1795959"; }, seconds,
         "HOMEBASE___\tAT\tH\tN\t473015\tE\t1795959\t1250\tM"},
        {"longitude 179 59 60", [](F& f) { f.longitude = "1795960"; }, seconds, "Koordinaten kontrollieren !"},
        {"minutes longitude 179 59.99", [](F& f) { f.longitude = "1795999"; }, minutes,
         "HOMEBASE___\tAT\tH\tN\t473009\tE\t1795959\t1250\tM"},
        {"no symbol", [](F& f) { f.symbol = ""; }, seconds, "Keine gültige Wegpunktkennung !"},
        {"a unit the box does not offer", [](F& f) { f.unit = "Ft"; }, seconds, "Keine gültige Wegpunktmaßeinheit !"},
        {"no name", [](F& f) { f.name = ""; }, seconds, "Kein Wegpunktname !"},
        {"a five-digit latitude", [](F& f) { f.latitude = "47301"; }, seconds, "Koordinaten kontrollieren"},
        {"an empty altitude", [](F& f) { f.altitude = ""; }, seconds, "Eingaben kontrollieren !"},
        {"a blank inside the latitude", [](F& f) { f.latitude = "47 015"; }, seconds, "Eingaben kontrollieren !"},
        {"a six-digit longitude", [](F& f) { f.longitude = "133020"; }, seconds,
         "HOMEBASE___\tAT\tH\tN\t473015\tE\t133020\t1250\tM"},
        {"a short name is fine in the list", [](F& f) { f.name = "HOME"; }, seconds,
         "HOME\tAT\tH\tN\t473015\tE\t0133020\t1250\tM"},
        // A record must read back: no letter selected, or a ';' in a name, would not.
        {"no latitude letter", [](F& f) { f.northSouth = ""; }, seconds, "Koordinaten kontrollieren !"},
        {"no longitude letter", [](F& f) { f.eastWest = ""; }, seconds, "Koordinaten kontrollieren !"},
        {"a ';' in the name", [](F& f) { f.name = "HOME;BASE"; }, seconds, "Eingaben kontrollieren !"},
        {"a TAB in the country", [](F& f) { f.country = "A\t"; }, seconds, "Eingaben kontrollieren !"},
        // The first failing check speaks, the others stay silent.
        {"everything wrong", [](F& f) { f = F{}; }, seconds, "Keine gültige Wegpunktkennung !"},
        {"altitude is read before the positions", [](F& f) { f.altitude = "x"; f.latitude = "999999"; }, seconds,
         "Eingaben kontrollieren !"},
    };
    for (const InsertCase& c : cases) {
        dz::WaypointFields f = Fields(kHomebase);
        c.change(f);
        dz::CollectingReporter rep;
        const std::optional<std::string> record = dz::MakeWaypointRecord(f, c.form, rep);
        if (record) {
            EXPECT_EQ(*record, c.result) << c.what;
            EXPECT_TRUE(rep.messages.empty()) << c.what;
            // What is inserted reads back into the same fields.
            dz::CollectingReporter back;
            dz::WaypointFields again = dz::ReadWaypointRecord(*record, back);
            EXPECT_TRUE(back.messages.empty()) << c.what;
            EXPECT_EQ(*dz::MakeWaypointRecord(again, dz::PositionForm::Seconds, back), *record) << c.what;
        } else {
            EXPECT_EQ(rep.messages, Messages{c.result}) << c.what;
        }
    }
}

TEST(InsertWaypoint, RefusedSelectionIsEmptiedAsThePageDoes)
{
    dz::SilentReporter quiet;
    dz::WaypointFields f = Fields(kHomebase);
    f.unit = "km";
    EXPECT_FALSE(dz::MakeWaypointRecord(f, dz::PositionForm::Seconds, quiet));
    EXPECT_EQ(f.unit, "");
    EXPECT_EQ(f.name, "HOMEBASE___"); // the other fields keep their contents
}

TEST(WaypointAnswer, OnlyMoreThanFourCharactersBeginningWithOkAcknowledge)
{
    struct Case {
        std::string answer;
        dz::AnswerVerdict verdict;
    };
    const std::vector<Case> cases{
        {"@@OK\r\n", dz::AnswerVerdict::Acknowledged},
        {"@@OKx", dz::AnswerVerdict::Acknowledged},
        {"@@OK", dz::AnswerVerdict::NotAcknowledged},
        {"@@NO\r\n", dz::AnswerVerdict::NotAcknowledged},
        {"", dz::AnswerVerdict::NoAnswer},
        {"@@O", dz::AnswerVerdict::NoAnswer},
    };
    for (const Case& c : cases) EXPECT_EQ(dz::JudgeAnswer(c.answer, dz::kWaypointAckLength), c.verdict) << c.answer;
    EXPECT_EQ(dz::JudgeAnswer("@@OK", dz::kLiftAckLength), dz::AnswerVerdict::Acknowledged);
}

TEST(HexPairs, ParsesWithOrWithoutBlanksAndRefusesAnythingElse)
{
    EXPECT_EQ(dz::ParseHexPairs("40 40 0d0A"), std::string("@@\r\n"));
    EXPECT_EQ(dz::ParseHexPairs(""), std::string());
    for (const char* bad : {"4", "40 4", "4 0", "4G", "0x40"}) EXPECT_FALSE(dz::ParseHexPairs(bad).has_value()) << bad;
    EXPECT_EQ(dz::HexPairs(std::string("\x00\xff@", 3)), "00 FF 40");
}

} // namespace
