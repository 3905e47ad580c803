#include "app/pointlistcommands.h"

#include <QLabel>
#include <QStringList>
#include <QTimer>

#include "app/filepage.h"
#include "app/interaction.h"
#include "app/pagewidgets.h"
#include "app/windowreporter.h"
#include "points/frames.h"
#include "points/listfile.h"
#include "points/waypoint.h"
#include "serial/comport.h"
#include "serial/pointtransfer.h"

using namespace dz::pagew;

namespace dz {

void PointListCommands::ReopenPortQuietly()
{
    host_.ClosePort();
    try {
        host_.Port().Open();
    } catch (const std::exception&) {
    }
}

// ---------------------------------------------------------------- list commands

void PointListCommands::PrepareDownload(const QString& page)
{
    const bool ready = host_.OpenPort();
    host_.ShowPointView(true);
    host_.ShowPage(page);
    host_.State().Points.Clear();
    kind_.showNumber();
    if (ready) host_.SetStatus(1, QStringLiteral("Empfangsbereit"));
    host_.State().TransferBuffer.clear();
    bound_.Restart();
}

void PointListCommands::InsertRecord(const std::string& record)
{
    PointList& list = host_.State().Points;
    list.UnmarkCurrent();
    list.InsertBeforeCurrent(record);
    host_.State().WaypointsUnsaved = true;
    kind_.showNumber();
    list.MarkCurrent();
    ReopenPortQuietly();
}

void PointListCommands::Up()
{
    ReopenPortQuietly();
    if (host_.State().Points.Forward()) kind_.showCurrent();
}

void PointListCommands::Down()
{
    ReopenPortQuietly();
    PointList& list = host_.State().Points;
    list.UnmarkCurrent();
    list.SetCurrentIndex(list.CurrentIndex() > 0 ? list.CurrentIndex() - 1 : 0);
    kind_.showCurrent();
    list.MarkCurrent();
}

void PointListCommands::Erase(const std::function<void()>& clearFields)
{
    PointList& list = host_.State().Points;
    list.UnmarkCurrent();
    list.EraseCurrent();
    clearFields();
    host_.State().WaypointsUnsaved = true;
    list.MarkCurrent();
    kind_.showNumber();
}

void PointListCommands::Comment()
{
    QString comment;
    if (!host_.Ui().askText(host_.DialogParent(), QStringLiteral("Kommentar"),
                            QStringLiteral("Kommentar eingeben (max 50 Zeichen) :"), comment))
        return;
    if (comment.size() > 50) {
        host_.Ui().showMessage(host_.DialogParent(), QStringLiteral("Dieser Kommentar ist zu lang !"));
        return;
    }
    // A TAB or line break would not stay one comment line in the file.
    comment.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Inserted before the current line, which stays current.
    host_.State().Points.InsertBeforeCurrent(";" + bytes(comment));
    kind_.showNumber();
    host_.State().WaypointsUnsaved = true;
}

void PointListCommands::ClearList()
{
    ReopenPortQuietly();
    if (!host_.GuardUnsavedData()) return;
    host_.State().Points.Clear();
    kind_.showCurrent();
    host_.State().WaypointsUnsaved = false;
    kind_.fileLabel()->setText(QStringLiteral("unbekannt"));
}

// ---------------------------------------------------------------- files and printing

void PointListCommands::Print(const QString& title, const QString& pdfMessage)
{
    const PointList& list = host_.State().Points;
    QStringList lines;
    for (std::size_t i = 0; i < list.Count(); ++i) lines << text(list.DisplayLine(i));
    const PrintOutcome out = host_.Ui().printText(lines.join(QLatin1Char('\n')), title);
    if (!out.ok)
        host_.Ui().showError(host_.DialogParent(), out.error);
    else if (!out.pdfFile.isEmpty())
        host_.Ui().showMessage(host_.DialogParent(), pdfMessage + out.pdfFile);
    ReopenPortQuietly();
}

bool PointListCommands::SaveListAs(const QString& title, int filterIndex, const QString& success, bool nameFile)
{
    const SaveRequest req{title, FilePage::SaveFilters(), filterIndex, host_.FileFolder()};
    const SaveAnswer a = host_.Ui().saveFile(host_.DialogParent(), req);
    if (!a.accepted) return false;
    WindowReporter rep(host_.Ui(), host_.DialogParent());
    // The file holds the lines as stored, the current one without its mark.
    if (!SaveListFile(a.fileName.toStdString(), host_.State().Points, rep)) return false;
    host_.Ui().showMessage(host_.DialogParent(), success + a.fileName);
    host_.State().WaypointsUnsaved = false;
    host_.RefreshFileList();
    if (nameFile) kind_.fileLabel()->setText(a.fileName);
    return true;
}

bool PointListCommands::ReplaceListFromFile(const QString& fileName)
{
    const ListFileRead read = ReadListFile(fileName.toStdString());
    if (!read.ok) {
        host_.Ui().showMessage(host_.DialogParent(), QStringLiteral("File nicht gefunden !"));
        return false;
    }
    kind_.fileLabel()->setText(fileName);
    host_.State().Points.Replace(read.lines);
    return true;
}

bool PointListCommands::OfferToSaveList(const std::function<bool()>& save,
                                        const std::function<void()>& clearFields)
{
    ReopenPortQuietly();
    if (host_.Ui().askYesNo(host_.DialogParent(), QStringLiteral("Achtung"),
                            QStringLiteral("Der Speicher enthält noch nicht gesicherte Daten\r"
                                           "Wollen sie zuerst Sichern ?")) &&
        !save())
        return false;
    host_.State().WaypointsUnsaved = false;
    host_.State().Points.Clear();
    host_.State().TransferBuffer.clear();
    clearFields();
    return true;
}

// ---------------------------------------------------------------- transfers

void PointListCommands::Send(const std::function<OutgoingFrame(Reporter&)>& build, bool busyWhileBuilding)
{
    if (kind_.timer().isActive()) return; // a reception or an answer is pending
    ReopenPortQuietly();
    PointList& list = host_.State().Points;
    const std::string& current = list.CurrentText();
    if (current.empty() || current.front() == ';') {
        // A comment or the empty end line is not sent: "Senden" moves on.
        list.UnmarkCurrent();
        if (list.CurrentIndex() + 1 < list.Count()) list.SetCurrentIndex(list.CurrentIndex() + 1);
        kind_.showCurrent();
        list.MarkCurrent();
        return;
    }
    if (busy_) return;
    list.UnmarkCurrent();
    if (busyWhileBuilding) busy_ = true;
    WindowReporter rep(host_.Ui(), host_.DialogParent());
    const OutgoingFrame out = build(rep);
    if (out.verdict == OutgoingFrame::Verdict::Keep) {
        // Nothing sent; the line keeps its place and gets its mark back.
        busy_ = false;
        list.MarkCurrent();
        return;
    }
    if (out.verdict == OutgoingFrame::Verdict::Failed) {
        sendFailed();
        return;
    }
    busy_ = true;
    try {
        if (!host_.Port().Connected()) host_.Port().Open();
        if (WriteFrame(host_.Port(), out.frame) != out.frame.size()) {
            sendFailed();
            return;
        }
    } catch (const std::exception& e) {
        host_.ShowComError(e);
        sendFailed();
        return;
    }
    host_.State().TransferBuffer.clear(); // only the answer is collected
    bound_.Restart();
    list.MarkCurrent();
    kind_.timer().start();
}

void PointListCommands::sendFailed()
{
    ReopenPortQuietly();
    busy_ = false;
    host_.State().TransferBuffer.clear();
    host_.Ui().showMessage(host_.DialogParent(), QString::fromUtf8(kWaypointSendFailed));
    host_.State().Points.MarkCurrent();
}

void PointListCommands::Received(const std::string& block)
{
    if (bound_.Stopped()) return; // stopped and told: the rest of the flood is not collected
    if (!bound_.Take(host_.State().TransferBuffer, block)) {
        receptionFull();
        return;
    }
    QTimer& timer = kind_.timer();
    timer.stop();
    timer.start();
}

void PointListCommands::receptionFull()
{
    // A flooding line: the points received so far stay in the list; the run that crossed the
    // bound is no frame and is dropped unacknowledged. The port is closed, so the flood stops
    // costing anything; the next download or send opens it again.
    kind_.timer().stop();
    host_.State().TransferBuffer.clear();
    busy_ = false;
    host_.ClosePort();
    host_.Ui().showError(host_.DialogParent(), QString::fromUtf8(PointReceptionFullMessage()));
}

void PointListCommands::QuietLine()
{
    // The handlers may show a message box, whose event loop goes on delivering the line: a
    // quiet line then must not start another frame inside this one. What came meanwhile is
    // dropped when the frame handled now empties the buffer.
    if (handling_) return;
    handling_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done {handling_};
    if (busy_)
        answerReceived();
    else
        frameReceived();
}

void PointListCommands::answerReceived()
{
    std::string& buffer = host_.State().TransferBuffer;
    switch (JudgeAnswer(buffer, kind_.ackLength)) {
    case AnswerVerdict::Acknowledged: {
        busy_ = false;
        buffer.clear();
        ReopenPortQuietly();
        PointList& list = host_.State().Points;
        if (list.CurrentIndex() + 1 < list.Count()) Up();
        break;
    }
    case AnswerVerdict::NoAnswer:
        busy_ = false;
        host_.Ui().beep();
        host_.Ui().showMessage(host_.DialogParent(), QString::fromUtf8(kNoAnswerMessage));
        buffer.clear();
        ReopenPortQuietly();
        break;
    case AnswerVerdict::NotAcknowledged:
        // Not taken: the waiting ends and the same line stays current, so "Senden" tries it
        // again.
        busy_ = false;
        buffer.clear();
        break;
    }
}

void PointListCommands::frameReceived()
{
    std::string& buffer = host_.State().TransferBuffer;
    // The instrument waits for the acknowledgement before its next frame: it goes out first.
    try {
        WriteFrame(host_.Port(), kAcknowledgement);
    } catch (const std::exception& e) {
        // The instrument sends nothing more without it, and a port whose write failed may be
        // a dead one: closed, the next "&Wegpunkte" / "&Aufwinde" opens the device afresh. The
        // frame arrived whole and is kept below.
        host_.ClosePort();
        host_.ShowComError(e);
        host_.SetStatus(1, QString::fromUtf8(kLineLostStatus));
    }
    const std::optional<std::string> record = kind_.recordFromFrame(buffer);
    if (record) {
        PointList& list = host_.State().Points;
        // The three changes of a record laid out once.
        host_.BeginListChanges();
        list.UnmarkCurrent();
        list.InsertBeforeCurrent(*record);
        kind_.showNumber();
        host_.State().WaypointsUnsaved = true;
        list.MarkCurrent();
        host_.EndListChanges();
    } else {
        host_.Ui().showMessage(host_.DialogParent(), QString::fromUtf8(kInvalidFrameMessage));
        host_.Ui().beep();
    }
    buffer.clear();
    busy_ = false;
}

} // namespace dz
