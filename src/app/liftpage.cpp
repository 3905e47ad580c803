#include "app/liftpage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/filepage.h"
#include "app/interaction.h"
#include "app/pagewidgets.h"
#include "app/positionedit.h"
#include "app/windowreporter.h"
#include "points/frames.h"
#include "points/listfile.h"
#include "serial/comport.h"

using namespace dz::pagew;

namespace {

QComboBox* unitBox(QWidget* parent, const char* name, const QStringList& items, int start)
{
    // Editable: a unit typed in lower case is kept as typed, as the records have always held it.
    QComboBox* c = choice(parent, name, items, start);
    c->setEditable(true);
    return c;
}

} // namespace

LiftPage::LiftPage(dz::PageHost& host, QWidget* parent)
    : QWidget(parent), host_(host),
      commands_(host, {[&host]() -> QTimer& { return host.TimerLft(); }, dz::kLiftAckLength,
                       [this] { ShowLift(); }, [this] { showNumber(); },
                       [](const std::string& frame) { return recordFromFrame(frame); }, [this] { return label_lftdatei; }})
{
    setObjectName(QStringLiteral("LIFT"));
    build();
    rb_lft2Click();
    showNumber();
}

void LiftPage::build()
{
    auto* col = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Aufwinde"), this);
    title->setObjectName(QStringLiteral("LIFT_title"));
    col->addWidget(title);

    auto* data = new QGroupBox(QStringLiteral("Aufwinddaten"), this);
    data->setObjectName(QStringLiteral("GB_lftdaten"));
    auto* grid = new QGridLayout(data);
    int row = 0;
    auto labelled = [&](const QString& caption, QWidget* w, QWidget* unit = nullptr) {
        grid->addWidget(new QLabel(caption, data), row, 0);
        if (!unit) {
            grid->addWidget(w, row++, 1);
            return;
        }
        auto* pair = new QHBoxLayout;
        pair->addWidget(w, 1);
        pair->addWidget(unit);
        grid->addLayout(pair, row++, 1);
    };
    Edit17 = field(data, "Edit17", 3);
    Edit17->setReadOnly(true);
    Edit17->setEnabled(false);
    labelled(QStringLiteral("Aufwind Nummer:"), Edit17);
    edit_lftken = field(data, "edit_lftken", 5);
    edit_lftken->setValidator(new Cp1252Only(edit_lftken));
    labelled(QStringLiteral("Kennung"), edit_lftken);
    edit_lftname = field(data, "edit_lftname", 3);
    edit_lftname->setValidator(new Cp1252Only(edit_lftname));
    labelled(QStringLiteral("Aufwindname"), edit_lftname);

    CB_lftns = unitBox(data, "CB_lftns", {"N", "S"}, 1);
    edit_lftns = positionRow(grid, row, data, QStringLiteral("Position NS"), CB_lftns, dz::PositionEdit::Axis::Latitude,
                             "edit_lftns");
    cb_lftow = unitBox(data, "cb_lftow", {"W", "E"}, 1);
    edit_lftow = positionRow(grid, row, data, QStringLiteral("Position OW"), cb_lftow, dz::PositionEdit::Axis::Longitude,
                             "edit_lftow");

    edit_lfthohe = field(data, "edit_lfthohe", 4);
    CB_lfthohe = unitBox(data, "CB_lfthohe", {"M", "FT"}, 0);
    labelled(QStringLiteral("Aufwindhöhe"), edit_lfthohe, CB_lfthohe);
    edit_lftaufstieg = field(data, "edit_lftaufstieg", 3);
    CB_lftaufstieg = unitBox(data, "CB_lftaufstieg", {"M/S", "FPM"}, 0);
    labelled(QStringLiteral("Aufstieg"), edit_lftaufstieg, CB_lftaufstieg);
    edit_lftspeed = field(data, "edit_lftspeed", 32767);
    CB_lftspeed = unitBox(data, "CB_lftspeed", {"KMH", "KTS", "MPH"}, 0);
    labelled(QStringLiteral("Windspeed"), edit_lftspeed, CB_lftspeed);
    edit_lftrichtung = field(data, "edit_lftrichtung", 3);
    labelled(QStringLiteral("Windrichtung"), edit_lftrichtung);
    for (QLineEdit* e : {edit_lfthohe, edit_lftaufstieg, edit_lftspeed, edit_lftrichtung}) e->setText(QStringLiteral("0"));

    rb_lft1 = new QRadioButton(QStringLiteral("dddmm.mm"), data);
    rb_lft1->setObjectName(QStringLiteral("rb_lft1"));
    rb_lft2 = new QRadioButton(QStringLiteral("dddmmss"), data);
    rb_lft2->setObjectName(QStringLiteral("rb_lft2"));
    auto* forms = new QHBoxLayout;
    forms->addWidget(rb_lft1);
    forms->addWidget(rb_lft2);
    auto* zone = button(data, "Button25", QStringLiteral("&Zone"), QString());
    forms->addWidget(zone);
    grid->addLayout(forms, row++, 1);
    col->addWidget(data);

    auto* point = new QGroupBox(QStringLiteral("Aufwind"), this);
    point->setObjectName(QStringLiteral("GB_lft"));
    auto* pointRow = new QGridLayout(point);
    auto* ins = button(point, "CMD_LFTINS", QStringLiteral("&Einfügen"), QString());
    auto* up = button(point, "cmd_LFTUP", QStringLiteral("&Vorwärts"), QStringLiteral("Nächster Wegpunkt in dieser Liste"));
    auto* down = button(point, "CMD_LFTDOWN", QStringLiteral("&Rückwärts"), QStringLiteral("Voriger Wegpunkt in dieser Liste"));
    auto* del = button(point, "CMD_LFTDEL", QStringLiteral("&Löschen"),
                       QStringLiteral("Der angezeigte Wegpunkt wird aus der Liste gelöscht"));
    auto* kom = button(point, "CMD_LFTKOM", QStringLiteral("&Kommentar"), QStringLiteral("In Wegpunktliste speichern"));
    auto* send = button(point, "CMD_LFTSEND", QStringLiteral("Se&nden"), QStringLiteral("Liste an Kavrin senden"));
    buttonGrid(pointRow, 3, {ins, up, down, del, kom, send});
    col->addWidget(point);

    auto* list = new QGroupBox(QStringLiteral("Aufwindliste"), this);
    list->setObjectName(QStringLiteral("GB_lftliste"));
    auto* listRow = new QGridLayout(list);
    auto* open = button(list, "cmd_LFTopen", QStringLiteral("&Öffnen"), QString());
    auto* save = button(list, "cmd_LFTSPEICHERN", QStringLiteral("Speichern &unter"),
                        QStringLiteral("Wegpunktliste als File speichern"));
    auto* print = button(list, "cmd_LFTPRINT", QStringLiteral("Dr&ucken"), QStringLiteral("Wegpunktliste an Kavrin senden"));
    auto* clear = button(list, "cmd_LFTLdel", QStringLiteral("&Lösche&n"), QStringLiteral("Wegpunktliste von Kavrin empfangen"));
    buttonGrid(listRow, 2, {open, save, print, clear});
    label_lftdatei = fileNameRow(listRow, 2, list, "label_lftdatei");
    col->addWidget(list);
    col->addStretch(1);

    connect(ins, &QPushButton::clicked, this, &LiftPage::CMD_LFTINSClick);
    connect(up, &QPushButton::clicked, this, &LiftPage::cmd_LFTUPClick);
    connect(down, &QPushButton::clicked, this, &LiftPage::CMD_LFTDOWNClick);
    connect(del, &QPushButton::clicked, this, &LiftPage::CMD_LFTDELClick);
    connect(kom, &QPushButton::clicked, this, &LiftPage::CMD_LFTKOMClick);
    connect(send, &QPushButton::clicked, this, &LiftPage::CMD_LFTSENDClick);
    connect(open, &QPushButton::clicked, this, &LiftPage::cmd_LFTopenClick);
    connect(save, &QPushButton::clicked, this, &LiftPage::cmd_LFTSPEICHERNClick);
    connect(print, &QPushButton::clicked, this, &LiftPage::cmd_LFTPRINTClick);
    connect(clear, &QPushButton::clicked, this, &LiftPage::cmd_LFTLdelClick);
    connect(zone, &QPushButton::clicked, this, &LiftPage::Button25Click);
    connect(rb_lft1, &QRadioButton::clicked, this, &LiftPage::rb_lft1Click);
    connect(rb_lft2, &QRadioButton::clicked, this, &LiftPage::rb_lft2Click);
}

