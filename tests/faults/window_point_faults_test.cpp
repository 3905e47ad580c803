// The WPT and LIFT pages' send ("&Senden", "Se&nden") and receive ("&Wegpunkte", "&Aufwinde")
// where the line fails at each of its reads and writes in turn: one window, one
// pseudo-terminal, a clean transfer after every case.
#include "window_fault_fixture.h"

#include <QAction>

#include <atomic>
#include <thread>

#include "points/frames.h"
#include "points/waypoint.h"

namespace {

using dztest::FaultCase;

constexpr int kStallMs = 30;

struct PageKind {
    const char* name;
    const char* page;
    const char* sendButton;
    const char* backButton; // makes the first line current
    const char* downloadAction;
    const char* timer;
    void (TForm1::*quiet)();
    std::vector<std::string> lines; // two records to send
    std::size_t frameSize;
};

const PageKind kPages[] = {
    {"waypoint", "WPT", "cmd_sendwpt", "cmd_wptdown", "Wegpunkte1", "timer_wpt", &TForm1::timer_wptTimer,
     {"HOMEBASE___\tAT\tH\tN\t473015\tE\t0133020\t1250\tM", "PEAKPEAK___\tCH\tT\tN\t465959\tE\t0083000\t2500\tM"}, 31},
    {"lift", "LIFT", "CMD_LFTSEND", "CMD_LFTDOWN", "Aufwinde1", "timer_lft", &TForm1::timer_lftTimer,
     {"A1.ALP\tN\t471530\tE\t0133020\t1500\tM\t2\tM/S\t270\t15\tKMH",
      "LOX00\tN\t470646\tE\t0153153\t0\tM\t260\tM/S\t80\t254\tKMH"},
     33},
};

// Names the case in a failure rather than dumping its bytes.
void PrintTo(const PageKind& k, std::ostream* os) { *os << k.name; }

const std::string kAnswer = "@@OK\r\n";
const QString kSendFailed = QString::fromUtf8(dz::kWaypointSendFailed);

class WindowPointFaults : public dztest::WindowFaultTest, public ::testing::WithParamInterface<PageKind> {
protected:
    struct Run {
        std::string got; // what reached the instrument
        int reads = 0, writes = 0;
        bool struck = false;
    };

    // The instrument as a thread: it reads what the window writes, and answers.
    struct Far {
        std::atomic<bool> done {false};
        std::atomic<bool> finished {false};
        std::thread thread;
        ~Far() { stop(); }
        void stop()
        {
            done = true;
            if (thread.joinable()) thread.join();
        }
    };

    void showFirstLine()
    {
        const PageKind& k = GetParam();
        TForm1& w = *form;
        w.ShowPage(k.page);
        w.Points.Replace(k.lines);
        w.Points.MarkCurrent();
        click(k.backButton);
        ASSERT_EQ(w.Points.CurrentIndex(), 0u);
    }

    // "Senden" of the first line; the instrument acknowledges a whole frame.
    Run send(const dz::FaultPlan& plan)
    {
        const PageKind& k = GetParam();
        TForm1& w = *form;
        Run r;
        w.WaypointsUnsaved = false;
        showFirstLine();
        ui.log.clear();
        ui.beeps = 0;
        inst.flush();
        Far far;
        far.thread = std::thread([&] {
            dztest::ReadMasterUntil(inst.masterFd(), r.got,
                                    [&](const std::string& g) { return far.done || g.size() >= k.frameSize; });
            if (r.got.size() == k.frameSize) inst.write(kAnswer);
            far.finished = true;
        });
        dztest::PlanScope scope(plan);
        click(k.sendButton);
        // The answer is in, or the send or the line failed: the line is quiet now.
        dztest::WaitFor([&] {
            return !timer(k.timer)->isActive() || !ui.errors().isEmpty() ||
                   (far.finished && w.TransferBuffer.size() >= kAnswer.size());
        }, 10000);
        endQuiet(k.timer, k.quiet);
        far.stop();
        dztest::KeepPlanCounts(r);
        return r;
    }

    void expectAcknowledged(const Run& r, const std::string& frame)
    {
        const PageKind& k = GetParam();
        TForm1& w = *form;
        EXPECT_EQ(r.got, frame);
        EXPECT_TRUE(ui.log.isEmpty()) << ui.log.join(" | ").toStdString();
        EXPECT_EQ(w.Points.Lines(), k.lines);
        EXPECT_EQ(w.Points.CurrentIndex(), 1u); // moved on to the next line
        EXPECT_FALSE(timer(k.timer)->isActive());
    }

