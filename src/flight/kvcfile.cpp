#include "flight/kvcfile.h"

namespace dz {

namespace {

// The text up to the first zero byte, cut at CR, LF or CR LF, each line written back with CR LF.
// A break at the very end ends the last line; it does not start an empty one.
std::string NormaliseLines(std::string_view in)
{
    const size_t zero = in.find('\0');
    if (zero != std::string_view::npos) in = in.substr(0, zero);
    std::string out;
    out.reserve(in.size() + in.size() / 16 + 2);
    size_t i = 0;
    const size_t n = in.size();
    while (i < n) {
        size_t j = i;
        while (j < n && in[j] != '\r' && in[j] != '\n') ++j;
        out.append(in.data() + i, j - i);
        out += "\r\n";
        if (j < n) {
            const bool cr = in[j] == '\r';
            ++j;
            if (cr && j < n && in[j] == '\n') ++j; // CR LF is one break, LF CR two
        }
        i = j;
    }
    return out;
}

} // namespace

std::string ToKvcText(std::string_view buf) { return NormaliseLines(buf); }

std::string LinesToTransferText(std::string_view fileBytes) { return NormaliseLines(fileBytes); }

std::string FileTypeOf(std::string_view fullName)
{
    if (fullName.size() <= 4) return {};
    std::string t(fullName.substr(fullName.size() - 3));
    for (char& c : t)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A'); // letters a-z only
    return t;
}

} // namespace dz