// ---------------------------------------------------------------- fields

dz::LiftFields LiftPage::Fields() const
{
    dz::LiftFields f;
    f.ken = bytes(edit_lftken->text());
    f.name = bytes(edit_lftname->text());
    f.ns = reads(CB_lftns);
    f.lat = edit_lftns->value();
    f.ow = reads(cb_lftow);
    f.lon = edit_lftow->value();
    f.hohe = bytes(edit_lfthohe->text());
    f.hoheUnit = reads(CB_lfthohe);
    f.aufstieg = bytes(edit_lftaufstieg->text());
    f.aufstiegUnit = reads(CB_lftaufstieg);
    f.richtung = bytes(edit_lftrichtung->text());
    f.speed = bytes(edit_lftspeed->text());
    f.speedUnit = reads(CB_lftspeed);
    f.secondsForm = rb_lft2->isChecked();
    return f;
}

void LiftPage::SetFields(const dz::LiftFields& f)
{
    edit_lftken->setText(text(f.ken));
    edit_lftname->setText(text(f.name));
    select(CB_lftns, f.ns);
    edit_lftns->setValue(f.lat);
    select(cb_lftow, f.ow);
    edit_lftow->setValue(f.lon);
    edit_lfthohe->setText(text(f.hohe));
    select(CB_lfthohe, f.hoheUnit);
    edit_lftaufstieg->setText(text(f.aufstieg));
    select(CB_lftaufstieg, f.aufstiegUnit);
    edit_lftrichtung->setText(text(f.richtung));
    edit_lftspeed->setText(text(f.speed));
    select(CB_lftspeed, f.speedUnit);
}

