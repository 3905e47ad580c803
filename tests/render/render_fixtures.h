#pragma once
// Small flight texts and pixel helpers for the picture tests.
#include <QImage>
#include <QRect>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "render/gdicanvas.h"

namespace rendertest {

// A 30-character sample line. clock fills line offsets 16..19, which nothing reads except the
// barogram's pass when this is the first line of the flight (it then reads them as a clock time).
struct Sample {
    long lat = 0, lon = 0, alt = 0;
    std::string clock = "0000";
    std::string altHex = ""; // overrides alt when set (for damaged fields)
};
struct Mark {
    std::string clock; // HHMM
};
using Item = std::variant<Sample, Mark>;

inline std::string Hex(long v, int width)
{
    char tmp[16];
    std::snprintf(tmp, sizeof tmp, "%0*lX", width, v);
    return tmp;
}

// Header of 80 characters, the lines (each followed by CR LF and two filler characters), "@EOF".
inline std::string FlightText(const std::vector<Item>& items)
{
    std::string t = "@KV";
    t.resize(80, '0');
    for (const Item& it : items) {
        if (const Sample* s = std::get_if<Sample>(&it)) {
            t += Hex(s->lat, 6) + Hex(s->lon, 6) + (s->altHex.empty() ? Hex(s->alt, 4) : s->altHex) +
                 s->clock + "0000" + "000000";
        } else {
            t += std::get<Mark>(it).clock + "0000000000";
        }
        t += "\r\n00";
    }
    return t + "@EOF\r\n";
}

inline std::string Rgb(QRgb c)
{
    return std::to_string(qRed(c)) + "," + std::to_string(qGreen(c)) + "," + std::to_string(qBlue(c));
}
inline std::string At(const QImage& img, int x, int y) { return Rgb(img.pixel(x, y)); }

inline int Count(const QImage& img, QRect r, QRgb c)
{
    int n = 0;
    r = r.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += (img.pixel(x, y) & 0xffffff) == (c & 0xffffff);
    return n;
}

// The text as the pictures draw it, on the paper colour, cut to its opaque cell.
inline QImage TextCell(const QString& text)
{
    QImage img(100, 30, QImage::Format_RGB32);
    img.fill(qRgb(1, 2, 3));
    dz::GdiCanvas c(img);
    c.SetBrushColor(qRgb(230, 230, 230));
    c.TextOut(0, 0, text);
    int w = 0, h = 0;
    while (w < img.width() && img.pixel(w, 0) != qRgb(1, 2, 3)) ++w;
    while (h < img.height() && img.pixel(0, h) != qRgb(1, 2, 3)) ++h;
    return img.copy(0, 0, w, h);
}

// True when the picture shows exactly this text cell with its top-left corner at (x, y).
inline bool ShowsText(const QImage& img, int x, int y, const QString& text)
{
    const QImage cell = TextCell(text);
    if (cell.isNull() || cell.width() == 0) return false;
    return img.copy(x, y, cell.width(), cell.height()) == cell;
}

} // namespace rendertest
