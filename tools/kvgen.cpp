// kvgen: writes a generated sample flight as a .kvc file, with CR LF line ends as the
// instrument sends them.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/cp1252.h"
#include "core/fileio.h"
#include "flightgen.h"

namespace {

const char kUsage[] =
    "usage: kvgen [--samples N] [--seed S] [--interval SEC] [--site NAME] OUT.kvc\n"
    "Writes a generated flight of N sample records (default 600), one every SEC seconds\n"
    "(default 1), the same flight for the same seed (default 1).\n";

bool ParseInt(const char* s, long lo, long hi, long& out)
{
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s, &end, 10);
    if (errno || end == s || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    dz::FlightGenOptions opt;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        long v = 0;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--samples" && hasValue && ParseInt(argv[++i], 0, 10'000'000, v)) {
            opt.samples = static_cast<int>(v);
        } else if (a == "--seed" && hasValue && ParseInt(argv[++i], 0, 0xFFFFFFFFL, v)) {
            opt.seed = static_cast<uint32_t>(v);
        } else if (a == "--interval" && hasValue && ParseInt(argv[++i], 1, 3600, v)) {
            opt.secondsPerSample = static_cast<int>(v);
        } else if (a == "--site" && hasValue) {
            opt.site = dz::Utf8ToCp1252(argv[++i]); // files carry Windows-1252
        } else if (!a.empty() && a[0] != '-' && out.empty()) {
            out = a;
        } else {
            std::fprintf(stderr, "kvgen: bad argument '%s'\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    if (out.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const dz::FileResult r = dz::WriteFileAtomically(out, dz::GenerateFlight(opt));
    if (!r.ok) {
        std::fprintf(stderr, "kvgen: %s: %s\n", out.c_str(), r.error.c_str());
        return 1;
    }
    return 0;
}
