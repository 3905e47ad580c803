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

// Of the field conversion messages only the first of the export reaches rep; the stop message
// "Keine Flugdaten !" always does. A speed field of exactly 0x80
// repeats the previous sample's speed (0 for the first).
GpsLogResult WriteGpsLog(std::string_view buf, Reporter& rep);

} // namespace dz
