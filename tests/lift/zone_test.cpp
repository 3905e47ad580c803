#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "points/liftrecord.h"
#include "points/pointlist.h"
#include "points/zone.h"

namespace {

using dz::CornerFields;
using dz::StoreOutcome;
using dz::ZoneSession;

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> out(1);
    for (char ch : line) {
        if (ch == '\t') out.emplace_back();
        else out.back() += ch;
    }
    return out;
}

CornerFields Corner(const std::string& name, const std::string& ns, const std::string& lat, const std::string& ew,
                    const std::string& lon)
{
    CornerFields f;
    f.name = name;
    f.hemisphere = ns;
    f.latitude = lat;
    f.eastWest = ew;
    f.longitude = lon;
    return f;
}

// Types the corners one after another as the page does ("&+" after each), then OK.
dz::ZoneRun Zone(const std::vector<CornerFields>& corners, dz::Reporter& rep)
{
    ZoneSession s;
    CornerFields shown = s.Enter();
    for (size_t i = 0; i + 1 < corners.size(); ++i) shown = s.Next(corners[i], rep);
    return s.Finish(corners.back(), rep);
}

TEST(ZoneGraz, WorkedExample)
{
    dz::CollectingReporter rep;
    ZoneSession s;
    CornerFields shown = s.Enter();
    shown = s.PresetGraz(shown);
    const dz::ZoneRun run = s.Finish(shown, rep);
    EXPECT_TRUE(rep.messages.empty());
    EXPECT_EQ(run.edges, 4);
    ASSERT_EQ(run.points, 44);
    ASSERT_EQ(run.lines.size(), 46u); // 44 points, corner 1, corner 4 once

    const auto first = Fields(run.lines[0]);
    // 47°06.77' N 15°31.89' E, in the seconds form of the record.
    EXPECT_EQ(first, (std::vector<std::string>{"LOX00", "N", "470646", "E", "0153153", "0", "M", "260", "M/S", "80",
                                                "254", "KMH"}));
    EXPECT_EQ(Fields(run.lines[7])[0], "LOX07");
    EXPECT_EQ(Fields(run.lines[8])[0], "LOX08");
    EXPECT_EQ(Fields(run.lines[8])[7], Fields(run.lines[9])[7]); // second edge, one heading for all
    EXPECT_NE(Fields(run.lines[8])[7], "260");
    EXPECT_EQ(Fields(run.lines[43])[0], "LOX43");

    EXPECT_EQ(run.lines[44], "LOXX0\tN\t470700\tE\t0153400\t0\tM\t260\tM/S\t255\t254\tKMH");
    const auto last = Fields(run.lines[45]);
    EXPECT_EQ(last[0], "LOXX3");
    EXPECT_EQ(last[2], "464600");
    EXPECT_EQ(last[7], "352");
    EXPECT_EQ(last[9], "172");
}

TEST(ZoneGraz, EveryLineHasTwelveFieldsAndNoTabAtTheEnd)
{
    dz::CollectingReporter rep;
    ZoneSession s;
    const dz::ZoneRun run = s.Finish(s.PresetGraz(s.Enter()), rep);
    for (const std::string& line : run.lines) {
        EXPECT_EQ(Fields(line).size(), 12u) << line;
        EXPECT_NE(line.back(), '\t');
    }
}

TEST(ZoneWalk, DueSouthHasOnlyTheFirstCornerLine)
{
    // 10 km south: 5.4 minutes of latitude.
    dz::CollectingReporter rep;
    const auto run = Zone({Corner("AAA", "N", "470000", "E", "0150000"), Corner("BBB", "N", "465460", "E", "0150000")},
                          rep);
    ASSERT_GE(run.points, 2);
    for (int i = 0; i < run.points; ++i) {
        const auto f = Fields(run.lines[i]);
        EXPECT_EQ(f[7], "180");
        EXPECT_EQ(f[9], "0");
        EXPECT_EQ(f[4], "0150000") << "a meridian edge stays on the meridian";
    }
    ASSERT_EQ(run.lines.size(), static_cast<size_t>(run.points) + 1);
    EXPECT_EQ(run.lines.back(), "AAA\tN\t470000\tE\t0150000\t0\tM\t180\tM/S\t255\t254\tKMH");
}

