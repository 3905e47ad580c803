#include "ports/portmap.h"

#include <QRegularExpression>

#include <sys/stat.h>

#include <mutex>
#include <string>

#include "core/fileio.h"

namespace dz {
namespace {

bool UsablePath(const QVariant& v)
{
    if (v.typeId() != QMetaType::QString) return false; // "a,b" reads back as a list
    const QString s = v.toString();
    return s.startsWith(QLatin1Char('/')) && !s.contains(QLatin1Char('\0'));
}

QString PortsKey(int comNumber) { return QStringLiteral("Ports/COM%1").arg(comNumber); }

// The settings file holds a few lines; anything much larger was not written by this program.
constexpr std::size_t kMaxSettingsFileBytes = 1u << 20;

// Qt rebuilds an "@Variant(...)" value as whatever type its bytes name, with sizes read from the
// file (a damaged file made it ask for 13 GB). This program never writes one, so such lines are
// taken out of the file before Qt reads it; every other setting stays.
// The file is read again only when it changed since the last look: the settings are opened for
// every port lookup.
void DropSerializedValues(const QString& file)
{
    const std::string path = file.toStdString();
    struct ::stat st {};
    if (::stat(path.c_str(), &st) != 0) return;
    struct Seen {
        std::string path;
        ::off_t size = -1;
        ::timespec mtime {};
        ::ino_t inode = 0;
    };
    static std::mutex mutex;
    static Seen seen;
    std::lock_guard lock(mutex);
    if (seen.path == path && seen.size == st.st_size && seen.inode == st.st_ino &&
        seen.mtime.tv_sec == st.st_mtim.tv_sec && seen.mtime.tv_nsec == st.st_mtim.tv_nsec)
        return;
    seen = {path, st.st_size, st.st_mtim, st.st_ino};
    std::string text;
    if (!ReadWholeFile(path, text, kMaxSettingsFileBytes).ok) return;
    if (text.find("@Variant(") == std::string::npos) return;
    std::string kept;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line(text.data() + at, end - at);
        if (line.find("@Variant(") == std::string_view::npos) kept.append(line);
        at = end;
    }
    WriteFileAtomically(path, kept);
}

} // namespace

QSettings OpenSettingsFile()
{
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("DURUV"));
    DropSerializedValues(s.fileName());
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("DURUV"));
}

QString DefaultComDevice(int comNumber) { return QStringLiteral("/dev/ttyS%1").arg(comNumber - 1); }

ComMapping ResolveCom(int comNumber, const QMap<int, QString>& commandLine, const QMap<int, QString>& stored)
{
    if (commandLine.contains(comNumber))
        return {comNumber, commandLine.value(comNumber), MappingSource::CommandLine};
    if (stored.contains(comNumber)) return {comNumber, stored.value(comNumber), MappingSource::Settings};
    return {comNumber, DefaultComDevice(comNumber), MappingSource::Default};
}

ComMapping ResolveCom(int comNumber, const QMap<int, QString>& commandLine)
{
    if (commandLine.contains(comNumber))
        return {comNumber, commandLine.value(comNumber), MappingSource::CommandLine};
    const QVariant mapped = OpenSettingsFile().value(PortsKey(comNumber));
    if (UsablePath(mapped)) return {comNumber, mapped.toString(), MappingSource::Settings};
    return {comNumber, DefaultComDevice(comNumber), MappingSource::Default};
}

QString ComDevicePath(int comNumber, const QMap<int, QString>& commandLine)
{
    return ResolveCom(comNumber, commandLine).path;
}

QMap<int, QString> StoredPortMappings()
{
    QMap<int, QString> out;
    QSettings s = OpenSettingsFile();
    for (int n = 1; n <= 16; ++n) {
        const QVariant v = s.value(PortsKey(n));
        if (UsablePath(v)) out.insert(n, v.toString());
    }
    return out;
}

void StorePortMapping(int comNumber, const QString& path)
{
    QSettings s = OpenSettingsFile();
    if (path.isEmpty()) s.remove(PortsKey(comNumber));
    else s.setValue(PortsKey(comNumber), path);
    s.sync();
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

bool ResolvePortArgument(const QString& text, int& comNumber, QString& path)
{
    if (text.isEmpty()) return false;
    if (ParsePortMapping(text, comNumber, path)) return true;
    static const QRegularExpression comName(QStringLiteral("^[Cc][Oo][Mm](\\d{1,2})$"));
    if (const auto m = comName.match(text); m.hasMatch()) {
        const int n = m.captured(1).toInt();
        if (n < 1 || n > 16) return false;
        comNumber = n;
        path = ComDevicePath(n, {});
        return true;
    }
    if (text.startsWith(QLatin1String("COM"), Qt::CaseInsensitive) && text.contains(QLatin1Char('=')))
        return false; // a mistyped COMn=PATH, not a file name
    comNumber = 1;
    path = text;
    return true;
}

} // namespace dz
