#include "traffic.h"

#include <QDir>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "pty_fixture.h"
#include "testutil.h"

namespace dztest {

namespace {

std::optional<std::string> Bytes(std::istringstream& in)
{
    std::string out, pair;
    while (in >> pair) {
        if (pair.size() != 2 || pair.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return std::nullopt;
        out += char(std::stoi(pair, nullptr, 16));
    }
    return out;
}

// List lines and texts carry a TAB as \t, CR and LF as \r and \n, a backslash as \\ .
std::optional<std::string> Unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) return std::nullopt;
        if (text[i] == 't') out += '\t';
        else if (text[i] == 'r') out += '\r';
        else if (text[i] == 'n') out += '\n';
        else if (text[i] == '\\') out += '\\';
        else return std::nullopt;
    }
    return out;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[(unsigned char)c >> 4];
        out += digits[(unsigned char)c & 15];
    }
    return out;
}

const char* const kActions[] = {"flight", "waypoints", "lifts", "send-waypoints", "send-lifts"};

} // namespace

std::string Traffic::instrumentBytes() const
{
    std::string all;
    for (const TrafficStep& s : steps)
        if (s.fromInstrument) all += s.bytes;
    return all;
}

Traffic LoadTraffic(const std::string& file)
{
    Traffic t;
    std::ifstream in(file);
    if (!in) throw std::runtime_error(file + ": cannot be read");
    std::string line;
    for (int no = 1; std::getline(in, line); ++no) {
        if (line.empty() || line[0] == '#') continue;
        const auto fail = [&](const std::string& why) {
            throw std::runtime_error(file + ":" + std::to_string(no) + ": " + why);
        };
        std::istringstream words(line);
        std::string head;
        words >> head;
        const auto rest = [&] {
            std::string r;
            std::getline(words >> std::ws, r);
            return r;
        };
        const auto text = [&] {
            const std::optional<std::string> r = Unescape(rest());
            if (!r) fail("bad escape");
            return *r;
        };
        if (head == ">" || head == "<") {
            TrafficStep s;
            s.fromInstrument = head == ">";
            s.line = no;
            if (!(words >> s.delayMs)) fail("no delay");
            const std::optional<std::string> bytes = Bytes(words);
            if (!words.eof() || !bytes || bytes->empty()) fail("bad bytes");
            s.bytes = *bytes;
            t.steps.push_back(s);
            continue;
        }
        if (head != "%") fail("bad line");
        std::string key;
        words >> key;
        if (key == "run") {
            for (std::string w; words >> w;) t.args.push_back(w);
        } else if (key == "exit") {
            int code = -1;
            if (!(words >> code)) fail("bad exit code");
            t.exit = code;
        } else if (key == "stdout") {
            t.stdoutHas.push_back(rest());
        } else if (key == "stderr") {
            t.stderrHas.push_back(rest());
        } else if (key == "saved") {
            t.saved = true;
        } else if (key == "input") {
            t.input.push_back(text());
        } else if (key == "window") {
            words >> t.windowAction;
            if (std::find(std::begin(kActions), std::end(kActions), t.windowAction) == std::end(kActions))
                fail("unknown window action " + t.windowAction);
        } else if (key == "window-flight") {
            t.windowFlight = true;
        } else if (key == "window-list") {
            if (!t.windowList) t.windowList.emplace();
            t.windowList->push_back(text());
        } else if (key == "window-current") {
            std::size_t n = 0;
            if (!(words >> n)) fail("bad line number");
            t.windowCurrent = n;
        } else if (key == "window-message") {
            t.windowMessages.push_back(text());
        } else if (key == "window-error") {
            t.windowErrors.push_back(text());
        } else if (key == "window-status") {
            int panel = -1;
            if (!(words >> panel)) fail("bad status panel");
            t.windowStatus.emplace_back(panel, text());
        } else if (key == "window-field") {
            std::string name;
            if (!(words >> name)) fail("no control named");
            t.windowFields.emplace_back(name, text());
        } else {
            fail("unknown key " + key);
        }
    }
    const bool windowKeys = t.windowFlight || t.windowList || t.windowCurrent || !t.windowMessages.empty() ||
                            !t.windowErrors.empty() || !t.windowStatus.empty() || !t.windowFields.empty();
    if (windowKeys && t.windowAction.empty()) throw std::runtime_error(file + ": window expectations without % window");
    if (t.args.empty() && t.windowAction.empty()) throw std::runtime_error(file + ": neither % run nor % window");
    return t;
}

std::vector<std::string> TrafficFiles()
{
    std::vector<std::string> names;
    for (const QString& f : QDir(DZ_TEST_DATA "/traffic").entryList({"*.traffic"}, QDir::Files, QDir::Name))
        names.push_back(f.toStdString());
    return names;
}

std::string TrafficTestName(const ::testing::TestParamInfo<std::string>& info)
{
    std::string n;
    for (char c : info.param.substr(0, info.param.find('.'))) n += std::isalnum((unsigned char)c) ? c : '_';
    return n;
}

std::string PlayTraffic(Instrument& instrument, const Traffic& traffic, const std::function<void(int)>& beforeProgramSends,
                        int answerTimeoutMs)
{
    std::string expected, answered; // what the program must send, and what it did
    bool programTurn = false;
    int turns = 0;
    for (const TrafficStep& s : traffic.steps) {
        if (s.fromInstrument) {
            programTurn = false;
            // Pacing as recorded; the outcome never depends on a pause being long enough.
            WaitFor([] { return false; }, s.delayMs);
            if (instrument.write(s.bytes) != s.bytes.size())
                return "line " + std::to_string(s.line) + ": the instrument's bytes did not go out";
            continue;
        }
        if (!programTurn && beforeProgramSends) beforeProgramSends(turns);
        if (!programTurn) ++turns;
        programTurn = true;
        expected += s.bytes;
        answered += instrument.readUntil(
            [&](const std::string& got) { return answered.size() + got.size() >= expected.size(); }, answerTimeoutMs);
        if (answered != expected)
            return "line " + std::to_string(s.line) + ": the program sent [" + Hex(answered) + "], recorded [" +
                   Hex(expected) + "]";
    }
    return {};
}

} // namespace dztest
