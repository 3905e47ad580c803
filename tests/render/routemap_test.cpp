#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/flightpaint.h"
#include "render_fixtures.h"

using namespace rendertest;

namespace {

const std::string kPaper = "230,230,230", kBlack = "0,0,0";
const QRgb kStartPen = qRgb(255, 0, 128), kLandingPen = qRgb(0, 0, 128);

// With LatMax 3000, EastMax 1000 and MapSpan 343 one position unit is one pixel, and latitudes
// below 6000 have zero whole degrees (cos 0 = 1): a sample at (lat, lon) lands on
// (340 - (1000 - lon), 3005 - lat).
dz::FlightView View(int top, int landing, double mapSpan = 343)
{
    dz::FlightView v;
    v.TopAltitude = top;
    v.LandingAltitude = landing;
    v.LatMax = 3000;
    v.EastMax = 1000;
    v.MapSpan = mapSpan;
    return v;
}

Sample At(int x, int y, long alt) { return Sample{3005 - y, 1000 - (340 - x), alt}; }

struct Drawn {
    QImage img;
    dz::RouteMapResult result;
    std::vector<std::string> messages;
};

Drawn Draw(const std::string& text, const dz::FlightView& v, bool colouring)
{
    Drawn d;
    d.img = QImage(dz::kRouteMapWidth, dz::kRouteMapHeight, QImage::Format_RGB32);
    d.img.fill(Qt::white);
    dz::CollectingReporter rep;
    d.result = dz::DrawRouteMap(d.img, text, v, colouring, rep);
    d.messages = rep.messages;
    return d;
}

} // namespace

struct ColourCase {
    bool colouring;
    std::string second, third, fourth; // colours of the segments ending at samples 2, 3, 4
};

class RouteColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(RouteColours, EachSegmentTakesTheColourOfTheSampleItEndsAt)
{
    // Landing 500 m, top 1500 m; samples at 1000, 1000, 1500 and 500 m along a zigzag.
    const ColourCase& cc = GetParam();
    const std::string text = FlightText({At(300, 50, 1000), At(200, 50, 1000), At(200, 150, 1500), At(100, 150, 500)});
    const Drawn d = Draw(text, View(1500, 500), cc.colouring);
    EXPECT_EQ(d.result.outcome, dz::RouteMapResult::Outcome::Drawn);
    EXPECT_TRUE(d.messages.empty());
    EXPECT_EQ(rendertest::At(d.img, 250, 50), cc.second);
    EXPECT_EQ(rendertest::At(d.img, 200, 100), cc.third);
    EXPECT_EQ(rendertest::At(d.img, 150, 150), cc.fourth);
    // A segment stops short of its end point: the corner belongs to the next segment.
    EXPECT_EQ(rendertest::At(d.img, 200, 50), cc.third);
    EXPECT_EQ(rendertest::At(d.img, 200, 150), cc.fourth);
    // Off the track the map is plain paper.
    EXPECT_EQ(rendertest::At(d.img, 250, 100), kPaper);
}

INSTANTIATE_TEST_SUITE_P(Colouring, RouteColours,
                         ::testing::Values(ColourCase{true, "127,128,128", "255,0,128", "0,255,128"},
                                           ColourCase{false, "128,127,128", "128,127,128", "128,127,128"}),
                         [](const ::testing::TestParamInfo<ColourCase>& i) {
                             return i.param.colouring ? "Coloured" : "Grey";
                         });

TEST(RouteMap, ColourBeyondTheScaleIsClampedAndTheMapCompleted)
{
    // Landing 1000 m, top 1200 m: 700 m gives 382 and 1300 m gives 127.5 + 255; both take the
    // top end of the scale. The map goes on to the markers, labels and scale bar.
    const std::string text = FlightText({At(300, 50, 1000), At(200, 50, 700), At(200, 150, 1300), At(100, 150, 1100)});
    const Drawn d = Draw(text, View(1200, 1000), true);
    EXPECT_EQ(d.result.outcome, dz::RouteMapResult::Outcome::Drawn);
    EXPECT_TRUE(d.messages.empty());
    EXPECT_EQ(rendertest::At(d.img, 250, 50), "255,0,128");
    EXPECT_EQ(rendertest::At(d.img, 200, 100), "255,0,128");
    EXPECT_EQ(rendertest::At(d.img, 150, 150), "127,128,128");
    EXPECT_GT(Count(d.img, QRect(298, 47, 6, 6), kStartPen), 0);
    EXPECT_GT(Count(d.img, QRect(100, 147, 6, 6), kLandingPen), 0);
    EXPECT_EQ(d.result.LA_NS, "N 0°28.55");
    EXPECT_EQ(rendertest::At(d.img, 95, 348), kBlack);
}

