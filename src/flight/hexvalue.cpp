#include "flight/hexvalue.h"

#include "core/cp1252.h"

namespace dz {

double HexValue(std::string_view text, Reporter& rep)
{
    double value = 0;
    double weight = 1;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = text[n - 1 - i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else {
            rep.message("Umwandlung nicht möglich!\r\r" + Cp1252ToUtf8(text));
            digit = 0;
        }
        value += digit * weight;
        // The weight stops growing at 16^7: the instrument's fields are at most 6 digits.
        if (i < 7) weight *= 16;
    }
    return value;
}

} // namespace dz
