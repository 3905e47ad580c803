#pragma once
// dazovu-cli: the program's flight functions without the window. Each command only loads,
// calls the core and reports; the logic lives in the libraries the window uses too.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/reporter.h"

class TComPort;
class EComPort;

namespace dzcli {

// Exit codes shared by every command.
enum Exit { kOk = 0, kNoFlight = 1, kUsage = 2 };
// A command broken off by a signal exits with 128 + the signal's number, as shells report it.
inline constexpr int kSignalExitBase = 128;

// Splits a command's words into options and file names; "--" ends the options, so a file
// whose name begins with '-' can still be given.
struct ArgCursor {
    const std::vector<std::string>& args;
    std::size_t i = 0;
    bool optionsDone = false;
    // The next word, and whether it is an option; false at the end.
    bool Next(std::string& word, bool& isOption)
    {
        while (i < args.size()) {
            word = args[i++];
            if (!optionsDone && word == "--") {
                optionsDone = true;
                continue;
            }
            isOption = !optionsDone && word.size() > 1 && word[0] == '-';
            return true;
        }
        return false;
    }
    // The value of an option that takes one; false when none is left.
    bool Value(std::string& value)
    {
        if (i >= args.size()) return false;
        value = args[i++];
        return true;
    }
};

using Args = std::vector<std::string>;

// Core messages go to stderr, one per line (they are UTF-8 already).
class StderrReporter final : public dz::Reporter {
public:
    void message(const std::string& text) override;
};

// The text with control characters shown as escapes (\r, \x1B), so it stays on one line.
// Bytes that are not UTF-8 and C1 controls are shown as escapes (\xFF) as well.
std::string OneLine(const std::string& text);
void Say(const std::string& utf8);        // one message line on stderr, through OneLine
void PrintError(const std::string& text); // "dazovu-cli: text" on stderr, on one line
int UsageError(const std::string& text);  // prints text and the usage; returns kUsage

// Loads a file as the browser does (whole file read as lines, each ended by CR LF). False with
// a message on stderr when it cannot be read.
bool LoadFlightFile(const std::string& path, std::string& buf);

// The commands; args are the words after the command name.
int Download(const Args& args);
int UploadFlight(const Args& args);
int WaypointPacket(const Args& args);
int WaypointRecord(const Args& args);
int SendWaypoints(const Args& args);
int ReceiveWaypoints(const Args& args);

// The flight commands' port opening and messages, for the point transfers.
bool OpenPortDevice(TComPort& port, const std::string& device);
void ReportPortError(const TComPort& port, const EComPort& e);
bool ParsePortSeconds(const std::string& s, int& out);
// What the waypoint and lift transfers differ in; one sender and one receiver serve both.
struct PointKind {
    const char* sendCommand;
    const char* receiveCommand;
    const char* one;    // "Wegpunkt": one record in progress lines
    const char* dative; // "Wegpunkten": "von 3 Wegpunkten"
    const char* plural; // "Wegpunkte": received and saved
    std::size_t ackLength;
    // The frame of a record line, and the record's name for progress lines; nothing when it
    // cannot be sent (its reason already said).
    std::function<std::optional<std::string>(const std::string& line, dz::Reporter& rep, std::string& name)> frameOf;
    std::function<std::optional<std::string>(const std::string& frame)> recordOf;
    // The name of a received record, in UTF-8.
    std::function<std::string(const std::string& record)> receivedName;
};
int SendPoints(const PointKind& kind, const Args& args);
int ReceivePoints(const PointKind& kind, const Args& args);
int SendLifts(const Args& args);
int ReceiveLifts(const Args& args);
int Summary(const Args& args);
int Render(const Args& args);
int GpsLog(const Args& args);
int LiftPacketCommand(const Args& args);
int LiftRecordCommand(const Args& args);
int ZoneCommand(const Args& args);
int Export(const Args& args);
int Ports(const Args& args);

// What the program does with its words, in three steps main() takes in order:
// --help, -h or --version anywhere before "--": the text printed and the exit code;
std::optional<int> AnswerHelp(const std::string& cmd, const Args& args);
// the command by its name (the Qt application made first where the command needs one);
int RunCommand(const std::string& cmd, const Args& args);
// the whole program: locale, help, the application, the command.
int Main(int argc, char** argv);

} // namespace dzcli
