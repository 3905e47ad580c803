#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "points/frames.h"
#include "points/liftpacket.h"
#include "points/listfile.h"
#include "points/pointlist.h"

namespace {

using dz::LiftFields;
using dz::LiftPacketOutcome;

const char kA1Frame[] =
    "40 40 4C 49 81 41 31 41 4C 9E 53 04 89 3C 01 3C 50 14 87 1E 00 00 00 00 00 00 00 00 65 00 00 0D 0A";

std::string Hex(const std::string& bytes)
{
    std::string out;
    char buf[4];
    for (unsigned char b : bytes) {
        std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", b);
        out += buf;
    }
    return out;
}

std::string Bytes(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 3) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

LiftFields Shown(const std::string& record)
{
    dz::CollectingReporter rep;
    LiftFields f;
    dz::ShowLift(record, f, rep);
    EXPECT_TRUE(rep.messages.empty()) << record;
    return f;
}

dz::LiftPacketResult Build(const LiftFields& f)
{
    dz::CollectingReporter rep;
    return dz::BuildLiftPacket(f, rep);
}

std::string BuildFromLine(const std::string& line) { return Build(Shown(line)).packet; }

TEST(LiftPacket, A1AlpByteForByte)
{
    const auto r = Build(Shown("A1.ALP\tN\t471530\tE\t0133020\t1500\tM\t2\tM/S\t270\t15\tKMH"));
    ASSERT_EQ(r.outcome, LiftPacketOutcome::Ok);
    EXPECT_EQ(Hex(dz::LiftFrame(r.packet)), kA1Frame);
}

TEST(LiftPacket, RoundTripThroughTheDownload)
{
    const auto rec = dz::LiftRecordFromFrame(Bytes(kA1Frame), ',');
    ASSERT_TRUE(rec);
    // The longitude below 100° comes back with six digits, the record with its trailing TAB.
    EXPECT_EQ(*rec, "A1.ALP\tN\t471530\tE\t133020\t1500\tM\t2\tM/S\t270\t15\tKMH\t");
    const auto again = Build(Shown(*rec));
    EXPECT_EQ(Hex(dz::LiftFrame(again.packet)), kA1Frame);
}

TEST(LiftPacket, NoiseAheadOfTheFrameIsSkipped)
{
    const auto rec = dz::LiftRecordFromFrame(Bytes(kA1Frame), ',');
    for (const std::string& noise : {std::string(1, '\xFF'), std::string("@@L"), std::string("\0\0", 2)})
        EXPECT_EQ(dz::LiftRecordFromFrame(noise + Bytes(kA1Frame), ','), rec) << Hex(noise);
}

struct ByteCase {
    const char* what;
    const char* record;
    size_t byteNumber; // 1-based as in the packet table
    int value;
};

TEST(LiftPacket, ConversionsAndClamps)
{
    const ByteCase cases[] = {
        {"6375 M", "A1.ALP\tN\t471530\tE\t0133020\t6375\tM\t2\tM/S\t270\t15\tKMH", 12, 255},
        {"20900 FT", "A1.ALP\tN\t471530\tE\t0133020\t20900\tFT\t2\tM/S\t270\t15\tKMH", 12, 254},
        {"30 M/S clamped", "A1.ALP\tN\t471530\tE\t0133020\t0\tM\t30\tM/S\t270\t15\tKMH", 14, 254},
        {"1000 FPM", "A1.ALP\tN\t471530\tE\t0133020\t0\tM\t1000\tFPM\t270\t15\tKMH", 14, 51},
        {"decimal comma", "A1.ALP\tN\t471530\tE\t0133020\t0\tM\t2,5\tM/S\t270\t15\tKMH", 14, 25},
        {"122 KMH", "A1.ALP\tN\t471530\tE\t0133020\t0\tM\t2\tM/S\t270\t122\tKMH", 16, 244},
        {"65 KTS", "A1.ALP\tN\t471530\tE\t0133020\t0\tM\t2\tM/S\t270\t65\tKTS", 16, 241},
        {"75 MPH", "A1.ALP\tN\t471530\tE\t0133020\t0\tM\t2\tM/S\t270\t75\tMPH", 16, 241},
        {"358 degrees", "A1.ALP\tN\t471530\tE\t0133020\t0\tM\t2\tM/S\t358\t15\tKMH", 15, 179},
        {"zone heading", "LOX00\tN\t470646\tE\t0153153\t0\tM\t260\tM/S\t80\t254\tKMH", 14, 130},
        {"zone back heading", "LOX00\tN\t470646\tE\t0153153\t0\tM\t260\tM/S\t80\t254\tKMH", 15, 40},
        {"zone first corner 255", "LOXX0\tN\t470700\tE\t0153400\t0\tM\t260\tM/S\t255\t254\tKMH", 15, 128},
        {"zone speed", "LOXX0\tN\t470700\tE\t0153400\t0\tM\t260\tM/S\t255\t254\tKMH", 16, 254},
        {"zone name 4th", "LOX00\tN\t470646\tE\t0153153\t0\tM\t260\tM/S\t80\t254\tKMH", 5, '0'},
        {"zone name 5th", "LOX07\tN\t470646\tE\t0153153\t0\tM\t260\tM/S\t80\t254\tKMH", 13, '7'},
    };
    for (const ByteCase& c : cases) {
        const auto r = Build(Shown(c.record));
        ASSERT_EQ(r.outcome, LiftPacketOutcome::Ok) << c.what;
            EXPECT_EQ(static_cast<unsigned char>(r.packet[c.byteNumber - 1]), c.value) << c.what;
        std::uint8_t x = 5;
        for (size_t i = 0; i < 24; ++i) x ^= static_cast<std::uint8_t>(r.packet[i]);
        EXPECT_EQ(static_cast<std::uint8_t>(r.packet[24]), x) << c.what;
    }
}

TEST(LiftPacket, SouthAndWestAreTwosComplement)
{
    const auto r = Build(Shown("A1.ALP\tS\t473015\tw\t0000000\t0\tM\t0\tM/S\t0\t0\tKMH"));
    ASSERT_EQ(r.outcome, LiftPacketOutcome::Ok);
    // 47°30.25' S is -285025: 9F A6 FB. A zero longitude stays zero whatever the letter.
    EXPECT_EQ(r.packet.substr(5, 6), std::string("\x9F\xA6\xFB\0\0\0", 6));
}

TEST(LiftPacket, RefusesWhatDoesNotFit)
{
    struct Case {
        const char* what;
        const char* record;
        LiftPacketOutcome outcome;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"seconds 60", "A1.ALP\tN\t471560\tE\t0133020\t0\tM\t2\tM/S\t270\t15\tKMH", LiftPacketOutcome::BadLatitude,
         {"Keine gültigen Sekundeneingaben", "Ungülitge N/S Koordinaten !"}},
        {"short latitude", "A1.ALP\tN\t47153\tE\t0133020\t0\tM\t2\tM/S\t270\t15\tKMH", LiftPacketOutcome::BadLatitude,
         {"Ungülitge N/S Koordinaten !"}},
        {"short longitude", "A1.ALP\tN\t471530\tE\t01330\t0\tM\t2\tM/S\t270\t15\tKMH", LiftPacketOutcome::InputError, {}},
        {"altitude over a byte", "A1.ALP\tN\t471530\tE\t0133020\t6400\tM\t2\tM/S\t270\t15\tKMH",
         LiftPacketOutcome::InputError, {}},
        {"negative climb", "A1.ALP\tN\t471530\tE\t0133020\t0\tM\t-1\tM/S\t270\t15\tKMH", LiftPacketOutcome::InputError, {}},
        {"climb not a number", "A1.ALP\tN\t471530\tE\t0133020\t0\tM\tx\tM/S\t270\t15\tKMH", LiftPacketOutcome::InputError,
         {}},
        {"FPM over a byte", "A1.ALP\tN\t471530\tE\t0133020\t0\tM\t9000\tFPM\t270\t15\tKMH", LiftPacketOutcome::InputError,
         {}},
        {"knots over a byte", "A1.ALP\tN\t471530\tE\t0133020\t0\tM\t2\tM/S\t270\t70\tKTS", LiftPacketOutcome::InputError,
         {}},
        {"direction 512", "A1.ALP\tN\t471530\tE\t0133020\t0\tM\t2\tM/S\t512\t15\tKMH", LiftPacketOutcome::InputError, {}},
        // The instrument would read these as positions in the south and west.
        {"90 degrees north", "A1.ALP\tN\t900000\tE\t0133020\t0\tM\t2\tM/S\t270\t15\tKMH", LiftPacketOutcome::InputError,
         {}},
        {"180 degrees east", "A1.ALP\tN\t471530\tE\t1800000\t0\tM\t2\tM/S\t270\t15\tKMH", LiftPacketOutcome::InputError,
         {}},
        {"185 degrees west", "A1.ALP\tN\t471530\tW\t1850000\t0\tM\t2\tM/S\t270\t15\tKMH", LiftPacketOutcome::InputError,
         {}},
    };
    for (const Case& c : cases) {
        dz::CollectingReporter rep;
        const auto r = dz::BuildLiftPacket(Shown(c.record), rep);
        EXPECT_EQ(r.outcome, c.outcome) << c.what;
        EXPECT_EQ(rep.messages, c.messages) << c.what;
    }
}

