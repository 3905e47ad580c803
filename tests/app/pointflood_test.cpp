// A flooding line on the WPT and LIFT pages: a reception takes at most
// kMaxPointReceptionBytes; past it the reception stops with the bound's message, the points
// received before stay in the list and the next download works again.
#include <QAction>
#include <QTimer>

#include <atomic>
#include <thread>

#include "core/limits.h"
#include "points/frames.h"
#include "pty_fixture.h"
#include "window_fixture.h"

namespace {

const char kHomebaseRaw[] = "@@\x57\x50\x81\x04\xE2HOMEBASE___AT\x02\x00\x61\x59\x04\x89\x3C\x01\xBA\r\n";
const std::string kHomebaseFrame(kHomebaseRaw, sizeof kHomebaseRaw - 1);
const std::string kHomebaseRecord = "HOMEBASE___\tAT\tH\tN\t473015\tE\t133020\t1250\tM";
constexpr std::size_t kBound = dz::kMaxPointReceptionBytes;

class PointFloodTest : public WindowTest {
protected:
    TForm1& open(const char* menuItem)
    {
        TForm1& w = makeWindow({{1, QString::fromStdString(instrument.slavePath())}});
        child<QAction>(menuItem)->trigger();
        instrument.flush();
        return w;
    }
    // One frame as the instrument sends it: then it waits for the acknowledgement.
    void sendAcknowledged(const std::string& frame)
    {
        instrument.write(frame);
        ASSERT_EQ(instrument.readUntil([](const std::string& s) { return s.size() >= 4; }), "@@OK");
    }

    // Writes bytes from another thread while the window's event loop runs until done(); true
    // when every byte went out and done() held.
    bool flood(const std::string& bytes, const std::function<bool()>& done)
    {
        std::atomic<std::size_t> written {0};
        std::thread writer([&] { written = instrument.write(bytes, 30000); });
        const bool ok = dztest::WaitFor([&] { return written == bytes.size() && done(); }, 60000);
        writer.join();
        return ok;
    }

