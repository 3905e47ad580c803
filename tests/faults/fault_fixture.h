#pragma once
// What the fault tests share: every fault point of a transfer, the line at the far end, and the
// checks each case ends with (port closed or usable again, no thread left behind).
#include <gtest/gtest.h>

#include <dirent.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "pty_fixture.h"
#include "serial/comport.h"
#include "serial/posix_port.h"
#include "testutil.h"

namespace dztest {

struct FaultCase {
    dz::FaultPlan plan;
    std::string Name() const
    {
        static const char* kinds[] = {"error", "short", "hang-up", "eof", "stall"};
        return std::string(plan.op == dz::FaultOp::Read ? "read " : "write ") + std::to_string(plan.nth) + " " +
               kinds[int(plan.kind)];
    }
};

// Every kind at every call of the clean run; a stall shorter than the line's quiet time.
inline std::vector<FaultCase> FaultPoints(int reads, int writes, int stallMs)
{
    std::vector<FaultCase> cases;
    for (dz::FaultOp op : {dz::FaultOp::Read, dz::FaultOp::Write}) {
        const int calls = op == dz::FaultOp::Read ? reads : writes;
        for (int n = 1; n <= calls; ++n) {
            for (dz::FaultKind k : {dz::FaultKind::Error, dz::FaultKind::Short, dz::FaultKind::HangUp,
                                    dz::FaultKind::Eof, dz::FaultKind::Stall}) {
                cases.push_back({{op, n, k, EIO, stallMs}});
            }
        }
    }
    return cases;
}

// Clears the plan however a case ends.
struct PlanScope {
    explicit PlanScope(const dz::FaultPlan& plan) { dz::SetFaultPlan(plan); }
    ~PlanScope() { dz::ClearFaultPlan(); }
};

// What a run under a plan leaves for the loop over fault points: how many reads and writes the
// clean path made, and whether the planned fault was reached.
template <typename Run> void KeepPlanCounts(Run& r)
{
    r.reads = dz::FaultCalls(dz::FaultOp::Read);
    r.writes = dz::FaultCalls(dz::FaultOp::Write);
    r.struck = dz::FaultStruck();
}

inline int ThreadCount()
{
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (const dirent* e = ::readdir(d)) n += e->d_name[0] != '.';
        ::closedir(d);
    }
    return n;
}

// Reads the master until pred holds or timeoutMs passes; never runs the event loop, so it may
// run on a thread of its own.
inline std::string ReadMasterUntil(int fd, std::string& got, const std::function<bool(const std::string&)>& pred,
                                   int timeoutMs = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred(got) && std::chrono::steady_clock::now() < end) {
        pollfd p {fd, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
            char buf[256];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) got.append(buf, std::size_t(n));
        }
    }
    return got;
}

// Every thread but the caller is seen asleep at least once within the bound: a thread that
// spins on a line that failed never is.
inline bool OtherThreadsSleep(int timeoutMs = 5000)
{
    const std::string self = std::to_string(::gettid());
    std::vector<std::string> seen;
    return WaitFor(
        [&] {
            bool all = true;
            if (DIR* d = ::opendir("/proc/self/task")) {
                while (const dirent* e = ::readdir(d)) {
                    const std::string tid = e->d_name;
                    if (tid[0] == '.' || tid == self) continue;
                    if (std::find(seen.begin(), seen.end(), tid) != seen.end()) continue;
                    char state = '?';
                    if (FILE* f = std::fopen(("/proc/self/task/" + tid + "/stat").c_str(), "r")) {
                        // "tid (name) S ...": the state follows the last parenthesis.
                        char line[512] = {};
                        if (std::fgets(line, sizeof line, f)) {
                            if (const char* close = std::strrchr(line, ')')) state = close[2];
                        }
                        std::fclose(f);
                    }
                    if (state == 'S' || state == 'D' || state == 't' || state == 'T') seen.push_back(tid);
                    else all = false;
                }
                ::closedir(d);
            }
            return all;
        },
        timeoutMs);
}

// After a case: the port is closed or closes, opens again on the same line, and reads a byte.
inline void ExpectUsableAgain(TComPort& port, Instrument& inst, int threadsBefore)
{
    port.OnRxChar = nullptr;
    port.OnError = nullptr;
    port.Close();
    EXPECT_TRUE(WaitFor([&] { return ThreadCount() == threadsBefore; })) << "an event thread outlived its port";
    inst.flush();
    ASSERT_NO_THROW(port.Open());
    inst.write("z");
    EXPECT_TRUE(WaitFor([&] { return port.InputCount() >= 1; }));
    port.Close();
}

// Fault points per path, for the closing note of a run.
inline void ReportPoints(const char* path, int points, int struck)
{
    std::printf("[ faults   ] %s: %d fault points, %d struck\n", path, points, struck);
    ::testing::Test::RecordProperty(path, points);
}

} // namespace dztest
