// Lift point and zone commands: a packet from a record and back, the upload and download of a
// lift list, and the zone points of the ZONE page. Records are Windows-1252 bytes in arguments,
// on stdout and in files; messages go to stderr.
#include <clocale>
#include <cstdio>

#include "cli.h"
#include "core/cp1252.h"
#include "points/frames.h"
#include "points/liftpacket.h"
#include "points/liftrecord.h"
#include "points/waypoint.h"
#include "points/zone.h"

namespace dzcli {
namespace {

// The point name of a record, readable on a UTF-8 terminal.
std::string NameOf(const dz::LiftFields& f)
{
    return dz::Cp1252ToUtf8(f.name.empty() ? f.ken : f.ken + "." + f.name);
}

char DecimalSeparator()
{
    const std::lconv* lc = std::localeconv();
    return lc && lc->decimal_point && lc->decimal_point[0] ? lc->decimal_point[0] : '.';
}

void PrintRecord(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputs("\r\n", stdout);
}

// NAME:LETTER:LAT:LETTER:LON; the name is whatever stands before the last four parts, so a
// name may hold a colon.
bool ParseCorner(const std::string& spec, dz::CornerFields& f)
{
    std::string parts[4];
    std::string rest = spec;
    for (int i = 3; i >= 0; --i) {
        const size_t colon = rest.rfind(':');
        if (colon == std::string::npos) return false;
        parts[i] = rest.substr(colon + 1);
        rest.erase(colon);
    }
    f.name = rest;
    f.hemisphere = parts[0];
    f.latitude = parts[1];
    f.eastWest = parts[2];
    f.longitude = parts[3];
    return true;
}

} // namespace

int LiftPacketCommand(const Args& args)
{
    if (args.size() != 1) return UsageError("lift-packet: one RECORD expected");
    StderrReporter rep;
    dz::LiftFields fields; // the unit boxes as the page starts
    dz::ShowLift(args[0], fields, rep);
    const dz::LiftPacketResult r = dz::BuildLiftPacket(fields, rep);
    if (r.outcome == dz::LiftPacketOutcome::BadLatitude) return kNoFlight;
    if (r.outcome != dz::LiftPacketOutcome::Ok) {
        rep.message(dz::kWaypointSendFailed);
        return kNoFlight;
    }
    std::printf("%s\n", dz::HexPairs(dz::LiftFrame(r.packet)).c_str());
    return kOk;
}

int LiftRecordCommand(const Args& args)
{
    if (args.size() != 1) return UsageError("lift-record: one HEX argument expected");
    const auto bytes = dz::ParseHexPairs(args[0]);
    if (!bytes) return UsageError("lift-record: not hex pairs: " + args[0]);
    const auto record = dz::LiftRecordFromFrame(*bytes, DecimalSeparator());
    if (!record) {
        StderrReporter().message(dz::kInvalidFrameMessage);
        return kNoFlight;
    }
    PrintRecord(*record);
    return kOk;
}

int ZoneCommand(const Args& args)
{
    std::string preset;
    bool seconds = false;
    std::vector<dz::CornerFields> corners;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--preset" && hasValue) {
            preset = args[++i];
            if (preset != "graz" && preset != "hochgreit") return UsageError("zone: unknown preset " + preset);
        } else if (a == "--form" && hasValue) {
            const std::string& form = args[++i];
            if (form != "dm" && form != "dms") return UsageError("zone: --form is dm or dms");
            seconds = form == "dms";
        } else if (a == "--corner" && hasValue) {
            dz::CornerFields f;
            if (!ParseCorner(args[++i], f)) return UsageError("zone: corner is NAME:LETTER:LAT:LETTER:LON: " + args[i]);
            corners.push_back(f);
        } else {
            return UsageError("zone: bad argument " + a);
        }
    }

    StderrReporter rep;
    dz::ZoneSession page;
    dz::CornerFields shown = page.Enter();
    if (preset == "graz") shown = page.PresetGraz(shown);
    else if (preset == "hochgreit") shown = page.PresetHochgreit(shown);
    dz::StoreResult stored;
    for (dz::CornerFields typed : corners) {
        typed.secondsForm = seconds; // "dddmmss" clicked before typing
        shown = page.Next(typed, rep, &stored);
        if (stored.outcome == dz::StoreOutcome::NotANumber) return kNoFlight;
    }
    const dz::ZoneRun run = page.Finish(shown, rep, &stored);
    if (stored.outcome == dz::StoreOutcome::NotANumber) return kNoFlight;
    for (const std::string& line : run.lines) PrintRecord(line);
    return kOk;
}

namespace {

// Built per command: one set of fields serves the whole list, so the unit boxes keep their choice.
PointKind LiftKind()
{
    return PointKind{
        "send-lifts", "receive-lifts", "Aufwind", "Aufwinden", "Aufwinde", dz::kLiftAckLength,
        [fields = dz::LiftFields()](const std::string& line, dz::Reporter& rep,
                                    std::string& name) mutable -> std::optional<std::string> {
            dz::ShowLift(line, fields, rep);
            name = NameOf(fields);
            const dz::LiftPacketResult packet = dz::BuildLiftPacket(fields, rep);
            if (packet.outcome != dz::LiftPacketOutcome::Ok) {
                if (packet.outcome == dz::LiftPacketOutcome::InputError) Say(dz::kWaypointSendFailed);
                return std::nullopt;
            }
            return dz::LiftFrame(packet.packet);
        },
        [separator = DecimalSeparator()](const std::string& frame) {
            return dz::LiftRecordFromFrame(frame, separator);
        },
        [](const std::string& record) { return dz::Cp1252ToUtf8(record.substr(0, record.find('\t'))); }};
}

} // namespace

int SendLifts(const Args& args)
{
    return SendPoints(LiftKind(), args);
}

int ReceiveLifts(const Args& args)
{
    return ReceivePoints(LiftKind(), args);
}

} // namespace dzcli