TEST(ZoneWalk, MeridianEdgeNorthIsHeadingZero)
{
    dz::CollectingReporter rep;
    const auto run = Zone({Corner("AAA", "N", "470000", "E", "0150000"), Corner("BBB", "N", "471000", "E", "0150000")},
                          rep);
    ASSERT_GE(run.points, 2);
    EXPECT_EQ(Fields(run.lines[0])[7], "0");
    EXPECT_EQ(Fields(run.lines[0])[9], "180");
    EXPECT_EQ(Fields(run.lines[0])[2], "470128"); // 47°01.46' north of the corner
}

TEST(ZoneWalk, ShortEdgeGivesTwoCornerLinesAndTheWalkGoesOn)
{
    dz::CollectingReporter rep;
    const auto run = Zone({Corner("AAA", "N", "470000", "E", "0150000"), Corner("BBB", "N", "470100", "E", "0150000"),
                           Corner("CCC", "N", "471100", "E", "0150000")},
                          rep);
    ASSERT_GE(run.lines.size(), 2u);
    EXPECT_EQ(run.lines[0], "AAA\tN\t470000\tE\t0150000\t0\tM\t0\tM/S\t255\t254\tKMH");
    EXPECT_EQ(run.lines[1], "BBB\tN\t470100\tE\t0150000\t0\tM\t180\tM/S\t255\t254\tKMH");
    EXPECT_EQ(Fields(run.lines[2])[0], "BBB00"); // the second edge is walked, its count from 0
    EXPECT_EQ(run.edges, 2);
    // The last edge starts at corner 2: corner 1's line (never given a heading) and corner 2's.
    EXPECT_EQ(Fields(run.lines[run.lines.size() - 2])[0], "AAA");
    EXPECT_EQ(Fields(run.lines.back())[0], "BBB");
}

TEST(ZoneWalk, LowerCaseLettersCountAsNorthAndEastButAreWrittenAsTyped)
{
    dz::CollectingReporter rep;
    const auto lower = Zone({Corner("AAA", "s", "470000", "w", "0150000"), Corner("BBB", "s", "471000", "w", "0150000")},
                            rep);
    const auto upper = Zone({Corner("AAA", "N", "470000", "E", "0150000"), Corner("BBB", "N", "471000", "E", "0150000")},
                            rep);
    ASSERT_EQ(lower.lines.size(), upper.lines.size());
    EXPECT_EQ(lower.lines[0], upper.lines[0]) << "points are computed as north and east";
    EXPECT_EQ(Fields(lower.lines.back())[1], "s");
    EXPECT_EQ(Fields(lower.lines.back())[3], "w");
}

TEST(ZoneWalk, SouthAndWestUpperCaseMirrorThePoints)
{
    dz::CollectingReporter rep;
    const auto run = Zone({Corner("AAA", "S", "470000", "W", "0150000"), Corner("BBB", "S", "471000", "W", "0151000")},
                          rep);
    ASSERT_GE(run.points, 1);
    EXPECT_EQ(Fields(run.lines[0])[1], "S");
    EXPECT_EQ(Fields(run.lines[0])[3], "W");
}

TEST(ZoneWalk, StopsAtThe768thPointWithoutCornerLines)
{
    // Two corners 30 degrees apart need far more than 768 points.
    dz::CollectingReporter rep;
    const auto run = Zone({Corner("LOXX0", "N", "100000", "E", "0100000"), Corner("B", "N", "400000", "E", "0100000")},
                          rep);
    EXPECT_EQ(run.points, 768);
    EXPECT_EQ(run.lines.size(), 768u);
    EXPECT_TRUE(run.stoppedAtLimit);
    EXPECT_EQ(rep.messages, std::vector<std::string>{"Maximal mögliche Punktezahl ist mit 768 begrenzt !"});
    EXPECT_EQ(Fields(run.lines[99])[0], "LOX99");
    EXPECT_EQ(Fields(run.lines[100])[0], "LO100");
    EXPECT_EQ(Fields(run.lines[767])[0], "LO767");
}

