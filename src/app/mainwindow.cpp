#include "app/mainwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/about.h"
#include "app/interaction.h"
#include "app/settings.h"
#include "browser/filebrowser.h"
#include "core/cp1252.h"
#include "core/fileio.h"
#include "flight/decode.h"
#include "flight/gpslog.h"
#include "flight/hexvalue.h"
#include "flight/kvcfile.h"
#include "render/flightpaint.h"
#include "serial/flighttransfer.h"

namespace {

const QColor kBlack(0, 0, 0);
const QColor kBlue(0, 0, 255);

QString dashes() { return QString(60, QLatin1Char('-')); }

QString fromBytes(const std::string& cp1252) { return QString::fromStdString(dz::Cp1252ToUtf8(cp1252)); }

// Shows the core's messages in the window's message box.
class WindowReporter final : public dz::Reporter {
public:
    WindowReporter(dz::Interaction& ui, QWidget* parent) : ui_(ui), parent_(parent) {}
    void message(const std::string& text) override
    {
        ui_.showMessage(parent_, QString::fromStdString(text));
    }

private:
    dz::Interaction& ui_;
    QWidget* parent_;
};

// One run of decoding or drawing: every message reaches the user, but of the conversion
// messages only the first.
struct RunReporter {
    RunReporter(dz::Interaction& ui, QWidget* parent)
        : window(ui, parent), run(window, dz::kConversionMessagePrefix) {}
    WindowReporter window;
    dz::OnceForPrefixReporter run;
};

QLabel* pictureLabel(QWidget* parent, const char* name, int x, int y, int w, int h, const QString& hint)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(x, y, w, h);
    l->setToolTip(hint);
    return l;
}

QLabel* textLabel(QWidget* parent, const char* name, const QString& text, int x, int y)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->move(x, y);
    l->adjustSize();
    return l;
}

} // namespace

TForm1::TForm1(dz::Interaction& ui, QMap<int, QString> portMap, QWidget* parent)
    : QMainWindow(parent), ui_(ui), portMap_(std::move(portMap))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("DAZOVU"));
    CP_1.SetDeviceResolver([this](int n) { return dz::ComDevicePath(n, portMap_).toStdString(); });
    CP_1.OnRxChar = [this](TComPort* sender, int count) { CP_1RxChar(sender, count); };

    buildMenu();

    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    NB_1 = new QStackedWidget(central);
    NB_1->setObjectName(QStringLiteral("NB_1"));
    nb_2 = new QStackedWidget(central);
    nb_2->setObjectName(QStringLiteral("nb_2"));
    row->addWidget(NB_1);
    row->addWidget(nb_2, 1);
    setCentralWidget(central);

    auto addPage = [](QStackedWidget* nb, QWidget* page, const char* name) {
        page->setObjectName(QLatin1String(name));
        nb->addWidget(page);
    };
    addPage(NB_1, buildFilePage(), "FILE");
    addPage(NB_1, buildComPage(), "COM");
    // The waypoint, lift and zone pages are filled by their own parts of the program.
    addPage(NB_1, new QWidget, "WPT");
    addPage(NB_1, new QWidget, "LIFT");
    addPage(NB_1, new QWidget, "ZONE");
    addPage(nb_2, buildRoutePage(), "route");
    auto* wptPage = new QWidget;
    wpt_edit = new QPlainTextEdit(wptPage);
    wpt_edit->setObjectName(QStringLiteral("wpt_edit"));
    (new QVBoxLayout(wptPage))->addWidget(wpt_edit);
    addPage(nb_2, wptPage, "wpt");

    STB_1 = new QStatusBar(this);
    STB_1->setObjectName(QStringLiteral("STB_1"));
    for (int i = 0; i < 3; ++i) {
        panels_[i] = new QLabel(STB_1);
        panels_[i]->setObjectName(QStringLiteral("STB_1_Panel%1").arg(i));
        panels_[i]->setMinimumWidth(i == 0 ? 60 : 160);
        STB_1->addWidget(panels_[i], i == 2 ? 1 : 0);
    }
    setStatusBar(STB_1);

    timer_route = new QTimer(this);
    timer_route->setObjectName(QStringLiteral("timer_route"));
    timer_wpt = new QTimer(this);
    timer_wpt->setObjectName(QStringLiteral("timer_wpt"));
    timer_wpt->setInterval(200);
    timer_lft = new QTimer(this);
    timer_lft->setObjectName(QStringLiteral("timer_lft"));
    timer_lft->setInterval(200);
    connect(timer_route, &QTimer::timeout, this, &TForm1::timer_routeTimer);
    connect(timer_wpt, &QTimer::timeout, this, &TForm1::timer_wptTimer);
    connect(timer_lft, &QTimer::timeout, this, &TForm1::timer_lftTimer);

    // Start-up, in the order the program has always done it.
    ShowPage(QStringLiteral("COM"));
    SetStatus(1, QStringLiteral("Keine Flugdaten"));
    timer_route->setInterval(100);
    timer_route->stop();
    SetStatus(0, QStringLiteral("Status :"));
    wpt_edit->setReadOnly(true);
    timer_wpt->stop();
    readStartupSettings();
    resize(1000, 600);
}

