#include "app/mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include "app/about.h"
#include "app/compage.h"
#include "app/filepage.h"
#include "app/flightexport.h"
#include "app/interaction.h"
#include "app/pointview.h"
#include "app/routepage.h"
#include "app/settings.h"
#include "app/settingsdialog.h"
#include "app/liftpage.h"
#include "app/waypointpage.h"
#include "app/zonepage.h"
#include "ports/devicewatcher.h"
#include "serial/porterror.h"
#include "app/windowreporter.h"
#include "core/cp1252.h"
#include "core/fileio.h"
#include "flight/decode.h"
#include "serial/flighttransfer.h"
#include "serial/porterror.h"

TForm1::TForm1(dz::Interaction& ui, QMap<int, QString> portMap, QWidget* parent)
    : QMainWindow(parent), ui_(ui), portMap_(std::move(portMap))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("DAZOVU"));
    CP_1.SetDeviceResolver([this](int n) { return dz::ComDevicePath(n, portMap_).toStdString(); });
    CP_1.OnRxChar = [this](TComPort* sender, int count) { CP_1RxChar(sender, count); };
    CP_1.OnError = [this](TComPort* sender, const EComPort& error) { CP_1Error(sender, error); };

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

    dz::PageHost& host = *this;
    filePage_ = new FilePage(host);
    comPage_ = new ComPage(host);
    routePage_ = new RoutePage(host);
    waypointPage_ = new WaypointPage(host);
    liftPage_ = new LiftPage(host);
    zonePage_ = new ZonePage(host);
    NB_1->addWidget(filePage_);
    NB_1->addWidget(comPage_);
    NB_1->addWidget(waypointPage_);
    NB_1->addWidget(liftPage_);
    NB_1->addWidget(zonePage_);
    connect(liftPage_, &LiftPage::zoneRequested, zonePage_, &ZonePage::Enter);
    connect(zonePage_, &ZonePage::finished, liftPage_, &LiftPage::ReturnFromZone);
    auto placeholder = [](QStackedWidget* nb, const char* name) {
        auto* page = new QWidget;
        page->setObjectName(QLatin1String(name));
        nb->addWidget(page);
        return page;
    };
    nb_2->addWidget(routePage_);
    QWidget* wptView = placeholder(nb_2, "wpt");
    wpt_edit = new PointView(Points, wptView);
    (new QVBoxLayout(wptView))->addWidget(wpt_edit);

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
    timer_wpt->stop();
    readStartupSettings();
    // The COM page shows when a mapped adapter is pulled out or plugged in.
    connect(new dz::DeviceWatcher({QStringLiteral("/dev/serial/by-id"), QStringLiteral("/dev")}, this),
            &dz::DeviceWatcher::changed, this, &TForm1::showPortDevices);
    resize(1000, 600);
}

