// Waypoint commands: a packet from a record and back, and the upload and download of a list.
// Records are Windows-1252 bytes in arguments, on stdout and in files; messages go to stderr.
#include <csignal>
#include <cstdio>
#include <string>

#include "cli.h"
#include "core/cp1252.h"
#include "points/frames.h"
#include "points/listfile.h"
#include "points/pointlist.h"
#include "points/waypoint.h"
#include "serial/comport.h"
#include "serial/pointtransfer.h"

namespace dzcli {
namespace {

volatile std::sig_atomic_t g_stop = 0;
extern "C" void OnStop(int) { g_stop = 1; }

// A record whose answer is not an acknowledgement goes out again, this many times in all.
constexpr int kTries = 3;

// Options shared by the two transfer commands: --port PATH and one file.
struct TransferArgs {
    std::string device, file;
    int idleSeconds = 5;
};

int ParseTransferArgs(const std::string& cmd, const Args& args, bool idleOption, TransferArgs& out)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--port" && hasValue) out.device = args[++i];
        else if (idleOption && a == "--idle-exit" && hasValue) {
            if (!ParsePortSeconds(args[++i], out.idleSeconds)) return UsageError(cmd + ": bad --idle-exit " + args[i]);
        } else if (!a.empty() && a[0] == '-') return UsageError(cmd + ": bad option " + a);
        else if (out.file.empty()) out.file = a;
        else return UsageError(cmd + ": more than one file");
    }
    if (out.device.empty()) return UsageError(cmd + ": no --port");
    if (out.file.empty()) return UsageError(cmd + ": no file");
    return kOk;
}

void DeviceLost(const TComPort& port) { PrintError(port.DevicePath() + ": Verbindung zum Gerät unterbrochen"); }

} // namespace

int SendPoints(const PointKind& kind, const Args& args)
{
    TransferArgs a;
    if (const int rc = ParseTransferArgs(kind.sendCommand, args, false, a); rc != kOk) return rc;
    const dz::ListFileRead file = dz::ReadListFile(a.file);
    if (!file.ok) {
        PrintError(file.error);
        return kUsage;
    }
    std::size_t total = 0;
    for (const std::string& line : file.lines)
        if (!line.empty() && line[0] != ';') ++total;

    TComPort port;
    port.SetSyncMethod(smNone);
    if (!OpenPortDevice(port, a.device)) return kUsage;
    std::signal(SIGINT, OnStop);
    std::signal(SIGTERM, OnStop);
    StderrReporter rep;
    const std::string one = kind.one;
    std::size_t sent = 0;
    const std::string progress = " von " + std::to_string(total);
    try {
        for (const std::string& line : file.lines) {
            // "Senden" steps over comment and empty lines without sending.
            if (line.empty() || line[0] == ';') continue;
            if (g_stop) {
                Say("Abgebrochen nach " + std::to_string(sent) + progress + " " + kind.dative);
                return kNoFlight;
            }
            std::string name;
            const std::optional<std::string> frame = kind.frameOf(line, rep, name);
            if (!frame) {
                Say(one + " " + std::to_string(sent + 1) + " (" + name + ") nicht gesendet");
                return kNoFlight;
            }
            for (int attempt = 1;; ++attempt) {
                const dz::SendOutcome out = dz::SendFrameAndJudge(port, *frame, kind.ackLength);
                if (!out.complete) {
                    Say(dz::kWaypointSendFailed);
                    return kNoFlight;
                }
                if (out.deviceLost) {
                    DeviceLost(port);
                    return kUsage;
                }
                if (out.full) {
                    Say(dz::PointReceptionFullMessage());
                    Say(std::to_string(sent) + progress + " " + kind.dative + " gesendet");
                    return kNoFlight;
                }
                if (out.verdict == dz::AnswerVerdict::Acknowledged) break;
                if (out.verdict == dz::AnswerVerdict::NoAnswer) {
                    Say(dz::kNoAnswerMessage);
                    Say(std::to_string(sent) + progress + " " + kind.dative + " gesendet");
                    return kNoFlight;
                }
                // Any other answer ends the waiting; the same point may go out again.
                if (attempt == kTries) {
                    Say(one + " " + name + " nach " + std::to_string(kTries) + " Versuchen nicht bestätigt");
                    return kNoFlight;
                }
                Say("Keine Bestätigung, " + one + " " + name + " wird noch einmal gesendet");
            }
            ++sent;
            Say(one + " " + std::to_string(sent) + progress + " gesendet: " + name);
        }
    } catch (const EComPort& e) {
        ReportPortError(port, e);
        PrintError(port.DevicePath());
        return kUsage;
    }
    return kOk;
}

