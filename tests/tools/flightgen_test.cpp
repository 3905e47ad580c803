// The generated flights must read back through the same decoders as a real one, with a header
// that agrees with the track.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/reporter.h"
#include "flight/decode.h"
#include "flight/gpslog.h"
#include "flight/hexvalue.h"
#include "flight/kvcfile.h"
#include "flight/samplescan.h"
#include "flightgen.h"
#include "testutil.h"

namespace {

struct Line {
    dz::LineKind kind;
    std::string text;
    bool operator==(const Line&) const = default;
};

std::vector<Line> Lines(const std::string& text, dz::ScanOptions opt = {})
{
    std::vector<Line> out;
    dz::SampleLineScan(text, opt, [&](dz::LineKind k, std::string_view l) { out.push_back({k, std::string(l)}); });
    return out;
}

int Hex(std::string_view s)
{
    dz::SilentReporter quiet;
    return static_cast<int>(dz::HexValue(s, quiet));
}

struct Shape {
    int samples, interval;
    uint32_t seed;
};

class GeneratedFlight : public ::testing::TestWithParam<Shape> {};

TEST_P(GeneratedFlight, DecodesCleanlyWithHeaderMatchingTheTrack)
{
    const Shape shape = GetParam();
    dz::FlightGenOptions opt;
    opt.samples = shape.samples;
    opt.secondsPerSample = shape.interval;
    opt.seed = shape.seed;
    const std::string text = dz::GenerateFlight(opt);

    ASSERT_TRUE(dz::IsValidFlight(text));
    EXPECT_EQ(text.substr(78, 2), "\r\n");
    EXPECT_EQ(text.substr(text.size() - 6), "@EOF\r\n");
    EXPECT_EQ(dz::ToKvcText(text), text) << "already in the .kvc file form";

    dz::CollectingReporter rep;
    dz::FlightSummary summary;
    dz::FlightView view;
    ASSERT_TRUE(dz::DecodeSummary(text, '.', summary, view, rep).complete);
    EXPECT_EQ(dz::ScanSamples(text, view, rep), shape.samples);
    const dz::GpsLogResult log = dz::WriteGpsLog(text, rep);
    EXPECT_TRUE(log.ok);
    EXPECT_EQ(log.bytes.size(), 23u + 45u * shape.samples);
    EXPECT_TRUE(rep.messages.empty()) << rep.messages.front();

    // Every reader cuts the same lines: the barogram's scan from 96 misses only the take-off
    // mark that the others see at 80.
    const std::vector<Line> lines = Lines(text);
    std::vector<Line> baro = Lines(text, {dz::kBarogramScanStart, true});
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().kind, dz::LineKind::TimeMark);
    baro.insert(baro.begin(), lines.front());
    EXPECT_EQ(baro, lines);

    std::vector<int> alts;
    std::vector<std::string> marks;
    for (const Line& l : lines) {
        if (l.kind == dz::LineKind::SampleRecord) alts.push_back(Hex(l.text.substr(12, 4)));
        else marks.push_back(l.text.substr(0, 4));
    }
    ASSERT_EQ(static_cast<int>(alts.size()), shape.samples);
    const long seconds = static_cast<long>(std::max(0, shape.samples - 1)) * shape.interval;
    EXPECT_EQ(static_cast<long>(marks.size()), 1 + (shape.samples ? seconds / 60 : 0)) << "one mark a minute";
    EXPECT_EQ(marks.front(), text.substr(21, 4)) << "the first mark is the take-off time";

    const int takeoffMin = std::stoi(text.substr(21, 2)) * 60 + std::stoi(text.substr(23, 2));
    const int landingMin = std::stoi(text.substr(25, 2)) * 60 + std::stoi(text.substr(27, 2));
    // The take-off clock is a whole minute, so the landing minute is exact.
    EXPECT_EQ(landingMin, (takeoffMin + seconds / 60) % (24 * 60));

    if (shape.samples == 0) return;
    EXPECT_EQ(Hex(text.substr(46, 4)), alts.front());
    EXPECT_EQ(Hex(text.substr(50, 4)), alts.back());
    EXPECT_EQ(Hex(text.substr(54, 4)), *std::max_element(alts.begin(), alts.end()));
    EXPECT_EQ(view.TopAltitude, *std::max_element(alts.begin(), alts.end()));

    int lowest = alts.front(), gain = 0;
    for (int a : alts) {
        lowest = std::min(lowest, a);
        gain = std::max(gain, a - lowest);
    }
    EXPECT_EQ(Hex(text.substr(58, 4)), gain);

    const int k = std::max(1, (dz::kVarioWindowSeconds + shape.interval - 1) / shape.interval);
    double climb = 0, sink = 0;
    for (size_t i = k; i < alts.size(); ++i) {
        const double v = double(alts[i] - alts[i - k]) / (k * shape.interval);
        climb = std::max(climb, v);
        sink = std::max(sink, -v);
    }
    EXPECT_NEAR(view.MaxClimb, climb, 0.051);
    EXPECT_NEAR(view.MaxSink, sink, 0.051);

