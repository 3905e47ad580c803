// The form every message of the command line takes on stderr: one line of UTF-8 that cannot
// move or rewrite the user's terminal, whatever bytes a file name or an argument brought.
#include <gtest/gtest.h>

#include <string>

#include "cli/cli.h"

TEST(OneLine, KeepsTextAndEscapesWhatCouldHarmTheTerminal)
{
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"Übertragungsfehler !", "Übertragungsfehler !"},              // German text passes
        {"\xE2\x80\xBA \xF0\x9F\x98\x80", "\xE2\x80\xBA \xF0\x9F\x98\x80"}, // three and four bytes
        {"a\rb\nc\td", "a\\rb\\nc\\td"},
        {"\x1B[2J\x7F", "\\x1B[2J\\x7F"},
        {"\xC2\x9B" "31m", "\\xC2\\x9B" "31m"},                   // C1 control: the 8-bit ESC [
        {"Gipfel \xE4", "Gipfel \\xE4"},                          // a Windows-1252 letter
        {"\xFF\xFE", "\\xFF\\xFE"},
        {"\xC3", "\\xC3"},                                        // cut short at the end
        {"\xC3(", "\\xC3("},                                      // cut short by the next letter
        {"\xC0\xAF", "\\xC0\\xAF"},                               // overlong '/'
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},                      // a surrogate
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},             // past U+10FFFF
        {"\xC2\xA0", "\xC2\xA0"},                                 // the first letter after C1
    };
    for (const Case& c : cases) EXPECT_EQ(dzcli::OneLine(c.in), c.out) << c.out;
}
