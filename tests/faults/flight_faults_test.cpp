// A flight download and upload where the line fails at each of its reads and writes in turn,
// over real pseudo-terminals.
#include "fault_fixture.h"

#include "serial/flighttransfer.h"
#include "serial/porterror.h"

#include <memory>

namespace {

using dztest::FaultCase;
using dztest::Instrument;

// The line-loss text is searched for inside the whole message, so the wording around it may change
// without breaking a case.
constexpr const char kLineLost[] = "Verbindung zum Gerät ist abgerissen";

// A short read or a stall only slows the line, so in those cases the download must still end whole
// and without a message.
bool Destroys(dz::FaultKind k)
{
    return k == dz::FaultKind::Error || k == dz::FaultKind::HangUp || k == dz::FaultKind::Eof;
}

// reads, writes and struck are filled by KeepPlanCounts; the clean run's reads size the loop over
// fault points.
struct DownloadRun {
    std::string buffer;
    std::string message;
    std::size_t written = 0;     // what the instrument sent before it stopped
    std::size_t lastBlock = 0;   // the block in transit when the reception ended
    bool finished = false;
    bool portOpen = false;
    int reads = 0, writes = 0;
    bool struck = false;
};

// The instrument sends the flight in blocks, each once the one before has arrived, as a line
// at 9600 baud delivers it; the receiver is the one the command line uses.
DownloadRun Download(Instrument& inst, TComPort& port, const std::string& text, const dz::FaultPlan& plan)
{
    DownloadRun r;
    const std::string path = inst.slavePath();
    // Every port number resolves to this pseudo-terminal's slave.
    port.SetDeviceResolver([path](int) { return path; });
    port.Open();
    // The plan is set only once the port is open, and PlanScope clears it when Download returns,
    // however it returns.
    dztest::PlanScope scope(plan);
    dz::QuietLineReceiver rx(port, 400);
    rx.OnFinished = [&](bool) { r.finished = true; };
    // A failure may be told by the receiver or by the port's own error handler; either one ends
    // the run with the same message.
    rx.OnError = [&](const EComPort& e) {
        r.message = PortErrorMessage(e, path);
        r.finished = true;
    };
    port.OnError = [&](TComPort*, const EComPort& e) {
        r.message = PortErrorMessage(e, path);
        r.finished = true;
    };
    rx.Start(5000);
    constexpr std::size_t kBlock = 48;
    // FlightText gives 222 bytes, so blocks of 48 give four full blocks and a last one of 30.
    // Sending stops as soon as the run is finished.
    for (std::size_t at = 0; at < text.size() && !r.finished; at += kBlock) {
        const std::string block = text.substr(at, kBlock);
        r.lastBlock = block.size();
        r.written += inst.write(block);
        // The next block goes only once the receiver holds everything written so far. A timeout
        // here is ignored, and the next block simply follows.
        dztest::WaitFor([&] { return r.finished || rx.Buffer().size() >= r.written; });
    }
    EXPECT_TRUE(dztest::WaitFor([&] { return r.finished; }, 10000)) << "the reception never ended";
    r.buffer = rx.Buffer();
    r.portOpen = port.Connected();
    dztest::KeepPlanCounts(r);
    // The handler captures this function's locals, so it is cleared before they go.
    port.OnError = nullptr;
    return r;
}

std::string FlightText()
{
    std::string text;
    // Six records of 37 bytes each; the digit i keeps each one distinct, so a lost or repeated
    // record shows in the buffer.
    for (int i = 0; i < 6; ++i) text += "B12000" + std::to_string(i) + "4700000N01100000EA0100001000\r\n";
    return text;
}

TEST(FlightFaults, DownloadKeepsWhatArrivedAtEveryFaultPoint)
{
    const std::string text = FlightText();
    int reads = 0;
    {
        Instrument inst;
        TComPort port;
        const DownloadRun clean = Download(inst, port, text, {});
        ASSERT_EQ(clean.buffer, text);
        reads = clean.reads;
        port.Close();
    }
    ASSERT_GE(reads, 1);
    int points = 0, struck = 0;
    // Five cases for each read of the clean run, each with a 100 ms stall.
    for (const FaultCase& c : dztest::FaultPoints(reads, 0, 100)) {
        SCOPED_TRACE(c.Name());
        Instrument inst;
        TComPort port;
        const int threads = dztest::ThreadCount();
        const DownloadRun r = Download(inst, port, text, c.plan);
        ++points;
        struck += r.struck;
        EXPECT_TRUE(r.finished);
        // Whatever arrived must be an unchanged prefix of the text, even when the run was cut
        // short.
        EXPECT_EQ(text.substr(0, r.buffer.size()), r.buffer) << "received bytes changed";
        if (r.struck && Destroys(c.plan.kind)) {
            // What came before the failed read is kept; only the block in transit may be lost.
            EXPECT_GE(r.buffer.size(), r.written - r.lastBlock);
            EXPECT_NE(r.message.find(kLineLost), std::string::npos) << r.message;
            EXPECT_FALSE(r.portOpen);
        } else {
            EXPECT_EQ(r.buffer, text);
            EXPECT_EQ(r.message, "");
            EXPECT_TRUE(dztest::OtherThreadsSleep()) << "a thread spins after the fault";
        }
        dztest::ExpectUsableAgain(port, inst, threads);
    }
    dztest::ReportPoints("flight download", points, struck);
}

struct UploadRun {
    std::size_t taken = 0;
    std::string arrived;
    std::string message;
    bool threw = false;
    int writes = 0;
    bool struck = false;
};

UploadRun Upload(Instrument& inst, TComPort& port, const std::string& text, const dz::FaultPlan& plan)
{
    UploadRun r;
    const std::string path = inst.slavePath();
    port.SetDeviceResolver([path](int) { return path; });
    port.Open();
    {
        // The counts are read while the plan is still set; the scope clears it before the master
        // is read.
        dztest::PlanScope scope(plan);
        try {
            r.taken = dz::SendFlightText(port, text);
        } catch (const EComPort& e) {
            r.threw = true;
            r.message = PortErrorMessage(e, path);
        }
        r.writes = dz::FaultCalls(dz::FaultOp::Write);
        r.struck = dz::FaultStruck();
    }
    // After a throw, npos can never be reached, so the master is only drained for 300 ms.
    // Otherwise the read waits up to 5 s for the whole upload.
    const std::size_t expect = r.threw ? std::string::npos : dz::UploadLength(text);
    dztest::ReadMasterUntil(inst.masterFd(), r.arrived, [&](const std::string& got) { return got.size() >= expect; },
                            r.threw ? 300 : 5000);
    return r;
}

TEST(FlightFaults, UploadStopsCleanlyAtEveryFaultPoint)
{
    const std::string text = "B1200004700000N\r\n";
    int writes = 0;
    {
        Instrument inst;
        TComPort port;
        const UploadRun clean = Upload(inst, port, text, {});
        ASSERT_EQ(clean.arrived, text.substr(0, dz::UploadLength(text)));
        writes = clean.writes;
        port.Close();
    }
    // One write per uploaded character, so each write is one fault point.
    ASSERT_EQ(writes, int(dz::UploadLength(text)));
    int points = 0, struck = 0;
    for (const FaultCase& c : dztest::FaultPoints(0, writes, 100)) {
        SCOPED_TRACE(c.Name());
        Instrument inst;
        TComPort port;
        const int threads = dztest::ThreadCount();
        const UploadRun r = Upload(inst, port, text, c.plan);
        ++points;
        struck += r.struck;
        // Each nth lies within the clean run's writes, so every case reaches its fault.
        EXPECT_TRUE(r.struck);
        // Characters that went out before the failed write, e.g. nth 3 leaves 2.
        const std::size_t before = std::size_t(c.plan.nth - 1);
        // Only error and hang-up stop the upload here; an end of file on a write falls into the
        // other branch with short writes and stalls.
        if (c.plan.kind == dz::FaultKind::Error || c.plan.kind == dz::FaultKind::HangUp) {
            // The upload stops at the failed character; the ones before it went out in order.
            EXPECT_TRUE(r.threw);
            EXPECT_EQ(r.arrived, text.substr(0, before));
            EXPECT_NE(r.message.find(kLineLost), std::string::npos) << r.message;
        } else {
            // A write that took nothing is tried again within the port's time-out.
            EXPECT_FALSE(r.threw);
            EXPECT_EQ(r.taken, dz::UploadLength(text));
            EXPECT_EQ(r.arrived, text.substr(0, dz::UploadLength(text)));
            EXPECT_TRUE(dztest::OtherThreadsSleep()) << "a thread spins after the fault";
        }
        dztest::ExpectUsableAgain(port, inst, threads);
    }
    dztest::ReportPoints("flight upload", points, struck);
}

} // namespace
