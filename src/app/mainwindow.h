#pragma once
// TForm1: the main window. It owns all program state and every control; handlers keep the names
// of the controls and events they serve and stay thin: read controls, call the core, write
// controls.
#include <QColor>
#include <QImage>
#include <QMainWindow>
#include <QMap>
#include <QStringList>
#include <memory>
#include <string>

#include "flight/flightview.h"
#include "serial/comport.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QStatusBar;
class QTimer;
class QAction;

namespace dz {
class Interaction;
class FileBrowser;
class TAbout;
} // namespace dz
using dz::TAbout;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // ui: the modal-interaction seam (not owned; must outlive the window).
    // portMap: COM numbers mapped to device paths on the command line.
    TForm1(dz::Interaction& ui, QMap<int, QString> portMap = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    // Program-wide state (public so the tests and the pages can read it).
    std::string TransferBuffer;
    int32_t TransferLength = 0;
    bool FlightValid = false;
    bool FlightUnsaved = false;
    bool WaypointsUnsaved = false;
    int32_t ComNumber = 0;
    QString LoadedFileType;
    dz::FlightView View;
    dz::FlightSummary Summary;

    TComPort CP_1;

    // Page handling: lookup by name ignoring case; an unknown name changes nothing.
    void ShowPage(const QString& name);
    void ShowRightPage(const QString& name);
    QString ActivePage() const;      // exact upper-case name of the visible left page
    QString ActiveRightPage() const; // "route" or "wpt"
    QString StatusText(int panel) const;
    void SetStatus(int panel, const QString& text);
    QStringList MemoLines() const;
    QColor MemoColour() const;
    bool BusyCursor() const { return busyCursor_; }
    void OpenFileFromCommandLine(const QString& path);
    void SetAbout(TAbout* about);
    QImage RouteImage() const;
    QImage BarogramImage() const;
    static QStringList SaveFilters(); // the six filters of the save dialog, in order

public slots:
    // COM page
    void Button4Click();
    void Button5Click();
    void Button3Click();
    void CB_ComChange(int index);
    // FILE page
    void Button1Click();
    void FLB_1DblClick();
    void Button2Click();
    // route page
    void CBx_1Click();
    void cmd_DruckenClick();
    // menu
    void Oeffnenspeichern1Click();
    void Beenden1Click();
    void Fluege1Click();
    void Wegpunkte1Click();
    void Aufwinde1Click();
    void Version1Click();
    // serial and timers
    void CP_1RxChar(TComPort* sender, int count);
    void timer_routeTimer();
    void timer_wptTimer();
    void timer_lftTimer();

public:
    void GuardUnsavedData();
    void ValidateFlight();
    void SaveFlightAs();
    bool LoadSelectedFile();
    void SaveSettings();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    QWidget* buildFilePage();
    QWidget* buildComPage();
    QWidget* buildRoutePage();
    void readStartupSettings();
    void setBusy(bool busy);
    void memoClear();
    void memoColour(const QColor& c);
    bool openPort(); // false: the component's error was shown
    void closePort();
    void showComError(const std::exception& e);
    void decodeAndDraw();
    void drawRouteMap();
    void dispatchLoadedFile();
    void restartTimer(QTimer* t);

    dz::Interaction& ui_;
    QMap<int, QString> portMap_;
    bool busyCursor_ = false;
    bool closing_ = false;
    bool uploading_ = false;
    bool rxDeferred_ = false;
    bool closeAfterUpload_ = false;

    QStackedWidget* NB_1 = nullptr;
    QStackedWidget* nb_2 = nullptr;
    QStatusBar* STB_1 = nullptr;
    QLabel* panels_[3] = {};

    QPushButton* Button4 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button5 = nullptr;
    QComboBox* CB_Com = nullptr;
    QPlainTextEdit* memo_dat = nullptr;

    dz::FileBrowser* browser_ = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QGroupBox* GB_2 = nullptr;
    QLineEdit* summaryEdits_[10] = {};

    QLabel* img_ro = nullptr;
    QLabel* img_BA = nullptr;
    QImage routeImage_;
    QImage barogramImage_;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CBx_1 = nullptr;
    QLabel* STA_NS = nullptr;
    QLabel* STA_OW = nullptr;
    QLabel* LA_NS = nullptr;
    QLabel* LA_OW = nullptr;
    QWidget* legend_[4] = {};
    QPushButton* cmd_Drucken = nullptr;
    QPlainTextEdit* wpt_edit = nullptr;

    QTimer* timer_route = nullptr;
    QTimer* timer_wpt = nullptr;
    QTimer* timer_lft = nullptr;

    TAbout* about_ = nullptr;
};
