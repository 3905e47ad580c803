// The waypoint commands of dazovu-cli as a user runs them: the built binary, real files, and
// over pseudo-terminals either the simulator or a test playing the instrument byte by byte.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <vector>

#include "background_process.h"
#include "core/limits.h"
#include "points/frames.h"
#include "pty_fixture.h"
#include "simulator_fixture.h"
#include "testutil.h"

namespace {

const QString kCli = DZ_BIN_DIR "/dazovu-cli";

const std::string kHomebase = "HOMEBASE___\tAT\tH\tN\t473015\tE\t0133020\t1250\tM";
const std::string kHomebaseFrameHex =
    "40 40 57 50 81 04 E2 48 4F 4D 45 42 41 53 45 5F 5F 5F 41 54 02 00 61 59 04 89 3C 01 BA 0D 0A";
const std::string kSecond = "ZWEITER___X\tDE\tT\tS\t101010\tW\t1201010\t1000\tft";

using Outcome = dztest::CliOutcome;

bool Has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

QStringList Args(const std::vector<std::string>& args)
{
    QStringList out;
    // Records are Windows-1252 bytes on the command line, as a shell passes them.
    for (const std::string& a : args) out << QString::fromLocal8Bit(a.c_str());
    return out;
}

QProcessEnvironment PinnedLocale()
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("LC_ALL", "C.UTF-8");
    return e;
}

// A command started in the background; finish() waits for it.
class Command : public dztest::BackgroundProcess {
public:
    explicit Command(const std::vector<std::string>& args) : BackgroundProcess(kCli, Args(args), PinnedLocale()) {}
    bool waitForStderr(const std::string& part) { return BackgroundProcess::waitForStderr(part, 20000); }
    Outcome finish(int timeoutMs = 60000) { return BackgroundProcess::finish(timeoutMs); }
};

Outcome Cli(const std::vector<std::string>& args) { return Command(args).finish(); }

TEST(WaypointPacketCommand, PrintsTheFrameOrRefusesWithTheWindowsMessages)
{
    const Outcome ok = Cli({"waypoint-packet", kHomebase});
    EXPECT_EQ(ok.code, 0) << ok.err;
    EXPECT_EQ(ok.out, kHomebaseFrameHex + "\n");

    struct Case {
        const char* what;
        std::string record;
        std::string err;
    };
    const std::vector<Case> refused{
        {"a name of 8 characters", "HOMEBASE\tAT\tH\tN\t473015\tE\t0133020\t1250\tM",
         "Übertragungsfehler oder Eingabedatenfehler\n"},
        {"seconds above 59", "HOMEBASE___\tAT\tH\tN\t473060\tE\t0133020\t1250\tM",
         "Keine gültigen Sekundeneingaben\nÜbertragungsfehler oder Eingabedatenfehler\n"},
        {"an unreadable latitude letter", "HOMEBASE___\tAT\tH\tX\t473015\tE\t0133020\t1250\tM",
         "Kann die Koordinatenzuordnung  N/S nicht lesen !\nÜbertragungsfehler oder Eingabedatenfehler\n"},
        {"a comment line", ";" + kHomebase, "Übertragungsfehler oder Eingabedatenfehler\n"},
        {"92 degrees north, which the instrument reads as south", "HOMEBASE___\tAT\tH\tN\t924827\tE\t0133020\t1250\tM",
         "Übertragungsfehler oder Eingabedatenfehler\n"},
    };
    for (const Case& c : refused) {
        const Outcome r = Cli({"waypoint-packet", c.record});
        EXPECT_EQ(r.code, 1) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
    }
    EXPECT_EQ(Cli({"waypoint-packet"}).code, 2);
    EXPECT_EQ(Cli({"waypoint-packet", kHomebase, kHomebase}).code, 2);
}