TForm1::~TForm1()
{
    CP_1.OnRxChar = nullptr;
    try {
        CP_1.Close();
    } catch (const std::exception&) {
    }
    setBusy(false);
}

void TForm1::SetAbout(TAbout* about) { about_ = about; }

// ---------------------------------------------------------------- construction

void TForm1::buildMenu()
{
    auto* MM_1 = new QMenuBar(this);
    MM_1->setObjectName(QStringLiteral("MM_1"));
    auto item = [this](QMenu* menu, const char* name, const QString& caption, bool enabled,
                       void (TForm1::*slot)()) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setEnabled(enabled);
        if (slot) connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QMenu* datei = MM_1->addMenu(QStringLiteral("&Datei"));
    datei->setObjectName(QStringLiteral("Datei1"));
    item(datei, "Oeffnenspeichern1", QStringLiteral("Ö&ffnen speichern"), true,
         &TForm1::Oeffnenspeichern1Click);
    item(datei, "Beenden1", QStringLiteral("&Beenden"), true, &TForm1::Beenden1Click);
    QMenu* comm = MM_1->addMenu(QStringLiteral("&Communication"));
    comm->setObjectName(QStringLiteral("Communication1"));
    item(comm, "Fluege1", QStringLiteral("&Flüge"), true, &TForm1::Fluege1Click);
    item(comm, "Einstellungen1", QStringLiteral("&Einstellungen"), false, nullptr);
    item(comm, "Wegpunkte1", QStringLiteral("&Wegpunkte"), true, &TForm1::Wegpunkte1Click);
    item(comm, "Aufwinde1", QStringLiteral("&Aufwinde"), true, &TForm1::Aufwinde1Click);
    item(comm, "Startplaetze1", QStringLiteral("&Startplätze"), false, nullptr);
    QMenu* info = MM_1->addMenu(QStringLiteral("&Info"));
    info->setObjectName(QStringLiteral("Info1"));
    item(info, "Version1", QStringLiteral("&Version"), true, &TForm1::Version1Click);
    setMenuBar(MM_1);
}

QWidget* TForm1::buildComPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    Button4 = new QPushButton(QStringLiteral("&KV>PC"), page);
    Button4->setObjectName(QStringLiteral("Button4"));
    Button4->setToolTip(QStringLiteral("Zur Übertagung von KV auf PC"));
    Button3 = new QPushButton(QStringLiteral("&PC>KV"), page);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setToolTip(QStringLiteral("Zur übertragung von PC auf KV"));
    Button5 = new QPushButton(QStringLiteral("&STOP"), page);
    Button5->setObjectName(QStringLiteral("Button5"));
    Button5->setToolTip(QStringLiteral("Sofortiger Abbruch des Empfangs "));
    CB_Com = new QComboBox(page);
    CB_Com->setObjectName(QStringLiteral("CB_Com"));
    CB_Com->addItems({QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"),
                      QStringLiteral("COM4")});
    memo_dat = new QPlainTextEdit(page);
    memo_dat->setObjectName(QStringLiteral("memo_dat"));
    memo_dat->setReadOnly(true);
    memo_dat->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo_dat->setPlainText(QStringLiteral("Keine Flugdaten verfügbar"));
    grid->addWidget(Button4, 0, 0);
    grid->addWidget(Button3, 0, 1);
    grid->addWidget(Button5, 0, 2);
    grid->addWidget(CB_Com, 0, 3);
    grid->addWidget(memo_dat, 1, 0, 1, 4);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    // activated: only a pick by the user runs the handler, not the selection made at start-up.
    connect(CB_Com, &QComboBox::activated, this, &TForm1::CB_ComChange);
    return page;
}