    // Distance: take-off to landing, in tenths of a kilometre.
    std::vector<const Line*> samples;
    for (const Line& l : lines)
        if (l.kind == dz::LineKind::SampleRecord) samples.push_back(&l);
    const auto pos = [](const Line* l, int at) { return double(Hex(l->text.substr(at, 6))); };
    const double dy = (pos(samples.back(), 0) - pos(samples.front(), 0)) * 18.52;
    const double dx = (pos(samples.back(), 6) - pos(samples.front(), 6)) * 18.52 * std::cos(opt.startLatDeg * M_PI / 180);
    EXPECT_NEAR(Hex(text.substr(74, 4)), std::hypot(dx, dy) / 100, 0.51);
}

INSTANTIATE_TEST_SUITE_P(Lengths, GeneratedFlight,
                         ::testing::Values(Shape{0, 1, 1}, Shape{1, 1, 2}, Shape{2, 1, 3}, Shape{61, 1, 4},
                                           Shape{600, 4, 1}, Shape{600, 7, 5}, Shape{3000, 60, 6},
                                           Shape{20000, 1, 7}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             return "samples" + std::to_string(info.param.samples) + "_every" +
                                    std::to_string(info.param.interval) + "s_seed" +
                                    std::to_string(info.param.seed);
                         });

TEST(FlightGenerator, SameSeedSameFlightOtherSeedOtherFlight)
{
    dz::FlightGenOptions a;
    a.seed = 42;
    dz::FlightGenOptions b = a;
    b.seed = 43;
    EXPECT_EQ(dz::GenerateFlight(a), dz::GenerateFlight(a));
    EXPECT_NE(dz::GenerateFlight(a), dz::GenerateFlight(b));
}

TEST(FlightGenerator, LongFlightClimbsGlidesAndLandsAsAsked)
{
    dz::FlightGenOptions opt;
    opt.samples = 900;
    opt.secondsPerSample = 4;
    opt.takeoffAltitude = 1500;
    opt.landingAltitude = 700;
    const std::string text = dz::GenerateFlight(opt);
    std::vector<int> alts, speeds;
    for (const Line& l : Lines(text)) {
        if (l.kind != dz::LineKind::SampleRecord) continue;
        alts.push_back(Hex(l.text.substr(12, 4)));
        const int d = Hex(l.text.substr(20, 2));
        speeds.push_back(d < 128 ? d / 2 : d);
        EXPECT_LT(Hex(l.text.substr(22, 2)), 180) << "heading in 2-degree steps";
    }
    EXPECT_EQ(alts.front(), 1500);
    EXPECT_EQ(alts.back(), 700);
    EXPECT_GT(Hex(text.substr(58, 4)), 200) << "at least one real thermal";
    EXPECT_GT(*std::max_element(speeds.begin(), speeds.end()), 20);
    EXPECT_LT(*std::max_element(speeds.begin(), speeds.end()), 90);
    // A paraglider stays within reach of its hill in an hour: a few tens of kilometres.
    dz::FlightView view;
    dz::SilentReporter quiet;
    dz::ScanSamples(text, view, quiet);
    EXPECT_LT(view.MapSpan * 18.52, 60000.0);
}

TEST(FlightGenerator, SiteNameIsCutOrPaddedToItsField)
{
    for (const std::string& site : {std::string("OBERSTDORF-NEBELHORN"), std::string("\xD6TZ"), std::string()}) {
        dz::FlightGenOptions opt;
        opt.samples = 3;
        opt.site = site;
        const std::string text = dz::GenerateFlight(opt);
        std::string field = site.substr(0, 11);
        field.resize(11, ' ');
        EXPECT_EQ(text.substr(31, 11), field);
        EXPECT_EQ(text.substr(42, 4), "    ") << "the fields after it stay in place";
        EXPECT_TRUE(dz::IsValidFlight(text));
    }
}

TEST(FlightGenerator, CommittedSampleIsWhatKvgenMakes)
{
    dz::FlightGenOptions opt;
    opt.samples = 600;
    opt.secondsPerSample = 4;
    opt.seed = 1;
    EXPECT_EQ(dztest::ReadFile(DZ_TEST_DATA "/sample-flight.kvc"), dz::GenerateFlight(opt))
        << "regenerate with: kvgen --samples 600 --seed 1 --interval 4 tests/data/sample-flight.kvc";
}

TEST(Kvgen, WritesTheGeneratedFlightAndRefusesBadArguments)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("f.kvc");
    QProcess p;
    p.start(DZ_BIN_DIR "/kvgen", {"--samples", "120", "--seed", "9", "--interval", "2", out});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    dz::FlightGenOptions opt;
    opt.samples = 120;
    opt.seed = 9;
    opt.secondsPerSample = 2;
    EXPECT_EQ(dztest::ReadFile(out.toStdString()), dz::GenerateFlight(opt));

    const std::vector<QStringList> bad{{}, {"--samples", "-1", out}, {"--interval", "0", out},
                                       {"--seed", "x", out}, {"--bogus", out}, {out, out}};
    for (const QStringList& args : bad) {
        p.start(DZ_BIN_DIR "/kvgen", args);
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 2) << args.join(' ').toStdString();
    }
}

} // namespace
