// A flooding instrument on the WPT (or LIFT) page: the window after "&Wegpunkte" ("&Aufwinde")
// gets megabytes of frames over a pseudo-terminal, as fast as the line takes them, and this
// prints how far it went, where it stopped, the peak memory, the time taken and the worst delay
// of the window's event loop (a 10 ms timer's lateness) while it lasted.
//
//   bench_wptflood [--mode M] [--mb N] [--quiet-ms Q] [--lift] [--list N]
//     frames         valid frames back to back, never waiting for an acknowledgement (default)
//     garbage        bytes with no frame in them
//     endless        one frame header followed by an endless run without a line end
//     acked          one frame, then its "@@OK" awaited before the next, as the instrument does
//     acked-garbage  31 bytes of garbage, each awaiting its "@@OK"
//     idle           nothing for 15 s: the delays the machine itself causes, to compare
//   --mb N           megabytes to send (default 10)
//   --quiet-ms Q     the page's quiet time (default 200; "acked" at 200 ms needs 5 frames a second,
//                    so a short quiet time lets 10 MB go through in minutes: the work per frame
//                    is the same)
//   --list N         lines already in the list before the flood (only with the default quiet)
//
// Run by hand after a build; figures go to stdout, one per line.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <termios.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "app/interaction.h"
#include "app/mainwindow.h"
#include "points/frames.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// CPU time of the calling thread: a late tick with little of it was the machine's doing (the
// thread waited for a core), with much of it the window's own work.
qint64 ThreadCpuMs()
{
    timespec t {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

long RssKb(const char* key)
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    const std::size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, n) == 0) kb = std::atol(line + n + 1);
    std::fclose(f);
    return kb;
}

// Counts what the window says instead of opening boxes (a person would have to close them).
class Counting final : public dz::Interaction {
public:
    int messages = 0, errors = 0, beeps = 0;
    QString first;
    double firstAt = -1;
    Clock::time_point start = Clock::now();
    void note(const QString& t)
    {
        if (first.isEmpty()) {
            first = t;
            firstAt = Seconds(Clock::now() - start);
        }
    }
    void showMessage(QWidget*, const QString& t) override { ++messages, note(t); }
    void showError(QWidget*, const QString& t) override { ++errors, note(t); }
    bool askYesNo(QWidget*, const QString&, const QString&) override { return false; }
    dz::SaveAnswer saveFile(QWidget*, const dz::SaveRequest&) override { return {}; }
    dz::SaveAnswer openFile(QWidget*, const dz::SaveRequest&) override { return {}; }
    bool askText(QWidget*, const QString&, const QString&, QString&) override { return false; }
    void beep() override { ++beeps; }
    dz::PrintOutcome printPicture(const QImage&, const QString&) override { return {}; }
    dz::PrintOutcome printText(const QString&, const QString&) override { return {}; }
};

std::string WaypointFrameNo(unsigned i)
{
    char name[12];
    std::snprintf(name, sizeof name, "WP%09u", i % 1000000000u);
    std::string packet = std::string("WP\x81\x04\xE2", 5) + std::string(name, 11) + "AT" + '\x02' + '\0' +
                         std::string("\x61\x59\x04\x89\x3C\x01", 6);
    packet += char(dz::XorCheck(packet));
    return "@@" + packet + "\r\n";
}

std::string LiftFrameNo(unsigned i)
{
    char id[6];
    std::snprintf(id, sizeof id, "%05u", i % 100000u);
    std::string packet(27, '\0');
    packet[0] = '\x81';
    packet.replace(1, 4, id, 4);
    packet[12] = id[4];
    packet.replace(5, 6, "\x61\x59\x04\x89\x3C\x01", 6);
    packet[11] = 60;
    packet[13] = 20;
    packet[14] = char(135);
    packet[15] = 30;
    packet[26] = char(dz::XorCheck(packet.substr(0, 26)));
    return "@@LI" + packet + "\r\n";
}