QWidget* TForm1::buildFilePage()
{
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    browser_ = new dz::FileBrowser(page);
    col->addWidget(browser_, 1);
    auto* buttons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("&Ansicht"), page);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setToolTip(QStringLiteral("File zu Ansicht Öffnen"));
    Button2 = new QPushButton(QStringLiteral("Speichern &unter"), page);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setToolTip(QStringLiteral("Öffnet den Dialog Datei speichern unter"));
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    col->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(browser_, &dz::FileBrowser::fileDoubleClicked, this, &TForm1::FLB_1DblClick);

    GB_2 = new QGroupBox(page);
    GB_2->setObjectName(QStringLiteral("GB_2"));
    auto* form = new QGridLayout(GB_2);
    static const char* const names[10] = {"Edit3", "Edit4", "Edit5", "Edit6", "Edit7",
                                          "Edit8", "Edit9", "Edit11", "Edit12", nullptr};
    static const char* const captions[9] = {"Flugdatum:", "Startzeitpunkt:", "Landezeitpunkt:",
                                            "Startplatz:", "Landeplatzhöhe:", "Max. Höhe",
                                            "Max. Höhengew.:", "Vario max:", "Distanz:"};
    for (int i = 0; i < 9; ++i) {
        auto* label = new QLabel(QString::fromUtf8(captions[i]), GB_2);
        label->setObjectName(QStringLiteral("Label_%1").arg(QLatin1String(names[i])));
        auto* edit = new QLineEdit(GB_2);
        edit->setObjectName(QLatin1String(names[i]));
        edit->setReadOnly(true);
        summaryEdits_[i] = edit;
        form->addWidget(label, i, 0);
        form->addWidget(edit, i, 1);
    }
    col->addWidget(GB_2);
    return page;
}

QWidget* TForm1::buildRoutePage()
{
    auto* page = new QWidget;
    page->setMinimumSize(520, 520);
    routeImage_ = QImage(dz::kRouteMapWidth, dz::kRouteMapHeight, QImage::Format_RGB32);
    routeImage_.fill(Qt::white);
    barogramImage_ = QImage(dz::kBarogramWidth, dz::kBarogramHeight, QImage::Format_RGB32);
    barogramImage_.fill(Qt::white);
    img_ro = pictureLabel(page, "img_ro", 5, 0, dz::kRouteMapWidth, dz::kRouteMapHeight, {});
    img_BA = pictureLabel(page, "img_BA", 5, 360, dz::kBarogramWidth, dz::kBarogramHeight,
                          QStringLiteral("Das aktuelle Barogramm"));

    CheckBox1 = new QCheckBox(QStringLiteral("Höhenfärbung"), page);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(376, 64, 113, 17);
    CheckBox1->hide();
    auto bold = [](QLabel* l, const QColor& c) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, c);
        l->setPalette(pal);
        l->adjustSize();
    };
    auto* st4 = textLabel(page, "StaticText4", QStringLiteral("O"), 378, 96);
    bold(st4, QColor(0, 128, 128)); // teal
    auto* st5 = textLabel(page, "StaticText5", QStringLiteral("Start"), 394, 96);
    STA_NS = textLabel(page, "STA_NS", {}, 376, 120);
    STA_OW = textLabel(page, "STA_OW", {}, 376, 144);
    auto* st3 = textLabel(page, "StaticText3", QStringLiteral("O"), 378, 184);
    bold(st3, QColor(128, 0, 0)); // maroon
    auto* st2 = textLabel(page, "StaticText2", QStringLiteral("Landung"), 393, 184);
    LA_NS = textLabel(page, "LA_NS", {}, 376, 208);
    LA_OW = textLabel(page, "LA_OW", {}, 376, 232);
    for (QLabel* l : {STA_NS, STA_OW, LA_NS, LA_OW}) l->setMinimumWidth(130);
    legend_[0] = st2;
    legend_[1] = st3;
    legend_[2] = st4;
    legend_[3] = st5;
    for (QWidget* w : legend_) w->hide();
    cmd_Drucken = new QPushButton(QStringLiteral("D&rucken"), page);
    cmd_Drucken->setObjectName(QStringLiteral("cmd_Drucken"));
    cmd_Drucken->setToolTip(QStringLiteral("Ansicht drucken"));
    cmd_Drucken->setGeometry(378, 304, 73, 25);
    cmd_Drucken->hide();

    // A second copy of the legend and the check box that is never shown; its box shares the
    // click handler.
    CBx_1 = new QCheckBox(QStringLiteral("Höhenfärbung"), page);
    CBx_1->setObjectName(QStringLiteral("CBx_1"));
    CBx_1->setGeometry(-400, 64, 113, 17);
    CBx_1->hide();
    const char* hidden[4] = {"STX_1", "STx_2", "STx_3", "STx_4"};
    for (const char* n : hidden) textLabel(page, n, QStringLiteral("O"), -400, 96)->hide();

    connect(CheckBox1, &QCheckBox::toggled, this, &TForm1::CBx_1Click);
    connect(CBx_1, &QCheckBox::toggled, this, &TForm1::CBx_1Click);
    connect(cmd_Drucken, &QPushButton::clicked, this, &TForm1::cmd_DruckenClick);
    return page;
}

