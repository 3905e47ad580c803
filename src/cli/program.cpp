// dazovu-cli's program: the usage, the messages' form and the dispatch to the commands. main()
// only calls Main, so the fuzz target runs the same dispatch.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGlobal>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "cli.h"

#ifndef DZ_VERSION
#define DZ_VERSION "0.0.0"
#endif

namespace dzcli {
namespace {

const char kUsageText[] =
    "usage: dazovu-cli COMMAND ...\n"
    "  download --port PATH [--timeout SEC] [--quiet-ms MS] OUT.kvc\n"
    "        wait for one flight from the instrument on the serial device PATH, check it and\n"
    "        save it as OUT.kvc (nothing is written for an invalid flight); PATH may also be\n"
    "        given as COMn=PATH, or as a COM name (COM2) resolved like the window does;\n"
    "        --timeout gives up when no byte came within SEC seconds (default: wait for\n"
    "        ever); the flight ends after MS ms without a byte (default 100); on a terminal\n"
    "        the characters received so far and the rate are shown\n"
    "  upload-flight --port PATH FLIGHT.kvc\n"
    "        send a flight file to the instrument, one character at a time\n"
    "  waypoint-packet RECORD\n"
    "        the frame \"&Senden\" sends for a waypoint record line (TAB-separated), as hex\n"
    "  waypoint-record HEX\n"
    "        the record line the download makes of received bytes given as hex pairs\n"
    "  send-waypoints --port PATH LIST.wpt\n"
    "        send every waypoint of the list, each acknowledged by the instrument\n"
    "  receive-waypoints --port PATH OUT.wpt [--idle-exit SECONDS]\n"
    "        acknowledge and collect the waypoints the instrument sends until it has sent\n"
    "        nothing for SECONDS (default 5), then save them as OUT.wpt\n"
    "  summary [--json] FLIGHT.kvc\n"
    "        show the flight summary and the map and barogram scales\n"
    "  render FLIGHT.kvc [--barogram B.png] [--map M.png] [--colour]\n"
    "        draw the barogram and the route map (coloured by altitude with --colour)\n"
    "  gpslog FLIGHT.kvc OUT.log\n"
    "        export the flight as a binary GPS log (nothing is written if the export fails)\n"
    "  lift-packet RECORD\n"
    "        the frame \"Se&nden\" sends for a lift record, as hex pairs\n"
    "  lift-record HEX\n"
    "        the lift record the download makes of a received frame (hex pairs)\n"
    "  send-lifts --port PATH LIST.lft\n"
    "        send every lift point of the list, each acknowledged by the instrument\n"
    "  receive-lifts --port PATH OUT.lft [--idle-exit SECONDS]\n"
    "        acknowledge and collect the lift points the instrument sends until it has sent\n"
    "        nothing for SECONDS (default 5), then save them as OUT.lft\n"
    "  zone [--preset graz|hochgreit] [--form dm|dms] [--corner NAME:N|S:LAT:E|W:LON ...]\n"
    "        the zone points the ZONE page appends to the lift list\n"
    "  export FLIGHT.kvc OUT [--format igc|kml|gpx]\n"
    "        export the flight as IGC, KML or GPX (the format from OUT's extension unless\n"
    "        given); the times are rebuilt from the flight's minute marks\n"
    "  ports [--json] [--port COMn=PATH]\n"
    "        list the serial devices with their states and the COM mapping; --json prints an\n"
    "        array of objects (path, by_id, description, state, reason, com, ...)\n"
    "  --help, --version\n"
    "  --  ends the options: every later word is a file name\n"
    "Exit status: 0 done, 1 no valid flight (or the transfer failed), 2 usage, file or device\n"
    "error, 130 / 143 broken off by SIGINT / SIGTERM (the port is closed, no file written).\n";

// Qt warns on every start when the session has no private runtime folder; the CLI never
// uses that folder, so the warning is noise on the user's terminal. Other messages pass.
QtMessageHandler g_qtHandler = nullptr;
void QuietQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && text.startsWith(QLatin1String("QStandardPaths: "))) return;
    if (g_qtHandler) g_qtHandler(type, context, text);
    else std::fprintf(stderr, "%s\n", OneLine(text.toStdString()).c_str());
}

} // namespace

