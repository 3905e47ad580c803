#include "app/waypointpage.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QValidator>
#include <QVBoxLayout>

#include "app/filepage.h"
#include "app/interaction.h"
#include "app/pagewidgets.h"
#include "app/positionedit.h"
#include "app/windowreporter.h"
#include "core/cp1252.h"
#include "points/frames.h"
#include "points/listfile.h"
#include "serial/comport.h"

using namespace dz::pagew;

WaypointPage::WaypointPage(dz::PageHost& host, QWidget* parent)
    : QWidget(parent), host_(host),
      commands_(host, {[&host]() -> QTimer& { return host.TimerWpt(); }, dz::kWaypointAckLength,
                       [this] { ShowWaypoint(); }, [this] { showNumber(); },
                       [](const std::string& frame) { return dz::WaypointRecordFromFrame(frame); }, [this] { return Label23; }})
{
    setObjectName(QStringLiteral("WPT"));
    build();
    // The form shown is the form selected: both fields start in the seconds form.
    RB_WPT2Click();
    showNumber();
}

void WaypointPage::build()
{
    auto* col = new QVBoxLayout(this);

    auto* data = new QGroupBox(QStringLiteral("Wegpunktdaten"), this);
    data->setObjectName(QStringLiteral("GB_wptdaten"));
    auto* grid = new QGridLayout(data);
    int row = 0;
    auto labelled = [&](const QString& caption, QWidget* w) {
        grid->addWidget(new QLabel(caption, data), row, 0);
        grid->addWidget(w, row++, 1);
    };
    Edit19 = field(data, "Edit19", 3);
    Edit19->setReadOnly(true);
    Edit19->setFocusPolicy(Qt::NoFocus);
    labelled(QStringLiteral("Wegpunkt Nummer:"), Edit19);
    Edit14 = field(data, "Edit14", 2);
    Edit14->setValidator(new Cp1252Only(Edit14));
    labelled(QStringLiteral("Länderkennung"), Edit14);
    CB_1 = choice(data, "CB_1", {"+", "X", "H", "T", "O", "-", "TPT"}, -1);
    CB_1->setEditable(true);
    CB_1->lineEdit()->setMaxLength(3);
    CB_1->setEditText(QString());
    CB_1->setToolTip(QStringLiteral("Wegpunktkennung "));
    labelled(QStringLiteral("Symbol"), CB_1);
    Edit15 = field(data, "Edit15", 11);
    Edit15->setValidator(new Cp1252Only(Edit15));
    labelled(QStringLiteral("Wegpunktname"), Edit15);
    CB_WPTNS = choice(data, "CB_WPTNS", {"N", "S"}, 0);
    Edit1 = positionRow(grid, row, data, QStringLiteral("Position NS"), CB_WPTNS, dz::PositionEdit::Axis::Latitude, "Edit1");
    CB_WPTOW = choice(data, "CB_WPTOW", {"W", "E"}, 1);
    Edit2 = positionRow(grid, row, data, QStringLiteral("Position OW"), CB_WPTOW, dz::PositionEdit::Axis::Longitude, "Edit2");
    Edit10 = field(data, "Edit10", 5);
    CB_2 = choice(data, "CB_2", {"M", "ft"}, 0);
    CB_2->setToolTip(QStringLiteral("Maßeinheit auswählen"));
    auto* alt = new QHBoxLayout;
    alt->addWidget(Edit10, 1);
    alt->addWidget(CB_2);
    grid->addWidget(new QLabel(QStringLiteral("Wegpunkthöhe"), data), row, 0);
    grid->addLayout(alt, row++, 1);
    RB_wpt1 = new QRadioButton(QStringLiteral("dddmm.mm"), data);
    RB_wpt1->setObjectName(QStringLiteral("RB_wpt1"));
    RB_WPT2 = new QRadioButton(QStringLiteral("dddmmss"), data);
    RB_WPT2->setObjectName(QStringLiteral("RB_WPT2"));
    RB_WPT2->setChecked(true);
    auto* forms = new QHBoxLayout;
    forms->addWidget(RB_wpt1);
    forms->addWidget(RB_WPT2);
    grid->addLayout(forms, row++, 1);
    col->addWidget(data);

    auto* point = new QGroupBox(QStringLiteral("Wegpunkt"), this);
    point->setObjectName(QStringLiteral("GB_wpt"));
    auto* pointRow = new QGridLayout(point);
    auto* ins = button(point, "cmd_wptins", QStringLiteral("Ein&fügen"), QStringLiteral("In Wegpunktliste speichern"));
    auto* up = button(point, "cmd_wptup", QStringLiteral("&Vorwärts"), QStringLiteral("Nächster Wegpunkt in dieser Liste"));
    auto* down = button(point, "cmd_wptdown", QStringLiteral("&Rückwärts"), QStringLiteral("Voriger Wegpunkt in dieser Liste"));
    auto* del = button(point, "cmd_wptdel", QStringLiteral("&Löschen"),
                       QStringLiteral("Der angezeigte Wegpunkt wird aus der Liste gelöscht"));
    auto* kom = button(point, "CMD_kom", QStringLiteral("&Kommentar"), QStringLiteral("Hier kannst du eine Bermerkung einfügen"));
    auto* send = button(point, "cmd_sendwpt", QStringLiteral("&Senden"), QStringLiteral("Wegpunkt an Kavrin senden"));
    buttonGrid(pointRow, 3, {ins, up, down, del, kom, send});
    col->addWidget(point);

    auto* list = new QGroupBox(QStringLiteral("Wegpunktliste"), this);
    list->setObjectName(QStringLiteral("GB_wptliste"));
    auto* listRow = new QGridLayout(list);
    auto* save = button(list, "cmd_wptLspu", QStringLiteral("&Speichern"), QStringLiteral("Wegpunktliste als File speichern"));
    auto* open = button(list, "cmd_wptLoff", QStringLiteral("&Öffnen"), QStringLiteral("Wegpunktliste laden"));
    auto* print = button(list, "cmd_print", QStringLiteral("Dr&ucken "),
                         QStringLiteral("Hier können sie die aktuelle Wegpunktliste drucken"));
    auto* clear = button(list, "Button7", QStringLiteral("Lösche&n"),
                         QStringLiteral("Die Wegpunktliste wird aus dem Speicher gelöscht"));
    buttonGrid(listRow, 2, {save, open, print, clear});
    Label23 = fileNameRow(listRow, 2, list, "Label23");
    col->addWidget(list);
    col->addStretch(1);

    connect(ins, &QPushButton::clicked, this, &WaypointPage::cmd_wptinsClick);
    connect(up, &QPushButton::clicked, this, &WaypointPage::cmd_wptupClick);
    connect(down, &QPushButton::clicked, this, &WaypointPage::cmd_wptdownClick);
    connect(del, &QPushButton::clicked, this, &WaypointPage::cmd_wptdelClick);
    connect(kom, &QPushButton::clicked, this, &WaypointPage::CMD_komClick);
    connect(send, &QPushButton::clicked, this, &WaypointPage::cmd_sendwptClick);
    connect(save, &QPushButton::clicked, this, &WaypointPage::cmd_wptLspuClick);
    connect(open, &QPushButton::clicked, this, &WaypointPage::cmd_wptLoffClick);
    connect(print, &QPushButton::clicked, this, &WaypointPage::cmd_printClick);
    connect(clear, &QPushButton::clicked, this, &WaypointPage::Button7Click);
    connect(RB_wpt1, &QRadioButton::clicked, this, &WaypointPage::RB_wpt1Click);
    connect(RB_WPT2, &QRadioButton::clicked, this, &WaypointPage::RB_WPT2Click);
}