void TForm1::readStartupSettings()
{
    const dz::StoredSettings s = dz::ReadStoredSettings();
    ComNumber = s.comNumber;
    if (!s.wasReset) browser_->setFolder(s.defaultPath); // no folder of that name: keep the current one
    if (ComNumber >= 1 && ComNumber <= 4) {
        CB_Com->setCurrentIndex(ComNumber - 1);
        CP_1.SetPort(CB_Com->currentText().toStdString());
    } else {
        CB_Com->setCurrentIndex(-1);
    }
}

// ---------------------------------------------------------------- small helpers

void TForm1::ShowPage(const QString& name)
{
    for (int i = 0; i < NB_1->count(); ++i)
        if (NB_1->widget(i)->objectName().compare(name, Qt::CaseInsensitive) == 0) {
            NB_1->setCurrentIndex(i);
            return;
        }
}

void TForm1::ShowRightPage(const QString& name)
{
    for (int i = 0; i < nb_2->count(); ++i)
        if (nb_2->widget(i)->objectName().compare(name, Qt::CaseInsensitive) == 0) {
            nb_2->setCurrentIndex(i);
            return;
        }
}

QString TForm1::ActivePage() const { return NB_1->currentWidget()->objectName(); }
QString TForm1::ActiveRightPage() const { return nb_2->currentWidget()->objectName(); }
QString TForm1::StatusText(int panel) const { return panels_[panel]->text(); }
void TForm1::SetStatus(int panel, const QString& text) { panels_[panel]->setText(text); }

QStringList TForm1::MemoLines() const
{
    const QString text = memo_dat->toPlainText();
    if (text.isEmpty() && memo_dat->document()->blockCount() <= 1) return {};
    return text.split(QLatin1Char('\n'));
}

QColor TForm1::MemoColour() const { return memo_dat->palette().color(QPalette::Text); }

