#pragma once
// Barogram and route map: one piece of drawing code for the window, the CLI and the tests.
// Draws with QPainter into a QImage of the control's size, without antialiasing.
#include <QImage>
#include <string>
#include <string_view>

#include "core/reporter.h"
#include "flight/flightview.h"

namespace dz {

inline constexpr int kBarogramWidth = 500, kBarogramHeight = 153;
inline constexpr int kRouteMapWidth = 345, kRouteMapHeight = 353;

// img must already have the barogram's size (Format_RGB32).
void DrawBarogram(QImage& img, std::string_view buf, const FlightView& view, Reporter& rep);

struct RouteMapResult {
    enum class Outcome {
        Drawn,            // complete map
        NoColouring,      // top equals landing altitude: message raised, uncheck the box, redraw
        Failed            // "Keine Flugdaten !" raised; the map is drawn up to where it stopped
    } outcome = Outcome::Drawn;
    // Texts of STA_NS, STA_OW, LA_NS, LA_OW (UTF-8); unchanged texts stay empty on failure.
    std::string STA_NS, STA_OW, LA_NS, LA_OW;
};

RouteMapResult DrawRouteMap(QImage& img, std::string_view buf, const FlightView& view,
                            bool colouring, Reporter& rep);

// Size at which a w x h picture is printed on a pw x ph printable page (top-left aligned).
QSize PrintFitSize(QSize picture, QSize page);

} // namespace dz
