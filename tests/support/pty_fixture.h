#pragma once
// A stand-in for the instrument at the far end of a serial line: the master side of a
// pseudo-terminal. The code under test opens slavePath() like any serial device.
//
// Facts worth knowing when writing tests with it: the baud rate is not enforced (data moves at
// memory speed, writePaced() paces it); FIONREAD on the slave lags writes by a few ms, so wait
// for conditions; bytes written while no slave is open stay queued for the next opener.
#include <cstddef>
#include <functional>
#include <string>

namespace dztest {

class Instrument {
public:
    // Opens a master, grants and unlocks the slave and puts the slave in raw mode.
    // Throws std::runtime_error when the system has no pseudo-terminals to give.
    Instrument();
    ~Instrument();
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;

    const std::string& slavePath() const { return slavePath_; }
    int masterFd() const { return master_; }
    bool connected() const { return master_ >= 0; }

    // Writes every byte, waiting while the line is full for at most timeoutMs in all.
    // Returns the number written.
    std::size_t write(const std::string& bytes, int timeoutMs = 5000);
    // Sends in blocks of blockSize bytes, each block leaving when a line at baud (10 bits a
    // byte) would have carried the ones before it. Returns the number written.
    std::size_t writePaced(const std::string& bytes, int baud, std::size_t blockSize);
    // Whatever the other side has written so far; never waits.
    std::string readAvailable();
    // Collects what the other side writes until pred(all collected) holds or timeoutMs
    // passes, running the Qt event loop meanwhile (the other side may be a GUI handler).
    std::string readUntil(const std::function<bool(const std::string&)>& pred, int timeoutMs = 5000);
    // Discards anything queued in either direction.
    void flush();
    // Closes the master: the other side sees end of file, like an unplugged cable.
    void hangUp();

private:
    int master_ = -1;
    std::string slavePath_;
};

} // namespace dztest
