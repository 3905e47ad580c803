// Start-up, settings, menu and page switching of the main window.
#include <QAction>
#include <QMenuBar>

#include "app/about.h"

#include "window_fixture.h"

namespace {

void writeIni(const QString& text)
{
    QDir().mkpath(QFileInfo(dz::SettingsFilePath()).absolutePath());
    dztest::WriteFile(dz::SettingsFilePath().toStdString(), text.toStdString());
}

QString iniValue(const char* key)
{
    QSettings s(dz::SettingsFilePath(), QSettings::IniFormat);
    return s.value(QLatin1String(key)).toString();
}

} // namespace

using StartupTest = WindowTest;

TEST_F(StartupTest, FirstStartWritesDefaultsAndShowsComPage)
{
    TForm1& w = makeWindow();
    EXPECT_EQ(w.windowTitle(), "DAZOVU");
    EXPECT_EQ(w.ActivePage(), "COM");
    EXPECT_EQ(w.StatusText(0), "Status :");
    EXPECT_EQ(w.StatusText(1), "Keine Flugdaten");
    EXPECT_EQ(w.MemoLines(), QStringList{"Keine Flugdaten verfügbar"});
    EXPECT_EQ(child<QComboBox>("CB_Com")->currentIndex(), 0);
    EXPECT_EQ(w.CP_1.Port(), "COM1");
    EXPECT_FALSE(w.CP_1.Connected());
    EXPECT_EQ(iniValue("COM"), "1");
    EXPECT_EQ(iniValue("Default Path"), "c:\\");
    EXPECT_TRUE(ui.log.isEmpty());
}

TEST_F(StartupTest, StoredValuesSelectPortAndFolder)
{
    struct Case {
        QString com;
        int index;       // of CB_Com, -1 for none
        const char* port;
        QString writtenBack; // "COM" at shutdown
    };
    const Case cases[] = {{"3", 2, "COM3", "3"}, {"0", -1, "COM1", "0"}, {"7", -1, "COM1", "0"},
                          {"4", 3, "COM4", "4"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.com.toStdString());
        writeIni(QStringLiteral("[General]\nCOM=%1\nDefault Path=%2\n").arg(c.com, scratch.path()));
        TForm1& w = makeWindow();
        EXPECT_EQ(child<QComboBox>("CB_Com")->currentIndex(), c.index);
        EXPECT_EQ(w.CP_1.Port(), c.port);
        EXPECT_EQ(form->findChild<dz::FileBrowser*>()->folder(), scratch.path());
        w.close();
        EXPECT_EQ(iniValue("COM"), c.writtenBack);
        EXPECT_EQ(iniValue("Default Path"), scratch.path());
        form.reset();
    }
}

TEST_F(StartupTest, BrokenSettingsFileGivesDefaultsSilently)
{
    const QString broken[] = {
        QStringLiteral("[General]\nCOM=abc\nDefault Path=/tmp\n"),
        QStringLiteral("[General]\nDefault Path=/tmp\n"),                 // COM missing
        QStringLiteral("\x01\x02 garbage ==== [[[\n\xff\xfe"),
        QStringLiteral("[General]\nCOM=2\n"),                            // path missing
    };
    for (const QString& text : broken) {
        writeIni(text);
        TForm1& w = makeWindow();
        EXPECT_EQ(child<QComboBox>("CB_Com")->currentIndex(), 0);
        EXPECT_EQ(w.CP_1.Port(), "COM1");
        EXPECT_EQ(iniValue("COM"), "1");
        EXPECT_EQ(iniValue("Default Path"), "c:\\");
        EXPECT_TRUE(ui.log.isEmpty());
        form.reset();
    }
}

TEST_F(StartupTest, SerializedValuesAreDroppedAndTheRestKept)
{
    // Qt would rebuild such a value as whatever type its bytes name, at any size they claim.
    writeIni(QStringLiteral("[General]\nCOM=3\nDefault Path=%1\n"
                            "Pen=@Variant(\\0\\0\\0M\\0\\0\\0\\x1\\xff\\xff\\xff\\xf6)\n"
                            "Other=\"@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x1\")\n"
                            "[Ports]\nCOM2=/dev/ttyUSB7\n")
                 .arg(scratch.path()));
    TForm1& w = makeWindow();
    EXPECT_EQ(w.CP_1.Port(), "COM3");
    EXPECT_EQ(form->findChild<dz::FileBrowser*>()->folder(), scratch.path());
    EXPECT_TRUE(ui.log.isEmpty());
    const std::string text = dztest::ReadFile(dz::SettingsFilePath().toStdString());
    EXPECT_EQ(text.find("@Variant("), std::string::npos) << text;
    EXPECT_NE(text.find("COM2=/dev/ttyUSB7"), std::string::npos) << text;
}