TEST(LiftPacket, IdentifierOfThreeFillsTheNameAlone)
{
    LiftFields f = Shown("A1.ALP\tN\t471530\tE\t0133020\t1500\tM\t2\tM/S\t270\t15\tKMH");
    f.ken = "ABC";
    const auto r = Build(f);
    EXPECT_EQ(std::string(r.packet.begin() + 1, r.packet.begin() + 5), std::string("ABC\0", 4));
    EXPECT_EQ(r.packet[12], '\0');
}

TEST(LiftDownload, FrameFields)
{
    std::string frame = Bytes(kA1Frame);
    frame[19] = 31; // speed byte 31: 15.5 rounds to 16
    frame[17] = 25; // climb 2.5
    EXPECT_EQ(*dz::LiftRecordFromFrame(frame, ','), "A1.ALP\tN\t471530\tE\t133020\t1500\tM\t2,5\tM/S\t270\t16\tKMH\t");
    frame[19] = 29; // 14.5 rounds to 14
    frame[17] = 0;
    frame[9] = frame[10] = frame[11] = 0;
    EXPECT_EQ(*dz::LiftRecordFromFrame(frame, '.'), "A1.ALP\tN\t000000\tE\t133020\t1500\tM\t0\tM/S\t270\t14\tKMH\t");
}

