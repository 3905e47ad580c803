#include "pty_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace dztest {

namespace {
[[noreturn]] void Fail(const char* what)
{
    throw std::runtime_error(std::string("pty: ") + what + ": " + std::strerror(errno));
}
} // namespace

Instrument::Instrument()
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0) Fail("posix_openpt");
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        ::close(master_);
        Fail("grantpt/unlockpt");
    }
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) != 0) {
        ::close(master_);
        Fail("ptsname_r");
    }
    slavePath_ = name;
    // A fresh slave is cooked (echo, line editing, CR/LF mapping): make it raw once so that
    // nothing the code under test does first can mangle bytes. Settings last while the master
    // stays open.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0) {
        ::close(master_);
        Fail("open slave");
    }
    termios t {};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    ::tcsetattr(slave, TCSANOW, &t);
    ::close(slave);
    flush();
}

Instrument::~Instrument() { hangUp(); }

std::size_t Instrument::write(const std::string& bytes, int timeoutMs)
{
    if (master_ < 0) return 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd p {master_, POLLOUT, 0};
        ::poll(&p, 1, int(left));
    }
    return done;
}

std::size_t Instrument::writePaced(const std::string& bytes, int baud, std::size_t blockSize)
{
    using Clock = std::chrono::steady_clock;
    if (blockSize == 0) blockSize = 1;
    const auto start = Clock::now();
    const double usPerByte = 10.0 * 1e6 / double(baud);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // Pacing the sender is the instrument's behaviour, not a test waiting for a result.
        std::this_thread::sleep_until(start + std::chrono::microseconds((long long)(done * usPerByte)));
        const std::size_t n = std::min(blockSize, bytes.size() - done);
        const std::size_t w = write(bytes.substr(done, n));
        done += w;
        if (w < n) break;
    }
    return done;
}

std::string Instrument::readAvailable()
{
    std::string out;
    if (master_ < 0) return out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, std::size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return out; // EAGAIN: nothing more; EIO: no slave open
    }
}

std::string Instrument::readUntil(const std::function<bool(const std::string&)>& pred, int timeoutMs)
{
    std::string got;
    QElapsedTimer t;
    t.start();
    for (;;) {
        got += readAvailable();
        if (pred(got) || t.elapsed() > timeoutMs) return got;
        if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pollfd p {master_, POLLIN, 0};
        ::poll(&p, 1, 2);
    }
}

void Instrument::flush()
{
    if (master_ < 0) return;
    ::tcflush(master_, TCIOFLUSH);
    readAvailable();
}

void Instrument::hangUp()
{
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

} // namespace dztest
