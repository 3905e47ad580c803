#include "render/gdicanvas.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace dz {

namespace {
// Far enough outside any picture to be invisible, small enough that the line arithmetic below
// cannot overflow 64 bits.
constexpr Coord kFar = Coord(1) << 40;
} // namespace

Coord ToCoord(double v)
{
    if (std::isnan(v)) return kFar;
    if (v >= double(kFar)) return kFar;
    if (v <= -double(kFar)) return -kFar;
    return static_cast<Coord>(v);
}

GdiCanvas::GdiCanvas(QImage& img) : img_(img)
{
    if (img_.format() != QImage::Format_RGB32 && img_.format() != QImage::Format_ARGB32 &&
        img_.format() != QImage::Format_ARGB32_Premultiplied && !img_.isNull())
        img_ = img_.convertToFormat(QImage::Format_RGB32);
    w_ = img_.width();
    h_ = img_.height();
    if (!img_.isNull()) {
        bits_ = reinterpret_cast<QRgb*>(img_.bits());
        stride_ = img_.bytesPerLine() / 4;
    }
}

QFont GdiCanvas::Font()
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(11);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

void GdiCanvas::HLine(Coord x1, Coord x2, Coord y, QRgb c)
{
    if (y < 0 || y >= h_) return;
    x1 = std::max<Coord>(x1, 0);
    x2 = std::min<Coord>(x2, w_ - 1);
    QRgb* row = bits_ + y * stride_;
    for (Coord x = x1; x <= x2; ++x) row[x] = c;
}

void GdiCanvas::FillRect(Coord x1, Coord y1, Coord x2, Coord y2)
{
    const Coord top = std::max<Coord>(y1, 0), bottom = std::min<Coord>(y2, h_);
    for (Coord y = top; y < bottom; ++y) HLine(x1, x2 - 1, y, brush_);
}

void GdiCanvas::Rectangle(Coord x1, Coord y1, Coord x2, Coord y2)
{
    if (x2 <= x1 || y2 <= y1) return;
    FillRect(x1, y1, x2, y2);
    const Coord lo = (penWidth_ - 1) / 2, hi = penWidth_ / 2; // pen band around each edge
    const QRgb saved = brush_;
    brush_ = pen_;
    FillRect(x1 - lo, y1 - lo, x2 + hi, y1 + hi + 1);         // top
    FillRect(x1 - lo, y2 - 1 - lo, x2 + hi, y2 + hi);         // bottom
    FillRect(x1 - lo, y1 - lo, x1 + hi + 1, y2 + hi);         // left
    FillRect(x2 - 1 - lo, y1 - lo, x2 + hi, y2 + hi);         // right
    brush_ = saved;
}

void GdiCanvas::Ellipse(Coord x1, Coord y1, Coord x2, Coord y2)
{
    const Coord wd = x2 - x1, ht = y2 - y1;
    if (wd <= 0 || ht <= 0) return;
    // Columns of row j (0-based in the box) whose centres lie inside the inscribed ellipse;
    // empty when first > last.
    const double a = wd / 2.0, b = ht / 2.0;
    auto span = [&](Coord j, Coord& first, Coord& last) {
        if (j < 0 || j >= ht) {
            first = 1;
            last = 0;
            return;
        }
        const double dy = (j + 0.5 - b) / b;
        const double hw = a * std::sqrt(std::max(0.0, 1.0 - dy * dy));
        first = static_cast<Coord>(std::ceil(a - hw - 0.5));
        last = static_cast<Coord>(std::floor(a + hw - 0.5));
    };
    const Coord jFrom = std::max<Coord>(0, -y1), jTo = std::min<Coord>(ht, h_ - y1);
    for (Coord j = jFrom; j < jTo; ++j) {
        Coord f, l, fa, la, fb, lb;
        span(j, f, l);
        if (f > l) continue;
        span(j - 1, fa, la);
        span(j + 1, fb, lb);
        const Coord y = y1 + j;
        const Coord iFrom = std::max(f, -x1), iTo = std::min(l, w_ - 1 - x1);
        for (Coord i = iFrom; i <= iTo; ++i) {
            // A pixel with a neighbour outside the ellipse belongs to the outline.
            const bool edge = i == f || i == l || i < fa || i > la || i < fb || i > lb;
            SetPixel(x1 + i, y, edge ? pen_ : brush_);
        }
    }
}

void GdiCanvas::LineTo(Coord x, Coord y)
{
    Segment(penX_, penY_, x, y, pen_);
    penX_ = x;
    penY_ = y;
}

// Walks the major axis one pixel per step; the minor coordinate of step t is the exact line
// position rounded (halves away from the start). Only the steps whose major coordinate lies in
// the picture are visited, so a segment to a point far outside costs no more than one across
// the picture.
void GdiCanvas::Segment(Coord x0, Coord y0, Coord x1, Coord y1, QRgb c)
{
    const Coord dx = x1 - x0, dy = y1 - y0;
    if (dx == 0 && dy == 0) return;
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const Coord M0 = xMajor ? x0 : y0, m0 = xMajor ? y0 : x0;
    const Coord dM = xMajor ? dx : dy, dm = xMajor ? dy : dx;
    const Coord sM = dM > 0 ? 1 : -1, sm = dm >= 0 ? 1 : -1;
    const Coord aM = std::abs(dM), am = std::abs(dm);
    const Coord limit = xMajor ? w_ : h_; // major coordinate must lie in 0..limit-1
    // Steps t in 0..aM-1 (the end point is excluded) with 0 <= M0 + sM*t < limit.
    Coord tFrom = sM > 0 ? -M0 : M0 - (limit - 1);
    Coord tTo = sM > 0 ? limit - 1 - M0 : M0;
    tFrom = std::max<Coord>(tFrom, 0);
    tTo = std::min<Coord>(tTo, aM - 1);
    if (tFrom > tTo) return;
    // minor offset at step t = floor((2*t*am + aM) / (2*aM)), kept as quotient and remainder.
    const Coord den = 2 * aM;
    const __int128 num0 = static_cast<__int128>(2) * tFrom * am + aM;
    Coord q = static_cast<Coord>(num0 / den);
    Coord r = static_cast<Coord>(num0 % den);
    for (Coord t = tFrom; t <= tTo; ++t) {
        const Coord M = M0 + sM * t, m = m0 + sm * q;
        if (xMajor)
            SetPixel(M, m, c);
        else
            SetPixel(m, M, c);
        r += 2 * am;
        if (r >= den) {
            r -= den;
            ++q;
        }
    }
}

void GdiCanvas::TextOut(Coord x, Coord y, const QString& text)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || text.isEmpty()) return;
    const QFont font = Font();
    const QFontMetrics fm(font);
    const Coord right = x + fm.horizontalAdvance(text), bottom = y + fm.height();
    if (right <= 0 || bottom <= 0 || x >= w_ || y >= h_) return;
    FillRect(x, y, right, bottom);
    {
        QPainter p(&img_);
        p.setFont(font);
        p.setPen(QColor(font_));
        p.drawText(QPoint(static_cast<int>(x), static_cast<int>(y + fm.ascent())), text);
    }
    bits_ = reinterpret_cast<QRgb*>(img_.bits());
}

} // namespace dz