TEST_F(StartupTest, UnreadableSettingsFileStillStarts)
{
    if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
    writeIni(QStringLiteral("[General]\nCOM=3\n"));
    QFile::setPermissions(dz::SettingsFilePath(), {});
    TForm1& w = makeWindow();
    EXPECT_EQ(w.CP_1.Port(), "COM1");
    EXPECT_TRUE(ui.log.isEmpty());
}

TEST_F(StartupTest, MenuItemsCaptionsAndEnabledStates)
{
    makeWindow();
    struct Item {
        const char* name;
        const char* caption;
        bool enabled;
    };
    const Item items[] = {{"Oeffnenspeichern1", "Ö&ffnen speichern", true},
                          {"Einstellungen2", "&Einstellungen", true},
                          {"Beenden1", "&Beenden", true},
                          {"Fluege1", "&Flüge", true},
                          {"Einstellungen1", "&Einstellungen", false},
                          {"Wegpunkte1", "&Wegpunkte", true},
                          {"Aufwinde1", "&Aufwinde", true},
                          {"Startplaetze1", "&Startplätze", false},
                          {"Version1", "&Version", true}};
    for (const Item& i : items) {
        auto* a = child<QAction>(i.name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(i.caption));
        EXPECT_EQ(a->isEnabled(), i.enabled) << i.name;
    }
    QStringList menus;
    for (QAction* a : child<QMenuBar>("MM_1")->actions()) menus << a->text();
    EXPECT_EQ(menus, (QStringList{"&Datei", "&Communication", "&Info"}));
}

TEST_F(StartupTest, PagesAreFoundByNameIgnoringCase)
{
    TForm1& w = makeWindow();
    for (const char* name : {"file", "Zone", "wpt", "LIFT", "com"}) {
        w.ShowPage(QLatin1String(name));
        EXPECT_EQ(w.ActivePage(), QString::fromLatin1(name).toUpper());
    }
    w.ShowPage("nosuchpage");
    EXPECT_EQ(w.ActivePage(), "COM");
    w.ShowRightPage("ROUTE");
    EXPECT_EQ(w.ActiveRightPage(), "route");
}

TEST_F(StartupTest, MenuFluegeAndOeffnenSwitchPages)
{
    TForm1& w = makeWindow();
    child<QAction>("Oeffnenspeichern1")->trigger();
    EXPECT_EQ(w.ActivePage(), "FILE");
    EXPECT_EQ(w.StatusText(1), "Flüge");
    child<QAction>("Fluege1")->trigger();
    EXPECT_EQ(w.ActivePage(), "COM");
    EXPECT_EQ(w.ActiveRightPage(), "wpt");
    EXPECT_FALSE(child<QPlainTextEdit>("wpt_edit")->isVisibleTo(&w));
}

TEST_F(StartupTest, VersionShowsTheAboutBoxWithoutBlocking)
{
    TForm1& w = makeWindow();
    dz::TAbout about(&w);
    w.SetAbout(&about);
    EXPECT_FALSE(about.isVisible());
    child<QAction>("Version1")->trigger();
    EXPECT_TRUE(about.isVisible());
    EXPECT_FALSE(about.isModal());
}

TEST_F(StartupTest, PortChoiceRunsStopAndRenamesThePort)
{
    TForm1& w = makeWindow();
    w.TransferBuffer = "something";
    w.SetStatus(1, "Gültige Flugdaten");
    child<ComPage>("COM")->CB_ComChange(2);
    EXPECT_EQ(w.CP_1.Port(), "COM3");
    EXPECT_EQ(w.StatusText(1), "Keine Flugdaten");
    EXPECT_EQ(w.MemoLines(), QStringList{"Keine Flugdaten verfügbar"});
    EXPECT_TRUE(w.TransferBuffer.empty());
    EXPECT_FALSE(w.CP_1.Connected());
}

TEST(PortMapping, CommandLineThenIniThenDefault)
{
    QFile::remove(dz::SettingsFilePath());
    EXPECT_EQ(dz::ComDevicePath(1, {}), "/dev/ttyS0");
    EXPECT_EQ(dz::ComDevicePath(4, {}), "/dev/ttyS3");
    {
        QSettings s(QSettings::IniFormat, QSettings::UserScope, "DURUV");
        s.setValue("Ports/COM2", "/dev/ttyUSB0");
    }
    EXPECT_EQ(dz::ComDevicePath(2, {}), "/dev/ttyUSB0");
    EXPECT_EQ(dz::ComDevicePath(2, {{2, "/tmp/kv"}}), "/tmp/kv");
    QFile::remove(dz::SettingsFilePath());

    int n = 0;
    QString p;
    EXPECT_TRUE(dz::ParsePortMapping("COM3=/dev/ttyUSB1", n, p));
    EXPECT_EQ(n, 3);
    EXPECT_EQ(p, "/dev/ttyUSB1");
    EXPECT_TRUE(dz::ParsePortMapping("com16=/x", n, p));
    for (const char* bad : {"COM0=/x", "COM17=/x", "COM1", "LPT1=/x", "COM1="})
        EXPECT_FALSE(dz::ParsePortMapping(bad, n, p)) << bad;
}