    // A send that failed: the list and its current line stay, nothing waits for an answer,
    // and the pilot is told.
    void expectListKept()
    {
        const PageKind& k = GetParam();
        TForm1& w = *form;
        EXPECT_EQ(w.Points.Lines(), k.lines);
        EXPECT_EQ(w.Points.CurrentIndex(), 0u);
        EXPECT_FALSE(timer(k.timer)->isActive());
        expectLineLostReport();
    }

    // "&Wegpunkte" / "&Aufwinde", then the instrument sends frames, each once the one before
    // is acknowledged; every frame is taken as the quiet line would take it.
    Run receive(const std::vector<std::string>& frames, const dz::FaultPlan& plan)
    {
        const PageKind& k = GetParam();
        TForm1& w = *form;
        Run r;
        w.WaypointsUnsaved = false;
        ui.log.clear();
        ui.beeps = 0;
        inst.flush();
        child<QAction>(k.downloadAction)->trigger();
        EXPECT_EQ(w.StatusText(1), "Empfangsbereit");
        Far far;
        dztest::PlanScope scope(plan);
        far.thread = std::thread([&] {
            for (std::size_t i = 0; i < frames.size(); ++i) {
                inst.write(frames[i]);
                const std::size_t want = dz::kAcknowledgement.size() * (i + 1);
                dztest::ReadMasterUntil(inst.masterFd(), r.got,
                                        [&](const std::string& g) { return far.done || g.size() >= want; });
                if (r.got.size() < want) break;
            }
            far.finished = true;
        });
        for (int round = 0; round < 20 && !far.finished; ++round) {
            const bool quiet = dztest::WaitFor([&] {
                return far.finished || (timer(k.timer)->isActive() && w.TransferBuffer.size() >= k.frameSize) ||
                       (!ui.errors().isEmpty() && !timer(k.timer)->isActive());
            }, 10000);
            if (!quiet || (!far.finished && !ui.errors().isEmpty() && !timer(k.timer)->isActive())) break;
            endQuiet(k.timer, k.quiet);
        }
        far.stop();
        dztest::KeepPlanCounts(r);
        return r;
    }
};

TEST_P(WindowPointFaults, SendEndsCleanlyAtEveryFaultPoint)
{
    const PageKind& k = GetParam();
    TForm1& w = makeLineWindow();
    const Run clean = send({});
    ASSERT_EQ(clean.got.size(), k.frameSize);
    const std::string frame = clean.got;
    expectAcknowledged(clean, frame);
    ASSERT_EQ(clean.writes, int(k.frameSize));
    ASSERT_GE(clean.reads, 1);
    w.CP_1.Close();
    const int threads = dztest::ThreadCount();
    int points = 0, struck = 0;
    for (const FaultCase& c : dztest::FaultPoints(clean.reads, clean.writes, kStallMs)) {
        SCOPED_TRACE(c.Name());
        const Run r = send(c.plan);
        ++points;
        struck += r.struck;
        if (!(r.struck && dztest::Destroys(c.plan.kind))) {
            expectAcknowledged(r, frame); // and so the line is usable
            expectThreadsSettle(threads);
            continue;
        }
        if (c.plan.op == dz::FaultOp::Write && c.plan.kind != dz::FaultKind::Eof) {
            // The frame stops at the failed byte. The bytes before it may be gone: the port
            // is opened again at once, and a pseudo-terminal drops what its reader has not
            // taken yet.
            EXPECT_LE(r.got.size(), std::size_t(c.plan.nth - 1));
            EXPECT_EQ(r.got, frame.substr(0, r.got.size()));
            expectListKept();
            EXPECT_TRUE(ui.messages().contains(kSendFailed)) << ui.log.join(" | ").toStdString();
        } else if (c.plan.op == dz::FaultOp::Write) {
            // A write that took nothing is tried again.
            expectAcknowledged(r, frame);
        } else {
            // The answer was lost with the line: never taken for an acknowledgement.
            EXPECT_EQ(r.got, frame);
            expectListKept();
        }
        // The next send from the same line goes out whole and is acknowledged.
        const Run again = send({});
        expectAcknowledged(again, frame);
        expectThreadsSettle(threads);
    }
    dztest::ReportPoints((std::string("window ") + k.name + " send").c_str(), points, struck);
}

TEST_P(WindowPointFaults, ReceiveKeepsEveryFrameThatArrivedAtEveryFaultPoint)
{
    const PageKind& k = GetParam();
    TForm1& w = makeLineWindow();
    // The instrument sends what the window sends: both records, framed.
    std::vector<std::string> frames;
    for (std::size_t i = 0; i < k.lines.size(); ++i) {
        w.ShowPage(k.page);
        w.Points.Replace({k.lines[i]});
        w.Points.MarkCurrent();
        click(k.backButton);
        inst.flush();
        click(k.sendButton);
        frames.push_back(inst.readUntil([&](const std::string& s) { return s.size() >= k.frameSize; }));
        ASSERT_EQ(frames.back().size(), k.frameSize) << ui.log.join(" | ").toStdString();
        endQuiet(k.timer, k.quiet);
    }
    const Run clean = receive(frames, {});
    ASSERT_EQ(clean.got, "@@OK@@OK");
    EXPECT_TRUE(ui.log.isEmpty()) << ui.log.join(" | ").toStdString();
    const std::vector<std::string> all = w.Points.Lines();
    ASSERT_EQ(all.size(), frames.size() + 1); // and the empty end line
    ASSERT_EQ(clean.writes, int(2 * dz::kAcknowledgement.size()));
    ASSERT_GE(clean.reads, 2);
    w.CP_1.Close();
    const int threads = dztest::ThreadCount();
    int points = 0, struck = 0;
    for (const FaultCase& c : dztest::FaultPoints(clean.reads, clean.writes, kStallMs)) {
        SCOPED_TRACE(c.Name());
        const Run r = receive(frames, c.plan);
        ++points;
        struck += r.struck;
        const bool destroys = r.struck && dztest::Destroys(c.plan.kind) &&
                              !(c.plan.op == dz::FaultOp::Write && c.plan.kind == dz::FaultKind::Eof);
        if (!destroys) {
            EXPECT_EQ(r.got, "@@OK@@OK");
            EXPECT_EQ(w.Points.Lines(), all);
            EXPECT_TRUE(ui.log.isEmpty()) << ui.log.join(" | ").toStdString();
        } else {
            // Every record that arrived before the fault is in the list, in order; a frame
            // whose acknowledgement failed arrived whole and is kept too.
            const std::vector<std::string> lines = w.Points.Lines();
            const std::size_t kept = lines.empty() ? 0 : lines.size() - 1; // the empty end line
            EXPECT_LE(kept, frames.size());
            EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + long(kept)),
                      std::vector<std::string>(all.begin(), all.begin() + long(kept)));
            if (c.plan.op == dz::FaultOp::Write) {
                const std::size_t frame = std::size_t(c.plan.nth - 1) / dz::kAcknowledgement.size();
                EXPECT_EQ(kept, frame + 1);
                // Bytes written just before the failure may still be on their way.
                std::string got = r.got;
                const std::size_t sent = std::size_t(c.plan.nth - 1);
                dztest::ReadMasterUntil(inst.masterFd(), got, [&](const std::string& g) { return g.size() >= sent; }, 300);
                EXPECT_LE(got.size(), sent);
                EXPECT_EQ(got, std::string("@@OK@@OK").substr(0, got.size()));
            } else {
                EXPECT_GE(kept, std::size_t(c.plan.nth - 1) < frames.size() ? std::size_t(c.plan.nth - 1) : 0u);
            }
            expectLineLostReport();
            EXPECT_FALSE(timer(k.timer)->isActive());
            // The port is closed and the page no longer claims to wait.
            EXPECT_FALSE(w.CP_1.Connected());
            EXPECT_EQ(w.StatusText(1), "Verbindung abgerissen");
        }
        // The next download on the same window and line brings every record.
        const Run again = receive(frames, {});
        EXPECT_EQ(again.got, "@@OK@@OK");
        EXPECT_EQ(w.Points.Lines(), all);
        EXPECT_TRUE(ui.log.isEmpty()) << ui.log.join(" | ").toStdString();
        expectThreadsSettle(threads);
    }
    dztest::ReportPoints((std::string("window ") + k.name + " receive").c_str(), points, struck);
}

INSTANTIATE_TEST_SUITE_P(Pages, WindowPointFaults, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<PageKind>& info) { return std::string(info.param.name); });

} // namespace
