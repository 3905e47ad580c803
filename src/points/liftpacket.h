#pragma once
// The lift point as the instrument exchanges it: a 27-byte packet framed as "@@LI" packet CR LF,
// answered with "@@OK".
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/reporter.h"
#include "points/liftrecord.h"

namespace dz {

inline constexpr std::size_t kLiftPacketSize = 27;

enum class LiftPacketOutcome {
    Ok,
    BadLatitude, // "Ungülitge N/S Koordinaten !" was shown; nothing is sent
    InputError   // a text that is not a number or a value that does not fit its byte
};

struct LiftPacketResult {
    LiftPacketOutcome outcome = LiftPacketOutcome::Ok;
    std::string packet; // kLiftPacketSize bytes when Ok
};

// The packet "Se&nden" builds from the fields (not from the line's text). Messages that come
// before the outcome (the seconds message, the latitude message) go to rep; for InputError the
// caller shows kWaypointSendFailed ("Übertragungsfehler oder Eingabedatenfehler"), as it also
// does for a write error.
LiftPacketResult BuildLiftPacket(const LiftFields& fields, Reporter& rep);

// "@", "@", "L", "I", the packet, CR, LF: 33 bytes.
std::string LiftFrame(std::string_view packet);

// The record the download makes of a received frame (the TransferBuffer as collected: four
// header bytes, the packet, CR LF, maybe cut short, followed by more, or after noise that
// FrameInBuffer skips). Climb tenths are written with decimalSeparator. Empty when the frame is
// too short to read ("Ungültige Daten !", kInvalidFrameMessage).
std::optional<std::string> LiftRecordFromFrame(std::string_view frame, char decimalSeparator);

// Tab stops (points) of the list view set by "&Aufwinde", so received records line up.
inline constexpr std::array<int, 11> kLiftTabStops = {40, 50, 90, 100, 140, 165, 190, 210, 240, 270, 290};

// The answer to a sent lift packet is judged by JudgeAnswer(answer, kLiftAckLength): "@@OK" at
// its start acknowledges. Any other answer of four or more bytes ends the waiting without a
// message, as for waypoints, so "Se&nden" works again.

} // namespace dz
