#pragma once
// The waypoint record, its fields on the WPT page, and the 27-byte packet exchanged with the
// instrument.
//
// A record is one list line of nine TAB-separated fields: name, country code, symbol, latitude
// letter, latitude, longitude letter, longitude, altitude, altitude unit; positions in the
// seconds form. Example: HOMEBASE___ AT H N 473015 E 0133020 1250 M (TABs between).
// Texts of records and fields are Windows-1252 bytes; messages are UTF-8.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/reporter.h"
#include "geo/coordinates.h"

namespace dz {

// The page's entry fields as texts. A selection box reads "" when nothing is selected.
struct WaypointFields {
    std::string name;       // Edit15
    std::string country;    // Edit14
    std::string symbol;     // CB_1: one of kWaypointSymbols, or ""
    std::string northSouth; // CB_WPTNS: "N", "S" or ""
    std::string latitude;   // Edit1: position digits
    std::string eastWest;   // CB_WPTOW: "W", "E" or ""
    std::string longitude;  // Edit2: position digits
    std::string altitude;   // Edit10: as typed
    std::string unit;       // CB_2: "M", "ft" or ""

    // The fields as the page starts.
    static WaypointFields PageStart();
    bool operator==(const WaypointFields&) const = default;
};

// Symbols in the order of CB_1; the position is the instrument's code.
inline constexpr std::array<std::string_view, 7> kWaypointSymbols = {"+", "X", "H", "T", "O", "-", "TPT"};

// Tab stops of the list view while it shows waypoints, in points, so the fields line up.
inline constexpr std::array<int, 11> kWaypointTabStops = {70, 90, 120, 130, 170, 180, 220, 250, 280, 290, 300};

// Messages the waypoint functions raise or their callers show.
inline constexpr const char* kWaypointSendFailed = "Übertragungsfehler oder Eingabedatenfehler";
inline constexpr const char* kNoAnswerMessage = "Übertragungsfehler !";
inline constexpr const char* kInvalidFrameMessage = "Ungültige Daten !";

// ShowWaypoint's reading of a list line into the fields (all fields start empty). A line of 4
// characters or fewer fills nothing; a ";" stops the reading; an unknown symbol is reported and
// reading goes on; an unreadable letter is reported and ends the reading; an unreadable unit is
// reported. A line holding a NUL byte cannot be shown: "Ungültige Daten :" and the line.
WaypointFields ReadWaypointRecord(std::string_view line, Reporter& reporter);

// Insertion: the checks in order, each refusal with its message and no record. On a refused
// symbol or unit that field is emptied in fields, as the page does. With the minutes form
// selected the positions are stored converted to the seconds form.
std::optional<std::string> MakeWaypointRecord(WaypointFields& fields, PositionForm form, Reporter& reporter);

inline constexpr std::size_t kWaypointPacketSize = 27;

// "&Senden": the packet built from the fields (not from the stored record). Empty when the
// fields cannot be encoded; the caller then shows kWaypointSendFailed. The only message raised
// here is that of seconds above 59.
std::optional<std::string> WaypointPacket(const WaypointFields& fields, Reporter& reporter);

// "@@", the packet, CR LF: 31 bytes.
std::string WaypointFrame(std::string_view packet);

// The download: the record line built from a received frame as it stands in the reception
// buffer ("@@", 27 bytes, CR LF; only the first frame is read, the check byte is not verified,
// noise ahead of the frame is skipped: FrameInBuffer).
// Empty when the buffer is too short to hold the fields; the caller shows kInvalidFrameMessage.
std::optional<std::string> WaypointRecordFromFrame(std::string_view buffer);

} // namespace dz