// ---------------------------------------------------------------- fields

dz::WaypointFields WaypointPage::Fields() const
{
    dz::WaypointFields f;
    f.name = bytes(Edit15->text());
    f.country = bytes(Edit14->text());
    f.symbol = reads(CB_1);
    f.northSouth = reads(CB_WPTNS);
    f.latitude = Edit1->value();
    f.eastWest = reads(CB_WPTOW);
    f.longitude = Edit2->value();
    f.altitude = bytes(Edit10->text());
    f.unit = reads(CB_2);
    return f;
}

void WaypointPage::SetFields(const dz::WaypointFields& f)
{
    Edit15->setText(text(f.name));
    Edit14->setText(text(f.country));
    select(CB_1, f.symbol);
    select(CB_WPTNS, f.northSouth);
    Edit1->setValue(f.latitude);
    select(CB_WPTOW, f.eastWest);
    Edit2->setValue(f.longitude);
    Edit10->setText(text(f.altitude));
    select(CB_2, f.unit);
}

dz::PositionForm WaypointPage::Form() const
{
    return RB_wpt1->isChecked() ? dz::PositionForm::Minutes : dz::PositionForm::Seconds;
}

void WaypointPage::clearFields(bool selections)
{
    dz::WaypointFields f = Fields();
    f.name.clear();
    f.country.clear();
    f.latitude.clear();
    f.longitude.clear();
    f.altitude.clear();
    if (selections) f.symbol = f.northSouth = f.eastWest = f.unit = std::string();
    SetFields(f);
}

