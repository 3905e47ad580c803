// Waypoint and lift frames sent and received where the line fails at each of its reads and
// writes in turn, over real pseudo-terminals, with the instrument answering on a thread.
#include "fault_fixture.h"

#include "points/frames.h"
#include "serial/pointtransfer.h"
#include "serial/porterror.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using dztest::FaultCase;
using dztest::Instrument;

constexpr const char kLineLost[] = "Verbindung zum Gerät ist abgerissen";
constexpr int kStallMs = 50; // well inside the 200 ms quiet time

struct Kind {
    const char* name;
    std::string_view header;
    std::size_t ackLength;
    std::string answer; // what the instrument says to a frame it accepts
};

const Kind kKinds[] = {
    {"waypoint", dz::kWaypointFrameHeader, dz::kWaypointAckLength, "@@OK\r"},
    {"lift", dz::kLiftFrameHeader, dz::kLiftAckLength, "@@OK"},
};

// Names the kind in test listings instead of dumping its bytes.
void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

class PointFaults : public ::testing::TestWithParam<Kind> {};

std::string FrameNo(const Kind& k, int i) { return dz::FrameOf(k.header, std::string(27, char('A' + i))); }

// The port as the command line opens it for a transfer: smNone, errors told on the event thread.
struct Line {
    Instrument inst;
    TComPort port;
    std::mutex mutex;
    std::string message; // the last error the port told, as the user sees it
    Line()
    {
        const std::string path = inst.slavePath();
        port.SetDeviceResolver([path](int) { return path; });
        port.SetSyncMethod(smNone);
        port.OnError = [this, path](TComPort*, const EComPort& e) { Tell(PortErrorMessage(e, path)); };
        port.Open();
    }
    ~Line() { port.OnError = nullptr; }
    void Tell(const std::string& text)
    {
        std::lock_guard lock(mutex);
        message = text;
    }
    // A loss noticed by the event thread is told from there: wait for it rather than race it.
    bool ToldLineLost()
    {
        return dztest::WaitFor([this] { return Told().find(kLineLost) != std::string::npos; });
    }
    std::string Told()
    {
        std::lock_guard lock(mutex);
        return message;
    }
};

// Runs one transfer step under the plan: a port error is told as the user would see it, and the
// plan's counts are kept for the loop over fault points.
template <typename Run, typename Step>
void UnderPlan(Line& line, const dz::FaultPlan& plan, Run& r, Step step)
{
    dztest::PlanScope scope(plan);
    try {
        step();
    } catch (const EComPort& e) {
        r.threw = true;
        line.Tell(PortErrorMessage(e, line.inst.slavePath()));
    }
    dztest::KeepPlanCounts(r);
}

struct SendRun {
    dz::SendOutcome out;
    bool threw = false;
    std::string got; // what reached the instrument
    int reads = 0, writes = 0;
    bool struck = false;
};

SendRun Send(Line& line, const Kind& k, const dz::FaultPlan& plan)
{
    SendRun r;
    const std::string frame = FrameNo(k, 0);
    std::atomic<bool> done {false}; // the sender gave up: the rest of the frame never comes
    std::thread instrument([&] {
        dztest::ReadMasterUntil(line.inst.masterFd(), r.got,
                                [&](const std::string& g) { return done || g.size() >= frame.size(); });
        if (r.got == frame) line.inst.write(k.answer);
    });
    UnderPlan(line, plan, r, [&] { r.out = dz::SendFrameAndJudge(line.port, frame, k.ackLength); });
    done = true;
    instrument.join();
    return r;
}

TEST_P(PointFaults, SendEndsCleanlyAtEveryFaultPoint)
{
    const Kind& k = GetParam();
    const std::string frame = FrameNo(k, 0);
    int reads = 0, writes = 0;
    {
        Line clean;
        const SendRun r = Send(clean, k, {});
        ASSERT_EQ(r.out.verdict, dz::AnswerVerdict::Acknowledged);
        reads = r.reads;
        writes = r.writes;
    }
    ASSERT_EQ(writes, int(frame.size()));
    ASSERT_GE(reads, 1);
    int points = 0, struck = 0;
    for (const FaultCase& c : dztest::FaultPoints(reads, writes, kStallMs)) {
        SCOPED_TRACE(c.Name());
        const int threads = dztest::ThreadCount();
        // A case the fault never reached is a clean send; when such a send misses the answer
        // because the loaded machine kept the instrument's thread away past the quiet time,
        // it is tried again on a fresh line rather than counted as a fault of the program.
        std::optional<Line> line;
        SendRun r;
        for (int attempt = 0; attempt < 3; ++attempt) {
            line.emplace();
            r = Send(*line, k, c.plan);
            if (r.struck || r.out.verdict != dz::AnswerVerdict::NoAnswer || r.got != frame) break;
        }
        ++points;
        struck += r.struck;
        const bool destroys = r.struck && (c.plan.kind == dz::FaultKind::Error || c.plan.kind == dz::FaultKind::HangUp ||
                                           (c.plan.op == dz::FaultOp::Read && c.plan.kind == dz::FaultKind::Eof));
        if (!destroys) {
            EXPECT_FALSE(r.threw);
            EXPECT_EQ(r.got, frame);
            EXPECT_EQ(r.out.verdict, dz::AnswerVerdict::Acknowledged) << r.out.answer;
            EXPECT_EQ(line->Told(), "");
            EXPECT_TRUE(dztest::OtherThreadsSleep()) << "a thread spins after the fault";
        } else if (c.plan.op == dz::FaultOp::Write) {
            // The frame stops at the failed byte and nothing is taken as an answer.
            EXPECT_TRUE(r.threw);
            std::string got = r.got; // bytes written just before the failure may still be on their way
            const std::size_t sent = std::size_t(c.plan.nth - 1);
            dztest::ReadMasterUntil(line->inst.masterFd(), got, [&](const std::string& g) { return g.size() >= sent; });
            EXPECT_EQ(got, frame.substr(0, sent));
            EXPECT_TRUE(line->ToldLineLost()) << line->Told();
        } else {
            // The answer was lost with the line: never taken for an acknowledgement.
            EXPECT_EQ(r.got, frame);
            EXPECT_TRUE(r.out.deviceLost);
            EXPECT_NE(r.out.verdict, dz::AnswerVerdict::Acknowledged);
            EXPECT_TRUE(line->ToldLineLost()) << line->Told();
        }
        dztest::ExpectUsableAgain(line->port, line->inst, threads);
    }
    dztest::ReportPoints((std::string(k.name) + " send").c_str(), points, struck);
}

