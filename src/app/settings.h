#pragma once
// The two stored settings of the program ("COM" and "Default Path") and the COM-to-device
// mapping, kept in DURUV.ini in the user's configuration folder.
#include <QMap>
#include <QString>

namespace dz {

struct StoredSettings {
    int comNumber = 1;
    QString defaultPath;   // "c:\" after a reset: names no folder here
    bool wasReset = false; // a value was missing or unreadable: the defaults were written back
};

inline const QString kDefaultPathValue = QStringLiteral("c:\\");

// Reads both values; when either is missing or of the wrong type, writes the defaults
// ("COM" = 1, "Default Path" = "c:\") and returns them. Never reports anything.
StoredSettings ReadStoredSettings();
void WriteStoredSettings(int comNumber, const QString& defaultPath);

// Device path for COMn: first a command-line mapping, then [Ports] COMn in DURUV.ini, else
// /dev/ttyS<n-1>.
QString ComDevicePath(int comNumber, const QMap<int, QString>& commandLine);

// Parses "COMn=PATH" (the --port option); false when the text is not of that form.
bool ParsePortMapping(const QString& text, int& comNumber, QString& path);

QString SettingsFilePath();

} // namespace dz