TEST(RouteMap, EqualTopAndLandingStopsColouringAtTheFirstSample)
{
    // The first sample's altitude is damaged too: the landing-site message still comes first.
    Sample first = At(300, 50, 0);
    first.altHex = "0G00";
    const std::string text = FlightText({first, At(200, 50, 800)});
    const Drawn d = Draw(text, View(800, 800), true);
    EXPECT_EQ(d.result.outcome, dz::RouteMapResult::Outcome::NoColouring);
    ASSERT_EQ(d.messages.size(), 1u);
    EXPECT_EQ(d.messages[0], "Keine Höhenfärbung bei diesen Flug !\rLandeplatz liegt höher als Startplatz");
    EXPECT_TRUE(d.result.STA_NS.empty());
    EXPECT_TRUE(d.result.LA_OW.empty());
    EXPECT_EQ(rendertest::At(d.img, 250, 50), kPaper);

    // Redrawn without colouring, as the caller does after unchecking the box: complete and grey.
    const Drawn grey = Draw(text, View(800, 800), false);
    EXPECT_EQ(grey.result.outcome, dz::RouteMapResult::Outcome::Drawn);
    EXPECT_EQ(rendertest::At(grey.img, 250, 50), "128,127,128");
    EXPECT_EQ(grey.result.STA_NS, "N 0°29.55");
}

TEST(RouteMap, SingleSampleGetsBothMarkersAndEqualLabels)
{
    const Drawn d = Draw(FlightText({At(300, 50, 900)}), View(1500, 500), true);
    EXPECT_EQ(d.result.outcome, dz::RouteMapResult::Outcome::Drawn);
    // Start circle in columns 298..303, landing circle in 300..305 drawn over it.
    EXPECT_EQ(rendertest::At(d.img, 298, 50), rendertest::Rgb(kStartPen));
    EXPECT_EQ(rendertest::At(d.img, 300, 50), rendertest::Rgb(kLandingPen));
    EXPECT_EQ(rendertest::At(d.img, 302, 50), kPaper);
    EXPECT_EQ(rendertest::At(d.img, 305, 50), rendertest::Rgb(kLandingPen));
    EXPECT_EQ(rendertest::At(d.img, 306, 50), kPaper);
    // Rows y0 - 3 .. y0 + 2.
    EXPECT_GT(Count(d.img, QRect(300, 47, 6, 1), kLandingPen), 0);
    EXPECT_EQ(Count(d.img, QRect(290, 46, 30, 1), kLandingPen), 0);
    EXPECT_EQ(Count(d.img, QRect(290, 53, 30, 1), kLandingPen), 0);
    // No track besides the markers.
    EXPECT_EQ(Count(d.img, d.img.rect(), qRgb(128, 127, 128)), 0);

    EXPECT_EQ(d.result.STA_NS, "N 0°29.55");
    EXPECT_EQ(d.result.STA_OW, "O 0°9.60");
    EXPECT_EQ(d.result.LA_NS, d.result.STA_NS);
    EXPECT_EQ(d.result.LA_OW, d.result.STA_OW);
}

TEST(RouteMap, MarkerCircleShape)
{
    // The 6 x 6 box of a marker holds a round outline around a 4 x 4 paper inside.
    const Drawn d = Draw(FlightText({At(300, 50, 900)}), View(1500, 500), false);
    const char* const rows[] = {
        ".####.",
        "#    #",
        "#    #",
        "#    #",
        "#    #",
        ".####.",
    };
    for (int j = 0; j < 6; ++j) {
        std::string got;
        for (int i = 0; i < 6; ++i) {
            const QRgb c = d.img.pixel(300 + i, 47 + j) & 0xffffff;
            got += c == (kLandingPen & 0xffffff) ? '#' : c == (qRgb(230, 230, 230) & 0xffffff) ? ' ' : '.';
        }
        // Corners show the start circle or paper; only outline and inside are fixed.
        for (int i = 0; i < 6; ++i)
            if (rows[j][i] != '.') {
                EXPECT_EQ(got[i], rows[j][i]) << "row " << j << ": " << got;
            }
    }
}

