#include "serial/comthread.h"

#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace dzserial {

std::size_t InputQueue::Take(std::string& out, std::size_t max)
{
    const std::size_t n = std::min(max, Size());
    out.assign(bytes_, head_, n);
    head_ += n;
    if (head_ == bytes_.size()) {
        Clear();
    } else if (head_ >= 65536 && head_ * 2 >= bytes_.size()) {
        bytes_.erase(0, head_);
        head_ = 0;
    }
    return n;
}

} // namespace dzserial

using dzserial::RunState;

TComThread::TComThread(TComPort& port, int fd)
    : port_(port)
    , fd_(fd)
    , sync_(port.SyncMethod())
    , discardNull_(port.DiscardNull())
    , shared_(port.shared_)
    , state_(std::make_shared<RunState>())
{
    state_->stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state_->stopFd < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (...) {
        ::close(state_->stopFd);
        throw;
    }
}

TComThread::~TComThread()
{
    Stop();
    ::close(state_->stopFd);
}

void TComThread::Stop()
{
    {
        std::lock_guard lock(state_->mutex);
        state_->stop = true;
    }
    state_->cv.notify_all();
    const std::uint64_t one = 1;
    (void)!::write(state_->stopFd, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
}

void TComThread::Run()
{
    pollfd fds[2] = {{fd_, POLLIN, 0}, {state_->stopFd, POLLIN, 0}};
    for (;;) {
        const int r = ::poll(fds, 2, -1);
        if (r < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents != 0) break;
        if (fds[0].revents == 0) continue;
        if (fds[0].revents & POLLNVAL) break;
        bool grew = false, ended = false;
        Drain(grew, ended);
        // A hang-up or error with nothing to read would wake poll forever: stop watching.
        if (!grew && (fds[0].revents & (POLLHUP | POLLERR))) ended = true;
        if (grew) Dispatch();
        if (ended) break;
        std::lock_guard lock(state_->mutex);
        if (state_->stop) break;
    }
    state_->watching = false;
}

void TComThread::Drain(bool& grew, bool& ended)
{
    // Bounded per wake so a sender at full speed cannot keep the event from being raised.
    char buf[16384];
    std::size_t total = 0;
    while (total < 4 * sizeof buf) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0) {
            std::size_t kept = std::size_t(n);
            if (discardNull_) kept = std::size_t(std::remove(buf, buf + n, '\0') - buf);
            if (kept > 0) {
                std::lock_guard lock(shared_->mutex);
                shared_->queue.Append(buf, kept);
                grew = true;
            }
            total += std::size_t(n);
            if (std::size_t(n) < sizeof buf) return;
            continue;
        }
        if (n == 0) {
            ended = true; // the other end is gone (pseudo-terminal master closed)
            return;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) ended = true; // EIO, ENXIO: unplugged
        return;
    }
}

void TComThread::Dispatch()
{
    if (sync_ == smNone) {
        // Nobody on this thread could catch it, and an escaping exception ends the program.
        try {
            port_.DispatchRxChar();
        } catch (...) {
        }
        return;
    }
    auto state = state_;
    auto done = std::make_shared<bool>(false); // guarded by state->mutex
    TComPort* port = &port_;
    {
        std::lock_guard lock(state->mutex);
        if (state->stop) return;
    }
    QMetaObject::invokeMethod(
        shared_->context.get(),
        [state, done, port] {
            {
                std::lock_guard lock(state->mutex);
                if (state->stop) return; // the port was closed meanwhile: drop it
            }
            // Release the event thread however the handler ends: an exception goes on to the
            // application's own handler, the port keeps working.
            struct Release {
                RunState& s;
                bool& d;
                ~Release()
                {
                    {
                        std::lock_guard lock(s.mutex);
                        d = true;
                    }
                    s.cv.notify_all();
                }
            } release {*state, *done};
            port->DispatchRxChar(); // may Close() the port: Stop() does not need us
        },
        Qt::QueuedConnection);
    if (sync_ == smWindowSync) return;
    std::unique_lock lock(state->mutex);
    state->cv.wait(lock, [&] { return *done || state->stop; });
}
