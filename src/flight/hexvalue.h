#pragma once
#include <string_view>

#include "core/reporter.h"

namespace dz {

// Value of an unsigned hexadecimal field of the flight text. A character that is no hex digit
// counts as 0 and raises "Umwandlung nicht möglich!\r\r" + the field text through rep; callers
// pass a FirstOnlyReporter so one damaged flight raises one message.
double HexValue(std::string_view text, Reporter& rep);

} // namespace dz

namespace dz {
// Start of the message HexValue raises; callers limit these to one per run.
inline constexpr const char* kConversionMessagePrefix = "Umwandlung nicht möglich!";
} // namespace dz
