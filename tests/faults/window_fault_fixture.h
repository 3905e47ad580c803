#pragma once
// The window's transfers under a failing line: one window and one pseudo-terminal for a whole
// loop over fault points, each case followed by a clean transfer on the same window.
#include <QTimer>

#include "../app/window_fixture.h"
#include "fault_fixture.h"

namespace dztest {

constexpr const char kLineLostText[] = "Verbindung zum Gerät ist abgerissen";

// Error, hang-up and end of file take the line away; a short call or a stall only slows it.
inline bool Destroys(dz::FaultKind k)
{
    return k == dz::FaultKind::Error || k == dz::FaultKind::HangUp || k == dz::FaultKind::Eof;
}

class WindowFaultTest : public WindowTest {
protected:
    TForm1& makeLineWindow()
    {
        TForm1& w = makeWindow({{1, device()}});
        // The quiet-line timers end a transfer only when the test says the line is quiet (see
        // endQuiet): a loaded machine must not end one early.
        for (const char* name : {"timer_route", "timer_wpt", "timer_lft"}) timer(name)->setInterval(60000);
        return w;
    }
    QString device() const { return QString::fromStdString(inst.slavePath()); }
    QTimer* timer(const char* name) { return form->findChild<QTimer*>(QLatin1String(name)); }
    void click(const char* name) { child<QPushButton>(name)->click(); }

    // What a running timer would do once the line has been quiet for its time.
    void endQuiet(const char* name, void (TForm1::*slot)())
    {
        if (timer(name)->isActive()) (form.get()->*slot)();
    }

    // A line-loss report names the device and says what happened, in German.
    void expectLineLostReport()
    {
        ASSERT_EQ(ui.errors().size(), 1) << ui.log.join(" | ").toStdString();
        EXPECT_TRUE(ui.errors()[0].startsWith(device() + ": ")) << ui.errors()[0].toStdString();
        EXPECT_TRUE(ui.errors()[0].contains(QString::fromUtf8(kLineLostText))) << ui.errors()[0].toStdString();
    }

    // After a case and its clean transfer: the port closes, its event thread ends, and no
    // thread spins.
    void expectThreadsSettle(int threadsBefore)
    {
        EXPECT_TRUE(OtherThreadsSleep()) << "a thread spins after the fault";
        form->CP_1.Close();
        EXPECT_TRUE(WaitFor([&] { return ThreadCount() == threadsBefore; })) << "an event thread outlived its port";
    }

    Instrument inst;
};

} // namespace dztest
