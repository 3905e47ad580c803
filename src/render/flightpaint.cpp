#include "render/flightpaint.h"

#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include "core/cp1252.h"
#include "flight/hexvalue.h"
#include "flight/samplescan.h"
#include "render/gdicanvas.h"

namespace dz {

namespace {

constexpr QRgb kBlack = qRgb(0, 0, 0);
constexpr QRgb kFrameFill = qRgb(190, 190, 190);
constexpr QRgb kPaper = qRgb(230, 230, 230);
constexpr QRgb kTopLine = qRgb(250, 50, 50);
constexpr QRgb kGrid = qRgb(200, 200, 200);
constexpr QRgb kSample = qRgb(64, 64, 128);
constexpr QRgb kStartMarker = qRgb(255, 0, 128);
constexpr QRgb kLandingMarker = qRgb(0, 0, 128);

// Both pictures start the same way: a grey fill, then a paper-coloured field with a thick black
// border. The brush stays paper-coloured, so every later text is drawn on it.
void ClearPicture(GdiCanvas& c)
{
    c.SetPenColor(kBlack);
    c.SetBrushColor(kFrameFill);
    c.FillRect(0, 0, c.Width(), c.Height());
    c.SetBrushColor(kPaper);
    c.SetPenWidth(3);
    c.Rectangle(0, 0, c.Width(), c.Height());
}

QString Latin(std::string_view bytes) { return QString::fromStdString(Cp1252ToUtf8(bytes)); }

struct Level {
    int metres;
    int lineAbove;  // grid line when TopAltitude > lineAbove
    int labelAbove; // label when TopAltitude > labelAbove ...
    int labelBelow; // ... and TopAltitude < labelBelow
};

// In the order the labels are written.
constexpr Level kLevels[] = {
    {500, 650, 650, 2500},
    {1500, 1650, 1650, std::numeric_limits<int>::max()},
    {1000, 1150, 1150, std::numeric_limits<int>::max()},
    {2000, 2150, 2150, std::numeric_limits<int>::max()},
    {2500, 2650, 2650, std::numeric_limits<int>::max()},
    {3000, 3150, 3150, std::numeric_limits<int>::max()},
};

constexpr int kBandCount = 9; // clock labels: columns 51..70, 101..120, ..., 451..470

int BandOf(Coord x)
{
    for (int i = 0; i < kBandCount; ++i) {
        const Coord first = 51 + 50 * i;
        if (x >= first && x <= first + 19) return i;
    }
    return -1;
}

} // namespace

void DrawBarogram(QImage& img, std::string_view buf, const FlightView& view, Reporter& rep)
{
    GdiCanvas c(img);
    const Coord W = c.Width(), H = c.Height();
    if (W <= 0 || H <= 0) return;

    // Metres per row, truncated and at least 1 (also for a missing or absurd value).
    const double mpp = view.MetresPerPixel;
    const Coord m = mpp >= 1 ? std::max<Coord>(1, ToCoord(mpp)) : 1;
    auto Y = [&](Coord a) { return (H + 20) - a / m; };
    auto LabelRow = [&](Coord a) { return (H + 18) - a / m; };
    auto X = [&](Coord k) { return ToCoord(std::nearbyint(double(k) / view.SamplesPerPixel)); };
    const Coord top = view.TopAltitude;

    ClearPicture(c);

    c.SetPenColor(kTopLine);
    c.SetPenWidth(1);
    c.MoveTo(10, Y(top));
    c.LineTo(W - 3, Y(top));

    c.SetPenColor(kGrid);
    for (const Level& l : kLevels) {
        if (top > l.lineAbove) {
            c.MoveTo(3, Y(l.metres));
            c.LineTo(W - 3, Y(l.metres));
        }
    }

    // The pass starts 16 characters into the first data line and tests only CR: the tail of a
    // first sample record is read as a clock mark and that record is not plotted.
    bool bandDone[kBandCount] = {};
    Coord k = 1;
    std::optional<Coord> lastAltitude;
    SampleLineScan(buf, ScanOptions{kBarogramScanStart, true}, [&](LineKind kind, std::string_view line) {
        if (kind == LineKind::SampleRecord) {
            const Coord a = ToCoord(std::trunc(HexValue(line.substr(12, 4), rep)));
            const Coord x = X(k), y = Y(a);
            c.SetPixel(x, y, kSample);
            c.SetPixel(x, y - 1, kSample);
            c.SetPixel(x, y + 1, kSample);
            lastAltitude = a;
            ++k;
            return;
        }
        const Coord x = X(k);
        const int band = BandOf(x);
        if (band < 0 || bandDone[band]) return;
        c.SetFontColor(kBlack);
        c.TextOut(x + 2, 135, Latin(line.substr(0, 2)) + u':' + Latin(line.substr(2, 2)));
        bandDone[band] = true;
        c.SetPenColor(kGrid);
        if (lastAltitude) {
            c.MoveTo(x, 147);
            c.LineTo(x, Y(*lastAltitude));
        }
    });

    c.SetFontColor(kBlack);
    for (const Level& l : kLevels) {
        if (top > l.labelAbove && top < l.labelBelow)
            c.TextOut(3, LabelRow(l.metres), QString::number(l.metres));
    }
    c.TextOut(3, LabelRow(top), QString::number(view.TopAltitude));

    c.SetPenColor(kBlack);
    c.SetPenWidth(1);
    c.MoveTo(0, 0);
    c.LineTo(W, 0);
    c.LineTo(W, H);
    c.LineTo(0, H);
    c.LineTo(0, 0);
}

std::string RoutePositionText(std::string_view prefix, double position)
{
    // Positions are unsigned 6-digit fields; the limits only keep absurd input defined.
    const double limited = std::isfinite(position) ? std::clamp(position, -1e15, 1e15) : 0.0;
    const int64_t degrees = static_cast<int64_t>(limited / 6000);
    const float minutes = static_cast<float>((limited - double(degrees) * 6000) / 100);
    char tmp[64];
    // to_chars: the decimal point must not follow the desktop's locale.
    const auto res = std::to_chars(tmp, tmp + sizeof tmp, double(minutes), std::chars_format::fixed, 2);
    std::string out(prefix);
    out += std::to_string(degrees);
    out += "°";
    out.append(tmp, res.ptr);
    return out;
}

RouteMapResult DrawRouteMap(QImage& img, std::string_view buf, const FlightView& view,
                            bool colouring, Reporter& rep)
{
    RouteMapResult result;
    GdiCanvas c(img);
    const Coord W = c.Width(), H = c.Height();
    if (W <= 0 || H <= 0) return result;

    ClearPicture(c);
    const double s = double(H - 10) / view.MapSpan;
    c.SetPenWidth(1);

    const double range = double(view.TopAltitude) - double(view.LandingAltitude);
    bool noColouring = false, any = false;
    double startLat = 0, startLon = 0, landLat = 0, landLon = 0;
    Coord x0 = 0, y0 = 0, xn = 0, yn = 0;

    SampleLineScan(buf, ScanOptions{kSampleRegionStart, false}, [&](LineKind kind, std::string_view line) {
        if (kind != LineKind::SampleRecord || noColouring) return;
        int z = 128;
        if (colouring) {
            // Checked before the altitude is read, so a damaged altitude cannot take the one
            // message slot the caller allows for this drawing.
            if (range == 0) {
                rep.message(kNoColouringMessage);
                noColouring = true;
                return;
            }
            const double a = HexValue(line.substr(12, 4), rep);
            const double zz = std::trunc(std::fabs((view.LandingAltitude - a) * (255 / range)));
            // A sample far below the landing site (or above the top) gives a value beyond the
            // colour scale: it takes the scale's end colour instead of ending the drawing.
            z = static_cast<int>(std::clamp(zz, 0.0, 255.0));
        }
        const double lat = HexValue(line.substr(0, 6), rep);
        const double lon = HexValue(line.substr(6, 6), rep);
        const double d = double(ToCoord(std::nearbyint(lat)) / 6000);
        const double v = std::nearbyint((view.LatMax - lat) * s);
        const double u = std::nearbyint(std::nearbyint(view.EastMax - std::cos(d * std::numbers::pi / 180) * lon) * s);
        const Coord x = ToCoord(340 - u), y = ToCoord(v + 5);
        landLat = lat;
        landLon = lon;
        if (!any) {
            any = true;
            startLat = lat;
            startLon = lon;
            x0 = x;
            y0 = y;
            c.MoveTo(x, y);
        } else {
            c.SetPenColor(qRgb(z, 255 - z, 128));
            c.LineTo(x, y);
        }
        xn = x;
        yn = y;
    });
    if (noColouring) {
        result.outcome = RouteMapResult::Outcome::NoColouring;
        return result;
    }

    // Without samples there is no point to mark; the labels then read zero degrees.
    if (any) {
        c.SetPenColor(kStartMarker);
        c.Ellipse(x0 - 2, y0 - 3, x0 + 4, y0 + 3);
    }
    result.STA_NS = RoutePositionText("N ", startLat);
    result.STA_OW = RoutePositionText("O ", startLon);
    if (any) {
        c.SetPenColor(kLandingMarker);
        c.Ellipse(xn, yn - 3, xn + 6, yn + 3);
    }
    result.LA_NS = RoutePositionText("N ", landLat);
    result.LA_OW = RoutePositionText("O ", landLon);

    const Coord b = ToCoord(std::nearbyint(50 * s));
    c.SetPenColor(kBlack);
    c.MoveTo(W - 250, H - 5);
    c.LineTo(W - 250 + b, H - 5);
    c.LineTo(W - 250 + b, H - 10);
    c.MoveTo(W - 250, H - 10);
    c.LineTo(W - 250, H - 5);
    c.SetFontColor(kBlack);
    c.TextOut(W - 250, H - 20, QStringLiteral("1 km"));
    return result;
}

namespace {
// num / den rounded to the nearest integer, halves to even; den > 0, num >= 0.
int64_t DivRound(int64_t num, int64_t den)
{
    int64_t q = num / den;
    const int64_t r2 = 2 * (num % den);
    if (r2 > den || (r2 == den && (q & 1))) ++q;
    return q;
}
} // namespace

QSize PrintFitSize(QSize picture, QSize page)
{
    const int64_t w = picture.width(), h = picture.height();
    const int64_t pw = page.width(), ph = page.height();
    if (w <= 0 || h <= 0 || pw <= 0 || ph <= 0) return QSize(0, 0);
    const int64_t widthAtFullHeight = DivRound(w * ph, h);
    if (widthAtFullHeight < pw) return QSize(int(widthAtFullHeight), int(ph));
    return QSize(int(pw), int(DivRound(h * pw, w)));
}

} // namespace dz