TEST(ZoneWalk, NoSecondCornerAppendsNothing)
{
    dz::CollectingReporter rep;
    ZoneSession s;
    const auto run = s.Finish(Corner("AAA", "N", "470000", "E", "0150000"), rep);
    EXPECT_TRUE(run.lines.empty());
    EXPECT_FALSE(run.stoppedAtLimit);
}

TEST(ZoneWalk, LongitudeTypedWithoutHundredsDigitMeansTheSamePlace)
{
    dz::CollectingReporter rep;
    const auto six = Zone({Corner("AAA", "N", "470000", "E", "150000"), Corner("BBB", "N", "471000", "E", "151000")}, rep);
    const auto seven =
        Zone({Corner("AAA", "N", "470000", "E", "0150000"), Corner("BBB", "N", "471000", "E", "0151000")}, rep);
    ASSERT_FALSE(seven.lines.empty());
    EXPECT_EQ(six.lines, seven.lines);
}

TEST(StoreCorner, MinutesTextIsStoredAtFullWidthSoEveryLineHasItsPosition)
{
    struct Case {
        const char* typed;
        bool latitude;
        const char* stored;
    };
    const Case cases[] = {
        {"53", true, "000053"},       {"4710", true, "004710"},      {"0471050", true, "471050"},
        {"150000", false, "0150000"}, {"0150000", false, "0150000"}, {"7", false, "0000007"},
    };
    for (const Case& c : cases) {
        dz::CollectingReporter rep;
        dz::ZoneCorner corner;
        const CornerFields f = c.latitude ? Corner("A", "N", c.typed, "E", "0150000") : Corner("A", "N", "470000", "E", c.typed);
        EXPECT_EQ(dz::StoreCorner(f, corner, rep).outcome, StoreOutcome::Stored) << c.typed;
        EXPECT_EQ(c.latitude ? corner.Latitude : corner.Longitude, c.stored) << c.typed;
    }
    // A corner typed short once gave its own line an empty latitude, a line the instrument
    // cannot take.
    dz::CollectingReporter rep;
    const auto run = Zone({Corner("AAA", "N", "53", "E", "0150000"), Corner("BBB", "N", "0390", "E", "0150015")}, rep);
    ASSERT_FALSE(run.lines.empty());
    for (const std::string& line : run.lines) {
        const std::vector<std::string> f = Fields(line);
        ASSERT_EQ(f.size(), 12u) << line;
        EXPECT_EQ(f[2].size(), 6u) << line;
        EXPECT_EQ(f[4].size(), 7u) << line;
    }
}

struct StoreCase {
    const char* what;
    CornerFields typed;
    StoreOutcome outcome;
    const char* message;
};

