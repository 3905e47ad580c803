#pragma once
// A small drawing surface with the conventions of the classic Windows canvas, so the barogram and
// route map code reads like the drawing steps it follows and matches them pixel for pixel:
// - no antialiasing;
// - FillRect, Rectangle and Ellipse cover x1..x2-1 and y1..y2-1 (right and bottom edge excluded);
// - LineTo draws from the pen position up to but excluding the end point, then moves the pen;
// - TextOut is opaque: the text's cell is first filled with the brush colour.
// Shapes are rasterised straight into the QImage's pixels; QPainter is used only for text.
// Coordinates are 64-bit and may lie far outside the picture: everything is clipped, and the
// work per call is bounded by the picture's size, never by the distance between the points.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <cstdint>

namespace dz {

using Coord = int64_t;

// Turns a computed position into a pixel coordinate: truncates toward zero and limits the value
// so that far-off or non-finite positions (a degenerate flight) stay harmless.
Coord ToCoord(double v);

class GdiCanvas {
public:
    // img is converted to Format_RGB32 if it has another format.
    explicit GdiCanvas(QImage& img);

    Coord Width() const { return w_; }
    Coord Height() const { return h_; }

    void SetPenColor(QRgb c) { pen_ = c; }
    void SetPenWidth(int w) { penWidth_ = w < 1 ? 1 : w; }
    void SetBrushColor(QRgb c) { brush_ = c; }
    void SetFontColor(QRgb c) { font_ = c; }

    void MoveTo(Coord x, Coord y)
    {
        penX_ = x;
        penY_ = y;
    }
    // Pen width 1 lines only; wider pens are used by Rectangle alone.
    void LineTo(Coord x, Coord y);
    void FillRect(Coord x1, Coord y1, Coord x2, Coord y2);
    // Outline with the pen, inside with the brush. A pen wider than one pixel is centred on the
    // one-pixel outline (width 3 covers one pixel outside and one inside it).
    void Rectangle(Coord x1, Coord y1, Coord x2, Coord y2);
    // Ellipse inscribed in the box, inside filled with the brush, one-pixel outline with the pen.
    void Ellipse(Coord x1, Coord y1, Coord x2, Coord y2);
    void SetPixel(Coord x, Coord y, QRgb c)
    {
        if (x >= 0 && y >= 0 && x < w_ && y < h_) bits_[y * stride_ + x] = c;
    }
    QRgb Pixel(Coord x, Coord y) const { return bits_[y * stride_ + x]; }
    // Text with its top-left corner at (x, y) in the font colour on the brush colour. Needs a
    // QGuiApplication for fonts; without one no text is drawn.
    void TextOut(Coord x, Coord y, const QString& text);

    // The face of every text on the pictures: a fixed family and pixel size, without
    // antialiasing, so the pictures do not depend on the desktop's settings.
    static QFont Font();

private:
    void HLine(Coord x1, Coord x2, Coord y, QRgb c); // x1..x2 inclusive, clipped
    void Segment(Coord x0, Coord y0, Coord x1, Coord y1, QRgb c);

    QImage& img_;
    QRgb* bits_ = nullptr;
    Coord stride_ = 0; // in pixels
    Coord w_ = 0, h_ = 0;
    QRgb pen_ = qRgb(0, 0, 0);
    QRgb brush_ = qRgb(255, 255, 255);
    QRgb font_ = qRgb(0, 0, 0);
    int penWidth_ = 1;
    Coord penX_ = 0, penY_ = 0;
};

} // namespace dz
