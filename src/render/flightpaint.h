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

// Texts need a QGuiApplication (fonts); without one the pictures are drawn without text.

// The message raised when colouring by altitude is asked for but top and landing are equal.
inline constexpr const char* kNoColouringMessage =
    "Keine Höhenfärbung bei diesen Flug !\rLandeplatz liegt höher als Startplatz";

// img must already have the barogram's size (Format_RGB32). A time mark met before any sample
// gets its label but no vertical line: there is no altitude yet for it to reach.
void DrawBarogram(QImage& img, std::string_view buf, const FlightView& view, Reporter& rep);

struct RouteMapResult {
    enum class Outcome {
        Drawn,            // complete map
        NoColouring,      // top equals landing altitude: message raised, uncheck the box, redraw
        Failed            // "Keine Flugdaten !" raised; the map is drawn up to where it stopped.
                          // Not produced by this drawing: its one known cause, a colour value
                          // beyond the scale, is clamped instead.
    } outcome = Outcome::Drawn;
    // Texts of STA_NS, STA_OW, LA_NS, LA_OW (UTF-8); unchanged texts stay empty on failure.
    std::string STA_NS, STA_OW, LA_NS, LA_OW;
};

// With colouring, a sample below the landing site by more than the flight's height range (or
// above the top) is drawn in the end colour of the scale rather than stopping the map. A flight
// without samples gets no track and no markers; its labels read "N 0°0.00" and "O 0°0.00".
RouteMapResult DrawRouteMap(QImage& img, std::string_view buf, const FlightView& view,
                            bool colouring, Reporter& rep);

// A start or landing label: prefix ("N " or "O "), whole degrees, "°", minutes with two
// decimals and a point, for example "N 47°12.34" for 283234 hundredths of an arc minute.
std::string RoutePositionText(std::string_view prefix, double position);

// Size at which a w x h picture is printed on a pw x ph printable page (top-left aligned).
QSize PrintFitSize(QSize picture, QSize page);

} // namespace dz
