// Recorded traffic replayed over a pseudo-terminal into the command line: the instrument's
// bytes at their times, the program's answers awaited, and the outcome each file expects.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>

#include "background_process.h"
#include "pty_fixture.h"
#include "testutil.h"
#include "traffic.h"

namespace {

class Replay : public ::testing::TestWithParam<std::string> {};

TEST_P(Replay, EndsAsRecorded)
{
    dztest::Traffic t;
    ASSERT_NO_THROW(t = dztest::LoadTraffic(std::string(DZ_TEST_DATA "/traffic/") + GetParam()));
    if (t.args.empty()) GTEST_SKIP() << "the file has no command line to run";
    dztest::Instrument kv;
    QTemporaryDir dir;
    const QString out = dir.filePath("out"), in = dir.filePath("in.lst");
    std::string list;
    for (const std::string& line : t.input) list += line + "\r\n";
    dztest::WriteFile(in.toStdString(), list);
    QStringList args;
    for (const std::string& a : t.args)
        args << (a == "{out}" ? out : a == "{in}" ? in : QString::fromStdString(a));
    args << "--port" << QString::fromStdString(kv.slavePath());
    dztest::BackgroundProcess cli(DZ_BIN_DIR "/dazovu-cli", args);
    // Where the instrument speaks first, it waits until the program listens.
    if (!t.steps.empty() && t.steps.front().fromInstrument) {
        ASSERT_TRUE(cli.waitForStderr("Empfangsbereit", 10000));
    }

    const std::string differs = dztest::PlayTraffic(kv, t);
    EXPECT_EQ(differs, "");
    const dztest::CliOutcome r = cli.finish(30000);
    if (t.exit) {
        EXPECT_EQ(r.code, *t.exit) << r.err;
    }
    for (const std::string& s : t.stdoutHas) {
        EXPECT_NE(r.out.find(s), std::string::npos) << s << " not in: " << r.out;
    }
    for (const std::string& s : t.stderrHas) {
        EXPECT_NE(r.err.find(s), std::string::npos) << s << " not in: " << r.err;
    }
    if (t.saved) {
        EXPECT_TRUE(QFile::exists(out)) << r.err;
    }
    if (differs.empty()) {
        EXPECT_EQ(kv.readAvailable(), "") << "the program sent more than recorded";
    }
}

INSTANTIATE_TEST_SUITE_P(Traffic, Replay, ::testing::ValuesIn(dztest::TrafficFiles()), dztest::TrafficTestName);

} // namespace
