#pragma once
// What waypoint and lift transfers share: the frame around a packet, its check byte, the
// acknowledgement and how an answer is judged, and the hex form the command line uses.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dz {

inline constexpr std::string_view kWaypointFrameHeader = "@@";
inline constexpr std::string_view kLiftFrameHeader = "@@LI";
inline constexpr std::string_view kFrameEnd = "\r\n";
// Both sides acknowledge a packet with these four characters; the instrument follows them
// with CR LF.
inline constexpr std::string_view kAcknowledgement = "@@OK";

// Exclusive or of the bytes: the check byte of a packet.
std::uint8_t XorCheck(std::string_view bytes);

// Where a received frame begins. Line noise that came just ahead of a frame, within the quiet
// time that ends it, would shift every field and make a wrong record of a good frame: when the
// buffer does not begin with the frame's signature but holds it further on, the bytes before it
// are dropped. Anything else is read as it stands.
inline constexpr std::string_view kWaypointFrameSignature = "@@WP";
inline constexpr std::string_view kLiftFrameSignature = kLiftFrameHeader;
std::string_view FrameInBuffer(std::string_view buffer, std::string_view signature);

// header + packet + CR LF, as written to the line.
std::string FrameOf(std::string_view header, std::string_view packet);

enum class AnswerVerdict {
    Acknowledged,    // begins with @@OK and is long enough
    NoAnswer,        // fewer than four characters: nothing (or a fragment) came back
    NotAcknowledged, // anything else
};

// A waypoint answer must hold more than four characters ("@@OK" alone is not enough); a lift
// answer needs only the four.
inline constexpr std::size_t kWaypointAckLength = 5;
inline constexpr std::size_t kLiftAckLength = 4;

AnswerVerdict JudgeAnswer(std::string_view answer, std::size_t minAckLength);

// Counts what one waypoint or lift reception takes against kMaxPointReceptionBytes. The
// window and the command line feed it every block they read; past the bound the reception
// stops, the points received before it stay, and the run that crossed it is dropped.
class PointReceptionBound {
public:
    // A reception (or the answer to a sent record) begins: nothing taken yet.
    void Restart()
    {
        taken_ = 0;
        stopped_ = false;
    }
    // Counts block and appends it to frame, keeping at most keep bytes there (the rest of a
    // quiet period is never read). False when the block took the reception past the bound,
    // and for every block after that until Restart(): the caller stops the reception.
    bool Take(std::string& frame, std::string_view block, std::size_t keep = std::string::npos);
    bool Stopped() const { return stopped_; }
    std::size_t Taken() const { return taken_; }

private:
    std::size_t taken_ = 0;
    bool stopped_ = false;
};

// What the user is told when a waypoint or lift reception went past the bound (German, UTF-8).
std::string PointReceptionFullMessage();

// "40 40 57": upper-case hex pairs separated by single blanks.
std::string HexPairs(std::string_view bytes);
// Hex pairs with or without blanks (either case); empty when anything else is in the text or
// a digit is left over.
std::optional<std::string> ParseHexPairs(std::string_view text);

} // namespace dz
