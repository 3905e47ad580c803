#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "flight/samplescan.h"

namespace {

using dz::LineKind;

const std::string L30 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"; // 30 characters
const std::string L14 = "12040000000000";                 // 14 characters

struct Seen {
    LineKind kind;
    std::string text;
    bool operator==(const Seen&) const = default;
};

// Scans text from offset 0 (the offsets of the header do not matter here) on an exactly sized
// heap copy, so a read past the end shows under the sanitizers.
std::vector<Seen> Scan(const std::string& text, bool crOnly = false)
{
    std::unique_ptr<char[]> copy(new char[text.size()]);
    std::copy(text.begin(), text.end(), copy.get());
    std::vector<Seen> seen;
    const int32_t bound = dz::SampleLineScan(std::string_view(copy.get(), text.size()),
                                             dz::ScanOptions{0, crOnly},
                                             [&](LineKind k, std::string_view l) {
                                                 seen.push_back({k, std::string(l)});
                                             });
    EXPECT_EQ(bound, static_cast<int32_t>(text.size()) - 1);
    return seen;
}

struct ScanCase {
    const char* name;
    std::string text;
    bool crOnly;
    std::vector<Seen> expected;
};

TEST(SampleLineScan, CutsLinesAsTheInstrumentWritesThem)
{
    const ScanCase cases[] = {
        {"record then time mark, each followed by CR LF and two characters",
         L30 + "\r\nxx" + L14 + "\r\nyy@EOF\r\n", false,
         {{LineKind::SampleRecord, L30}, {LineKind::TimeMark, L14}}},
        {"a 31-character line is ignored; the next line starts right after its CR LF",
         L30 + "!\r\n" + L30 + "\r\nxx@EOF", false, {{LineKind::SampleRecord, L30}}},
        {"other lengths are ignored", "short\r\n" + L30 + "-\r\n@EOF\r\n", false, {}},
        {"a CR in the last two characters is never seen", L30 + "\r\n", false, {}},
        {"the CR just before the last two is seen, and the skip after it stops at the end",
         L30 + "\r\nx", false, {{LineKind::SampleRecord, L30}}},
        {"a bare LF ends the line one character early", L30 + "!\nxx" + L14 + "\r\nyy@EOF",
         false, {{LineKind::SampleRecord, L30}, {LineKind::TimeMark, L14}}},
        {"CR-only mode does not see a bare LF", L30 + "!\nxx" + L14 + "\r\nyy@EOF", true, {}},
        {"CR-only mode still cuts at CR", L30 + "\r\nxx" + L14 + "\r\nyy@EOF", true,
         {{LineKind::SampleRecord, L30}, {LineKind::TimeMark, L14}}},
        {"empty text", "", false, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Scan(c.text, c.crOnly), c.expected) << c.name;
}

TEST(SampleLineScan, StartsAtTheGivenOffset)
{
    const std::string header(80, '@');
    std::vector<std::string> seen;
    dz::SampleLineScan(header + L30 + "\r\nxx@EOF", {}, [&](LineKind, std::string_view l) {
        seen.emplace_back(l);
    });
    EXPECT_EQ(seen, std::vector<std::string>{L30});

    // A header shorter than the start offset holds no samples.
    int calls = 0;
    dz::SampleLineScan(std::string(40, '\r'), {}, [&](LineKind, std::string_view) { ++calls; });
    EXPECT_EQ(calls, 0);
}

} // namespace
