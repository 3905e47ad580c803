#pragma once
// Recorded traffic between the program and the instrument (tests/data/traffic/*.traffic, the
// format is in the README there): what the command line and the window are to do with it and
// what each must end with, and the player that acts the instrument's part over a
// pseudo-terminal. The command-line and the window replay tests share both.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace dztest {

class Instrument;

struct TrafficStep {
    bool fromInstrument = true; // '>' the instrument sends; '<' the program must send
    int delayMs = 0;
    std::string bytes;
    int line = 0; // in the file, for messages
};

struct Traffic {
    // The command line ("% run" and the lines after it); empty args: not replayed there.
    std::vector<std::string> args;
    std::optional<int> exit;
    std::vector<std::string> stdoutHas, stderrHas;
    bool saved = false;

    // The list handed to the program: {in} for the command line, the page's list in the window.
    std::vector<std::string> input;

    // The window ("% window" and the "% window-..." lines); empty action: not replayed there.
    std::string windowAction;
    bool windowFlight = false; // holds every byte the instrument sent, as a valid flight
    std::optional<std::vector<std::string>> windowList;
    std::optional<std::size_t> windowCurrent;
    std::vector<std::string> windowMessages, windowErrors; // exactly these, in order
    std::vector<std::pair<int, std::string>> windowStatus; // panel, the text it begins with
    std::vector<std::pair<std::string, std::string>> windowFields; // control, its text

    std::vector<TrafficStep> steps;

    std::string instrumentBytes() const; // all the instrument sends, in order
};

// Throws std::runtime_error naming the line that cannot be read.
Traffic LoadTraffic(const std::string& file);

// The files in tests/data/traffic, by name, and a test name made from each.
std::vector<std::string> TrafficFiles();
std::string TrafficTestName(const ::testing::TestParamInfo<std::string>& info);

// Plays the steps from the instrument's end, each '>' line after its delay (the Qt event loop
// runs meanwhile, so a window in this thread takes its bytes as they come), each '<' line
// awaited for up to answerTimeoutMs. beforeProgramSends runs before each run of '<' lines,
// numbered from 0 (the window presses "Senden" there). Returns an empty text when the program
// sent what was recorded, else what it sent instead.
std::string PlayTraffic(Instrument& instrument, const Traffic& traffic,
                        const std::function<void(int)>& beforeProgramSends = {}, int answerTimeoutMs = 20000);

} // namespace dztest
