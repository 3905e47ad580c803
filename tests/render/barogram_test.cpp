#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/flightpaint.h"
#include "render_fixtures.h"

using namespace rendertest;

namespace {

const std::string kPaper = "230,230,230", kBlack = "0,0,0", kGrid = "200,200,200",
                  kRed = "250,50,50", kDot = "64,64,128";

dz::FlightView View(int top, double samplesPerPixel)
{
    dz::FlightView v;
    v.TopAltitude = top;
    v.MetresPerPixel = std::max(1.0, top / 153.0);
    v.SamplesPerPixel = samplesPerPixel;
    return v;
}

QImage Draw(const std::string& text, const dz::FlightView& v, dz::Reporter& rep)
{
    QImage img(dz::kBarogramWidth, dz::kBarogramHeight, QImage::Format_RGB32);
    img.fill(Qt::white);
    dz::DrawBarogram(img, text, v, rep);
    return img;
}

QImage Draw(const std::string& text, const dz::FlightView& v)
{
    dz::CollectingReporter rep;
    QImage img = Draw(text, v, rep);
    EXPECT_TRUE(rep.messages.empty());
    return img;
}

// The first record of a flight is only read as a clock mark by the barogram; the samples after
// it are plotted as k = 1, 2, ...
std::vector<Item> Plotted(std::vector<long> altitudes)
{
    std::vector<Item> items{Sample{}};
    for (long a : altitudes) items.push_back(Sample{3000, 1000, a});
    return items;
}

} // namespace

TEST(Barogram, FrameTopLineGridAndSampleOfTheWorkedExample)
{
    // Top 2000 m: 13 m per row. One sample of 700 m, at column 100.
    const QImage img = Draw(FlightText(Plotted({700})), View(2000, 0.01));

    // Frame: three-pixel pen centred on the edge, then the one-pixel outline on top and left.
    EXPECT_EQ(At(img, 0, 0), kBlack);
    EXPECT_EQ(At(img, 1, 1), kBlack);
    EXPECT_EQ(At(img, 2, 2), kPaper);
    EXPECT_EQ(At(img, 498, 75), kBlack);
    EXPECT_EQ(At(img, 497, 75), kPaper);
    EXPECT_EQ(At(img, 250, 151), kBlack);
    EXPECT_EQ(At(img, 250, 150), kPaper);

    // Top line on row 20 up to, not including, column 497; its start at column 10 lies under
    // the opaque box of the top label "2000" written at (3, 18).
    EXPECT_EQ(At(img, 40, 20), kRed);
    EXPECT_NE(At(img, 10, 20), kRed);
    EXPECT_EQ(At(img, 496, 20), kRed);
    EXPECT_EQ(At(img, 497, 20), kPaper);
    EXPECT_EQ(At(img, 300, 19), kPaper);
    EXPECT_EQ(At(img, 300, 21), kPaper);

    // 1500 m grid line on row 58 up to column 496; its label box covers its start.
    EXPECT_EQ(At(img, 300, 58), kGrid);
    EXPECT_EQ(At(img, 496, 58), kGrid);
    EXPECT_EQ(At(img, 497, 58), kPaper);
    EXPECT_NE(At(img, 4, 58), kGrid);

    // The sample: 700 div 13 = 53, Y = 120, three rows.
    EXPECT_EQ(At(img, 100, 118), kPaper);
    EXPECT_EQ(At(img, 100, 119), kDot);
    EXPECT_EQ(At(img, 100, 120), kDot);
    EXPECT_EQ(At(img, 100, 121), kDot);
    EXPECT_EQ(At(img, 100, 122), kPaper);
    EXPECT_EQ(Count(img, img.rect(), qRgb(64, 64, 128)), 3);
}

struct GridCase {
    int top;
    std::vector<int> lines;  // levels with a grid line
    std::vector<int> labels; // levels with a label
};

class BarogramGrid : public ::testing::TestWithParam<GridCase> {};

