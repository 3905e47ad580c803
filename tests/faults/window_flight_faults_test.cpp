// The window's flight reception ("&KV>PC") and upload ("&PC>KV") where the line fails at each
// of its reads and writes in turn: one window, one pseudo-terminal, a clean transfer after
// every case.
#include "window_fault_fixture.h"

#include "serial/flighttransfer.h"

namespace {

using dztest::FaultCase;

constexpr int kStallMs = 30;

class WindowFlightFaults : public dztest::WindowFaultTest {
protected:
    struct DownloadRun {
        std::size_t written = 0;   // what the instrument sent before it stopped
        std::size_t lastBlock = 0; // the block in transit when the reception ended
        int reads = 0;
        bool struck = false;
    };

    // "&KV>PC", then the flight in blocks, each once the one before is in the buffer (as a line
    // at 9600 baud delivers it); the reception ends when all is in or the line was lost.
    DownloadRun download(const std::string& text, const dz::FaultPlan& plan)
    {
        TForm1& w = *form;
        DownloadRun r;
        w.FlightUnsaved = false;
        w.ShowPage("COM");
        ui.log.clear();
        ui.beeps = 0;
        inst.flush();
        click("Button4");
        EXPECT_TRUE(w.CP_1.Connected());
        dztest::PlanScope scope(plan);
        const std::size_t block = text.size() / 5 + 1;
        auto ended = [&] { return !ui.errors().isEmpty() || !w.CP_1.Connected(); };
        for (std::size_t at = 0; at < text.size() && !ended(); at += block) {
            const std::string part = text.substr(at, block);
            r.lastBlock = part.size();
            r.written += inst.write(part);
            dztest::WaitFor([&] { return ended() || w.TransferBuffer.size() >= r.written; }, 10000);
        }
        endQuiet("timer_route", &TForm1::timer_routeTimer);
        r.reads = dz::FaultCalls(dz::FaultOp::Read);
        r.struck = dz::FaultStruck();
        return r;
    }

    void expectCleanDownload(const std::string& text)
    {
        TForm1& w = *form;
        EXPECT_EQ(w.TransferBuffer, text);
        EXPECT_TRUE(w.FlightValid);
        EXPECT_TRUE(ui.errors().isEmpty()) << ui.errors().join(" | ").toStdString();
        EXPECT_EQ(w.StatusText(1), "Gültige Flugdaten");
        EXPECT_EQ(w.ActivePage(), "FILE");
        EXPECT_FALSE(w.CP_1.Connected());
        EXPECT_FALSE(w.BusyCursor());
    }

    struct UploadRun {
        std::string arrived;
        int writes = 0, reads = 0;
        bool struck = false;
    };

    // "&PC>KV" of text; the instrument takes what comes, at least `arrives` bytes (all that go
    // out when the upload goes through).
    UploadRun upload(const std::string& text, const dz::FaultPlan& plan, std::size_t arrives = std::string::npos)
    {
        TForm1& w = *form;
        UploadRun r;
        w.TransferBuffer = text;
        w.FlightValid = false;
        w.FlightUnsaved = false;
        w.ShowPage("COM");
        ui.log.clear();
        ui.beeps = 0;
        inst.flush();
        {
            dztest::PlanScope scope(plan);
            click("Button3");
            r.writes = dz::FaultCalls(dz::FaultOp::Write);
            r.reads = dz::FaultCalls(dz::FaultOp::Read);
            r.struck = dz::FaultStruck();
        }
        const std::size_t want = ui.errors().isEmpty() ? dz::UploadLength(text) : arrives;
        dztest::ReadMasterUntil(inst.masterFd(), r.arrived, [&](const std::string& got) { return got.size() >= want; },
                                want == std::string::npos ? 300 : 5000);
        return r;
    }

