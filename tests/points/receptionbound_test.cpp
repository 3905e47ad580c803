// The bound of a waypoint or lift reception: everything a reception takes counts, up to the
// bound it is collected, the block that crosses it stops the reception and nothing after it is
// taken until a new reception begins.
#include <gtest/gtest.h>

#include <string>

#include "core/limits.h"
#include "points/frames.h"

namespace {

constexpr std::size_t kBound = dz::kMaxPointReceptionBytes;

TEST(PointReceptionBound, AtTheBoundEverythingCountsPastItTheReceptionStops)
{
    struct Case {
        const char* what;
        std::size_t before; // taken in earlier frames of the same reception
        std::size_t block;
        bool taken;
    };
    const Case cases[] = {
        {"one block exactly at the bound", 0, kBound, true},
        {"one block a byte past it", 0, kBound + 1, false},
        {"frames before count: the rest of the bound", 31 * 100, kBound - 31 * 100, true},
        {"frames before count: a byte more", 31 * 100, kBound - 31 * 100 + 1, false},
    };
    for (const Case& c : cases) {
        dz::PointReceptionBound bound;
        std::string frame;
        if (c.before > 0) {
            ASSERT_TRUE(bound.Take(frame, std::string(c.before, 'f'))) << c.what;
            frame.clear(); // the quiet line handled those frames
        }
        EXPECT_EQ(bound.Take(frame, std::string(c.block, 'x')), c.taken) << c.what;
        EXPECT_EQ(bound.Stopped(), !c.taken) << c.what;
        // The run that crosses the bound is no frame: nothing of it is kept.
        EXPECT_EQ(frame.size(), c.taken ? c.block : 0u) << c.what;
    }
}

TEST(PointReceptionBound, KeepsOnlyTheStartOfAQuietPeriodAndNothingAfterAStopUntilRestart)
{
    dz::PointReceptionBound bound;
    std::string frame;
    ASSERT_TRUE(bound.Take(frame, std::string(3000, 'a'), 4096));
    ASSERT_TRUE(bound.Take(frame, std::string(3000, 'b'), 4096));
    EXPECT_EQ(frame, std::string(3000, 'a') + std::string(1096, 'b'));
    EXPECT_EQ(bound.Taken(), 6000u);

    EXPECT_FALSE(bound.Take(frame, std::string(kBound, 'c'), 4096));
    frame.clear();
    EXPECT_FALSE(bound.Take(frame, "@@")); // stopped: not even one byte more
    EXPECT_TRUE(frame.empty());

    bound.Restart();
    EXPECT_FALSE(bound.Stopped());
    EXPECT_TRUE(bound.Take(frame, "@@"));
    EXPECT_EQ(frame, "@@");
    EXPECT_EQ(dz::PointReceptionFullMessage(),
              "Empfangspuffer voll: der Empfang wurde nach " + std::to_string(kBound) +
                  " Zeichen beendet, die bis dahin empfangenen Punkte bleiben in der Liste.");
}

} // namespace