TEST(WaypointRecordCommand, ReadsReceivedBytesAsTheDownloadDoes)
{
    std::string packed;
    for (char c : kHomebaseFrameHex)
        if (c != ' ') packed += c;
    for (const std::string& hex : {kHomebaseFrameHex, packed}) {
        const Outcome r = Cli({"waypoint-record", hex});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "HOMEBASE___\tAT\tH\tN\t473015\tE\t133020\t1250\tM\r\n");
    }
    // Cut short: 20 characters is no record; 28 are enough.
    const Outcome cut = Cli({"waypoint-record", kHomebaseFrameHex.substr(0, 20 * 3 - 1)});
    EXPECT_EQ(cut.code, 1);
    EXPECT_EQ(cut.out, "");
    EXPECT_EQ(cut.err, "Ungültige Daten !\n");
    EXPECT_EQ(Cli({"waypoint-record", kHomebaseFrameHex.substr(0, 28 * 3 - 1)}).code, 0);
    for (const char* bad : {"4", "40 4G", "zz"}) EXPECT_EQ(Cli({"waypoint-record", bad}).code, 2) << bad;
}

// The simulator at the far end of a pseudo-terminal.
class WaypointsWithSimulator : public dztest::SimulatorFixture {
protected:
    std::string link() const { return path("com1"); }
};

TEST_F(WaypointsWithSimulator, SendsEveryRecordSteppingOverCommentsAndEmptyLines)
{
    dztest::WriteFile(path("l.wpt"), kHomebase + "\r\n;Kommentar\r\n\r\n" + kSecond + "\r\n\r\n");
    const Outcome r = Cli({"send-waypoints", "--port", link(), path("l.wpt")});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.err, "Wegpunkt 2 von 2 gesendet: ZWEITER___X")) << r.err;
    ASSERT_TRUE(waitFor("received waypoint 2")) << log;
    EXPECT_TRUE(Has(log, "received waypoint 1 check ok: HOMEBASE___\tAT\tH\tN\t473015\tE\t133020\t1250\tM\n")) << log;
    EXPECT_TRUE(Has(log, "received waypoint 2 check ok: ZWEITER___X\tDE\tT\tS\t101010\tW\t1201010\t305\tM\n")) << log;
}

TEST_F(WaypointsWithSimulator, AnAnswerThatIsNoAcknowledgementSendsTheSameRecordAgain)
{
    dztest::WriteFile(path("l.wpt"), kHomebase + "\r\n" + kSecond + "\r\n");
    command("answer wrong 2");
    ASSERT_TRUE(waitFor("answer wrong 2"));
    const Outcome r = Cli({"send-waypoints", "--port", link(), path("l.wpt")});
    EXPECT_EQ(r.code, 0) << r.err;
    ASSERT_TRUE(waitFor("received waypoint 4")) << log;
    EXPECT_EQ(count(": HOMEBASE___"), 3) << log; // two refusals, then the acknowledgement
    EXPECT_EQ(count(": ZWEITER___X"), 1) << log;

    command("answer wrong");
    ASSERT_TRUE(waitFor("answer wrong\n"));
    const Outcome never = Cli({"send-waypoints", "--port", link(), path("l.wpt")});
    EXPECT_EQ(never.code, 1);
    EXPECT_TRUE(Has(never.err, "nach 3 Versuchen nicht bestätigt")) << never.err;
    ASSERT_TRUE(waitFor("received waypoint 7")) << log;
    EXPECT_EQ(count(": HOMEBASE___"), 6) << log;
}

