#pragma once
// Waypoint and lift transfers over the serial port component, without an event loop: the
// command line's way of doing what the pages do with their 200 ms quiet-line timers. One frame
// is sent and its answer judged once the line has been quiet; received frames are acknowledged
// one by one until the instrument stops sending.
//
// The port must be open with its event thread running and SyncMethod smNone (set before
// Open()), so that received bytes queue up while these functions wait, and a device that goes
// away (unplugged adapter, closed pseudo-terminal) is noticed. OnRxChar is not used.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "points/frames.h"
#include "serial/comport.h"

namespace dz {

// A transfer step ends when the line has been quiet this long.
inline constexpr int kPointQuietMs = 200;

// Collects what arrives until quietMs have passed without a byte, counted from the call and
// anew from every block. Keeps at most maxBytes (later bytes are read and dropped, as only the
// first frame counts); deviceLost when the device went away meanwhile; full when more than
// kMaxPointReceptionBytes came without a quiet line (it never would: the line floods). Raises
// EComPort when the port cannot be read.
struct Collected {
    std::string bytes;
    bool deviceLost = false;
    bool full = false;
};
Collected CollectUntilQuiet(TComPort& port, int quietMs, std::size_t maxBytes = 4096);

// Hands the frame to the port one byte per write, as the instrument expects. Returns the
// number of bytes the port took (fewer when a write timed out). Raises EComPort when a write
// fails.
std::size_t WriteFrame(TComPort& port, std::string_view frame);

struct SendOutcome {
    AnswerVerdict verdict = AnswerVerdict::NoAnswer;
    std::string answer;
    bool complete = false;   // every byte of the frame went out
    bool deviceLost = false; // the device went away while the answer was awaited
    bool full = false;       // the answer flooded past kMaxPointReceptionBytes
};

// Discards stale input, writes the frame and judges the answer collected until the line has
// been quiet for quietMs (minAckLength: kWaypointAckLength or kLiftAckLength). Nothing is
// awaited when the frame did not go out whole.
SendOutcome SendFrameAndJudge(TComPort& port, std::string_view frame, std::size_t minAckLength,
                              int quietMs = kPointQuietMs);

enum class ReceiveEnd {
    Idle,       // no byte came for idleMs since the start or since the last frame
    Stopped,    // stop() said so
    DeviceLost, // the device went away (a frame cut by it is still handed on, unacknowledged)
    Full,       // more than kMaxPointReceptionBytes came: the line floods (the run that crossed
                // the bound is dropped; PointReceptionFullMessage() says so)
};

// Waits for frames, at most kMaxPointReceptionBytes in all. A frame ends when the line has been quiet for quietMs; it is acknowledged
// at once with ack, before it is examined, then handed to onFrame as it was collected.
// stop (optional) is asked between looks at the line. Raises EComPort when the port fails
// (a frame whose acknowledgement could not be written is handed on first).
ReceiveEnd ReceiveFrames(TComPort& port, const std::function<void(const std::string&)>& onFrame, int idleMs,
                         std::string_view ack = kAcknowledgement, int quietMs = kPointQuietMs,
                         const std::function<bool()>& stop = {});

} // namespace dz
