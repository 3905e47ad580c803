// Flight upload through a pseudo-terminal, one write call per character as the instrument
// expects. The line itself would carry 960 bytes/s; the loop must stay far from being the
// limit: at least 50 kB/s, so that a full instrument memory (about 72,000 samples, 2.5 MB)
// leaves the program in under a minute of CPU time.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "flightgen.h"
#include "serial/comport.h"
#include "serial/flighttransfer.h"

namespace {

// The instrument's end: a pty master whose reader thread takes everything the port sends.
class Sink {
public:
    Sink()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master_ < 0 || ::grantpt(master_) || ::unlockpt(master_)) throw std::runtime_error("no pty");
        path_ = ::ptsname(master_);
        const int s = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios t{};
        ::tcgetattr(s, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(s, TCSANOW, &t);
        ::close(s);
        reader_ = std::thread([this] {
            char buf[65536];
            while (!stop_) {
                pollfd p{master_, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0) continue;
                const ssize_t n = ::read(master_, buf, sizeof buf);
                if (n > 0) received_ += static_cast<size_t>(n);
            }
        });
    }
    ~Sink()
    {
        stop_ = true;
        reader_.join();
        ::close(master_);
    }
    const std::string& path() const { return path_; }
    size_t received() const { return received_; }

private:
    int master_ = -1;
    std::string path_;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::atomic<size_t> received_{0};
};

void BM_SendFlightText(benchmark::State& state)
{
    dz::FlightGenOptions opt;
    opt.samples = static_cast<int>(state.range(0));
    const std::string flight = dz::GenerateFlight(opt);
    Sink sink;
    TComPort port;
    port.SetDeviceResolver([&](int) { return sink.path(); });
    port.SetPort("COM1");
    port.SetEvents({}); // sending only: no event thread, no event loop needed
    port.Open();
    size_t sent = 0;
    for (auto _ : state) sent += dz::SendFlightText(port, flight);
    if (sent != state.iterations() * dz::UploadLength(flight)) state.SkipWithError("characters lost");
    state.SetBytesProcessed(static_cast<int64_t>(sent));
    state.counters["chars"] = static_cast<double>(dz::UploadLength(flight));
}
BENCHMARK(BM_SendFlightText)->Arg(2000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SendFlightText)->Arg(72000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