TEST(RouteMap, ScaleBarSpansFiftyPositionUnits)
{
    struct {
        double mapSpan;
        int b;
    } const cases[] = {{353, 49}, {343, 50}, {490, 35}};
    for (auto c : cases) {
        SCOPED_TRACE(c.mapSpan);
        const Drawn d = Draw(FlightText({}), View(1500, 500, c.mapSpan), false);
        // (95, 348) -> (95 + b, 348) -> (95 + b, 343); second stroke (95, 343) -> (95, 348).
        EXPECT_EQ(rendertest::At(d.img, 94, 348), kPaper);
        EXPECT_EQ(Count(d.img, QRect(95, 348, c.b + 1, 1), qRgb(0, 0, 0)), c.b + 1);
        EXPECT_EQ(rendertest::At(d.img, 96 + c.b, 348), kPaper);
        EXPECT_EQ(Count(d.img, QRect(95 + c.b, 344, 1, 5), qRgb(0, 0, 0)), 5);
        EXPECT_EQ(rendertest::At(d.img, 95 + c.b, 343), kPaper);
        EXPECT_EQ(rendertest::At(d.img, 95, 347), kBlack);
        EXPECT_TRUE(ShowsText(d.img, 95, 333, "1 km"));
    }
}

TEST(RouteMap, FlightWithoutSamplesHasNoTrackOrMarkers)
{
    // The bounds as the decoding leaves them without samples: MapSpan 1 - 540000 + 10.
    dz::FlightView v = View(1500, 500, -539989);
    v.LatMax = 1;
    v.EastMax = 1;
    for (bool colouring : {false, true}) {
        const Drawn d = Draw(FlightText({Mark{"1200"}}), v, colouring);
        EXPECT_EQ(d.result.outcome, dz::RouteMapResult::Outcome::Drawn);
        EXPECT_TRUE(d.messages.empty());
        EXPECT_EQ(d.result.STA_NS, "N 0°0.00");
        EXPECT_EQ(d.result.STA_OW, "O 0°0.00");
        EXPECT_EQ(d.result.LA_NS, "N 0°0.00");
        EXPECT_EQ(d.result.LA_OW, "O 0°0.00");
        EXPECT_EQ(Count(d.img, d.img.rect(), kStartPen), 0);
        EXPECT_EQ(Count(d.img, d.img.rect(), kLandingPen), 0);
    }
}

TEST(RouteMap, DegenerateSpansDrawWithoutFault)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::string text = FlightText({At(300, 50, 1000), At(200, 50, 700), Sample{0xFFFFFF, 0xFFFFFF, 0xFFFF}, At(100, 150, 1100)});
    for (double span : {0.0, -1.0, -539989.0, nan, inf, -inf, 1e-300, 1e300}) {
        SCOPED_TRACE(span);
        dz::FlightView v = View(1200, 1000, span);
        const Drawn d = Draw(text, v, true);
        EXPECT_EQ(d.result.outcome, dz::RouteMapResult::Outcome::Drawn);
        EXPECT_EQ(d.result.LA_NS, "N 0°28.55");
    }
}

TEST(RouteMap, PositionLabels)
{
    struct {
        const char* prefix;
        double position;
        const char* text;
    } const cases[] = {
        {"N ", 283234, "N 47°12.34"},
        {"N ", 6520, "N 1°5.20"},
        {"N ", 0, "N 0°0.00"},
        {"O ", 678000, "O 113°0.00"},
        {"O ", 0xFFFFFF, "O 2796°12.15"},
        {"N ", 5999, "N 0°59.99"},
    };
    for (auto c : cases) EXPECT_EQ(dz::RoutePositionText(c.prefix, c.position), c.text);
}

TEST(RouteMap, EastingUsesWholeDegreesOfLatitude)
{
    // 283234 is 47.2 degrees north: the easting takes cos 47 (not cos 47.2): 67800 x cos 47
    // = 46239.49. With EastMax 46279, 39.51 rounds to 40 units: the point lies on column 300.
    dz::FlightView v = View(1500, 500);
    v.LatMax = 283234 + 45;
    v.EastMax = 46279;
    const Drawn d = Draw(FlightText({Sample{283234, 67800, 900}}), v, false);
    EXPECT_EQ(rendertest::At(d.img, 300, 50), rendertest::Rgb(kLandingPen));
    EXPECT_EQ(rendertest::At(d.img, 305, 50), rendertest::Rgb(kLandingPen));
    EXPECT_EQ(d.result.STA_NS, "N 47°12.34");
    EXPECT_EQ(d.result.STA_OW, "O 11°18.00");
}
