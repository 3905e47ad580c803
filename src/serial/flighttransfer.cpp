#include "serial/flighttransfer.h"

#include <algorithm>

namespace dz {

std::size_t SendFlightText(TComPort& port, std::string_view buf, const UploadProgress& progress)
{
    const std::size_t total = UploadLength(buf);
    std::size_t taken = 0;
    std::string one(1, '\0');
    for (std::size_t i = 0; i < total; ++i) {
        one[0] = buf[i];
        // One character per write, as the instrument expects; a time-out returns 0 and the
        // character is simply lost, as on the real line.
        taken += static_cast<std::size_t>(std::max(0, port.WriteText(one)));
        if (progress && !progress(i + 1, total)) break;
    }
    return taken;
}

QuietLineReceiver::QuietLineReceiver(TComPort& port, int quietMs, QObject* parent)
    : QObject(parent), port_(port)
{
    quiet_.setSingleShot(true);
    quiet_.setInterval(quietMs);
    firstByte_.setSingleShot(true);
    connect(&quiet_, &QTimer::timeout, this, [this] { finish(true); });
    connect(&firstByte_, &QTimer::timeout, this, [this] {
        if (!started_) finish(false);
    });
}

QuietLineReceiver::~QuietLineReceiver()
{
    if (hooked_) port_.OnRxChar = nullptr;
}

void QuietLineReceiver::Start(int firstByteTimeoutMs)
{
    buffer_.clear();
    started_ = false;
    running_ = true;
    hooked_ = true;
    port_.OnRxChar = [this](TComPort*, int count) { rxChar(count); };
    if (firstByteTimeoutMs > 0) firstByte_.start(firstByteTimeoutMs);
}

void QuietLineReceiver::rxChar(int count)
{
    if (!running_) return;
    std::string block;
    try {
        port_.ReadText(block, count);
    } catch (const EComPort& e) {
        running_ = false;
        quiet_.stop();
        firstByte_.stop();
        // OnRxChar stays set: it is running right now; rxChar ignores calls once stopped.
        if (OnError) OnError(e);
        return;
    }
    buffer_ += block;
    started_ = true;
    firstByte_.stop();
    quiet_.start(); // restart: the full quiet time counts anew from this block
}

void QuietLineReceiver::finish(bool received)
{
    if (!running_) return;
    running_ = false;
    quiet_.stop();
    firstByte_.stop();
    port_.OnRxChar = nullptr; // called from a timer, never from inside OnRxChar
    hooked_ = false;
    if (OnFinished) OnFinished(received);
}

} // namespace dz