TEST_F(WaypointsWithSimulator, NoAnswerStopsWithTheTransferMessage)
{
    dztest::WriteFile(path("l.wpt"), kHomebase + "\r\n" + kSecond + "\r\n");
    command("answer none");
    ASSERT_TRUE(waitFor("answer none"));
    const Outcome r = Cli({"send-waypoints", "--port", link(), path("l.wpt")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(Has(r.err, "Übertragungsfehler !\n0 von 2 Wegpunkten gesendet")) << r.err;
    ASSERT_TRUE(waitFor("received waypoint 1")) << log;
    EXPECT_EQ(count("received waypoint"), 1) << log; // nothing after the unanswered record
}

TEST_F(WaypointsWithSimulator, ReceivesAListAndSavesItAsTheSaveCommandWould)
{
    dztest::WriteFile(path("l.wpt"), kHomebase + "\r\n;Kommentar\r\n" + kSecond + "\r\n");
    Command rx({"receive-waypoints", "--port", link(), path("out.wpt"), "--idle-exit", "5"});
    ASSERT_TRUE(waitFor("opened")) << log;
    command("send-waypoints " + path("l.wpt"));
    ASSERT_TRUE(waitFor("sent 2 waypoints")) << log;
    const Outcome r = rx.finish();
    EXPECT_EQ(r.code, 0) << r.err;
    // Records as the download makes them, the empty current line at the end, no mark.
    EXPECT_EQ(dztest::ReadFile(path("out.wpt")),
              "HOMEBASE___\tAT\tH\tN\t473015\tE\t133020\t1250\tM\r\n"
              "ZWEITER___X\tDE\tT\tS\t101010\tW\t1201010\t305\tM\r\n\r\n");
    // What was received goes out again as the same frames.
    const Outcome again = Cli({"send-waypoints", "--port", link(), path("out.wpt")});
    EXPECT_EQ(again.code, 0) << again.err;
    ASSERT_TRUE(waitFor("received waypoint 2")) << log;
    EXPECT_TRUE(Has(log, "received waypoint 1 check ok: HOMEBASE___\tAT\tH\tN\t473015\tE\t133020\t1250\tM\n")) << log;
}

// A test playing the instrument byte by byte.
class WaypointsWithInstrument : public ::testing::Test {
protected:
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    QTemporaryDir dir;
    dztest::Instrument kv;
};

TEST_F(WaypointsWithInstrument, AnEightCharacterNameIsRefusedWithNothingWritten)
{
    dztest::WriteFile(path("l.wpt"), "HOMEBASE\tAT\tH\tN\t473015\tE\t0133020\t1250\tM\r\n");
    const Outcome r = Cli({"send-waypoints", "--port", kv.slavePath(), path("l.wpt")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(Has(r.err, "Übertragungsfehler oder Eingabedatenfehler")) << r.err;
    EXPECT_EQ(kv.readUntil([](const std::string& s) { return !s.empty(); }, 500), "");
}

std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 3) bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

TEST_F(WaypointsWithInstrument, EveryFrameIsAcknowledgedBeforeItIsReadAndBadOnesAreReported)
{
    Command rx({"receive-waypoints", "--port", kv.slavePath(), path("out.wpt"), "--idle-exit", "4"});
    ASSERT_TRUE(rx.waitForStderr("Empfangsbereit")); // the port is open: nothing written now is flushed
    kv.write(std::string(20, 'x')); // a frame cut short: acknowledged all the same
    EXPECT_EQ(kv.readUntil([](const std::string& s) { return s.size() >= 4; }), "@@OK");
    kv.write(FromHex(kHomebaseFrameHex));
    EXPECT_EQ(kv.readUntil([](const std::string& s) { return s.size() >= 4; }), "@@OK");
    const Outcome r = rx.finish();
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.err, "Ungültige Daten !")) << r.err;
    EXPECT_EQ(dztest::ReadFile(path("out.wpt")), "HOMEBASE___\tAT\tH\tN\t473015\tE\t133020\t1250\tM\r\n\r\n");
}

TEST_F(WaypointsWithInstrument, UnplugDuringReceiveSaysWhichDeviceAndKeepsWhatCame)
{
    Command rx({"receive-waypoints", "--port", kv.slavePath(), path("out.wpt"), "--idle-exit", "60"});
    ASSERT_TRUE(rx.waitForStderr("Empfangsbereit"));
    kv.write(FromHex(kHomebaseFrameHex));
    EXPECT_EQ(kv.readUntil([](const std::string& s) { return s.size() >= 4; }), "@@OK");
    ASSERT_TRUE(rx.waitForStderr("Wegpunkt 1 empfangen"));
    kv.hangUp();
    const Outcome r = rx.finish();
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(Has(r.err, kv.slavePath())) << r.err;
    EXPECT_EQ(dztest::ReadFile(path("out.wpt")), "HOMEBASE___\tAT\tH\tN\t473015\tE\t133020\t1250\tM\r\n\r\n");
}

TEST_F(WaypointsWithInstrument, UnplugWhileAwaitingTheAnswerSaysWhichDevice)
{
    dztest::WriteFile(path("l.wpt"), kHomebase + "\r\n" + kSecond + "\r\n");
    Command tx({"send-waypoints", "--port", kv.slavePath(), path("l.wpt")});
    EXPECT_EQ(kv.readUntil([](const std::string& s) { return s.size() >= 31; }), FromHex(kHomebaseFrameHex));
    kv.hangUp();
    const Outcome r = tx.finish();
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(Has(r.err, kv.slavePath())) << r.err;
    EXPECT_FALSE(Has(r.err, "ZWEITER")) << r.err;
}

TEST_F(WaypointsWithInstrument, AFloodingLineStopsEitherReceptionAtTheBoundAndKeepsWhatCameBefore)
{
    struct Case {
        const char* command;
        std::string frame;
        const char* told;
    };
    const Case cases[] = {
        {"receive-waypoints", FromHex(kHomebaseFrameHex), "Wegpunkt 1 empfangen"},
        {"receive-lifts", std::string("@@LI\x81" "A1AL", 9) + std::string(22, '\0') + "\r\n", "Aufwind 1 empfangen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string out = path("out.lst");
        Command rx({c.command, "--port", kv.slavePath(), out, "--idle-exit", "60"});
        ASSERT_TRUE(rx.waitForStderr("Empfangsbereit"));
        kv.write(c.frame);
        EXPECT_EQ(kv.readUntil([](const std::string& s) { return s.size() >= 4; }), "@@OK");
        ASSERT_TRUE(rx.waitForStderr(c.told));
        // The rest of the bound and one byte more, never waiting for an acknowledgement.
        const std::size_t rest = dz::kMaxPointReceptionBytes - c.frame.size() + 1;
        EXPECT_EQ(kv.write(std::string(rest, 'x'), 30000), rest);
        const Outcome r = rx.finish();
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_TRUE(Has(r.err, dz::PointReceptionFullMessage())) << r.err;
        EXPECT_TRUE(Has(r.err, "1 " + std::string(c.command == std::string("receive-lifts") ? "Aufwinde" : "Wegpunkte") +
                                   " gespeichert")) << r.err;
        const std::string file = dztest::ReadFile(out);
        EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 2) << file; // the point and the end line
        kv.flush();
    }
}

TEST_F(WaypointsWithInstrument, AnAnswerThatFloodsStopsTheSendAtTheBound)
{
    dztest::WriteFile(path("l.wpt"), kHomebase + "\r\n" + kSecond + "\r\n");
    Command tx({"send-waypoints", "--port", kv.slavePath(), path("l.wpt")});
    EXPECT_EQ(kv.readUntil([](const std::string& s) { return s.size() >= 31; }), FromHex(kHomebaseFrameHex));
    const std::size_t flood = dz::kMaxPointReceptionBytes + 1;
    EXPECT_EQ(kv.write("@@OK" + std::string(flood - 4, 'x'), 30000), flood);
    const Outcome r = tx.finish();
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_TRUE(Has(r.err, dz::PointReceptionFullMessage())) << r.err;
    EXPECT_TRUE(Has(r.err, "0 von 2 Wegpunkten gesendet")) << r.err;
}

TEST_F(WaypointsWithInstrument, NothingReceivedLeavesAnExistingListAlone)
{
    dztest::WriteFile(path("out.wpt"), kHomebase + "\r\n");
    const Outcome r = Cli({"receive-waypoints", "--port", kv.slavePath(), path("out.wpt"), "--idle-exit", "1"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(Has(r.err, "Keine Wegpunkte empfangen")) << r.err;
    EXPECT_EQ(dztest::ReadFile(path("out.wpt")), kHomebase + "\r\n");
}

} // namespace