TForm1::~TForm1()
{
    // The view goes before the list it observes.
    delete wpt_edit;
    wpt_edit = nullptr;
    CP_1.OnRxChar = nullptr;
    try {
        CP_1.Close();
    } catch (const std::exception&) {
    }
    SetBusy(false);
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
    Datei1 = MM_1->addMenu(QStringLiteral("&Datei"));
    Datei1->setObjectName(QStringLiteral("Datei1"));
    item(Datei1, "Oeffnenspeichern1", QStringLiteral("Ö&ffnen speichern"), true,
         &TForm1::Oeffnenspeichern1Click);
    flightExport_ = new dz::FlightExport(
        *this, item(Datei1, "Flugexportieren1", QStringLiteral("Flug e&xportieren ..."), false, nullptr), this);
    item(Datei1, "Einstellungen2", QStringLiteral("&Einstellungen"), true, &TForm1::Einstellungen2Click);
    // Further "&Datei" items go here, above "&Beenden", which stays last.
    item(Datei1, "Beenden1", QStringLiteral("&Beenden"), true, &TForm1::Beenden1Click);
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

void TForm1::readStartupSettings()
{
    const dz::StoredSettings s = dz::ReadStoredSettings();
    ComNumber = s.comNumber;
    if (!s.wasReset) filePage_->SetFolder(s.defaultPath);
    comPage_->SelectPort(ComNumber);
    showPortDevices();
}

// ---------------------------------------------------------------- pages and status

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
QStringList TForm1::MemoLines() const { return comPage_->MemoLines(); }
QColor TForm1::MemoColour() const { return comPage_->MemoColour(); }
QImage TForm1::RouteImage() const { return routePage_->RouteImage(); }
QImage TForm1::BarogramImage() const { return routePage_->BarogramImage(); }
QStringList TForm1::SaveFilters() { return FilePage::SaveFilters(); }

void TForm1::SetBusy(bool busy)
{
    // The hourglass is a state, not a stack: setting it twice needs one restore.
    if (busy == busyCursor_) return;
    busyCursor_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TForm1::ShowStatusBar(bool shown) { STB_1->setVisible(shown); }
QImage TForm1::ViewPicture() { return centralWidget()->grab().toImage(); }

QString TForm1::FileFolder() { return filePage_->Folder(); }
void TForm1::RefreshFileList() { filePage_->RefreshList(); }
void TForm1::LoadWaypointFile(const QString& fileName) { waypointPage_->LoadWaypointFile(fileName); }
void TForm1::BeginListChanges() { wpt_edit->BeginChanges(); }
void TForm1::EndListChanges() { wpt_edit->EndChanges(); }
void TForm1::LoadLiftFile(const QString& fileName) { liftPage_->LoadLiftFile(fileName); }

void TForm1::ShowPointView(bool shown)
{
    wpt_edit->setVisible(shown);
    ShowRightPage(QStringLiteral("wpt"));
}

void TForm1::OpenFileFromCommandLine(const QString& path) { filePage_->OpenFile(path); }

// ---------------------------------------------------------------- the port

void TForm1::ShowComError(const std::exception& e)
{
    QString text = QString::fromStdString(e.what());
    if (const auto* com = dynamic_cast<const EComPort*>(&e))
        text = QString::fromStdString(PortErrorMessage(*com, CP_1.DevicePath()));
    // A write that failed because the line went away says less than the loss itself.
    if (!lineLost_.isEmpty()) text = std::exchange(lineLost_, QString());
    ui_.showError(this, text);
}

bool TForm1::OpenPort()
{
    dropUnasked_ = false; // an action wants the port: what comes now is for it
    try {
        CP_1.Open();
        return true;
    } catch (const std::exception& e) {
        ShowComError(e);
        return false;
    }
}

void TForm1::ClosePort()
{
    dropUnasked_ = false;
    try {
        CP_1.Close();
    } catch (const std::exception& e) {
        ShowComError(e);
    }
}

void TForm1::restartTimer(QTimer* t)
{
    t->stop();
    t->start();
}

void TForm1::UploadEnded()
{
    uploading_ = false;
    if (!lineLost_.isEmpty()) ui_.showError(this, std::exchange(lineLost_, QString()));
    // Whatever comes in during and after the upload, until an action asks for the port again,
    // was not asked for: collected, it would be appended to the very flight just sent and pass
    // as one flight with it.
    rxDeferred_ = false;
    dropUnasked_ = CP_1.Connected();
    if (dropUnasked_ && CP_1.InputCount() > 0) CP_1RxChar(&CP_1, CP_1.InputCount());
    if (closeAfterUpload_) {
        closeAfterUpload_ = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

// ---------------------------------------------------------------- guard and settings

bool TForm1::GuardUnsavedData()
{
    // The one list holds lift points while a lift page is shown: it is offered as a lift list.
    const QString page = ActivePage();
    const bool lifts = page == QLatin1String("LIFT") || page == QLatin1String("ZONE");
    if (WaypointsUnsaved && !(lifts ? liftPage_->OfferToSaveList() : waypointPage_->OfferToSaveList())) return false;
    if (FlightUnsaved) {
        if (ui_.askYesNo(this, QStringLiteral("Achtung"),
                         QStringLiteral("Der Speicher enthält noch gültige Flugdaten\r"
                                        "Wollen sie zuerst Sichern ?")))
            filePage_->SaveFlightAs();
        else
            FlightUnsaved = false;
    }
    // A flight the pilot chose to keep unsaved stays in memory and does not stop the action.
    return true;
}

bool TForm1::SaveSettings()
{
    if (!GuardUnsavedData()) return false;
    ComNumber = comPage_->SelectedIndex() + 1;
    dz::WriteStoredSettings(ComNumber, filePage_->Folder());
    return true;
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
        if (!SaveSettings()) {
            // The pilot wanted the waypoint list saved and it was not: the window stays.
            closing_ = false;
            event->ignore();
            return;
        }
    }
    event->accept();
}

// ---------------------------------------------------------------- menu

void TForm1::Oeffnenspeichern1Click()
{
    ClosePort();
    if (!GuardUnsavedData()) return;
    ShowPage(QStringLiteral("FILE"));
    wpt_edit->hide();
    // "&Flüge" turned the right side to the empty text view: a flight in memory is shown again.
    if (FlightValid) ShowRightPage(QStringLiteral("route"));
    SetStatus(1, QStringLiteral("Flüge"));
}

void TForm1::Beenden1Click()
{
    if (!GuardUnsavedData()) return;
    ClosePort();
    close();
}

void TForm1::Fluege1Click()
{
    if (!GuardUnsavedData()) return;
    ClosePort();
    ShowPage(QStringLiteral("COM"));
    wpt_edit->hide();
    ShowRightPage(QStringLiteral("wpt"));
    SetStatus(1, QStringLiteral("Flüge"));
}

void TForm1::Wegpunkte1Click()
{
    if (!GuardUnsavedData()) return;
    waypointPage_->PrepareDownload();
    wpt_edit->SetWaypointTabs();
}

void TForm1::Aufwinde1Click()
{
    if (!GuardUnsavedData()) return;
    liftPage_->PrepareDownload();
    wpt_edit->SetLiftTabs();
}

void TForm1::Einstellungen2Click()
{
    // The mapping is read again at the next open; an open port keeps its device until then.
    dz::SettingsDialog dialog(ui_, portMap_, {}, this);
    dialog.exec();
    showPortDevices();
}

void TForm1::showPortDevices()
{
    QStringList labels;
    for (int n = 1; n <= 4; ++n) labels << dz::ComLabel(n, portMap_);
    comPage_->ShowPortDevices(labels);
}

void TForm1::Version1Click()
{
    if (!about_) return;
    about_->showAbout();
}

// ---------------------------------------------------------------- reception

void TForm1::CP_1RxChar(TComPort*, int count)
{
    if (uploading_) {
        // The upload owns the window until it ends; these bytes are read afterwards.
        rxDeferred_ = true;
        return;
    }
    if (dropUnasked_ && ActivePage() == QLatin1String("COM")) {
        std::string dropped;
        try {
            CP_1.ReadText(dropped, count);
        } catch (const std::exception& e) {
            ShowComError(e);
        }
        return;
    }
    const QString page = ActivePage();
    std::string block;
    bool full = false;
    auto read = [&]() {
        try {
            CP_1.ReadText(block, count);
        } catch (const std::exception& e) {
            ShowComError(e);
            block.clear();
        }
    };
    auto readBlock = [&]() {
        read();
        full = dz::AppendBounded(TransferBuffer, block);
        // The count and rate in panel 2; the throttle keeps a fast line from re-laying out
        // the status bar for every block.
        if (rxProgress_.Update(TransferBuffer.size()) || full)
            SetStatus(2, QString::fromStdString(rxProgress_.Text()));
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
            comPage_->ShowReceiving();
            SetBusy(true);
            rxProgress_.Reset();
            readBlock();
        }
    } else if (page == QLatin1String("WPT") || page == QLatin1String("LIFT")) {
        // The page collects its frames under its own, smaller bound.
        read();
        if (page == QLatin1String("WPT"))
            waypointPage_->Received(block);
        else
            liftPage_->Received(block);
        if (rxProgress_.Update(TransferBuffer.size())) SetStatus(2, QString::fromStdString(rxProgress_.Text()));
    }
    if (full) receptionFull();
}

void TForm1::receptionFull()
{
    // A line that floods: stop collecting, keep what fit, end the transfer now and say why.
    ClosePort();
    ui_.showError(this, QString::fromStdString(dz::ReceptionFullMessage()));
    if (timer_route->isActive()) timer_routeTimer();
    if (timer_wpt->isActive()) timer_wptTimer();
    if (timer_lft->isActive()) timer_lftTimer();
}

void TForm1::CP_1Error(TComPort*, const EComPort& error)
{
    // The line is gone (unplugged, the other end closed) and the port already closed. What
    // was received stays; a reception under way still ends through its timer, and the next
    // action opens the port again.
    const QString text = QString::fromStdString(PortErrorMessage(error, CP_1.DevicePath()));
    // An upload under way fails at its next character and tells it then, once.
    if (uploading_) {
        lineLost_ = text;
        return;
    }
    ui_.showError(this, text);
    // No page may go on saying it waits for the instrument. A flight that had not begun ends
    // as one that stopped: through the timer, with what arrived (nothing).
    const QString page = ActivePage();
    if (page == QLatin1String("COM")) {
        if (!dropUnasked_ && !timer_route->isActive()) timer_route->start();
    } else if (StatusText(1) == QLatin1String("Empfangsbereit")) {
        SetStatus(1, QString::fromUtf8(dz::kLineLostStatus));
    }
}

void TForm1::timer_routeTimer()
{
    timer_route->stop();
    ClosePort();
    SetStatus(2, QString::fromStdString(rxProgress_.Text())); // the final count, not a stale one
    SetStatus(1, QStringLiteral("Transfer Fertig"));
    SetBusy(false);
    ValidateFlight();
    if (FlightValid) FlightUnsaved = true;
    ShowPage(QStringLiteral("FILE"));
}

void TForm1::timer_wptTimer()
{
    timer_wpt->stop();
    waypointPage_->QuietLine();
}

void TForm1::timer_lftTimer()
{
    timer_lft->stop();
    liftPage_->QuietLine();
}

// ---------------------------------------------------------------- validation and drawing

void TForm1::ValidateFlight()
{
    SetStatus(1, QStringLiteral("Datenauswertung"));
    FlightValid = false;
    if (TransferBuffer.size() >= 3 && TransferBuffer.compare(0, 3, "@KV") == 0) {
        comPage_->MemoClear();
        if (dz::IsValidFlight(TransferBuffer)) {
            FlightValid = true;
            SetStatus(1, QStringLiteral("Gültige Flugdaten"));
            ShowRightPage(QStringLiteral("route"));
        }
    }
    if (FlightValid) {
        flightExport_->SetFlightValid(true);
        decodeAndDraw();
    } else {
        SetStatus(1, QStringLiteral("Keine Flugdaten"));
        ui_.beep();
        ForgetFlight();
    }
}

void TForm1::decodeAndDraw()
{
    dz::RunReporter rep(ui_, this);
    comPage_->SetMemoColour(Qt::black);
    const QString point = QLocale().decimalPoint();
    const char sep = point.isEmpty() ? '.' : point.at(0).toLatin1();
    const dz::DecodeResult decoded = dz::DecodeSummary(TransferBuffer, sep ? sep : '.', Summary, View, rep.run);
    filePage_->ShowSummary(Summary);
    if (decoded.complete) routePage_->DrawFlight(rep.run);
}

void TForm1::RedrawRouteMap() { routePage_->DrawRouteMap(); }

void TForm1::ForgetFlight()
{
    FlightValid = false;
    if (flightExport_) flightExport_->SetFlightValid(false);
    Summary = {};
    View = {};
    filePage_->ClearSummary();
    routePage_->Clear();
}