void LiftPage::showNumber()
{
    Edit17->setText(QString::number(static_cast<qulonglong>(host_.State().Points.CurrentIndex()) + 1));
}

void LiftPage::clearValueFields()
{
    dz::LiftFields f = Fields();
    f.ken.clear();
    f.name.clear();
    f.lat.clear();
    f.lon.clear();
    f.hohe.clear();
    f.aufstieg.clear();
    f.richtung.clear();
    f.speed.clear();
    SetFields(f);
}

void LiftPage::rb_lft1Click()
{
    chooseForm(rb_lft1, edit_lftns, edit_lftow, dz::PositionEdit::Form::Minutes);
}

void LiftPage::rb_lft2Click()
{
    chooseForm(rb_lft2, edit_lftns, edit_lftow, dz::PositionEdit::Form::Seconds);
}

void LiftPage::reopenPortQuietly()
{
    commands_.ReopenPortQuietly();
}

// ---------------------------------------------------------------- list commands

void LiftPage::ShowLift()
{
    showNumber();
    dz::RunReporter rep(host_.Ui(), host_.DialogParent());
    dz::LiftFields f = Fields();
    dz::ShowLift(host_.State().Points.CurrentText(), f, rep.run);
    SetFields(f);
}

void LiftPage::CMD_LFTINSClick()
{
    dz::WindowReporter rep(host_.Ui(), host_.DialogParent());
    const dz::LiftInsert made = dz::MakeLiftRecord(Fields(), rep);
    if (!made.ok()) {
        if (auto* w = findChild<QWidget*>(QString::fromStdString(made.focus))) w->setFocus();
        return;
    }
    commands_.InsertRecord(made.record);
}

void LiftPage::cmd_LFTUPClick()
{
    commands_.Up();
}

void LiftPage::CMD_LFTDOWNClick()
{
    commands_.Down();
}

void LiftPage::CMD_LFTDELClick()
{
    commands_.Erase([this] { clearValueFields(); });
}

void LiftPage::CMD_LFTKOMClick()
{
    commands_.Comment();
}

void LiftPage::cmd_LFTLdelClick()
{
    commands_.ClearList();
}

void LiftPage::Button25Click()
{
    // While the corners are edited no lift record is current: the view is hidden.
    host_.State().Points.UnmarkCurrent();
    emit zoneRequested();
}

void LiftPage::ReturnFromZone()
{
    host_.ShowPointView(true);
    host_.ShowPage(QStringLiteral("LIFT"));
    ShowLift();
    host_.State().Points.MarkCurrent();
}

// ---------------------------------------------------------------- files and printing

bool LiftPage::saveListAs(const QString& success)
{
    return commands_.SaveListAs(QStringLiteral("Aufwindliste speichern"), 3, success, false);
}

void LiftPage::cmd_LFTSPEICHERNClick()
{
    saveListAs(QStringLiteral("Die Aufwindliste wurden gespeichert in :"));
}

bool LiftPage::OfferToSaveList()
{
    return commands_.OfferToSaveList(
        [this] { return saveListAs(QStringLiteral("Die Aufwindliste wurden gespeichert in :")); },
        [this] { clearValueFields(); });
}

void LiftPage::cmd_LFTopenClick()
{
    reopenPortQuietly();
    dz::PointList& list = host_.State().Points;
    list.UnmarkCurrent();
    // Run twice as the command always did; the second finds nothing to ask as a rule.
    if (!host_.GuardUnsavedData() || !host_.GuardUnsavedData()) {
        list.MarkCurrent();
        return;
    }
    QStringList filters = FilePage::SaveFilters();
    filters.removeAt(4); // no GPS logs here
    const dz::SaveAnswer a = host_.Ui().openFile(
        host_.DialogParent(), {QStringLiteral("Aufwindliste Öffnen"), filters, 3, host_.FileFolder()});
    if (a.accepted && commands_.ReplaceListFromFile(a.fileName)) host_.State().WaypointsUnsaved = false;
    list.MarkCurrent();
    CMD_LFTDOWNClick();
}

void LiftPage::LoadLiftFile(const QString& fileName)
{
    if (!host_.GuardUnsavedData()) return;
    host_.ShowPointView(true);
    host_.ShowPage(QStringLiteral("LIFT"));
    host_.SetStatus(1, QStringLiteral("Empfangsbereit"));
    host_.State().TransferBuffer.clear();
    if (!commands_.ReplaceListFromFile(fileName)) return;
    host_.State().WaypointsUnsaved = false;
    host_.State().Points.MarkCurrent();
    ShowLift();
    reopenPortQuietly();
}

void LiftPage::cmd_LFTPRINTClick()
{
    commands_.Print(QStringLiteral("DAZOVU Aufwinde,Linien"),
                    QStringLiteral("Kein Drucker gefunden. Die Aufwindliste wurde als PDF gespeichert in :"));
}