struct ReceiveRun {
    std::vector<std::string> frames;
    std::optional<dz::ReceiveEnd> end;
    bool threw = false;
    std::string acks; // what reached the instrument
    int reads = 0, writes = 0;
    bool struck = false;
};

constexpr int kFramesSent = 2;

// The instrument sends each frame once the one before is acknowledged, as it does.
ReceiveRun Receive(Line& line, const Kind& k, const dz::FaultPlan& plan)
{
    ReceiveRun r;
    std::atomic<bool> done {false}; // the receiver gave up: no acknowledgement comes any more
    std::thread instrument([&] {
        for (int i = 0; i < kFramesSent; ++i) {
            line.inst.write(FrameNo(k, i));
            const std::size_t want = dz::kAcknowledgement.size() * std::size_t(i + 1);
            dztest::ReadMasterUntil(line.inst.masterFd(), r.acks,
                                    [&](const std::string& g) { return done || g.size() >= want; });
            if (r.acks.size() < want) return;
        }
    });
    UnderPlan(line, plan, r, [&] {
        r.end = dz::ReceiveFrames(line.port, [&](const std::string& f) { r.frames.push_back(f); }, 600);
    });
    done = true;
    instrument.join();
    return r;
}

TEST_P(PointFaults, ReceiveKeepsEveryFrameThatArrivedAtEveryFaultPoint)
{
    const Kind& k = GetParam();
    std::vector<std::string> all;
    for (int i = 0; i < kFramesSent; ++i) all.push_back(FrameNo(k, i));
    int reads = 0, writes = 0;
    {
        Line clean;
        const ReceiveRun r = Receive(clean, k, {});
        ASSERT_EQ(r.frames, all);
        reads = r.reads;
        writes = r.writes;
    }
    ASSERT_EQ(writes, kFramesSent);
    int points = 0, struck = 0;
    for (const FaultCase& c : dztest::FaultPoints(reads, writes, kStallMs)) {
        SCOPED_TRACE(c.Name());
        const int threads = dztest::ThreadCount();
        Line line;
        const ReceiveRun r = Receive(line, k, c.plan);
        ++points;
        struck += r.struck;
        const std::vector<std::string> before(all.begin(), all.begin() + std::min<std::size_t>(all.size(), c.plan.nth - 1));
        const bool destroys = r.struck && (c.plan.kind == dz::FaultKind::Error || c.plan.kind == dz::FaultKind::HangUp ||
                                           (c.plan.op == dz::FaultOp::Read && c.plan.kind == dz::FaultKind::Eof));
        if (!destroys) {
            EXPECT_FALSE(r.threw);
            EXPECT_EQ(r.frames, all);
            EXPECT_EQ(r.end, dz::ReceiveEnd::Idle);
            EXPECT_EQ(line.Told(), "");
            EXPECT_TRUE(dztest::OtherThreadsSleep()) << "a thread spins after the fault";
        } else if (c.plan.op == dz::FaultOp::Write) {
            // The frame whose acknowledgement failed arrived whole: it is kept with the ones
            // before it, and the instrument sends nothing more.
            EXPECT_TRUE(r.threw);
            std::vector<std::string> kept = before;
            kept.push_back(all[std::size_t(c.plan.nth - 1)]);
            EXPECT_EQ(r.frames, kept);
            EXPECT_TRUE(line.ToldLineLost()) << line.Told();
        } else {
            // Frames acknowledged before the line went are kept; the one in transit is lost
            // with the line.
            EXPECT_EQ(r.end, dz::ReceiveEnd::DeviceLost);
            ASSERT_GE(r.frames.size(), before.size());
            EXPECT_EQ(std::vector<std::string>(r.frames.begin(), r.frames.begin() + long(before.size())), before);
            EXPECT_TRUE(line.ToldLineLost()) << line.Told();
        }
        dztest::ExpectUsableAgain(line.port, line.inst, threads);
    }
    dztest::ReportPoints((std::string(k.name) + " receive").c_str(), points, struck);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PointFaults, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

} // namespace
