#include <gtest/gtest.h>

#include "core/cp1252.h"

TEST(Cp1252, RoundTripsEveryByte)
{
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(dz::Utf8ToCp1252(dz::Cp1252ToUtf8(all)), all);
}

TEST(Cp1252, GermanLetters)
{
    EXPECT_EQ(dz::Cp1252ToUtf8("H\xF6hen\xE4\xDF\xB0\x80"), "Höhenäß°€");
    EXPECT_EQ(dz::Utf8ToCp1252("Gültige Flugdaten"), "G\xFCltige Flugdaten");
    EXPECT_EQ(dz::Utf8ToCp1252("\xE2\x82\xAC\xE4\xB8\xAD"), "\x80?"); // € and a CJK letter
}