struct Line {
    int master = -1;
    std::string slave;
    Line()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) || ::unlockpt(master)) std::exit(3);
        slave = ::ptsname(master);
        const int s = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios t {};
        ::tcgetattr(s, &t);
        ::cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        ::tcsetattr(s, TCSANOW, &t);
        ::close(s);
    }
    ~Line() { ::close(master); }
    // Writes all of bytes, counting them into written; false when the line took nothing for
    // stallMs.
    bool write(const char* p, std::size_t n, int stallMs, std::atomic<std::size_t>& written)
    {
        // Once the program has closed its end, poll reports a hang-up at once and the writes
        // fail or take nothing: only the time without progress counts.
        auto progress = Clock::now();
        while (n > 0) {
            const ssize_t w = ::write(master, p, n);
            if (w > 0) {
                p += w;
                n -= std::size_t(w);
                written += std::size_t(w);
                progress = Clock::now();
                continue;
            }
            if (w < 0 && errno != EAGAIN && errno != EINTR) return false;
            if (Clock::now() - progress > std::chrono::milliseconds(stallMs)) return false;
            pollfd pf {master, POLLOUT, 0};
            if (::poll(&pf, 1, 20) > 0 && (pf.revents & POLLHUP)) ::usleep(20000);
        }
        return true;
    }
    // Reads until "@@OK" came; false after timeoutMs without it.
    bool awaitAck(int timeoutMs, std::string& seen)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        char buf[256];
        for (;;) {
            const std::size_t at = seen.find("@@OK");
            if (at != std::string::npos) {
                seen.erase(0, at + 4);
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0) return false;
            pollfd pf {master, POLLIN, 0};
            if (::poll(&pf, 1, int(left)) <= 0) continue;
            const ssize_t r = ::read(master, buf, sizeof buf);
            if (r > 0) seen.append(buf, std::size_t(r));
            else if (r < 0 && errno != EAGAIN) return false;
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    std::string mode = "frames";
    double mb = 10;
    int quietMs = 200;
    bool lift = false;
    long listLines = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--mode" && more) mode = argv[++i];
        else if (a == "--mb" && more) mb = std::atof(argv[++i]);
        else if (a == "--quiet-ms" && more) quietMs = std::atoi(argv[++i]);
        else if (a == "--list" && more) listLines = std::atol(argv[++i]);
        else if (a == "--lift") lift = true;
        else {
            std::fprintf(stderr, "usage: %s [--mode frames|garbage|endless|acked|acked-garbage|idle] [--mb N] "
                                 "[--quiet-ms Q] [--lift] [--list N]\n", argv[0]);
            return 2;
        }
    }
    const bool acked = mode.rfind("acked", 0) == 0;
    QTemporaryDir home;
    ::setenv("XDG_CONFIG_HOME", home.path().toLocal8Bit().constData(), 1);
    ::setenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit().constData(), 1);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    Line line;
    Counting ui;
    TForm1 form(ui, {{1, QString::fromStdString(line.slave)}});
    form.show();
    const std::size_t total = std::size_t(mb * 1024 * 1024);
    QCoreApplication::processEvents();
    form.findChild<QAction*>(QLatin1String(lift ? "Aufwinde1" : "Wegpunkte1"))->trigger();
    form.findChild<QTimer*>(QLatin1String(lift ? "timer_lft" : "timer_wpt"))->setInterval(quietMs);
    if (listLines > 0) {
        std::vector<std::string> lines;
        for (long i = 0; i < listLines; ++i) lines.push_back("OLD" + std::to_string(i) + "\tAT\tH\tN\t473015\tE\t133020\t1250\tM");
        form.Points.Replace(std::move(lines));
        form.Points.SetCurrentIndex(form.Points.Count());
        form.Points.MarkCurrent();
    }
    {
        // The window's first layout and paint (fonts, styles) are start-up, not the flood.
        QEventLoop settleFirst;
        QTimer::singleShot(1000, &settleFirst, &QEventLoop::quit);
        settleFirst.exec();
    }
    const long rssBefore = RssKb("VmRSS");
    const std::size_t linesBefore = form.Points.Count();

    // The instrument.
    std::atomic<bool> done {false};
    std::atomic<std::size_t> sent {0}, frames {0};
    std::string why;
    std::vector<double> perThousand; // seconds per 1000 acknowledged frames
    const Clock::time_point t0 = Clock::now();
    ui.start = t0;
    std::thread instrument([&] {
        const int stall = std::max(3000, 10 * quietMs);
        std::string seen;
        Clock::time_point bucket = Clock::now();
        unsigned i = 0;
        if (mode == "idle") {
            // Nothing sent: the event loop's delays on this machine without any flood.
            std::this_thread::sleep_for(std::chrono::seconds(15));
            why = "idle for 15 s";
        }
        if (mode == "endless") {
            const std::string head = lift ? LiftFrameNo(0) : WaypointFrameNo(0);
            if (!line.write(head.data(), head.size() - 2, stall, sent)) why = "line stalled";
        }
        const std::string run(64 * 1024, mode == "garbage" ? 'x' : 'A');
        while (sent < total && why.empty()) {
            std::string chunk;
            if (mode == "frames" || mode == "acked") {
                chunk = lift ? LiftFrameNo(i) : WaypointFrameNo(i);
                if (mode == "frames")
                    while (chunk.size() < 60000) chunk += lift ? LiftFrameNo(++i) : WaypointFrameNo(++i);
                ++i;
            } else if (mode == "acked-garbage") {
                chunk.assign(31, 'x');
            } else {
                chunk = run;
            }
            if (!line.write(chunk.data(), chunk.size(), stall, sent)) {
                why = "the line took nothing for " + std::to_string(stall) + " ms";
                break;
            }
            if (mode == "frames") frames = i;
            if (acked) {
                if (!line.awaitAck(stall, seen)) {
                    why = "no acknowledgement within " + std::to_string(stall) + " ms";
                    break;
                }
                if (++frames % 1000 == 0) {
                    perThousand.push_back(Seconds(Clock::now() - bucket));
                    bucket = Clock::now();
                }
            }
        }
        if (why.empty()) why = "all sent";
        done = true;
    });

    // The window's event loop, watched by a 10 ms tick.
    constexpr int kTick = 10;
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 worst = 0;
    double worstAt = 0;
    qint64 worstCpu = 0, lastCpu = ThreadCpuMs();
    std::vector<qint64> delays;
    QTimer tick;
    tick.setInterval(kTick);
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 late = std::max<qint64>(0, sinceTick.elapsed() - kTick);
        const qint64 cpu = ThreadCpuMs();
        if (late > worst) {
            worst = late;
            worstAt = Seconds(Clock::now() - t0);
            worstCpu = cpu - lastCpu;
        }
        lastCpu = cpu;
        if (!done) delays.push_back(late);
        sinceTick.restart();
    });
    tick.start();
    // The window's own event loop runs, as in the program; a watcher ends it once the
    // instrument is done and the list has stopped changing.
    QEventLoop loop;
    QElapsedTimer settle, shown;
    settle.start();
    shown.start();
    std::size_t lastLines = 0;
    QTimer watch;
    watch.setInterval(100);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (form.Points.Count() != lastLines || !done) {
            lastLines = form.Points.Count();
            settle.restart();
        }
        if (done && settle.elapsed() > quietMs + 1000) loop.quit();
        if (shown.elapsed() >= 2000) {
            shown.restart();
            std::fprintf(stderr, "%.0f s: %zu bytes sent, %zu frames, %zu lines, buffer %zu, worst delay %lld ms, %ld KB\n",
                         Seconds(Clock::now() - t0), sent.load(), frames.load(), form.Points.Count(),
                         form.TransferBuffer.size(), static_cast<long long>(worst), RssKb("VmRSS"));
        }
    });
    watch.start();
    loop.exec();
    const double elapsed = Seconds(Clock::now() - t0);
    instrument.join();

    rusage ru {};
    ::getrusage(RUSAGE_SELF, &ru);
    std::printf("page                  %s, mode %s, quiet time %d ms\n", lift ? "LIFT" : "WPT", mode.c_str(), quietMs);
    std::printf("sent                  %zu bytes (%.1f MB), %zu frames; instrument ended: %s\n", sent.load(),
                double(sent.load()) / 1048576.0, frames.load(), why.c_str());
    std::printf("list                  %zu lines before, %zu after (+%zu)\n", linesBefore, form.Points.Count(),
                form.Points.Count() - linesBefore);
    std::printf("told                  %d messages, %d errors, %d beeps; first at %.2f s: %s\n", ui.messages,
                ui.errors, ui.beeps, ui.firstAt, qPrintable(ui.first));
    std::printf("port                  %s; transfer buffer %zu bytes\n", form.CP_1.Connected() ? "open" : "closed",
                form.TransferBuffer.size());
    std::printf("time                  %.2f s in all\n", elapsed);
    std::sort(delays.begin(), delays.end());
    const auto pct = [&](double p) {
        return delays.empty() ? 0LL : static_cast<long long>(delays[std::size_t(p * double(delays.size() - 1))]);
    };
    std::printf("event loop            worst delay %lld ms (at %.2f s, %lld ms of it on the CPU); during the flood %zu ticks of 10 ms, median %lld, "
                "99th percentile %lld ms late\n",
                static_cast<long long>(worst), worstAt, static_cast<long long>(worstCpu), delays.size(), pct(0.5), pct(0.99));
    std::printf("CPU                   %.2f s user, %.2f s system\n",
                double(ru.ru_utime.tv_sec) + double(ru.ru_utime.tv_usec) / 1e6,
                double(ru.ru_stime.tv_sec) + double(ru.ru_stime.tv_usec) / 1e6);
    std::printf("memory                %ld KB resident before, %ld KB peak (whole process)\n", rssBefore, ru.ru_maxrss);
    if (!perThousand.empty()) {
        const auto ms = [&](std::size_t k) { return perThousand[k]; };
        std::printf("per 1000 frames       first %.3f s, middle %.3f s, last %.3f s (%zu thousands)\n", ms(0),
                    ms(perThousand.size() / 2), ms(perThousand.size() - 1), perThousand.size());
    }
    return 0;
}
