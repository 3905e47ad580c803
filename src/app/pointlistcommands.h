#pragma once
// The commands the WPT and LIFT pages share on the one point list: moving, deleting,
// commenting, clearing, saving, printing, and the send and reception of single records. Each
// page keeps its own handlers (and their names) and passes what differs in a PointListKind.
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "app/pagehost.h"
#include "points/frames.h"

class QLabel;
class QTimer;

namespace dz {

class Reporter;

struct PointListKind {
    // The page's quiet-line timer and its acknowledgement length.
    std::function<QTimer&()> timer;
    std::size_t ackLength = 0;
    // Shows the current line in the fields, and its number.
    std::function<void()> showCurrent;
    std::function<void()> showNumber;
    // The record of a received frame, or nothing when the frame is not valid.
    std::function<std::optional<std::string>(const std::string&)> recordFromFrame;
    // The label naming the list's file (made after the kind).
    std::function<QLabel*()> fileLabel;
};

// What building a record's frame for sending came to.
struct OutgoingFrame {
    enum class Verdict { Send, Failed, Keep } verdict = Verdict::Failed;
    std::string frame;
};

class PointListCommands {
public:
    PointListCommands(PageHost& host, PointListKind kind) : host_(host), kind_(std::move(kind)) {}

    bool SendBusy() const { return busy_; }

    // List commands close and reopen the port so that nothing half received stays queued. A
    // port that cannot be opened is no reason to refuse editing a list: only the transfers,
    // which need it, report that.
    void ReopenPortQuietly();

    // "Download" after its guard: the page shown with an empty list waiting for the instrument.
    void PrepareDownload(const QString& page);
    void InsertRecord(const std::string& record);
    void Up();
    void Down();
    void Erase(const std::function<void()>& clearFields);
    void Comment();
    void ClearList();
    void Print(const QString& title, const QString& pdfMessage);
    // The file dialog with the list's filter preselected; false when cancelled or not written.
    bool SaveListAs(const QString& title, int filterIndex, const QString& success, bool nameFile);
    // The file named fileName becomes the list and is named in the label; false, told, when it
    // cannot be read.
    bool ReplaceListFromFile(const QString& fileName);
    // The guard's branch: asks, saves through save, then empties the list.
    bool OfferToSaveList(const std::function<bool()>& save, const std::function<void()>& clearFields);

    // "Senden": build gives the frame of the current line. When busyWhileBuilding the page
    // counts as busy already while the record is checked.
    void Send(const std::function<OutgoingFrame(Reporter&)>& build, bool busyWhileBuilding);
    // A block read from the line while the page is shown: collected for the quiet line, and
    // the reception stopped, with the bound's message, once it took more than
    // kMaxPointReceptionBytes since it began.
    void Received(const std::string& block);
    // The timer's branch after a quiet line: the answer to a sent record or a received frame.
    void QuietLine();

private:
    void sendFailed();
    void answerReceived();
    void frameReceived();
    void receptionFull();

    PageHost& host_;
    PointListKind kind_;
    bool busy_ = false;
    bool handling_ = false; // a quiet line is being handled (a message box may be open)
    PointReceptionBound bound_;
};

} // namespace dz
