// The command line's own reading of hex and record arguments: waypoint-packet, waypoint-record,
// lift-packet, lift-record and zone, run through the program's dispatch with what they print
// captured. The first byte picks the command; the rest, split at zero bytes (which no argument
// can hold), are its words.
// Beyond no crash: exit code 0, 1 or 2; nothing on stdout unless 0; messages are UTF-8 lines
// without control characters; a packet prints as its frame in hex with a right check byte and
// reads back as the record its fields make; a record printed from a frame sends again and comes
// back the same wherever the frame readers promise it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/cli.h"
#include "fuzz_check.h"
#include "geo/units.h"
#include "points/frames.h"
#include "points/liftpacket.h"
#include "points/liftrecord.h"
#include "points/record.h"
#include "points/waypoint.h"

namespace {

using dzcli::Args;

struct Printed {
    int rc = 0;
    std::string out, err;
};

std::string ReadAll(int fd)
{
    struct stat st {};
    DZ_FUZZ_CHECK(::fstat(fd, &st) == 0);
    std::string s(static_cast<size_t>(st.st_size), '\0');
    DZ_FUZZ_CHECK(::pread(fd, s.data(), s.size(), 0) == static_cast<ssize_t>(s.size()));
    return s;
}

bool AsksForHelp(const Args& args)
{
    for (const std::string& a : args) {
        if (a == "--") return false;
        if (a == "--help" || a == "-h") return true;
    }
    return false;
}

// Every byte printed on stderr: valid UTF-8, whole lines, no empty one, no control character
// (C0, DEL, C1) that could move or rewrite the user's terminal line.
void CheckMessages(const std::string& err)
{
    DZ_FUZZ_CHECK(dzfuzz::IsUtf8(err));
    if (err.empty()) return;
    DZ_FUZZ_CHECK(err.back() == '\n' && err.front() != '\n' && err.find("\n\n") == std::string::npos);
    for (size_t i = 0; i < err.size(); ++i) {
        const auto c = static_cast<unsigned char>(err[i]);
        DZ_FUZZ_CHECK((c >= 0x20 || c == '\n') && c != 0x7F);
        if (c == 0xC2 && i + 1 < err.size()) DZ_FUZZ_CHECK(static_cast<unsigned char>(err[i + 1]) >= 0xA0);
    }
}

// Runs one command as main() does after making the application (none of these needs one).
// stdout is caught at its descriptor, so whatever way a command writes is seen; stderr at its
// stream only, so that descriptor 2 stays the real one for sanitizer and fuzzer reports.
Printed Cli(const std::string& cmd, const Args& args)
{
    static const int outFd = ::memfd_create("fuzz_cli-stdout", MFD_CLOEXEC);
    DZ_FUZZ_CHECK(outFd >= 0);
    std::fflush(stdout);
    const int realOut = ::dup(1);
    DZ_FUZZ_CHECK(realOut >= 0 && ::ftruncate(outFd, 0) == 0 && ::lseek(outFd, 0, SEEK_SET) == 0);
    char* errText = nullptr;
    size_t errSize = 0;
    FILE* const errStream = ::open_memstream(&errText, &errSize);
    DZ_FUZZ_CHECK(errStream != nullptr);
    FILE* const realErr = stderr;

    ::dup2(outFd, 1);
    stderr = errStream;
    Printed p;
    bool threw = false;
    try {
        const std::optional<int> help = dzcli::AnswerHelp(cmd, args);
        p.rc = help ? *help : dzcli::RunCommand(cmd, args);
    } catch (...) {
        threw = true; // main() would end with terminate()
    }
    std::fflush(stdout);
    stderr = realErr;
    ::dup2(realOut, 1);
    ::close(realOut);
    std::fclose(errStream);
    p.err.assign(errText, errSize);
    std::free(errText);
    p.out = ReadAll(outFd);

    DZ_FUZZ_CHECK(!threw);
    DZ_FUZZ_CHECK(p.rc == dzcli::kOk || p.rc == dzcli::kNoFlight || p.rc == dzcli::kUsage);
    if (p.rc != dzcli::kOk) DZ_FUZZ_CHECK(p.out.empty());
    CheckMessages(p.err);
    if (AsksForHelp(args)) {
        DZ_FUZZ_CHECK(p.rc == dzcli::kOk && p.err.empty() && p.out.starts_with("usage: dazovu-cli"));
    } else if (p.rc == dzcli::kUsage) {
        DZ_FUZZ_CHECK(p.err.starts_with("dazovu-cli: " + cmd + ": "));
        DZ_FUZZ_CHECK(p.err.find("\nusage: dazovu-cli COMMAND") != std::string::npos);
    }
    return p;
}

// The bytes of a frame printed as `pairs` upper-case hex pairs and a line end.
std::string FramePrinted(const std::string& out, size_t pairs)
{
    DZ_FUZZ_CHECK(out.size() == 3 * pairs && out.back() == '\n');
    const std::optional<std::string> bytes = dz::ParseHexPairs(std::string_view(out).substr(0, out.size() - 1));
    DZ_FUZZ_CHECK(bytes && dz::HexPairs(*bytes) + "\n" == out);
    return *bytes;
}

// One record line ended by CR LF, the way records are written.
std::string RecordPrinted(const std::string& out)
{
    DZ_FUZZ_CHECK(out.size() >= 2 && out.ends_with("\r\n"));
    const std::string record = out.substr(0, out.size() - 2);
    DZ_FUZZ_CHECK(record.find_first_of("\r\n") == std::string::npos);
    return record;
}

std::string Hex(const std::string& out) { return out.substr(0, out.size() - 1); }

// How a received frame's name and country bytes stand in its record.
std::string AsReceived(std::string_view text)
{
    std::string s(text);
    for (char& c : s)
        if (c == '\0' || c == '\t' || c == '\r' || c == '\n' || c == ';') c = '_';
    return s;
}

void WaypointPacket(const Args& args, const Printed& r)
{
    if (r.rc != dzcli::kOk || AsksForHelp(args)) return;
    const std::string frame = FramePrinted(r.out, dz::kWaypointFrameHeader.size() + dz::kWaypointPacketSize + 2);
    DZ_FUZZ_CHECK(frame.starts_with("@@WP\x81") && frame.ends_with("\r\n"));
    DZ_FUZZ_CHECK(dz::XorCheck(std::string_view(frame).substr(2, dz::kWaypointPacketSize)) == 0);

    // Read back as the download does, it gives the record of the fields the packet was made of.
    const Printed back = Cli("waypoint-record", {Hex(r.out)});
    DZ_FUZZ_CHECK(back.rc == dzcli::kOk && back.err.empty());
    const std::string record = RecordPrinted(back.out);
    dzfuzz::CheckingReporter rep, quiet;
    const dz::WaypointFields sent = dz::ReadWaypointRecord(args[0], rep);
    const dz::WaypointFields got = dz::ReadWaypointRecord(record, quiet);
    DZ_FUZZ_CHECK(quiet.count == 0);
    DZ_FUZZ_CHECK(got.name == AsReceived(std::string_view(sent.name).substr(0, 11)));
    DZ_FUZZ_CHECK(got.country == (sent.country.size() == 2 ? AsReceived(sent.country) : "__"));
    bool known = false;
    for (std::string_view s : dz::kWaypointSymbols) known = known || s == sent.symbol;
    DZ_FUZZ_CHECK(got.symbol == (known ? sent.symbol : "+"));
    const bool feet = sent.unit == "ft";
    const auto metres = dz::AltitudeMetres(*dz::ParseWholeNumber(sent.altitude),
                                           feet ? dz::AltitudeUnit::Feet : dz::AltitudeUnit::Metres);
    DZ_FUZZ_CHECK(got.altitude == std::to_string(metres) && got.unit == "M");

    // That record sends the same frame again, unless a byte of name or country could not stand
    // in it.
    if (AsReceived(std::string_view(frame).substr(7, 13)) == frame.substr(7, 13)) {
        const Printed again = Cli("waypoint-packet", {record});
        DZ_FUZZ_CHECK(again.rc == dzcli::kOk && again.err.empty() && again.out == r.out);
    }
}

// The frame a record command was given, when it printed a record; what it says otherwise is
// checked here for both kinds.
std::optional<std::string> FrameOfPrintedRecord(const Args& args, const Printed& r)
{
    if (args.size() != 1 || AsksForHelp(args)) return std::nullopt;
    const std::optional<std::string> frame = dz::ParseHexPairs(args[0]);
    DZ_FUZZ_CHECK((r.rc == dzcli::kUsage) == !frame);
    if (r.rc == dzcli::kNoFlight) DZ_FUZZ_CHECK(r.err == std::string(dz::kInvalidFrameMessage) + "\n");
    if (r.rc != dzcli::kOk) return std::nullopt;
    return frame;
}

void WaypointRecord(const Args& args, const Printed& r)
{
    const std::optional<std::string> frame = FrameOfPrintedRecord(args, r);
    if (!frame) return;
    const std::string record = RecordPrinted(r.out);
    DZ_FUZZ_CHECK(dz::WaypointRecordFromFrame(*frame) == record);
    // Sent again, the record comes back as it is, when it reads without a complaint.
    const Printed p = Cli("waypoint-packet", {record});
    DZ_FUZZ_CHECK(p.rc != dzcli::kUsage);
    if (p.rc != dzcli::kOk || !p.err.empty()) return;
    const Printed back = Cli("waypoint-record", {Hex(p.out)});
    DZ_FUZZ_CHECK(back.rc == dzcli::kOk && RecordPrinted(back.out) == record);
}

// A lift record printed from a frame, sent again with lift-packet, comes back the same where
// nothing is cut on the way: no complaint, climb and speed below 255 (sending caps them at
// 254), no zero byte (no argument holds one), a latitude of six digits at most.
void LiftRoundTrip(const std::string& frame, const std::string& record)
{
    if (record.find('\0') != std::string::npos) return;
    const auto byteAt = [&frame](size_t position) { return static_cast<uint8_t>(frame[position - 1]); };
    const Printed p = Cli("lift-packet", {record});
    DZ_FUZZ_CHECK(p.rc != dzcli::kUsage);
    dzfuzz::CheckingReporter rep;
    dz::LiftFields f;
    dz::ShowLift(record, f, rep);
    if (p.rc != dzcli::kOk || !p.err.empty() || byteAt(18) == 255 || byteAt(20) == 255 || f.lat.size() > 6) return;
    const Printed back = Cli("lift-record", {Hex(p.out)});
    DZ_FUZZ_CHECK(back.rc == dzcli::kOk && RecordPrinted(back.out) == record);
}

void LiftPacket(const Args& args, const Printed& r)
{
    if (r.rc != dzcli::kOk || AsksForHelp(args)) return;
    const std::string frame = FramePrinted(r.out, dz::kLiftFrameHeader.size() + dz::kLiftPacketSize + 2);
    DZ_FUZZ_CHECK(frame.starts_with("@@LI\x81") && frame.ends_with("\r\n"));
    // The check byte covers the frame's two letters and the packet up to itself.
    DZ_FUZZ_CHECK((dz::XorCheck("LI") ^ dz::XorCheck(std::string_view(frame).substr(4, 25))) == 0);
    const Printed back = Cli("lift-record", {Hex(r.out)});
    DZ_FUZZ_CHECK(back.rc == dzcli::kOk && back.err.empty());
    const std::string record = RecordPrinted(back.out);
    dzfuzz::CheckingReporter quiet;
    dz::LiftFields f;
    dz::ShowLift(record, f, quiet);
    DZ_FUZZ_CHECK(quiet.count == 0);
    LiftRoundTrip(frame, record);
}

void LiftRecord(const Args& args, const Printed& r)
{
    const std::optional<std::string> frame = FrameOfPrintedRecord(args, r);
    if (!frame) return;
    const std::string record = RecordPrinted(r.out);
    // The target keeps the C locale, whose decimal separator is '.'.
    DZ_FUZZ_CHECK(dz::LiftRecordFromFrame(*frame, '.') == record);
    LiftRoundTrip(*frame, record);
}

// Every zone line printed reads as a lift record without a complaint and can be sent.
void Zone(const Args& args, const Printed& r)
{
    if (r.rc != dzcli::kOk || AsksForHelp(args)) return;
    size_t at = 0;
    std::vector<std::string> lines;
    while (at < r.out.size()) {
        const size_t end = r.out.find("\r\n", at);
        DZ_FUZZ_CHECK(end != std::string::npos);
        lines.push_back(r.out.substr(at, end - at));
        at = end + 2;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        DZ_FUZZ_CHECK(!line.empty() && line.find_first_of("\r\n") == std::string::npos);
        dzfuzz::CheckingReporter rep;
        dz::LiftFields f;
        dz::ShowLift(line, f, rep);
        DZ_FUZZ_CHECK(rep.count == 0);
        // Sending every line would cost hundreds of runs per input: the first and the last.
        if (i == 0 || i + 1 == lines.size()) DZ_FUZZ_CHECK(Cli("lift-packet", {line}).rc == dzcli::kOk);
    }
}

struct Command {
    const char* name;
    void (*check)(const Args&, const Printed&);
};
constexpr Command kCommands[] = {
    {"waypoint-packet", WaypointPacket}, {"waypoint-record", WaypointRecord}, {"lift-packet", LiftPacket},
    {"lift-record", LiftRecord},         {"zone", Zone},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const Command& command = kCommands[data[0] % std::size(kCommands)];
    Args args;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    while (!rest.empty()) {
        const size_t end = rest.find('\0');
        args.emplace_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    const Printed r = Cli(command.name, args);
    command.check(args, r);
    return 0;
}