TEST_P(BarogramGrid, LinesAndLabelsFollowTheThresholds)
{
    const GridCase& gc = GetParam();
    const QImage img = Draw(FlightText({Sample{}}), View(gc.top, 0.01));
    const int m = std::max(1, int(gc.top / 153.0));
    auto has = [](const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); };
    auto blackInLabel = [&](int level) {
        const int row = 171 - level / m;
        return Count(img, QRect(3, row + 3, 30, 6), qRgb(0, 0, 0));
    };

    for (int level : {500, 1000, 1500, 2000, 2500, 3000}) {
        SCOPED_TRACE(level);
        const int row = 173 - level / m;
        if (row < 0) continue;
        EXPECT_EQ(At(img, 300, row) == kGrid, has(gc.lines, level));
        const bool nearTopLabel = std::abs(level / m - gc.top / m) < 14;
        if (has(gc.labels, level)) {
            EXPECT_GT(blackInLabel(level), 0);
        } else if (row >= 2 && row < 140 && !nearTopLabel) {
            EXPECT_EQ(blackInLabel(level), 0);
        }
        // Where a line is drawn, its start stays visible only without a label over it.
        if (has(gc.lines, level)) {
            EXPECT_EQ(At(img, 4, row) == kGrid, !has(gc.labels, level));
        }
    }
    // With m truncated the top can lie above the picture (600 m: 173 - 600 div 3 = -27); then
    // neither the top line nor its label is visible.
    const int topRow = 173 - gc.top / m;
    if (topRow >= 0) {
        EXPECT_EQ(At(img, 300, topRow), kRed);
        EXPECT_GT(blackInLabel(gc.top), 0);
    } else {
        EXPECT_EQ(Count(img, img.rect(), qRgb(250, 50, 50)), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Thresholds, BarogramGrid,
    ::testing::Values(GridCase{600, {}, {}},                                 // 500 needs more than 650
                      GridCase{2000, {500, 1000, 1500}, {500, 1000, 1500}},
                      GridCase{2450, {500, 1000, 1500, 2000}, {500, 1000, 1500, 2000}},
                      GridCase{2550, {500, 1000, 1500, 2000}, {1000, 1500, 2000}},
                      GridCase{2600, {500, 1000, 1500, 2000}, {1000, 1500, 2000}}, // no 500 label from 2500 on
                      GridCase{3200, {500, 1000, 1500, 2000, 2500, 3000}, {1000, 1500, 2000, 2500, 3000}},
                      GridCase{120, {}, {}}),
    [](const ::testing::TestParamInfo<GridCase>& i) { return "Top" + std::to_string(i.param.top); });                               // one metre per row

TEST(Barogram, ColumnsRoundHalvesToEven)
{
    // Two samples per column; each sample at its own row: a_k = 150 + 30k, m = 3, Y = 123 - 10k.
    std::vector<long> alts;
    for (int k = 1; k <= 7; ++k) alts.push_back(150 + 30 * k);
    const QImage img = Draw(FlightText(Plotted(alts)), View(600, 2.0));

    struct {
        int k, x;
    } const cases[] = {{2, 1}, {3, 2}, {4, 2}, {5, 2}, {6, 3}, {7, 4}};
    for (auto c : cases) {
        SCOPED_TRACE(c.k);
        const int y = 123 - 10 * c.k;
        EXPECT_EQ(At(img, c.x, y), kDot);
        EXPECT_NE(At(img, c.x - 1, y), kDot);
        EXPECT_NE(At(img, c.x + 1, y), kDot);
    }
    // k = 1: 0.5 rounds to column 0, which the final outline paints black.
    EXPECT_EQ(At(img, 0, 113), kBlack);
    EXPECT_NE(At(img, 1, 113), kDot);
}

TEST(Barogram, ClockLabelsOnlyFirstMarkOfEachBand)
{
    // One sample per column, so a mark after n plotted samples sits in column n + 1. Samples at
    // 1300 m (row 73): a labelled mark's vertical line runs from row 147 up to row 74.
    struct MarkCase {
        int column;
        const char* clock;
        bool labelled;
    } const marks[] = {
        {50, "1400", false},  // left of the first band
        {71, "1407", false},  // right of the first band
        {101, "1410", true},  // first in band 101..120, at its left edge
        {120, "1411", false}, // same band
        {170, "1417", true},  // first in band 151..170, at its right edge
        {171, "1418", false}, // between bands
        {251, "1425", true},  // left edge of band 251..270
    };
    std::vector<Item> items{Sample{}};
    int plotted = 0;
    for (auto mk : marks) {
        while (plotted + 1 < mk.column) {
            items.push_back(Sample{3000, 1000, 1300});
            ++plotted;
        }
        items.push_back(Mark{mk.clock});
    }
    const QImage img = Draw(FlightText(items), View(2000, 1.0));

    for (auto mk : marks) {
        SCOPED_TRACE(mk.column);
        EXPECT_EQ(At(img, mk.column, 100) == kGrid, mk.labelled);
        if (mk.labelled) {
            EXPECT_EQ(At(img, mk.column, 147), kGrid);
            EXPECT_EQ(At(img, mk.column, 75), kGrid);
            EXPECT_NE(At(img, mk.column, 148), kGrid);
        }
    }
    EXPECT_TRUE(ShowsText(img, 103, 135, "14:10"));
    EXPECT_TRUE(ShowsText(img, 172, 135, "14:17"));
    EXPECT_TRUE(ShowsText(img, 253, 135, "14:25"));
}

TEST(Barogram, AMarkBeforeAnySampleIsLabelledWithoutLine)
{
    // A flight of 7 records: 8 / 500 samples per column, X(1) = 62.5 -> 62 (halves to even) lies
    // in the first band, and the first record's tail is read as a mark before any sample.
    std::vector<Item> items{Sample{0, 0, 0, "0930"}};
    for (int i = 0; i < 6; ++i) items.push_back(Sample{3000, 1000, 1300});
    const QImage img = Draw(FlightText(items), View(2000, 8.0 / 500));

    EXPECT_TRUE(ShowsText(img, 64, 135, "09:30"));
    // Column 62 shows no more grid colour than its neighbour (which crosses the grid lines only).
    EXPECT_EQ(Count(img, QRect(62, 75, 1, 73), qRgb(200, 200, 200)),
              Count(img, QRect(61, 75, 1, 73), qRgb(200, 200, 200)));
    EXPECT_EQ(At(img, 62, 73), kDot); // k = 1 is plotted in the same column
}

TEST(Barogram, DamagedAltitudeReportsAndCountsAsZeroDigit)
{
    // "12G4" reads as 0x1204 = 4612 m; top 5000 m gives 32 m per row, Y = 173 - 144 = 29.
    std::vector<Item> items = Plotted({});
    Sample bad{3000, 1000, 0};
    bad.altHex = "12G4";
    items.push_back(bad);
    dz::CollectingReporter rep;
    const QImage img = Draw(FlightText(items), View(5000, 0.01), rep);
    ASSERT_EQ(rep.messages.size(), 1u);
    EXPECT_EQ(rep.messages[0], "Umwandlung nicht möglich!\r\r12G4");
    EXPECT_EQ(At(img, 100, 29), kDot);
}

TEST(Barogram, DegenerateScalesDrawWithoutFault)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::string text = FlightText(Plotted({500, 700, 900, 65535}));
    for (double spp : {0.0, -1.0, nan, inf, 1e-300}) {
        for (double mpp : {0.0, -5.0, nan, inf, 1e300}) {
            dz::FlightView v = View(2000, spp);
            v.MetresPerPixel = mpp;
            const QImage img = Draw(text, v);
            EXPECT_EQ(At(img, 0, 0), kBlack);
        }
    }
    // An empty sample region and a text shorter than the pass's start.
    EXPECT_EQ(At(Draw(FlightText({}), View(2000, 0.002)), 250, 20), kRed);
    EXPECT_EQ(At(Draw("@KV", View(2000, 0.002)), 250, 20), kRed);
}