TEST(StoreCorner, ChecksInOrderAndStoresNothingOnRefusal)
{
    const StoreCase cases[] = {
        {"latitude at its limit", Corner("A", "N", "895999", "E", "0150000"), StoreOutcome::Stored, nullptr},
        {"latitude over", Corner("A", "N", "896000", "E", "0150000"), StoreOutcome::Refused, "Koordinaten N/S ungültig !"},
        {"longitude over", Corner("A", "N", "470000", "E", "1796000"), StoreOutcome::Refused, "Koordinaten E/W ungültig !"},
        {"letter x", Corner("A", "x", "470000", "E", "0150000"), StoreOutcome::Refused, "Koordinaten N/S ungültig!"},
        {"letter O", Corner("A", "N", "470000", "O", "0150000"), StoreOutcome::Refused, "Koordinaten O/W ungültig !"},
        {"empty latitude", Corner("A", "N", "", "E", "0150000"), StoreOutcome::NotANumber,
         "Position NS ist keine gültige Zahl !"},
        {"blank in longitude", Corner("A", "N", "470000", "E", "01 0000"), StoreOutcome::NotANumber,
         "Position EW ist keine gültige Zahl !"},
        {"lower case", Corner("A", "s", "470000", "w", "0150000"), StoreOutcome::Stored, nullptr},
    };
    for (const StoreCase& c : cases) {
        dz::CollectingReporter rep;
        dz::ZoneCorner corner = dz::DefaultZoneCorner(1);
        const dz::ZoneCorner before = corner;
        EXPECT_EQ(dz::StoreCorner(c.typed, corner, rep).outcome, c.outcome) << c.what;
        if (c.message) {
            EXPECT_EQ(rep.messages, std::vector<std::string>{c.message}) << c.what;
            EXPECT_EQ(corner.Latitude, before.Latitude) << c.what;
            EXPECT_EQ(corner.Name, before.Name) << c.what;
        } else {
            EXPECT_TRUE(rep.messages.empty()) << c.what;
            EXPECT_EQ(corner.Latitude, c.typed.latitude) << c.what;
            EXPECT_EQ(corner.Hemisphere, c.typed.hemisphere) << c.what;
        }
    }
}

TEST(StoreCorner, SecondsFormIsStoredInMinutesAndNameKeepsFive)
{
    dz::CollectingReporter rep;
    dz::ZoneCorner corner;
    CornerFields f = Corner("ABCDEFG", "N", "473015", "E", "0083059");
    f.secondsForm = true;
    dz::StoreCorner(f, corner, rep);
    EXPECT_EQ(corner.Name, "ABCDE");
    EXPECT_EQ(corner.Latitude, "473025");
    EXPECT_EQ(corner.Longitude, "0083098");

    // Typed without the hundreds digit, the longitude is stored at full width like the rest,
    // so the corner shown again stores unchanged.
    f.longitude = "083059";
    dz::StoreCorner(f, corner, rep);
    EXPECT_EQ(corner.Longitude, "0083098");
    dz::ZoneCorner again = corner;
    dz::StoreCorner(dz::ShowCorner(corner), again, rep);
    EXPECT_EQ(again.Longitude, corner.Longitude);
    EXPECT_EQ(again.Latitude, corner.Latitude);

    f.latitude = "473060"; // no such second: the corner stays
    EXPECT_EQ(dz::StoreCorner(f, corner, rep).outcome, StoreOutcome::Refused);
    EXPECT_EQ(corner.Latitude, "473025");
}

TEST(StoreCorner, NameBytesThatWouldSplitARecordBecomeUnderscores)
{
    // The corner name is the identifier of every zone point: its lines must read back.
    dz::CollectingReporter rep;
    const dz::ZoneRun run = Zone({Corner("A\tB;C", "N", "470600", "E", "0153100"),
                                  Corner("X.Y\r", "N", "470000", "E", "0153100")},
                                 rep);
    ASSERT_FALSE(run.lines.empty());
    for (const std::string& line : run.lines) {
        dz::CollectingReporter read;
        dz::LiftFields fields;
        dz::ShowLift(line, fields, read);
        EXPECT_TRUE(read.messages.empty()) << line;
        EXPECT_EQ(Fields(line).size(), 12u) << line;
    }
    EXPECT_EQ(run.lines.front().substr(0, 3), "A_B");
}