    dztest::Instrument instrument;
};

TEST_F(PointFloodTest, AReceptionAtTheBoundIsTakenWholeAndOneByteMoreStopsIt)
{
    for (const std::size_t extra : {0, 1}) {
        SCOPED_TRACE(extra);
        ui.log.clear();
        TForm1& w = open("Wegpunkte1");
        sendAcknowledged(kHomebaseFrame);
        ASSERT_TRUE(dztest::WaitFor([&] { return w.Points.Count() == 2; }));

        // Then frames back to back, never waiting: one run up to (or one byte past) the bound.
        // Only a long pause may end the run, however slowly a loaded machine writes it.
        form->findChild<QTimer*>("timer_wpt")->setInterval(5000);
        std::string run;
        while (run.size() < kBound) run += kHomebaseFrame;
        run.resize(kBound - kHomebaseFrame.size() + extra);
        if (extra == 0) {
            // One quiet period: acknowledged, its first frame read, the rest dropped as ever.
            ASSERT_TRUE(flood(run, [&] { return w.Points.Count() == 3; }));
            EXPECT_EQ(instrument.readUntil([](const std::string& s) { return s.size() >= 4; }), "@@OK");
            EXPECT_TRUE(ui.errors().isEmpty()) << ui.log.join('\n').toStdString();
            EXPECT_TRUE(w.CP_1.Connected());
        } else {
            // The window closes the port at the bound; the instrument's last bytes then wait in
            // the line until the next open discards them.
            ASSERT_TRUE(flood(run, [&] { return !ui.errors().isEmpty(); }));
            EXPECT_EQ(ui.errors(), QStringList{QString::fromUtf8(dz::PointReceptionFullMessage())});
            EXPECT_FALSE(w.CP_1.Connected());
            EXPECT_TRUE(w.TransferBuffer.empty());
            EXPECT_FALSE(form->findChild<QTimer*>("timer_wpt")->isActive());
            // The run that crossed the bound was no frame: not acknowledged, no record.
            EXPECT_EQ(instrument.readAvailable(), "");
        }
        const std::vector<std::string> before {kHomebaseRecord, ""};
        std::vector<std::string> expected = before;
        if (extra == 0) expected.insert(expected.begin(), kHomebaseRecord);
        EXPECT_EQ(w.Points.Lines(), expected);
        EXPECT_TRUE(ui.messages().isEmpty()) << ui.log.join('\n').toStdString();

        // The next download opens the port again and takes frames as before.
        w.WaypointsUnsaved = false;
        form->findChild<QTimer*>("timer_wpt")->setInterval(200);
        child<QAction>("Wegpunkte1")->trigger();
        ASSERT_TRUE(w.CP_1.Connected());
        instrument.flush();
        sendAcknowledged(kHomebaseFrame);
        ASSERT_TRUE(dztest::WaitFor([&] { return w.Points.Count() == 2; }));
        form.reset();
    }
}

TEST_F(PointFloodTest, TheLiftPageStopsAGarbageFloodAndStaysUsable)
{
    TForm1& w = open("Aufwinde1");
    ASSERT_TRUE(flood(std::string(kBound + 1, 'x'), [&] { return !ui.errors().isEmpty(); }));
    EXPECT_EQ(ui.errors(), QStringList{QString::fromUtf8(dz::PointReceptionFullMessage())});
    EXPECT_FALSE(w.CP_1.Connected());
    EXPECT_TRUE(w.Points.Empty());
    EXPECT_EQ(w.ActivePage(), "LIFT");

    child<QAction>("Aufwinde1")->trigger();
    ASSERT_TRUE(w.CP_1.Connected());
    instrument.flush();
    sendAcknowledged(std::string("@@LI\x81" "A1AL", 9) + std::string(22, '\0') + "\r\n");
    ASSERT_TRUE(dztest::WaitFor([&] { return w.Points.Count() == 2; }));
    EXPECT_EQ(ui.errors().size(), 1);
}

TEST_F(PointFloodTest, AnAnswerThatFloodsEndsTheSendAndTheNextSendWorks)
{
    TForm1& w = open("Wegpunkte1");
    w.Points.Replace({"HOMEBASE___\tAT\tH\tN\t473015\tE\t0133020\t1250\tM", ""});
    w.Points.MarkCurrent();
    child<QPushButton>("cmd_wptdown")->click(); // the first line in the fields
    instrument.flush();
    auto* timer = form->findChild<QTimer*>("timer_wpt");
    timer->setInterval(5000); // only the bound may end this answer, however slowly it is written
    child<QPushButton>("cmd_sendwpt")->click();
    ASSERT_EQ(instrument.readUntil([](const std::string& s) { return s.size() >= 31; }).size(), 31u);
    ASSERT_TRUE(flood("@@OK" + std::string(kBound - 3, 'x'), [&] { return !ui.errors().isEmpty(); }));
    EXPECT_EQ(ui.errors(), QStringList{QString::fromUtf8(dz::PointReceptionFullMessage())});
    EXPECT_FALSE(w.CP_1.Connected());
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(w.Points.CurrentIndex(), 0u); // not taken as acknowledged
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.log.join('\n').toStdString();

    // "Senden" again: the port opens, the waypoint goes out, its answer moves on.
    timer->setInterval(200);
    child<QPushButton>("cmd_sendwpt")->click();
    ASSERT_TRUE(w.CP_1.Connected());
    ASSERT_EQ(instrument.readUntil([](const std::string& s) { return s.size() >= 31; }).size(), 31u);
    instrument.write("@@OK\r\n");
    EXPECT_TRUE(dztest::WaitFor([&] { return w.Points.CurrentIndex() == 1; }));
}

TEST_F(PointFloodTest, AFrameArrivingWhileAMessageIsOpenIsNotHandledInsideIt)
{
    // The instrument has its acknowledgement before the message about its frame shows, and
    // sends the next frame at once; the box's event loop delivers it and its quiet line. One
    // frame at a time: the box may not open a second frame (nor a second box) inside itself.
    TForm1& w = open("Wegpunkte1");
    auto* timer = form->findChild<QTimer*>("timer_wpt");
    int nested = 0;
    ui.onMessage = [&](const QString&) {
        if (nested++ > 0) return;
        instrument.write(kHomebaseFrame);
        dztest::WaitFor([&] { return w.TransferBuffer.size() >= kHomebaseFrame.size() && !timer->isActive(); });
        dztest::WaitFor([] { return false; }, 300); // a nested quiet line would have run by now
    };
    instrument.write(std::string(20, 'x')); // too short: "Ungültige Daten !"
    ASSERT_TRUE(dztest::WaitFor([&] { return nested > 0 && ui.beeps > 0; }));
    EXPECT_EQ(ui.messages(), QStringList{"Ungültige Daten !"});
    EXPECT_EQ(nested, 1);
    // The frame that came while the box was open was dropped with the buffer, as before.
    EXPECT_TRUE(w.TransferBuffer.empty());
    EXPECT_TRUE(w.Points.Empty());
    EXPECT_EQ(instrument.readUntil([](const std::string& s) { return s.size() > 4; }, 500), "@@OK");
}

} // namespace