TEST(LiftDownload, ZeroNameBytesAreKeptAndTheRecordReadsBack)
{
    std::string frame = Bytes(kA1Frame);
    frame[6] = 0; // identifier "A" and a zero byte
    const auto rec = dz::LiftRecordFromFrame(frame, ',');
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->substr(0, 7), std::string("A\0.ALP\t", 7));
    const auto r = Build(Shown(*rec));
    EXPECT_EQ(Hex(dz::LiftFrame(r.packet)).substr(0, 24), std::string(kA1Frame).substr(0, 24).replace(18, 2, "00"));
}

TEST(LiftDownload, AnyLengthIsReadWithinTheFrame)
{
    const std::string full = Bytes(kA1Frame);
    for (size_t n = 0; n <= full.size() + 10; ++n) {
        std::string frame = n <= full.size() ? full.substr(0, n) : full + std::string(n - full.size(), '\xff');
        const auto rec = dz::LiftRecordFromFrame(frame, ',');
        EXPECT_EQ(rec.has_value(), n >= 20) << n;
    }
}

TEST(LiftAnswer, FourBytesOfAcknowledgementAreEnough)
{
    using V = dz::AnswerVerdict;
    const std::pair<const char*, V> cases[] = {
        {"", V::NoAnswer},       {"@@O", V::NoAnswer},        {"@@OK", V::Acknowledged},
        {"@@OK\r\n", V::Acknowledged}, {"@@NO\r\n", V::NotAcknowledged}, {"xx@@OK", V::NotAcknowledged},
    };
    for (const auto& [answer, verdict] : cases) EXPECT_EQ(dz::JudgeAnswer(answer, dz::kLiftAckLength), verdict) << answer;
}

} // namespace

