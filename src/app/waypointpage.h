#pragma once
// The WPT page: the fields of one waypoint, the commands that edit the point list around its
// current line, the list's file, print, upload and download commands. The list itself and its
// view wpt_edit are the window's (the LIFT page shares them); the reception and timer_wpt stay
// with the window, which hands each block read on this page to Received() and a quiet line
// to QuietLine().
#include <QString>
#include <QWidget>

#include "app/pagehost.h"
#include "app/pointlistcommands.h"
#include "points/waypoint.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace dz {
class PositionEdit;
}

class WaypointPage : public QWidget {
    Q_OBJECT
public:
    explicit WaypointPage(dz::PageHost& host, QWidget* parent = nullptr);

    // The fields as Windows-1252 texts, and back.
    dz::WaypointFields Fields() const;
    void SetFields(const dz::WaypointFields& f);
    dz::PositionForm Form() const;

    // Fills the fields from the current line.
    void ShowWaypoint();
    // The guard's waypoint branch: offers to save the changed list, then empties it. False when
    // the pilot wanted it saved and it was not (dialog cancelled, write failed): the list and
    // its flag stay, and the action that asked does not go on.
    bool OfferToSaveList();
    // The browser's "WPT" row: the file named fileName becomes the list.
    void LoadWaypointFile(const QString& fileName);
    // "&Wegpunkte" after its guard: an empty list waiting for the instrument's waypoints.
    void PrepareDownload();
    // timer_wptTimer after it stopped the timer: the answer to a sent waypoint or a received
    // frame.
    void QuietLine();
    // A block the window read while this page is shown.
    void Received(const std::string& block) { commands_.Received(block); }

    bool SendBusy() const { return commands_.SendBusy(); }

public slots:
    void cmd_wptinsClick();
    void cmd_wptupClick();
    void cmd_wptdownClick();
    void cmd_wptdelClick();
    void CMD_komClick();
    void Button7Click();
    void cmd_wptLspuClick();
    void cmd_wptLoffClick();
    void cmd_printClick();
    void cmd_sendwptClick();
    void RB_wpt1Click();
    void RB_WPT2Click();

private:
    void build();
    void clearFields(bool selections);
    void showNumber();
    // List commands close and reopen the port so that nothing half received stays queued. A
    // port that cannot be opened is no reason to refuse editing a list: only the transfers,
    // which need it, report that.
    void reopenPortQuietly();
    bool saveListAs(const QString& title, const QString& success);

    dz::PageHost& host_;
    dz::PointListCommands commands_;

    QLineEdit* Edit19 = nullptr;
    QLineEdit* Edit14 = nullptr;
    QComboBox* CB_1 = nullptr;
    QLineEdit* Edit15 = nullptr;
    QComboBox* CB_WPTNS = nullptr;
    dz::PositionEdit* Edit1 = nullptr;
    QComboBox* CB_WPTOW = nullptr;
    dz::PositionEdit* Edit2 = nullptr;
    QLineEdit* Edit10 = nullptr;
    QComboBox* CB_2 = nullptr;
    QRadioButton* RB_wpt1 = nullptr;
    QRadioButton* RB_WPT2 = nullptr;
    QLabel* Label23 = nullptr;
};
