#include <gtest/gtest.h>

#include "render/gdicanvas.h"
#include "render_fixtures.h"

using rendertest::Count;

namespace {
QImage Blank()
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(qRgb(255, 255, 255));
    return img;
}
const QRgb kInk = qRgb(10, 20, 30);
} // namespace

TEST(GdiCanvas, RectanglesExcludeTheRightAndBottomEdge)
{
    QImage img = Blank();
    dz::GdiCanvas c(img);
    c.SetPenColor(kInk);
    c.SetBrushColor(qRgb(1, 1, 1));
    c.Rectangle(2, 3, 12, 8); // columns 2..11, rows 3..7
    EXPECT_EQ(Count(img, img.rect(), kInk), 2 * 10 + 2 * 3);
    EXPECT_EQ(Count(img, img.rect(), qRgb(1, 1, 1)), 8 * 3);
    EXPECT_EQ(img.pixel(11, 7), kInk);
    EXPECT_EQ(img.pixel(12, 7), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(11, 8), qRgb(255, 255, 255));

    c.SetBrushColor(qRgb(2, 2, 2));
    c.FillRect(20, 20, 25, 22);
    EXPECT_EQ(Count(img, img.rect(), qRgb(2, 2, 2)), 5 * 2);
}

TEST(GdiCanvas, LinesStopBeforeTheirEndAndMoveThePen)
{
    QImage img = Blank();
    dz::GdiCanvas c(img);
    c.SetPenColor(kInk);
    c.MoveTo(5, 5);
    c.LineTo(5, 5); // nothing
    EXPECT_EQ(Count(img, img.rect(), kInk), 0);
    c.LineTo(15, 5);
    c.LineTo(15, 10);
    EXPECT_EQ(Count(img, img.rect(), kInk), 10 + 5);
    EXPECT_EQ(img.pixel(15, 5), kInk);
    EXPECT_NE(img.pixel(15, 10), kInk);
}

TEST(GdiCanvas, FarAwayEndPointsDrawTheSamePixelsInside)
{
    // The line y = x / 2 through the picture, once between near points and once from and to
    // points far outside: inside the picture both hit the same pixels.
    QImage nearImg = Blank(), farImg = Blank();
    dz::GdiCanvas nearC(nearImg), farC(farImg);
    nearC.SetPenColor(kInk);
    farC.SetPenColor(kInk);
    nearC.MoveTo(-20, -10);
    nearC.LineTo(60, 30);
    farC.MoveTo(-2000000000, -1000000000);
    farC.LineTo(2000000000, 1000000000);
    EXPECT_EQ(nearImg, farImg);
    EXPECT_EQ(nearImg.pixel(20, 10), kInk);
    EXPECT_EQ(Count(nearImg, nearImg.rect(), kInk), 40);

    // Beyond 64-bit-safe ranges and non-finite positions are limited, not undefined.
    farC.MoveTo(dz::ToCoord(1e300), dz::ToCoord(-1e300));
    farC.LineTo(dz::ToCoord(std::nan("")), 3);
    EXPECT_EQ(dz::ToCoord(-7.9), -7);
}

TEST(GdiCanvas, TextIsOpaqueOnTheBrush)
{
    QImage img = Blank();
    dz::GdiCanvas c(img);
    c.SetBrushColor(qRgb(230, 230, 230));
    c.SetFontColor(qRgb(0, 0, 0));
    c.TextOut(2, 2, "88");
    EXPECT_EQ(img.pixel(2, 2), qRgb(230, 230, 230));
    EXPECT_GT(Count(img, img.rect(), qRgb(0, 0, 0)), 10);
    // Only two colours: no antialiasing.
    EXPECT_EQ(Count(img, QRect(2, 2, 10, 10), qRgb(0, 0, 0)) + Count(img, QRect(2, 2, 10, 10), qRgb(230, 230, 230)), 100);
}