namespace {

// The length of the well-formed UTF-8 sequence starting at i (no overlong form, no surrogate,
// nothing past U+10FFFF), or 0.
size_t Utf8Length(const std::string& s, size_t i)
{
    const auto b = [&s](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t n;
    unsigned cp;
    if (c >= 0xC2 && c <= 0xDF) { n = 2; cp = c & 0x1Fu; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 3; cp = c & 0x0Fu; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 4; cp = c & 0x07u; }
    else return 0;
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3Fu);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

} // namespace

// Printable on one line: control characters (CR, LF, ESC, ...) from file names, arguments or
// device texts would otherwise break or rewrite the user's terminal line, and bytes that are
// not UTF-8 (a Windows-1252 name, a stray byte) would reach the terminal as garbage. Both are
// shown as escapes; the C1 controls too, which some terminals obey like ESC sequences.
std::string OneLine(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    const auto escape = [&out](unsigned char u) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", u);
        out += hex;
    };
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            const size_t n = Utf8Length(text, i);
            const bool c1 = n == 2 && u == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
            if (n == 0 || c1) {
                escape(u); // a C1 control's second byte is escaped on the next step
                ++i;
            } else {
                out.append(text, i, n);
                i += n;
            }
            continue;
        }
        ++i;
        if (u >= 0x20 && u != 0x7F) out += c;
        else if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else escape(u);
    }
    return out;
}

void Say(const std::string& utf8)
{
    std::fprintf(stderr, "%s\n", OneLine(utf8).c_str());
}

void StderrReporter::message(const std::string& text)
{
    std::fprintf(stderr, "%s\n", OneLine(text).c_str());
}

void PrintError(const std::string& text)
{
    std::fprintf(stderr, "dazovu-cli: %s\n", OneLine(text).c_str());
}

int UsageError(const std::string& text)
{
    PrintError(text);
    std::fputs(kUsageText, stderr);
    return kUsage;
}

std::optional<int> AnswerHelp(const std::string& cmd, const Args& args)
{
    if (cmd == "--help" || cmd == "-h" || cmd == "help") {
        std::fputs(kUsageText, stdout);
        return kOk;
    }
    if (cmd == "--version") {
        std::printf("dazovu-cli %s\n", DZ_VERSION);
        return kOk;
    }
    for (const std::string& a : args) {
        if (a == "--") break; // file names from here on, whatever they look like
        if (a == "--help" || a == "-h") {
            std::fputs(kUsageText, stdout);
            return kOk;
        }
    }
    return std::nullopt;
}

int RunCommand(const std::string& cmd, const Args& args)
{
    if (cmd == "download") return Download(args);
    if (cmd == "upload-flight") return UploadFlight(args);
    if (cmd == "waypoint-packet") return WaypointPacket(args);
    if (cmd == "waypoint-record") return WaypointRecord(args);
    if (cmd == "send-waypoints") return SendWaypoints(args);
    if (cmd == "receive-waypoints") return ReceiveWaypoints(args);
    if (cmd == "summary") return Summary(args);
    if (cmd == "render") return Render(args);
    if (cmd == "gpslog") return GpsLog(args);
    if (cmd == "lift-packet") return LiftPacketCommand(args);
    if (cmd == "lift-record") return LiftRecordCommand(args);
    if (cmd == "zone") return ZoneCommand(args);
    if (cmd == "send-lifts") return SendLifts(args);
    if (cmd == "receive-lifts") return ReceiveLifts(args);
    if (cmd == "export") return Export(args);
    if (cmd == "ports") return Ports(args);
    return UsageError("unknown command '" + cmd + "'");
}

int Main(int argc, char** argv)
{
    // The decimal separator of the texts comes from the user's locale, as on the desktop.
    std::setlocale(LC_ALL, "");
    if (argc < 2) return UsageError("no command given");
    const std::string cmd = argv[1];
    const Args args(argv + 2, argv + argc);
    if (const std::optional<int> rc = AnswerHelp(cmd, args)) return *rc;

    // Drawing needs a GUI application (fonts); the CLI never shows a window, so it draws
    // offscreen unless the caller chose a platform.
    const bool draws = cmd == "render" || cmd == "summary";
    if (draws && std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    g_qtHandler = qInstallMessageHandler(QuietQtMessages);
    std::unique_ptr<QCoreApplication> app;
    if (draws) app = std::make_unique<QGuiApplication>(argc, argv);
    else app = std::make_unique<QCoreApplication>(argc, argv);
    std::setlocale(LC_NUMERIC, ""); // Qt may have reset it; the C locale's '.' is not the user's
    return RunCommand(cmd, args);
}

} // namespace dzcli
