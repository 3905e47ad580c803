#include <gtest/gtest.h>

#include "render/flightpaint.h"

TEST(PrintFit, PictureKeepsItsProportionsAndFillsOneSide)
{
    struct {
        QSize picture, page, printed;
    } const cases[] = {
        // Page wider than the picture's proportions: full height, strip free on the right.
        {{800, 600}, {2000, 1000}, {1333, 1000}},
        // Portrait page: full width, strip free at the bottom (600 * 1000 / 800 = 750).
        {{800, 600}, {1000, 2000}, {1000, 750}},
        // Exactly the picture's proportions: the width at full height is not less than the page.
        {{800, 600}, {1600, 1200}, {1600, 1200}},
        // Rounded to nearest, halves to even: 3 * 1 / 2 = 1.5 -> 2, 5 * 1 / 2 = 2.5 -> 2.
        {{3, 2}, {1000, 1}, {2, 1}},
        {{5, 2}, {1000, 1}, {2, 1}},
        {{2, 5}, {1, 1000}, {1, 2}},
        // Printer pixels make large products: no overflow.
        {{1900, 1000}, {2000000000, 2000000}, {3800000, 2000000}},
        // Nothing to scale.
        {{0, 600}, {1000, 1000}, {0, 0}},
        {{800, 600}, {0, 1000}, {0, 0}},
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width() << "x" << c.picture.height() << " on "
                                        << c.page.width() << "x" << c.page.height());
        EXPECT_EQ(dz::PrintFitSize(c.picture, c.page), c.printed);
    }
}
