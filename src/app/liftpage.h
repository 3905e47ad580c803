#pragma once
// The LIFT page: the fields of one lift point, the commands that edit the point list around its
// current line, the list's file, print, upload and download commands. The list and its view
// wpt_edit are the window's (the WPT page shares them); the reception and timer_lft stay with
// the window, which hands each block read on this page to Received() and a quiet line to
// QuietLine().
#include <QString>
#include <QWidget>

#include "app/pagehost.h"
#include "app/pointlistcommands.h"
#include "points/liftrecord.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace dz {
class PositionEdit;
}

class LiftPage : public QWidget {
    Q_OBJECT
public:
    explicit LiftPage(dz::PageHost& host, QWidget* parent = nullptr);

    // The fields as Windows-1252 texts, and back.
    dz::LiftFields Fields() const;
    void SetFields(const dz::LiftFields& f);

    // Fills the fields from the current line.
    void ShowLift();
    // The guard's branch while this page is shown: offers to save the changed list as a lift
    // list, then empties it. False when the pilot wanted it saved and it was not.
    bool OfferToSaveList();
    // The browser's "LFT" row: the file named fileName becomes the list.
    void LoadLiftFile(const QString& fileName);
    // "&Aufwinde" after its guard: an empty list waiting for the instrument's lift points.
    void PrepareDownload();
    // timer_lftTimer after it stopped the timer: the answer to a sent point or a received frame.
    void QuietLine();
    // A block the window read while this page is shown.
    void Received(const std::string& block) { commands_.Received(block); }
    // Back from the ZONE page (after Cancel or generating): the list shows again with its
    // current line marked and in the fields.
    void ReturnFromZone();

    bool SendBusy() const { return commands_.SendBusy(); }

signals:
    // "&Zone": the window shows the ZONE page.
    void zoneRequested();

public slots:
    void CMD_LFTINSClick();
    void cmd_LFTUPClick();
    void CMD_LFTDOWNClick();
    void CMD_LFTDELClick();
    void CMD_LFTKOMClick();
    void CMD_LFTSENDClick();
    void cmd_LFTLdelClick();
    void cmd_LFTopenClick();
    void cmd_LFTSPEICHERNClick();
    void cmd_LFTPRINTClick();
    void Button25Click();
    void rb_lft1Click();
    void rb_lft2Click();

private:
    void build();
    void showNumber();
    void clearValueFields();
    static std::optional<std::string> recordFromFrame(const std::string& frame);
    // As on the WPT page: list commands reopen the port, but editing never fails for want of one.
    void reopenPortQuietly();
    bool saveListAs(const QString& success);

    dz::PageHost& host_;
    dz::PointListCommands commands_;

    QLabel* label_lftdatei = nullptr;
    QLineEdit* Edit17 = nullptr;
    QLineEdit* edit_lftken = nullptr;
    QLineEdit* edit_lftname = nullptr;
    QComboBox* CB_lftns = nullptr;
    dz::PositionEdit* edit_lftns = nullptr;
    QComboBox* cb_lftow = nullptr;
    dz::PositionEdit* edit_lftow = nullptr;
    QLineEdit* edit_lfthohe = nullptr;
    QComboBox* CB_lfthohe = nullptr;
    QLineEdit* edit_lftaufstieg = nullptr;
    QComboBox* CB_lftaufstieg = nullptr;
    QLineEdit* edit_lftspeed = nullptr;
    QComboBox* CB_lftspeed = nullptr;
    QLineEdit* edit_lftrichtung = nullptr;
    QRadioButton* rb_lft1 = nullptr;
    QRadioButton* rb_lft2 = nullptr;
};
