#include <gtest/gtest.h>

#include "flight/decode.h"
#include "flight/kvcfile.h"
#include "flighttext.h"

namespace {

using namespace std::string_literals;

TEST(KvcText, LineBreaksBecomeCrLf)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"@KV\n1\n@EOF\n", "@KV\r\n1\r\n@EOF\r\n"}, // bare LF
        {"a\rb\r", "a\r\nb\r\n"},                  // bare CR
        {"a\r\nb", "a\r\nb\r\n"},                  // final break added
        {"a\r\n", "a\r\n"},                        // no extra line for a trailing break
        {"a\n\rb", "a\r\n\r\nb\r\n"},              // LF then CR is two breaks
        {"a\r\n\r\nb", "a\r\n\r\nb\r\n"},
        {"\r\n", "\r\n"},
        {"ab\0cd\r\n"s, "ab\r\n"}, // the text ends at the first zero byte
        {"\0abc"s, ""},
        {"x\xE4\xFF", "x\xE4\xFF\r\n"}, // other bytes pass unchanged
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dz::ToKvcText(c.in), c.out) << c.in;
        // Loading a file as lines of text splits it the same way.
        EXPECT_EQ(dz::LinesToTransferText(c.in), c.out) << c.in;
    }
}

TEST(KvcText, SavedFlightLoadsBackValidAndUnchanged)
{
    std::string flight = dz::test::FlightText().sample("044DEE", "0108D8").timeMark().str();
    // The instrument's own text already uses CR LF; a copy with bare LFs comes out the same.
    std::string bareLf;
    for (char c : flight)
        if (c != '\r') bareLf += c;
    for (const std::string& received : {flight, bareLf}) {
        const std::string file = dz::ToKvcText(received);
        EXPECT_EQ(file, flight);
        const std::string loaded = dz::LinesToTransferText(file);
        EXPECT_EQ(loaded, file);
        EXPECT_TRUE(dz::IsValidFlight(loaded));
    }
}

TEST(FileTypeOf, LastThreeCharactersUpperCase)
{
    const struct {
        const char* name;
        const char* type;
    } cases[] = {
        {"/home/pilot/flug1.kvc", "KVC"},
        {"/home/pilot/punkte.Wpt", "WPT"},
        {"/home/pilot/abc", "ABC"}, // no extension: the name's last letters
        {"a.lft", "LFT"},
        {"/abc", ""}, // 4 characters or fewer: no type
        {"", ""},
        {"/tmp/b\xE4r", "B\xE4R"}, // only a-z change case
    };
    for (const auto& c : cases) EXPECT_EQ(dz::FileTypeOf(c.name), c.type) << c.name;
}

} // namespace
