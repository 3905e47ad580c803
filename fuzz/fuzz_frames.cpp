// Received waypoint and lift frames, and the hex text the command line reads frames from.
// Beyond no crash: a record made from a frame sends as a packet with a right check byte, and that
// packet, received again, makes the same record; hex text and bytes convert both ways unchanged.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "points/frames.h"
#include "points/liftpacket.h"
#include "points/liftrecord.h"
#include "points/waypoint.h"

namespace {

void Waypoint(std::string_view frame)
{
    const std::optional<std::string> record = dz::WaypointRecordFromFrame(frame);
    DZ_FUZZ_CHECK(record.has_value() == (dz::FrameInBuffer(frame, dz::kWaypointFrameSignature).size() >= 28));
    if (!record) return;
    dzfuzz::CheckingReporter rep;
    const dz::WaypointFields f = dz::ReadWaypointRecord(*record, rep);
    const std::optional<std::string> packet = dz::WaypointPacket(f, rep);
    if (!packet) return;
    DZ_FUZZ_CHECK(packet->size() == dz::kWaypointPacketSize);
    DZ_FUZZ_CHECK(dz::XorCheck(*packet) == 0); // the check byte makes the whole packet XOR to 0
    const std::string sent = dz::WaypointFrame(*packet);
    DZ_FUZZ_CHECK(sent.size() == 31 && sent.compare(0, 2, "@@") == 0);
    // A record read without a complaint sends the frame it came from (an unknown symbol is
    // reported and goes out as the first symbol).
    if (rep.count == 0) DZ_FUZZ_CHECK(dz::WaypointRecordFromFrame(sent) == record);
}

void Lift(std::string_view buffer)
{
    const std::optional<std::string> record = dz::LiftRecordFromFrame(buffer, ',');
    const std::string_view frame = dz::FrameInBuffer(buffer, dz::kLiftFrameSignature);
    if (!record) return;
    dzfuzz::CheckingReporter rep;
    dz::LiftFields f;
    dz::ShowLift(*record, f, rep);
    const dz::LiftPacketResult r = dz::BuildLiftPacket(f, rep);
    if (r.outcome != dz::LiftPacketOutcome::Ok) return;
    DZ_FUZZ_CHECK(r.packet.size() == dz::kLiftPacketSize);
    // The check byte covers the frame's two letters and the packet up to itself.
    DZ_FUZZ_CHECK((dz::XorCheck("LI") ^ dz::XorCheck(std::string_view(r.packet).substr(0, 25))) == 0);
    const std::string sent = dz::LiftFrame(r.packet);
    DZ_FUZZ_CHECK(sent.size() == 33 && sent.compare(0, 4, "@@LI") == 0);
    // Sending caps climb and speed at 254 (255 never leaves this program), so a frame holding
    // 255 there comes back one step lower; everything else comes back as received.
    const auto byteAt = [frame](size_t position) { return static_cast<uint8_t>(frame[position - 1]); };
    // A zero byte ends a name in its entry field, as it always did. A latitude beyond 90 degrees
    // (seven digits) is sent cut to six: reported, left to the lift code.
    if (rep.count == 0 && byteAt(18) != 255 && byteAt(20) != 255 &&
        record->find('\0') == std::string::npos && f.lat.size() <= 6)
        DZ_FUZZ_CHECK(dz::LiftRecordFromFrame(sent, ',') == record);
}

void Hex(std::string_view text)
{
    const std::string pairs = dz::HexPairs(text);
    DZ_FUZZ_CHECK(pairs.size() == (text.empty() ? 0 : 3 * text.size() - 1));
    DZ_FUZZ_CHECK(dz::ParseHexPairs(pairs) == std::string(text));
    if (const std::optional<std::string> bytes = dz::ParseHexPairs(text)) {
        DZ_FUZZ_CHECK(dz::ParseHexPairs(dz::HexPairs(*bytes)) == bytes);
        DZ_FUZZ_CHECK(bytes->size() <= text.size() / 2);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Waypoint(bytes);
    Lift(bytes);
    Hex(bytes);
    const dz::AnswerVerdict v = dz::JudgeAnswer(bytes, dz::kWaypointAckLength);
    DZ_FUZZ_CHECK((v == dz::AnswerVerdict::Acknowledged) ==
                  (size >= 5 && bytes.substr(0, 4) == dz::kAcknowledgement));
    return 0;
}
