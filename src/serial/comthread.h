#pragma once
// The event thread of an open port and the state it shares with the port. Private to
// src/serial.
#include "serial/comport.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace dzserial {

// Bytes drained from the device and not yet taken by ReadText. Guarded by mutex.
class InputQueue {
public:
    std::size_t Size() const { return bytes_.size() - head_; }
    void Append(const char* p, std::size_t n) { bytes_.append(p, n); }
    std::size_t Take(std::string& out, std::size_t max);
    void Clear()
    {
        bytes_.clear();
        head_ = 0;
    }

private:
    std::string bytes_;
    std::size_t head_ = 0; // taken bytes are dropped lazily, so partial reads stay cheap
};

struct PortShared {
    std::mutex mutex;
    InputQueue queue;
    // Lives in the thread that created the port: hand-overs are queued calls on it, and any
    // still queued when the port dies are dropped with it.
    std::unique_ptr<QObject> context;
};

// One run of the event thread, from Open() to Close(). A hand-over queued on the owning
// thread holds this and does nothing once stop is set.
struct RunState {
    std::mutex mutex;
    std::condition_variable cv;
    bool stop = false;
    int stopFd = -1; // eventfd that wakes the thread out of poll
    std::atomic<bool> watching {true};
};

} // namespace dzserial

class TComThread {
public:
    // Starts watching fd; throws std::system_error when the thread or eventfd cannot be made.
    TComThread(TComPort& port, int fd);
    ~TComThread(); // stops and joins
    TComThread(const TComThread&) = delete;
    TComThread& operator=(const TComThread&) = delete;

    // Ends the thread and waits for it. Safe from the owning thread at any time, also while
    // the thread waits for a hand-over and from inside a handler.
    void Stop();
    bool Watching() const { return state_->watching.load(); }

private:
    void Run();
    void Drain(bool& grew, bool& ended);
    // Hands the received-data event to the port's owning thread (or runs it here with smNone).
    void Dispatch();

    TComPort& port_;
    int fd_;
    TSyncMethod sync_;
    bool discardNull_;
    std::shared_ptr<dzserial::PortShared> shared_;
    std::shared_ptr<dzserial::RunState> state_;
    std::thread thread_;
};
