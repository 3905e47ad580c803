#include <gtest/gtest.h>

#include "core/reporter.h"
#include "flight/hexvalue.h"

namespace {

struct HexCase {
    const char* text;
    double value;
    size_t messages;
};

TEST(HexValue, DigitsBothCasesAndBadCharacters)
{
    const HexCase cases[] = {
        {"00FF", 255, 0},
        {"ff", 255, 0},
        {"1A2B3C", 1715004, 0},
        {"", 0, 0},
        {"12G4", 4612, 1},      // the G counts 0
        {" 1 ", 16, 2},         // spaces are no digits either
        {"100000000", 268435456, 0}, // the 9th digit from the right weighs 16^7 like the 8th
    };
    for (const auto& c : cases) {
        dz::CollectingReporter rep;
        EXPECT_EQ(dz::HexValue(c.text, rep), c.value) << c.text;
        EXPECT_EQ(rep.messages.size(), c.messages) << c.text;
    }
}

TEST(HexValue, MessageNamesTheWholeField)
{
    dz::CollectingReporter rep;
    dz::HexValue("12G4", rep);
    ASSERT_EQ(rep.messages.size(), 1u);
    EXPECT_EQ(rep.messages[0], "Umwandlung nicht möglich!\r\r12G4");
}

} // namespace