void TForm1::setBusy(bool busy)
{
    // The hourglass is a state, not a stack: setting it twice needs one restore.
    if (busy == busyCursor_) return;
    busyCursor_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TForm1::memoClear() { memo_dat->clear(); }

void TForm1::memoColour(const QColor& c)
{
    QPalette p = memo_dat->palette();
    p.setColor(QPalette::Text, c);
    memo_dat->setPalette(p);
}

void TForm1::showComError(const std::exception& e)
{
    QString text = QString::fromStdString(e.what());
    if (const auto* com = dynamic_cast<const EComPort*>(&e)) {
        const std::string hint = ComErrorHint(*com);
        if (!hint.empty()) text += QLatin1Char('\n') + QString::fromStdString(hint);
    }
    ui_.showError(this, text);
}

bool TForm1::openPort()
{
    try {
        CP_1.Open();
        return true;
    } catch (const std::exception& e) {
        showComError(e);
        return false;
    }
}

void TForm1::closePort()
{
    try {
        CP_1.Close();
    } catch (const std::exception& e) {
        showComError(e);
    }
}

void TForm1::restartTimer(QTimer* t)
{
    t->stop();
    t->start();
}

// ---------------------------------------------------------------- guard and settings

void TForm1::GuardUnsavedData()
{
    if (WaypointsUnsaved) {
        WaypointsUnsaved = false;
        closePort();
        openPort();
        if (ui_.askYesNo(this, QStringLiteral("Achtung"),
                         QStringLiteral("Der Speicher enthält noch nicht gesicherte Daten\r"
                                        "Wollen sie zuerst Sichern ?"))) {
            dz::SaveRequest req{QStringLiteral("Wegpunktliste speichern"), SaveFilters(), 2,
                                browser_->folder()};
            const dz::SaveAnswer a = ui_.saveFile(this, req);
            if (a.accepted) {
                const std::string text =
                    dz::Utf8ToCp1252(wpt_edit->toPlainText().toStdString()) + "\r\n";
                const dz::FileResult r = dz::WriteFileAtomically(a.fileName.toStdString(), text);
                if (r.ok) {
                    ui_.showMessage(this, QStringLiteral("Die Wegpunktlisteliste wurde gespeichert in :") +
                                              a.fileName);
                    browser_->refresh();
                } else {
                    ui_.showError(this, QStringLiteral("Die Datei konnte nicht gespeichert werden:\n") +
                                            a.fileName + QLatin1Char('\n') + QString::fromStdString(r.error));
                }
            }
        }
        wpt_edit->clear();
        TransferBuffer.clear();
    }
    if (FlightUnsaved) {
        if (ui_.askYesNo(this, QStringLiteral("Achtung"),
                         QStringLiteral("Der Speicher enthält noch gültige Flugdaten\r"
                                        "Wollen sie zuerst Sichern ?")))
            SaveFlightAs();
        else
            FlightUnsaved = false;
    }
}

void TForm1::SaveSettings()
{
    GuardUnsavedData();
    ComNumber = CB_Com->currentIndex() + 1;
    dz::WriteStoredSettings(ComNumber, browser_->folder());
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (uploading_) {
        // The upload keeps input blocked; the window closes once it has finished.
        closeAfterUpload_ = true;
        event->ignore();
        return;
    }
    if (!closing_) {
        closing_ = true;
        SaveSettings();
    }
    event->accept();
}

// ---------------------------------------------------------------- menu

void TForm1::Oeffnenspeichern1Click()
{
    closePort();
    GuardUnsavedData();
    ShowPage(QStringLiteral("FILE"));
    wpt_edit->hide();
    SetStatus(1, QStringLiteral("Flüge"));
}

void TForm1::Beenden1Click()
{
    GuardUnsavedData();
    closePort();
    close();
}

void TForm1::Fluege1Click()
{
    GuardUnsavedData();
    closePort();
    ShowPage(QStringLiteral("COM"));
    wpt_edit->hide();
    ShowRightPage(QStringLiteral("wpt"));
    SetStatus(1, QStringLiteral("Flüge"));
}

void TForm1::Wegpunkte1Click() {}
void TForm1::Aufwinde1Click() {}

void TForm1::Version1Click()
{
    if (!about_) return;
    about_->showAbout();
}

// ---------------------------------------------------------------- COM page

void TForm1::Button4Click()
{
    GuardUnsavedData();
    if (!openPort()) return;
    TransferBuffer.clear();
    memoClear();
    memoColour(kBlue);
    memo_dat->setPlainText(QStringList{dashes(), QStringLiteral("                  EMPFANGSBEREIT"),
                                       dashes(),
                                       QStringLiteral("Stelle  sicher das die Verbindung KV>PC richtig "
                                                      "verbunden ist und das die entsprechende "
                                                      "Schnittstelle "),
                                       QStringLiteral("richtig zugewiesen wurde."), QString(22, QLatin1Char(' ')),
                                       QStringLiteral("Starte jetzt die Übertragung am KV !  ")}
                               .join(QLatin1Char('\n')));
    SetStatus(1, QStringLiteral("Emfpangsbereit"));
}

void TForm1::Button5Click()
{
    closePort();
    SetStatus(1, QStringLiteral("Keine Flugdaten"));
    memoColour(kBlack);
    memo_dat->setPlainText(QStringLiteral("Keine Flugdaten verfügbar"));
    TransferBuffer.clear();
    setBusy(false);
}

void TForm1::CB_ComChange(int index)
{
    Button5Click();
    closePort();
    if (index >= 0 && index < 4) CP_1.SetPort(CB_Com->itemText(index).toStdString());
}

// ---------------------------------------------------------------- reception

void TForm1::CP_1RxChar(TComPort*, int count)
{
    if (uploading_) {
        // The upload owns the window until it ends; these bytes are read afterwards.
        rxDeferred_ = true;
        return;
    }
    const QString page = ActivePage();
    std::string block;
    auto readBlock = [&]() {
        try {
            CP_1.ReadText(block, count);
        } catch (const std::exception& e) {
            showComError(e);
            block.clear();
        }
        TransferBuffer += block;
    };
    if (page == QLatin1String("COM")) {
        if (timer_route->isActive()) {
            readBlock();
            restartTimer(timer_route);
        } else {
            // First block of a flight. It is read at once as well: a flight that arrives in one
            // block would otherwise stay queued and be discarded when the reception ends.
            timer_route->start();
            SetStatus(1, QStringLiteral("Datenempfang"));
            memoClear();
            memoColour(kBlack);
            memo_dat->setPlainText(QStringLiteral(".......Empfange Daten Bitte warten"));
            setBusy(true);
            readBlock();
        }
    } else if (page == QLatin1String("WPT")) {
        readBlock();
        restartTimer(timer_wpt);
    } else if (page == QLatin1String("LIFT")) {
        readBlock();
        restartTimer(timer_lft);
    }
}

void TForm1::timer_routeTimer()
{
    timer_route->stop();
    closePort();
    SetStatus(1, QStringLiteral("Transfer Fertig"));
    setBusy(false);
    ValidateFlight();
    if (FlightValid) FlightUnsaved = true;
    ShowPage(QStringLiteral("FILE"));
}

// The waypoint and lift lists take over their receptions here.
void TForm1::timer_wptTimer() { timer_wpt->stop(); }
void TForm1::timer_lftTimer() { timer_lft->stop(); }

// ---------------------------------------------------------------- validation and drawing

void TForm1::ValidateFlight()
{
    SetStatus(1, QStringLiteral("Datenauswertung"));
    FlightValid = false;
    if (TransferBuffer.size() >= 3 && TransferBuffer.compare(0, 3, "@KV") == 0) {
        memoClear();
        if (dz::IsValidFlight(TransferBuffer)) {
            FlightValid = true;
            SetStatus(1, QStringLiteral("Gültige Flugdaten"));
            ShowRightPage(QStringLiteral("route"));
        }
    }
    if (FlightValid) {
        decodeAndDraw();
    } else {
        SetStatus(1, QStringLiteral("Keine Flugdaten"));
        ui_.beep();
    }
}

void TForm1::decodeAndDraw()
{
    RunReporter rep(ui_, this);
    memoColour(kBlack);
    const QString point = QLocale().decimalPoint();
    const char sep = point.isEmpty() ? '.' : point.at(0).toLatin1();
    const dz::DecodeResult decoded = dz::DecodeSummary(TransferBuffer, sep ? sep : '.', Summary, View, rep.run);
    GB_2->setTitle(fromBytes(Summary.GB_2));
    const std::string* texts[9] = {&Summary.Edit3, &Summary.Edit4, &Summary.Edit5,
                                   &Summary.Edit6, &Summary.Edit7, &Summary.Edit8,
                                   &Summary.Edit9, &Summary.Edit11, &Summary.Edit12};
    for (int i = 0; i < 9; ++i) summaryEdits_[i]->setText(fromBytes(*texts[i]).toUpper());
    if (!decoded.complete) return;

    setBusy(true);
    dz::ScanSamples(TransferBuffer, View, rep.run, dz::kBarogramWidth, dz::kBarogramHeight);
    CheckBox1->show();
    for (QWidget* w : legend_) w->show();
    cmd_Drucken->show();
    dz::DrawBarogram(barogramImage_, TransferBuffer, View, rep.run);
    img_BA->setPixmap(QPixmap::fromImage(barogramImage_));
    setBusy(false);
    drawRouteMap();
}

void TForm1::drawRouteMap()
{
    RunReporter rep(ui_, this);
    setBusy(true);
    const dz::RouteMapResult r =
        dz::DrawRouteMap(routeImage_, TransferBuffer, View, CheckBox1->isChecked(), rep.run);
    img_ro->setPixmap(QPixmap::fromImage(routeImage_));
    setBusy(false);
    if (r.outcome == dz::RouteMapResult::Outcome::Drawn) {
        STA_NS->setText(QString::fromStdString(r.STA_NS));
        STA_OW->setText(QString::fromStdString(r.STA_OW));
        LA_NS->setText(QString::fromStdString(r.LA_NS));
        LA_OW->setText(QString::fromStdString(r.LA_OW));
    } else if (r.outcome == dz::RouteMapResult::Outcome::NoColouring) {
        // Unchecking runs the box's handler, which draws the map again without colouring.
        CheckBox1->setChecked(false);
    }
}

void TForm1::CBx_1Click()
{
    if (FlightValid) drawRouteMap();
}

QImage TForm1::RouteImage() const { return routeImage_; }
QImage TForm1::BarogramImage() const { return barogramImage_; }

// ---------------------------------------------------------------- printing

void TForm1::cmd_DruckenClick()
{
    setBusy(true);
    cmd_Drucken->hide();
    STB_1->hide();
    const QImage picture = centralWidget()->grab().toImage();
    const dz::PrintOutcome out = ui_.printPicture(picture, QStringLiteral("DAZOVU Flugansicht"));
    cmd_Drucken->show();
    STB_1->show();
    setBusy(false);
    if (!out.ok)
        ui_.showError(this, out.error);
    else if (!out.pdfFile.isEmpty())
        ui_.showMessage(this, QStringLiteral("Kein Drucker gefunden. Die Ansicht wurde als PDF "
                                             "gespeichert in :") + out.pdfFile);
}

// ---------------------------------------------------------------- FILE page

QStringList TForm1::SaveFilters()
{
    return {QStringLiteral("KV Comm Dateien (*.kvc)"), QStringLiteral("Wegpunkt Dateien (*.wpt)"),
            QStringLiteral("Aufwind Dateien (*.lft)"), QStringLiteral("Startplatz Dateien (*.TOF)"),
            QStringLiteral("GPS-Log Dateien (*.log)"), QStringLiteral("Alle Dateien (*.*)")};
}

bool TForm1::LoadSelectedFile()
{
    GuardUnsavedData();
    setBusy(true);
    const QString name = browser_->selectedFullName();
    // Set before reading, so a file that then fails to load still names its type.
    const std::string type = dz::FileTypeOf(name.toStdString());
    if (!type.empty()) LoadedFileType = QString::fromStdString(type);
    bool ok = false;
    if (!name.isEmpty()) {
        std::string bytes;
        if (dz::ReadWholeFile(name.toStdString(), bytes).ok) {
            TransferBuffer = dz::LinesToTransferText(bytes);
            TransferLength = static_cast<int32_t>(std::min<size_t>(TransferBuffer.size(), INT32_MAX));
            ok = true;
        }
    }
    setBusy(false);
    if (!ok) ui_.showMessage(this, QStringLiteral("File nicht gefunden"));
    return ok;
}

void TForm1::dispatchLoadedFile()
{
    // A file that could not be read leaves the buffer as it was: nothing is dispatched on it.
    if (!LoadSelectedFile()) return;
    TransferLength = static_cast<int32_t>(std::min<size_t>(TransferBuffer.size(), INT32_MAX));
    if (LoadedFileType == QLatin1String("KVC") && TransferLength > 120) ValidateFlight();
    // "WPT" and "LFT" files are shown by the waypoint and lift lists; "TOF" files are only loaded,
    // whether by "&Ansicht" or by a double click.
}

void TForm1::Button1Click() { dispatchLoadedFile(); }
void TForm1::FLB_1DblClick() { dispatchLoadedFile(); }

void TForm1::OpenFileFromCommandLine(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir() || !browser_->setFolder(info.absolutePath())) {
        ui_.showMessage(this, QStringLiteral("File nicht gefunden"));
        return;
    }
    // The file may not match the current filter: then list every file.
    if (!browser_->selectFile(info.fileName())) {
        browser_->setFilterIndex(5);
        browser_->selectFile(info.fileName());
    }
    ShowPage(QStringLiteral("FILE"));
    Button1Click();
}