TEST(ZoneSession, NavigationMovesAfterARefusalButNotAfterANonNumber)
{
    dz::CollectingReporter rep;
    ZoneSession s;
    s.Enter();
    CornerFields shown = s.Next(Corner("A", "N", "896000", "E", "0150000"), rep);
    EXPECT_EQ(s.CurrentCorner(), 2);
    EXPECT_EQ(s.Corners()[0].Latitude, "000000");
    EXPECT_EQ(shown.name, "LOXX1");

    CornerFields typed = Corner("B", "N", "", "E", "0150000");
    shown = s.Next(typed, rep);
    EXPECT_EQ(s.CurrentCorner(), 2);
    EXPECT_EQ(shown.name, "B") << "what was typed stays for correction";

    shown = s.Previous(Corner("B", "N", "470000", "E", "0150000"), rep);
    shown = s.Previous(shown, rep);
    EXPECT_EQ(s.CurrentCorner(), 1);
    for (int i = 0; i < 12; ++i) shown = s.Next(shown, rep);
    EXPECT_EQ(s.CurrentCorner(), 10);

    s.Enter();
    EXPECT_EQ(s.Corners()[1].Latitude, "000000") << "a new visit forgets the corners";
    EXPECT_EQ(s.Corners()[1].Name, "LOXX1");
}

TEST(ZoneSession, OkWithANonNumberGeneratesNothing)
{
    dz::CollectingReporter rep;
    ZoneSession s;
    s.Enter();
    dz::StoreResult result;
    const auto run = s.Finish(s.PresetGraz(Corner("X", "N", "", "E", "")), rep, &result);
    EXPECT_EQ(result.outcome, StoreOutcome::Stored); // the preset filled the fields
    EXPECT_EQ(run.points, 44);

    s.Enter();
    const auto none = s.Finish(Corner("X", "N", "47a000", "E", "0150000"), rep, &result);
    EXPECT_EQ(result.outcome, StoreOutcome::NotANumber);
    EXPECT_TRUE(none.lines.empty());
}

TEST(ZoneSession, HochgreitPutsFourCornersOnOnePoint)
{
    dz::CollectingReporter rep;
    ZoneSession s;
    const auto run = s.Finish(s.PresetHochgreit(s.Enter()), rep);
    // Three zero-length edges: each is a short edge with its two corner lines.
    EXPECT_EQ(run.points, 0);
    EXPECT_EQ(run.lines.size(), 6u);
    EXPECT_EQ(Fields(run.lines[0])[2], "470759");
}

} // namespace

namespace {

TEST(ZoneIntoList, NoLineIsLostAndTheZoneIsCurrent)
{
    dz::PointList list;
    list.Replace({"A1.ALP\tN\t471530\tE\t0133020\t1500\tM\t2\tM/S\t270\t15\tKMH", ";Kommentar", ""});
    list.SetCurrentIndex(1);
    list.MarkCurrent();

    // "&Zone": the mark goes; OK appends; the LIFT page marks the current line again.
    list.UnmarkCurrent();
    dz::CollectingReporter rep;
    ZoneSession s;
    const auto run = s.Finish(s.PresetGraz(s.Enter()), rep);
    dz::AppendZoneLines(list, run);
    list.MarkCurrent();
    EXPECT_EQ(list.CurrentIndex(), 3u);
    EXPECT_EQ(list.CurrentText(), run.lines[0]);

    // The next list operations write nothing over a line.
    list.InsertBeforeCurrent("B2.BBB\tN\t471530\tE\t0133020\t1500\tM\t2\tM/S\t270\t15\tKMH");
    list.Forward();
    list.Back();
    list.UnmarkCurrent();
    ASSERT_EQ(list.Count(), 3 + 1 + run.lines.size());
    EXPECT_EQ(list.Line(0).substr(0, 6), "A1.ALP");
    EXPECT_EQ(list.Line(1), ";Kommentar");
    EXPECT_EQ(list.Line(2), "");
    EXPECT_EQ(list.Line(3).substr(0, 6), "B2.BBB");
    for (size_t i = 0; i < run.lines.size(); ++i) EXPECT_EQ(list.Line(4 + i), run.lines[i]);
}

TEST(ZoneIntoList, NothingGeneratedLeavesTheCurrentLine)
{
    dz::PointList list;
    list.Replace({"x1", "x2"});
    list.SetCurrentIndex(1);
    dz::AppendZoneLines(list, dz::ZoneRun{});
    EXPECT_EQ(list.CurrentIndex(), 1u);
    EXPECT_EQ(list.Count(), 2u);
}

} // namespace