namespace {

// Whatever the page accepts is read back into the same fields and sent as the same packet:
// random entries in the seconds form, as a pilot could type them.
TEST(LiftRoundTrip, InsertedRecordsReadBackAndSendTheSame)
{
    std::uint32_t seed = 12345;
    auto rnd = [&seed](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    auto text = [&](const char* pool, size_t maxLen) {
        std::string s;
        const size_t len = rnd(static_cast<std::uint32_t>(maxLen + 1));
        for (size_t i = 0; i < len; ++i) s += pool[rnd(static_cast<std::uint32_t>(std::strlen(pool)))];
        return s;
    };
    auto pick = [&](std::initializer_list<const char*> words) { return std::string(words.begin()[rnd(words.size())]); };
    auto position = [&](int degreeDigits, int maxDegrees) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%0*u%02u%02u", degreeDigits, rnd(maxDegrees + 1), rnd(60), rnd(60));
        return std::string(buf);
    };
    int accepted = 0;
    for (int i = 0; i < 3000; ++i) {
        LiftFields f;
        f.ken = text("AZ09xy", 5);
        f.name = f.ken.size() >= 3 ? "" : text("ALPq7", 3);
        f.ns = pick({"N", "n", "S", "s"});
        f.ow = pick({"E", "e", "W", "w"});
        f.lat = position(2, 89);
        f.lon = position(rnd(2) ? 3 : 2, 99);
        f.hohe = std::to_string(rnd(7000));
        f.hoheUnit = pick({"M", "FT", "m", "ft"});
        f.aufstieg = pick({"0", "2", "2,5", "0.3", "12", "300"});
        f.aufstiegUnit = pick({"M/S", "FPM"});
        f.richtung = std::to_string(rnd(359));
        f.speed = std::to_string(rnd(130));
        f.speedUnit = pick({"KMH", "KTS", "MPH", "kmh"});
        dz::SilentReporter quiet;
        const dz::LiftInsert ins = dz::MakeLiftRecord(f, quiet);
        if (!ins.ok()) continue;
        ++accepted;
        dz::CollectingReporter rep;
        LiftFields back;
        dz::ShowLift(ins.record, back, rep);
        ASSERT_TRUE(rep.messages.empty()) << ins.record;
        ASSERT_EQ(back.ken, f.ken) << ins.record;
        ASSERT_EQ(back.name, f.name) << ins.record;
        ASSERT_EQ(back.lat, f.lat) << ins.record;
        ASSERT_EQ(back.lon, f.lon) << ins.record;
        const auto sent = dz::BuildLiftPacket(f, quiet);
        const auto again = dz::BuildLiftPacket(back, quiet);
        ASSERT_EQ(sent.outcome, again.outcome) << ins.record;
        ASSERT_EQ(sent.packet, again.packet) << ins.record;
    }
    EXPECT_GT(accepted, 100); // the generator still reaches the interesting part
}

TEST(LiftFile, ReceivedRecordsWithZeroBytesSurviveSaveAndLoad)
{
    std::string frame = Bytes(kA1Frame);
    frame[6] = 0;
    const std::string received = *dz::LiftRecordFromFrame(frame, ',');
    const std::string zone = "LOX00\tN\t470646\tE\t0153153\t0\tM\t260\tM/S\t80\t254\tKMH";
    dz::PointList list;
    list.Replace({received, ";Zone Graz", zone, ""});
    list.SetCurrentIndex(2);
    list.MarkCurrent();
    const std::string path = ::testing::TempDir() + "/zero-bytes.lft";
    dz::CollectingReporter rep;
    ASSERT_TRUE(dz::SaveListFile(path, list, rep));
    const dz::ListFileRead read = dz::ReadListFile(path);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.lines, list.Lines());
    EXPECT_EQ(BuildFromLine(read.lines[0]), BuildFromLine(received));
    std::remove(path.c_str());
}

} // namespace

namespace {

TEST(LiftDownload, NameBytesThatWouldBreakTheLineBecomeUnderscores)
{
    std::string frame = Bytes(kA1Frame);
    frame[5] = '.';  // in the identifier a dot would move the name
    frame[7] = '\t';
    frame[8] = ';';
    frame[16] = '\n';
    EXPECT_EQ(dz::LiftRecordFromFrame(frame, ',')->substr(0, 7), "_1.___\t");
    frame[7] = '.'; // in the name a dot is harmless
    EXPECT_EQ(dz::LiftRecordFromFrame(frame, ',')->substr(0, 7), "_1..__\t");
}

} // namespace