void WaypointPage::showNumber()
{
    Edit19->setText(QString::number(static_cast<qulonglong>(host_.State().Points.CurrentIndex()) + 1));
}

void WaypointPage::RB_wpt1Click()
{
    chooseForm(RB_wpt1, Edit1, Edit2, dz::PositionEdit::Form::Minutes);
}

void WaypointPage::RB_WPT2Click()
{
    chooseForm(RB_WPT2, Edit1, Edit2, dz::PositionEdit::Form::Seconds);
}

void WaypointPage::reopenPortQuietly()
{
    commands_.ReopenPortQuietly();
}

// ---------------------------------------------------------------- list commands

void WaypointPage::ShowWaypoint()
{
    showNumber();
    dz::RunReporter rep(host_.Ui(), host_.DialogParent());
    SetFields(dz::ReadWaypointRecord(host_.State().Points.CurrentText(), rep.run));
}

void WaypointPage::cmd_wptinsClick()
{
    dz::WaypointFields f = Fields();
    dz::WindowReporter rep(host_.Ui(), host_.DialogParent());
    const std::optional<std::string> record = dz::MakeWaypointRecord(f, Form(), rep);
    if (!record) {
        // A refused symbol or unit is emptied in its box.
        if (f.symbol.empty()) select(CB_1, {});
        if (f.unit.empty()) select(CB_2, {});
        return;
    }
    commands_.InsertRecord(*record);
}

void WaypointPage::cmd_wptupClick()
{
    commands_.Up();
}

void WaypointPage::cmd_wptdownClick()
{
    commands_.Down();
}

void WaypointPage::cmd_wptdelClick()
{
    commands_.Erase([this] { clearFields(false); });
}

void WaypointPage::CMD_komClick()
{
    commands_.Comment();
}

void WaypointPage::Button7Click()
{
    commands_.ClearList();
}

// ---------------------------------------------------------------- files and printing

bool WaypointPage::saveListAs(const QString& title, const QString& success)
{
    return commands_.SaveListAs(title, 2, success, true);
}

void WaypointPage::cmd_wptLspuClick()
{
    reopenPortQuietly();
    saveListAs(QStringLiteral("Wegpunktliste speichern"), QStringLiteral("Die Wegpunktliste wurde gespeichert in :"));
}

bool WaypointPage::OfferToSaveList()
{
    return commands_.OfferToSaveList(
        [this] {
            return saveListAs(QStringLiteral("Wegpunktliste speichern"),
                              QStringLiteral("Die Wegpunktlisteliste wurde gespeichert in :"));
        },
        [this] { clearFields(true); });
}

void WaypointPage::cmd_wptLoffClick()
{
    reopenPortQuietly();
    dz::PointList& list = host_.State().Points;
    if (!host_.GuardUnsavedData()) return;
    list.UnmarkCurrent();
    host_.State().WaypointsUnsaved = false;
    QStringList filters = FilePage::SaveFilters();
    filters.removeAt(4); // no GPS logs here
    const dz::SaveAnswer a = host_.Ui().openFile(
        host_.DialogParent(), {QStringLiteral("Wegpunktliste Öffnen"), filters, 2, host_.FileFolder()});
    if (a.accepted && !commands_.ReplaceListFromFile(a.fileName)) return;
    clearFields(true);
    list.MarkCurrent();
    cmd_wptdownClick();
}

void WaypointPage::LoadWaypointFile(const QString& fileName)
{
    if (!host_.GuardUnsavedData()) return;
    host_.ShowPointView(true);
    host_.ShowPage(QStringLiteral("WPT"));
    showNumber();
    host_.SetStatus(1, QStringLiteral("Empfangsbereit"));
    host_.State().TransferBuffer.clear();
    if (!commands_.ReplaceListFromFile(fileName)) return;
    ShowWaypoint();
    host_.State().Points.MarkCurrent();
    reopenPortQuietly();
}

void WaypointPage::cmd_printClick()
{
    commands_.Print(QStringLiteral("DAZOVU Wegpunkte"),
                    QStringLiteral("Kein Drucker gefunden. Die Wegpunktliste wurde als PDF gespeichert in :"));
}
