// Recorded traffic replayed over a pseudo-terminal into the window: the COM page's flight
// reception, the WPT and LIFT pages' downloads and their "Senden", driven as the pilot does, with
// the instrument's bytes at their times, the window's answers awaited, and what the window then
// holds and shows.
#include <QGroupBox>
#include <QLabel>
#include <QTimer>

#include "pty_fixture.h"
#include "traffic.h"
#include "window_fixture.h"

namespace {

// The window's quiet times, widened: a loaded machine may stall the player longer than the
// real 100 and 200 ms between two blocks of one frame, which would then end the frame early.
// The recorded pacing stays well inside the real quiet times.
constexpr int kQuietMs = 1500;

class WindowReplay : public WindowTest, public ::testing::WithParamInterface<std::string> {
protected:
    QString shown(const QString& name)
    {
        QWidget* w = form->findChild<QWidget*>(name);
        if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
        if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
        if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
        if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
        if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->toPlainText();
        return QStringLiteral("<no control %1 with a text>").arg(name);
    }
    // Compared as UTF-8 bytes, which a failure prints readably.
    static std::vector<std::string> bytes(const QStringList& texts)
    {
        std::vector<std::string> out;
        for (const QString& t : texts) out.push_back(t.toStdString());
        return out;
    }
};

TEST_P(WindowReplay, EndsAsRecorded)
{
    dztest::Traffic t;
    ASSERT_NO_THROW(t = dztest::LoadTraffic(std::string(DZ_TEST_DATA "/traffic/") + GetParam()));
    if (t.windowAction.empty()) GTEST_SKIP() << "the file has no window action";
    // The quiet times are widened below; the recording must fit the real ones, where a pause as
    // long as the quiet time between two blocks would end a frame.
    const int realQuietMs = t.windowAction == "flight" ? 100 : 200;
    for (std::size_t i = 1; i < t.steps.size(); ++i) {
        if (t.steps[i].fromInstrument && t.steps[i - 1].fromInstrument) {
            EXPECT_LT(t.steps[i].delayMs, realQuietMs) << "line " << t.steps[i].line << " pauses longer than a frame";
        }
    }
    dztest::Instrument kv;
    TForm1& w = makeWindow({{1, QString::fromStdString(kv.slavePath())}});
    QTimer* route = form->findChild<QTimer*>("timer_route");
    QTimer* wpt = form->findChild<QTimer*>("timer_wpt");
    QTimer* lft = form->findChild<QTimer*>("timer_lft");
    for (QTimer* timer : {route, wpt, lft}) timer->setInterval(kQuietMs);
    // Counted after the window's own handler has run: a quiet line fully dealt with.
    int quietLines = 0;
    for (QTimer* timer : {route, wpt, lft}) QObject::connect(timer, &QTimer::timeout, [&] { ++quietLines; });

    const std::string& action = t.windowAction;
    const bool sending = action.rfind("send-", 0) == 0;
    const char* sendButton = action == "send-waypoints" ? "cmd_sendwpt" : "CMD_LFTSEND";
    if (action == "flight") {
        child<QPushButton>("Button4")->click();
    } else if (action == "waypoints") {
        child<QAction>("Wegpunkte1")->trigger();
    } else if (action == "lifts") {
        child<QAction>("Aufwinde1")->trigger();
    } else {
        // The list as loaded from a file, the first line current and shown in the fields.
        w.ShowPage(action == "send-waypoints" ? "WPT" : "LIFT");
        w.Points.Replace(t.input);
        w.Points.MarkCurrent();
        child<QPushButton>(action == "send-waypoints" ? "cmd_wptdown" : "CMD_LFTDOWN")->click();
    }
    ASSERT_TRUE(w.CP_1.Connected()) << ui.log.join('\n').toStdString();
    kv.flush();

    // Each of the window's turns to send is one press of "Senden", once the answer to the one
    // before has been judged.
    int presses = 0;
    const auto press = [&](int turn) {
        if (!sending) return;
        ASSERT_TRUE(dztest::WaitFor([&] { return quietLines >= turn; }, 30000)) << "no answer judged";
        child<QPushButton>(sendButton)->click();
        ++presses;
    };
    const std::string differs = dztest::PlayTraffic(kv, t, press);
    EXPECT_EQ(differs, "");
    ASSERT_TRUE(dztest::WaitFor(
        [&] {
            if (route->isActive() || wpt->isActive() || lft->isActive()) return false;
            if (action == "flight") return quietLines >= 1;
            return quietLines >= presses;
        },
        30000))
        << "the window did not come to rest";

    if (t.windowFlight) {
        EXPECT_EQ(w.TransferBuffer, t.instrumentBytes()) << "the flight differs from the bytes sent";
        EXPECT_TRUE(w.FlightValid);
    }
    if (t.windowList) {
        EXPECT_EQ(w.Points.Lines(), *t.windowList);
    }
    if (t.windowCurrent) {
        EXPECT_EQ(w.Points.CurrentIndex(), *t.windowCurrent);
    }
    EXPECT_EQ(bytes(ui.messages()), t.windowMessages);
    EXPECT_EQ(bytes(ui.errors()), t.windowErrors);
    for (const auto& [panel, text] : t.windowStatus) {
        EXPECT_TRUE(w.StatusText(panel).startsWith(QString::fromStdString(text)))
            << "panel " << panel << ": " << w.StatusText(panel).toStdString();
    }
    for (const auto& [name, text] : t.windowFields) {
        EXPECT_EQ(shown(QString::fromStdString(name)).toStdString(), text) << name;
    }
    if (differs.empty()) {
        EXPECT_EQ(kv.readAvailable(), "") << "the window sent more than recorded";
    }
}

INSTANTIATE_TEST_SUITE_P(Traffic, WindowReplay, ::testing::ValuesIn(dztest::TrafficFiles()), dztest::TrafficTestName);

} // namespace
