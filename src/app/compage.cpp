#include "app/compage.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>

#include "app/interaction.h"
#include "serial/comport.h"
#include "serial/flighttransfer.h"

namespace {
const QColor kBlack(0, 0, 0);
const QColor kBlue(0, 0, 255);

QString dashes() { return QString(60, QLatin1Char('-')); }
} // namespace

ComPage::ComPage(dz::PageHost& host, QWidget* parent) : QWidget(parent), host_(host)
{
    setObjectName(QStringLiteral("COM"));
    auto* grid = new QGridLayout(this);
    Button4 = new QPushButton(QStringLiteral("&KV>PC"), this);
    Button4->setObjectName(QStringLiteral("Button4"));
    Button4->setToolTip(QStringLiteral("Zur Übertagung von KV auf PC"));
    Button3 = new QPushButton(QStringLiteral("&PC>KV"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setToolTip(QStringLiteral("Zur übertragung von PC auf KV"));
    Button5 = new QPushButton(QStringLiteral("&STOP"), this);
    Button5->setObjectName(QStringLiteral("Button5"));
    Button5->setToolTip(QStringLiteral("Sofortiger Abbruch des Empfangs "));
    CB_Com = new QComboBox(this);
    CB_Com->setObjectName(QStringLiteral("CB_Com"));
    CB_Com->addItems({QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"),
                      QStringLiteral("COM4")});
    memo_dat = new QPlainTextEdit(this);
    memo_dat->setObjectName(QStringLiteral("memo_dat"));
    memo_dat->setReadOnly(true);
    memo_dat->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo_dat->setPlainText(QStringLiteral("Keine Flugdaten verfügbar"));
    grid->addWidget(Button4, 0, 0);
    grid->addWidget(Button3, 0, 1);
    grid->addWidget(Button5, 0, 2);
    grid->addWidget(CB_Com, 0, 3);
    grid->addWidget(memo_dat, 1, 0, 1, 4);
    connect(Button4, &QPushButton::clicked, this, &ComPage::Button4Click);
    connect(Button3, &QPushButton::clicked, this, &ComPage::Button3Click);
    connect(Button5, &QPushButton::clicked, this, &ComPage::Button5Click);
    // activated: only a pick by the user runs the handler, not the selection made at start-up.
    connect(CB_Com, &QComboBox::activated, this, &ComPage::CB_ComChange);
}

void ComPage::SelectPort(int number)
{
    if (number >= 1 && number <= 4) {
        CB_Com->setCurrentIndex(number - 1);
        host_.Port().SetPort("COM" + std::to_string(number));
    } else {
        CB_Com->setCurrentIndex(-1);
    }
}

int ComPage::SelectedIndex() const { return CB_Com->currentIndex(); }

void ComPage::ShowPortDevices(const QStringList& labels)
{
    for (int i = 0; i < CB_Com->count() && i < labels.size(); ++i) CB_Com->setItemText(i, labels[i]);
}

QStringList ComPage::MemoLines() const
{
    const QString text = memo_dat->toPlainText();
    if (text.isEmpty() && memo_dat->document()->blockCount() <= 1) return {};
    return text.split(QLatin1Char('\n'));
}

QColor ComPage::MemoColour() const { return memo_dat->palette().color(QPalette::Text); }
void ComPage::MemoClear() { memo_dat->clear(); }

void ComPage::SetMemoColour(const QColor& c)
{
    QPalette p = memo_dat->palette();
    p.setColor(QPalette::Text, c);
    memo_dat->setPalette(p);
}

void ComPage::ShowReceiving()
{
    MemoClear();
    SetMemoColour(kBlack);
    memo_dat->setPlainText(QStringLiteral(".......Empfange Daten Bitte warten"));
}

void ComPage::Button4Click()
{
    if (!host_.GuardUnsavedData()) return;
    if (!host_.OpenPort()) return;
    host_.State().TransferBuffer.clear();
    MemoClear();
    SetMemoColour(kBlue);
    memo_dat->setPlainText(QStringList{dashes(), QStringLiteral("                  EMPFANGSBEREIT"),
                                       dashes(),
                                       QStringLiteral("Stelle  sicher das die Verbindung KV>PC richtig "
                                                      "verbunden ist und das die entsprechende "
                                                      "Schnittstelle "),
                                       QStringLiteral("richtig zugewiesen wurde."), QString(22, QLatin1Char(' ')),
                                       QStringLiteral("Starte jetzt die Übertragung am KV !  ")}
                               .join(QLatin1Char('\n')));
    host_.SetStatus(1, QStringLiteral("Emfpangsbereit"));
}

void ComPage::Button5Click()
{
    host_.ClosePort();
    host_.SetStatus(1, QStringLiteral("Keine Flugdaten"));
    SetMemoColour(kBlack);
    memo_dat->setPlainText(QStringLiteral("Keine Flugdaten verfügbar"));
    host_.State().TransferBuffer.clear();
    host_.SetBusy(false);
}

void ComPage::CB_ComChange(int index)
{
    Button5Click();
    host_.ClosePort();
    if (index >= 0 && index < 4) host_.Port().SetPort("COM" + std::to_string(index + 1));
}

// ---------------------------------------------------------------- upload

void ComPage::Button3Click()
{
    if (!host_.GuardUnsavedData()) return;
    if (!host_.OpenPort()) return;
    // From here on the port belongs to the upload: bytes the instrument sends meanwhile (while
    // "Hier starten" waits, say) must not start a reception into the buffer about to be sent.
    host_.SetUploading(true);
    dz::Interaction& ui = host_.Ui();
    QWidget* parent = host_.DialogParent();
    SetMemoColour(kBlue);
    memo_dat->setPlainText(
        QStringList{dashes(), QStringLiteral("                  SENDEBEREIT"), dashes(),
                    QStringLiteral("Stellen Sie sicher das die Verbindung KV>PC richtig verbunden ist "
                                   "und das die entsprechende Schnittstelle unter COMMUNIKATION "
                                   "EINSTELLUNGEN"),
                    QStringLiteral("richtig zugewiesen wurde."), QString(22, QLatin1Char(' ')),
                    QStringLiteral("Überzeugen Sie sich das der Kavrin Empfangsbereit ist."),
                    QStringLiteral(" ")}
            .join(QLatin1Char('\n')));
    host_.SetStatus(1, QStringLiteral("Sendebereit"));
    ui.showMessage(parent, QStringLiteral("Hier starten"));
    host_.SetStatus(1, QStringLiteral("Sende Flugdaten"));
    host_.SetBusy(true);
    host_.SetStatus(1, QStringLiteral("Sende Daten"));
    SetMemoColour(kBlack);
    memo_dat->setPlainText(QStringLiteral("........Sende Daten. Bitte warten !"));
    memo_dat->repaint();
    if (!dz::HasUploadableData(host_.State().TransferBuffer)) {
        ui.showMessage(parent, QStringLiteral("Keine Daten im Speicher"));
        host_.SetStatus(1, QStringLiteral("Keine Flugdaten"));
        SetMemoColour(kBlack);
        memo_dat->setPlainText(QStringLiteral("Keine Flugdaten verfügbar"));
        host_.SetBusy(false);
        host_.UploadEnded();
        return;
    }
    upload();
}

void ComPage::upload()
{
    dz::Interaction& ui = host_.Ui();
    QWidget* parent = host_.DialogParent();
    const std::string& buffer = host_.State().TransferBuffer;
    // The window keeps painting and shows the progress; user input waits until the end.
    host_.SetUploading(true);
    memo_dat->appendPlainText(QString());
    QElapsedTimer sinceRefresh;
    sinceRefresh.start();
    size_t handled = 0;
    auto progress = [&](size_t sent, size_t total) {
        handled = sent;
        if (sinceRefresh.elapsed() >= 50 || sent == total) {
            sinceRefresh.restart();
            QTextBlock last = memo_dat->document()->lastBlock();
            QTextCursor c(last);
            c.select(QTextCursor::BlockUnderCursor);
            c.removeSelectedText();
            memo_dat->appendPlainText(QStringLiteral("Gesendet: %1 von %2 Zeichen").arg(sent).arg(total));
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        return true;
    };
    bool failed = false;
    const size_t total = dz::UploadLength(buffer);
    size_t taken = total;
    bool drained = true;
    try {
        taken = dz::SendFlightText(host_.Port(), buffer, progress);
        // Done is said once the last character has left the port, not when the kernel took it.
        drained = host_.Port().DrainOutput();
    } catch (const std::exception& e) {
        failed = true;
        host_.SetUploading(false);
        host_.SetBusy(false);
        // A write that fails means the line is gone or broken; closing now also drops the
        // hang-up the event thread may be about to report, so the pilot is told once.
        host_.ClosePort();
        // The memo and status said "sending, please wait": they say now where it stopped.
        SetMemoColour(kBlack);
        memo_dat->setPlainText(QStringLiteral("Datenübertragung abgebrochen: %1 von %2 Zeichen gesendet.")
                                   .arg(handled)
                                   .arg(total));
        host_.SetStatus(1, QStringLiteral("Datenübertragung abgebrochen"));
        host_.ShowComError(e);
    }
    host_.SetUploading(false);
    if (!failed) {
        memo_dat->setPlainText(QStringLiteral("Datenübertragung beendet !"));
        host_.SetStatus(1, QStringLiteral("Fertig"));
        ui.beep();
        ui.showMessage(parent, QStringLiteral("Datenübertragung beendet !"));
        // Characters whose write timed out never reached the instrument: say so rather than
        // let the pilot believe the flight arrived whole.
        if (taken < total)
            ui.showError(parent, QStringLiteral("Datenübertragung unvollständig: %1 von %2 Zeichen "
                                                "wurden wegen Zeitüberschreitung nicht gesendet.")
                                     .arg(total - taken)
                                     .arg(total));
        else if (!drained)
            ui.showError(parent, QStringLiteral("Datenübertragung unvollständig: die Schnittstelle hat "
                                                "nicht alle Zeichen gesendet (Leitung blockiert?)."));
        host_.SetBusy(false);
        if (host_.State().FlightValid) host_.SetStatus(1, QStringLiteral("Gültige Flugdaten"));
        MemoClear();
    }
    host_.UploadEnded();
}