void TForm1::Button2Click() { SaveFlightAs(); }

void TForm1::SaveFlightAs()
{
    TransferLength = static_cast<int32_t>(std::min<size_t>(TransferBuffer.size(), INT32_MAX));
    if (TransferLength < 5) return;
    const dz::SaveRequest req{QStringLiteral("Flug abspeichern"), SaveFilters(), 1,
                              browser_->folder()};
    const dz::SaveAnswer a = ui_.saveFile(this, req);
    if (!a.accepted) return;
    std::string bytes;
    QString success;
    if (a.filterIndex == 1) {
        bytes = dz::ToKvcText(TransferBuffer);
        success = QStringLiteral("Die Flugdaten wurden gespeichert in :");
    } else if (a.filterIndex == 5) {
        if (FlightValid) drawRouteMap();
        TransferLength = static_cast<int32_t>(TransferBuffer.size()) - 1;
        RunReporter rep(ui_, this);
        setBusy(true);
        const dz::GpsLogResult log = dz::WriteGpsLog(TransferBuffer, rep.run);
        setBusy(false);
        // A log that stopped half way is not written: the flight stays unsaved.
        if (!log.ok) return;
        bytes = log.bytes;
        success = QStringLiteral("Die Flugdaten wurden als GPS-Logfile gespeichert in :");
    } else {
        return; // other filters save nothing
    }
    const dz::FileResult r = dz::WriteFileAtomically(a.fileName.toStdString(), bytes);
    if (!r.ok) {
        ui_.showError(this, QStringLiteral("Die Datei konnte nicht gespeichert werden:\n") + a.fileName +
                                QLatin1Char('\n') + QString::fromStdString(r.error));
        return;
    }
    FlightUnsaved = false;
    ui_.showMessage(this, success + a.fileName);
    browser_->refresh();
}

