#pragma once
// Binary GPS log export: a 23-byte banner and one 45-byte record per sample record.
#include <string>
#include <string_view>

#include "core/reporter.h"

namespace dz {

struct GpsLogResult {
    std::string bytes; // what goes into the file (complete, or up to where the export stopped)
    bool ok = true;    // false: stopped early; "Keine Flugdaten !" was raised through rep
};

// Hex field messages go through rep too (first one only: wrap it in a FirstOnlyReporter).
GpsLogResult WriteGpsLog(std::string_view buf, Reporter& rep);

} // namespace dz
