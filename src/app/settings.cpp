#include "app/settings.h"

#include <QRegularExpression>
#include <QSettings>

namespace dz {
namespace {

QSettings openSettings()
{
    // An INI file named after the original registry key: $XDG_CONFIG_HOME/DURUV.ini.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("DURUV"));
}

} // namespace

QString SettingsFilePath() { return openSettings().fileName(); }

StoredSettings ReadStoredSettings()
{
    QSettings s = openSettings();
    StoredSettings result;
    bool ok = false;
    const QVariant com = s.value(QStringLiteral("COM"));
    const QVariant path = s.value(QStringLiteral("Default Path"));
    if (com.isValid() && com.typeId() != QMetaType::QStringList) result.comNumber = com.toInt(&ok);
    if (ok && path.isValid() && path.typeId() == QMetaType::QString) {
        result.defaultPath = path.toString();
        return result;
    }
    // A missing or unreadable value resets both, as the first start does.
    result = StoredSettings{1, kDefaultPathValue, true};
    s.setValue(QStringLiteral("COM"), 1);
    s.setValue(QStringLiteral("Default Path"), kDefaultPathValue);
    s.sync();
    return result;
}

void WriteStoredSettings(int comNumber, const QString& defaultPath)
{
    QSettings s = openSettings();
    s.setValue(QStringLiteral("Default Path"), defaultPath);
    s.setValue(QStringLiteral("COM"), comNumber);
    s.sync();
}

QString ComDevicePath(int comNumber, const QMap<int, QString>& commandLine)
{
    if (commandLine.contains(comNumber)) return commandLine.value(comNumber);
    QSettings s = openSettings();
    const QVariant mapped = s.value(QStringLiteral("Ports/COM%1").arg(comNumber));
    if (mapped.typeId() == QMetaType::QString && !mapped.toString().isEmpty())
        return mapped.toString();
    return QStringLiteral("/dev/ttyS%1").arg(comNumber - 1);
}

bool ParsePortMapping(const QString& text, int& comNumber, QString& path)
{
    static const QRegularExpression re(QStringLiteral("^[Cc][Oo][Mm](\\d{1,2})=(.+)$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return false;
    const int n = m.captured(1).toInt();
    if (n < 1 || n > 16) return false;
    comNumber = n;
    path = m.captured(2);
    return true;
}

} // namespace dz