// ---------------------------------------------------------------- upload

void TForm1::Button3Click()
{
    GuardUnsavedData();
    if (!openPort()) return;
    memoColour(kBlue);
    memo_dat->setPlainText(
        QStringList{dashes(), QStringLiteral("                  SENDEBEREIT"), dashes(),
                    QStringLiteral("Stellen Sie sicher das die Verbindung KV>PC richtig verbunden ist "
                                   "und das die entsprechende Schnittstelle unter COMMUNIKATION "
                                   "EINSTELLUNGEN"),
                    QStringLiteral("richtig zugewiesen wurde."), QString(22, QLatin1Char(' ')),
                    QStringLiteral("Überzeugen Sie sich das der Kavrin Empfangsbereit ist."),
                    QStringLiteral(" ")}
            .join(QLatin1Char('\n')));
    SetStatus(1, QStringLiteral("Sendebereit"));
    ui_.showMessage(this, QStringLiteral("Hier starten"));
    SetStatus(1, QStringLiteral("Sende Flugdaten"));
    setBusy(true);
    SetStatus(1, QStringLiteral("Sende Daten"));
    memoColour(kBlack);
    memo_dat->setPlainText(QStringLiteral("........Sende Daten. Bitte warten !"));
    memo_dat->repaint();
    if (!dz::HasUploadableData(TransferBuffer)) {
        ui_.showMessage(this, QStringLiteral("Keine Daten im Speicher"));
        SetStatus(1, QStringLiteral("Keine Flugdaten"));
        memoColour(kBlack);
        memo_dat->setPlainText(QStringLiteral("Keine Flugdaten verfügbar"));
        setBusy(false);
        return;
    }

    // The window keeps painting and shows the progress; user input waits until the end.
    uploading_ = true;
    memo_dat->appendPlainText(QString());
    QElapsedTimer sinceRefresh;
    sinceRefresh.start();
    auto progress = [&](size_t sent, size_t total) {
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
    const size_t total = dz::UploadLength(TransferBuffer);
    size_t taken = total;
    try {
        taken = dz::SendFlightText(CP_1, TransferBuffer, progress);
    } catch (const std::exception& e) {
        failed = true;
        uploading_ = false;
        setBusy(false);
        showComError(e);
    }
    uploading_ = false;
    if (!failed) {
        memo_dat->setPlainText(QStringLiteral("Datenübertragung beendet !"));
        SetStatus(1, QStringLiteral("Fertig"));
        ui_.beep();
        ui_.showMessage(this, QStringLiteral("Datenübertragung beendet !"));
        // Characters whose write timed out never reached the instrument: say so rather than
        // let the pilot believe the flight arrived whole.
        if (taken < total)
            ui_.showError(this, QStringLiteral("Datenübertragung unvollständig: %1 von %2 Zeichen "
                                               "wurden wegen Zeitüberschreitung nicht gesendet.")
                                    .arg(total - taken)
                                    .arg(total));
        setBusy(false);
        if (FlightValid) SetStatus(1, QStringLiteral("Gültige Flugdaten"));
        memoClear();
    }
    if (rxDeferred_) {
        rxDeferred_ = false;
        if (CP_1.Connected() && CP_1.InputCount() > 0) CP_1RxChar(&CP_1, CP_1.InputCount());
    }
    if (closeAfterUpload_) {
        closeAfterUpload_ = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}