    void expectCleanUpload(const std::string& text, const UploadRun& r)
    {
        TForm1& w = *form;
        EXPECT_EQ(r.arrived, text.substr(0, dz::UploadLength(text)));
        EXPECT_EQ(ui.messages(), (QStringList{"Hier starten", "Datenübertragung beendet !"}));
        EXPECT_TRUE(ui.errors().isEmpty()) << ui.errors().join(" | ").toStdString();
        EXPECT_EQ(w.TransferBuffer, text);
        EXPECT_EQ(w.StatusText(1), "Fertig");
        EXPECT_TRUE(w.CP_1.Connected());
        EXPECT_FALSE(w.BusyCursor());
    }
};

TEST_F(WindowFlightFaults, ReceptionKeepsWhatArrivedAtEveryFaultPoint)
{
    TForm1& w = makeLineWindow();
    const std::string text = sampleFlight(40);
    const DownloadRun clean = download(text, {});
    expectCleanDownload(text);
    const int reads = clean.reads;
    ASSERT_GE(reads, 5);
    const int threads = dztest::ThreadCount();
    int points = 0, struck = 0;
    for (const FaultCase& c : dztest::FaultPoints(reads, 0, kStallMs)) {
        SCOPED_TRACE(c.Name());
        const DownloadRun r = download(text, c.plan);
        ++points;
        struck += r.struck;
        // What arrived is never changed.
        EXPECT_EQ(text.substr(0, w.TransferBuffer.size()), w.TransferBuffer);
        if (r.struck && dztest::Destroys(c.plan.kind)) {
            // Kept up to the block the failed read would have taken; the pilot is told, and
            // the window does not claim to wait for a flight on a line that is gone.
            EXPECT_GE(w.TransferBuffer.size(), r.written - r.lastBlock);
            expectLineLostReport();
            EXPECT_FALSE(w.CP_1.Connected());
            EXPECT_FALSE(w.BusyCursor());
            EXPECT_FALSE(w.FlightValid);
            EXPECT_FALSE(timer("timer_route")->isActive());
            EXPECT_EQ(w.StatusText(1), "Keine Flugdaten");
        } else {
            expectCleanDownload(text);
        }
        // The next reception on the same window and line comes in whole.
        download(text, {});
        expectCleanDownload(text);
        expectThreadsSettle(threads);
    }
    dztest::ReportPoints("window flight reception", points, struck);
}

TEST_F(WindowFlightFaults, UploadStopsCleanlyAtEveryFaultPoint)
{
    TForm1& w = makeLineWindow();
    ui.onMessage = nullptr;
    const std::string text = "@KV B1200004700000N\r\n";
    const UploadRun clean = upload(text, {});
    expectCleanUpload(text, clean);
    ASSERT_EQ(clean.writes, int(dz::UploadLength(text)));
    ASSERT_EQ(clean.reads, 0);
    form->CP_1.Close();
    const int threads = dztest::ThreadCount();
    int points = 0, struck = 0;
    for (const FaultCase& c : dztest::FaultPoints(0, clean.writes, kStallMs)) {
        SCOPED_TRACE(c.Name());
        const UploadRun r = upload(text, c.plan, std::size_t(c.plan.nth - 1));
        ++points;
        struck += r.struck;
        EXPECT_TRUE(r.struck);
        if (c.plan.kind == dz::FaultKind::Error || c.plan.kind == dz::FaultKind::HangUp) {
            // Stopped at the failed character, told once with the device, never called done;
            // the flight stays in memory for the next try.
            EXPECT_EQ(r.arrived, text.substr(0, std::size_t(c.plan.nth - 1)));
            expectLineLostReport();
            EXPECT_FALSE(ui.messages().contains("Datenübertragung beendet !"));
            EXPECT_EQ(w.TransferBuffer, text);
            EXPECT_FALSE(w.CP_1.Connected());
            EXPECT_FALSE(w.BusyCursor());
            // Memo and status no longer say "sending, please wait".
            EXPECT_EQ(w.StatusText(1), "Datenübertragung abgebrochen");
            EXPECT_EQ(w.MemoLines(), QStringList{QStringLiteral("Datenübertragung abgebrochen: %1 von %2 Zeichen gesendet.")
                                                     .arg(c.plan.nth - 1)
                                                     .arg(dz::UploadLength(text))});
        } else {
            // A write that took nothing is tried again: the flight goes out whole.
            expectCleanUpload(text, r);
        }
        const UploadRun again = upload(text, {});
        expectCleanUpload(text, again);
        expectThreadsSettle(threads);
    }
    dztest::ReportPoints("window flight upload", points, struck);
}

} // namespace
