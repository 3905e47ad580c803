#include "serial/pointtransfer.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace dz {
namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

// How often the line is looked at: small against the 200 ms quiet time, idle for the CPU.
constexpr Ms kLook{5};

// Moves what is queued to out (keeping at most maxBytes); true when anything came.
bool Take(TComPort& port, std::string& out, std::size_t maxBytes)
{
    const int n = port.InputCount();
    if (n <= 0) return false;
    std::string block;
    port.ReadText(block, n);
    if (out.size() < maxBytes) out.append(block, 0, std::min(block.size(), maxBytes - out.size()));
    return !block.empty();
}

} // namespace

Collected CollectUntilQuiet(TComPort& port, int quietMs, std::size_t maxBytes)
{
    Collected c;
    PointReceptionBound bound;
    std::string block;
    Clock::time_point last = Clock::now();
    for (;;) {
        block.clear();
        if (Take(port, block, std::string::npos)) {
            if (!bound.Take(c.bytes, block, maxBytes)) {
                c.full = true;
                return c;
            }
            last = Clock::now();
        } else if (!port.Watching()) {
            c.deviceLost = true;
            return c;
        } else if (Clock::now() - last >= Ms(quietMs)) {
            return c;
        }
        std::this_thread::sleep_for(kLook);
    }
}

std::size_t WriteFrame(TComPort& port, std::string_view frame)
{
    std::size_t taken = 0;
    std::string one(1, '\0');
    for (char c : frame) {
        one[0] = c;
        taken += std::size_t(std::max(0, port.WriteText(one)));
    }
    return taken;
}

SendOutcome SendFrameAndJudge(TComPort& port, std::string_view frame, std::size_t minAckLength, int quietMs)
{
    SendOutcome out;
    std::string stale;
    while (Take(port, stale, 0)) {
    }
    out.complete = WriteFrame(port, frame) == frame.size();
    if (!out.complete) return out;
    Collected answer = CollectUntilQuiet(port, quietMs);
    out.deviceLost = answer.deviceLost;
    out.full = answer.full;
    out.answer = std::move(answer.bytes);
    out.verdict = JudgeAnswer(out.answer, minAckLength);
    return out;
}

ReceiveEnd ReceiveFrames(TComPort& port, const std::function<void(const std::string&)>& onFrame, int idleMs,
                         std::string_view ack, int quietMs, const std::function<bool()>& stop)
{
    // One frame is 31 or 33 bytes; whatever comes behind the first in one quiet period is
    // dropped by the readers anyway.
    constexpr std::size_t kKeep = 4096;
    PointReceptionBound bound;
    std::string frame, block;
    bool collecting = false;
    Clock::time_point last = Clock::now();
    for (;;) {
        if (stop && stop()) return ReceiveEnd::Stopped;
        block.clear();
        if (Take(port, block, std::string::npos)) {
            if (!bound.Take(frame, block, kKeep)) return ReceiveEnd::Full;
            collecting = true;
            last = Clock::now();
        } else if (!port.Watching()) {
            if (collecting) onFrame(frame);
            return ReceiveEnd::DeviceLost;
        } else if (collecting && Clock::now() - last >= Ms(quietMs)) {
            try {
                port.WriteText(std::string(ack));
            } catch (const EComPort&) {
                onFrame(frame); // received all the same: kept, though unacknowledged
                throw;
            }
            onFrame(frame);
            frame.clear();
            collecting = false;
            last = Clock::now();
        } else if (!collecting && Clock::now() - last >= Ms(idleMs)) {
            return ReceiveEnd::Idle;
        }
        std::this_thread::sleep_for(kLook);
    }
}

} // namespace dz