int ReceivePoints(const PointKind& kind, const Args& args)
{
    TransferArgs a;
    if (const int rc = ParseTransferArgs(kind.receiveCommand, args, true, a); rc != kOk) return rc;

    TComPort port;
    port.SetSyncMethod(smNone);
    if (!OpenPortDevice(port, a.device)) return kUsage;
    std::signal(SIGINT, OnStop);
    std::signal(SIGTERM, OnStop);
    Say("Empfangsbereit");

    dz::PointList list;
    std::size_t received = 0;
    auto onFrame = [&](const std::string& frame) {
        const std::optional<std::string> record = kind.recordOf(frame);
        if (!record) {
            Say(dz::kInvalidFrameMessage);
            return;
        }
        list.UnmarkCurrent();
        list.InsertBeforeCurrent(*record);
        list.MarkCurrent();
        ++received;
        Say(std::string(kind.one) + " " + std::to_string(received) + " empfangen: " + kind.receivedName(*record));
    };
    dz::ReceiveEnd end = dz::ReceiveEnd::Idle;
    int rc = kOk;
    try {
        end = dz::ReceiveFrames(port, onFrame, a.idleSeconds * 1000, dz::kAcknowledgement, dz::kPointQuietMs,
                                [] { return g_stop != 0; });
    } catch (const EComPort& e) {
        ReportPortError(port, e);
        PrintError(port.DevicePath());
        rc = kUsage;
    }
    port.Close();
    if (end == dz::ReceiveEnd::DeviceLost) {
        DeviceLost(port);
        rc = kUsage;
    } else if (end == dz::ReceiveEnd::Stopped) {
        rc = 130;
    } else if (end == dz::ReceiveEnd::Full) {
        Say(dz::PointReceptionFullMessage());
        rc = kNoFlight;
    }
    // Nothing received: an existing file is not replaced by an empty list.
    if (received == 0) {
        Say(std::string("Keine ") + kind.plural + " empfangen");
        return rc == kOk ? kNoFlight : rc;
    }
    StderrReporter rep;
    if (!dz::SaveListFile(a.file, list, rep)) return kUsage;
    Say(std::to_string(received) + " " + kind.plural + " gespeichert in " + a.file);
    return rc;
}

int WaypointPacket(const Args& args)
{
    if (args.size() != 1) return UsageError("waypoint-packet: give one RECORD");
    StderrReporter rep;
    const dz::WaypointFields fields = dz::ReadWaypointRecord(args[0], rep);
    const std::optional<std::string> packet = dz::WaypointPacket(fields, rep);
    if (!packet) {
        Say(dz::kWaypointSendFailed);
        return kNoFlight;
    }
    std::printf("%s\n", dz::HexPairs(dz::WaypointFrame(*packet)).c_str());
    return kOk;
}

int WaypointRecord(const Args& args)
{
    if (args.size() != 1) return UsageError("waypoint-record: give one HEX argument");
    const std::optional<std::string> bytes = dz::ParseHexPairs(args[0]);
    if (!bytes) return UsageError("waypoint-record: HEX must be pairs of hex digits");
    const std::optional<std::string> record = dz::WaypointRecordFromFrame(*bytes);
    if (!record) {
        Say(dz::kInvalidFrameMessage);
        return kNoFlight;
    }
    std::fwrite(record->data(), 1, record->size(), stdout);
    std::fputs("\r\n", stdout);
    return kOk;
}


namespace {

const PointKind kWaypointKind{
    "send-waypoints", "receive-waypoints", "Wegpunkt", "Wegpunkten", "Wegpunkte", dz::kWaypointAckLength,
    [](const std::string& line, dz::Reporter& rep, std::string& name) -> std::optional<std::string> {
        const dz::WaypointFields fields = dz::ReadWaypointRecord(line, rep);
        name = dz::Cp1252ToUtf8(fields.name);
        const std::optional<std::string> packet = dz::WaypointPacket(fields, rep);
        if (!packet) {
            Say(dz::kWaypointSendFailed);
            return std::nullopt;
        }
        return dz::WaypointFrame(*packet);
    },
    [](const std::string& frame) { return dz::WaypointRecordFromFrame(frame); },
    [](const std::string& record) { return dz::Cp1252ToUtf8(record.substr(0, 11)); }};

} // namespace

int SendWaypoints(const Args& args)
{
    return SendPoints(kWaypointKind, args);
}

int ReceiveWaypoints(const Args& args)
{
    return ReceivePoints(kWaypointKind, args);
}

} // namespace dzcli
