#pragma once
// What the main window shares with its pages. A page owns its controls and handlers; whatever
// belongs to the whole window (state in memory, status bar, page switching, the guard, the port)
// it reaches only through this interface, so pages never touch each other or the window's
// members.
#include <QString>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <exception>
#include <string>

#include "flight/flightview.h"
#include "points/pointlist.h"

class QImage;
class QTimer;
class QWidget;
class TComPort;

namespace dz {
class Interaction;

// Program-wide state, reset at start. Kept in one place so every page sees the same values.
struct WindowState {
    std::string TransferBuffer;
    int32_t TransferLength = 0;
    bool FlightValid = false;
    bool FlightUnsaved = false;
    bool WaypointsUnsaved = false;
    QString LoadedFileType;
    FlightView View;
    FlightSummary Summary;
    // The one list of waypoint and lift records, shown in wpt_edit.
    PointList Points;

    // TransferLength is a 32-bit copy of the buffer's length, refreshed where the buffer is
    // loaded or measured.
    void MeasureBuffer()
    {
        TransferLength = static_cast<int32_t>(std::min<size_t>(TransferBuffer.size(), INT32_MAX));
    }
};

// Status panel 1 once the line went away while a page waited for the instrument: the port is
// closed and nothing comes until the pilot starts the transfer again.
inline constexpr char kLineLostStatus[] = "Verbindung abgerissen";

class PageHost {
public:
    virtual WindowState& State() = 0;
    virtual Interaction& Ui() = 0;
    virtual QWidget* DialogParent() = 0;

    virtual void SetStatus(int panel, const QString& text) = 0;
    virtual void SetBusy(bool busy) = 0;
    virtual void ShowPage(const QString& name) = 0;
    virtual void ShowRightPage(const QString& name) = 0;
    // Offers to save unsaved data; false when the action that asked must not go on.
    virtual bool GuardUnsavedData() = 0;

    // The flight in memory: validated, decoded and drawn by the window across its pages.
    virtual void ValidateFlight() = 0;
    virtual void RedrawRouteMap() = 0;
    // The buffer holds no valid flight any more: summary, barogram and map are cleared, so no
    // page goes on showing a flight that is gone.
    virtual void ForgetFlight() = 0;

    // The port CP_1 and its reception stay with the window.
    virtual TComPort& Port() = 0;
    virtual bool OpenPort() = 0; // false: the component's error was shown
    virtual void ClosePort() = 0;
    virtual void ShowComError(const std::exception& e) = 0;
    // While an upload runs, received bytes wait and closing the window is postponed.
    virtual void SetUploading(bool uploading) = 0;
    virtual void UploadEnded() = 0;

    // The FILE page's folder, for the dialogs; its file list is read again after a save.
    virtual QString FileFolder() = 0;
    virtual void RefreshFileList() = 0;
    // The point list's view on the right: shown (as page "wpt") or hidden.
    virtual void ShowPointView(bool shown) = 0;
    // The quiet-line timer of the WPT page's reception (200 ms).
    virtual QTimer& TimerWpt() = 0;
    // Brackets a run of many list changes, so the view lays its text out once.
    virtual void BeginListChanges() = 0;
    virtual void EndListChanges() = 0;
    // The quiet-line timer of the LIFT page's reception (200 ms).
    virtual QTimer& TimerLft() = 0;
    // The browser's "WPT" and "LFT" rows.
    virtual void LoadWaypointFile(const QString& fileName) = 0;
    virtual void LoadLiftFile(const QString& fileName) = 0;

    // Printing the flight view: the picture of both notebooks without the status bar.
    virtual void ShowStatusBar(bool shown) = 0;
    virtual QImage ViewPicture() = 0;

protected:
    ~PageHost() = default;
};

} // namespace dz
