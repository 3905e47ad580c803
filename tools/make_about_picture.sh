#!/bin/sh
# Draws the about box picture (sky, a thermal rising from a hill, a paraglider circling in it and
# the program name) and writes it as assets/about.jpg. Run once by hand; the result is committed.
# Needs g++, pkg-config and Qt 6 Gui with its jpeg plugin.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/pic.cpp" <<'CPP'
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QImage img(370, 130, QImage::Format_RGB888);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 130);
    sky.setColorAt(0, QColor(24, 78, 160));
    sky.setColorAt(1, QColor(150, 200, 235));
    p.fillRect(img.rect(), sky);
    // hills
    QPainterPath hill;
    hill.moveTo(0, 130);
    hill.lineTo(0, 112);
    hill.cubicTo(60, 92, 120, 96, 170, 110);
    hill.cubicTo(230, 126, 300, 100, 370, 108);
    hill.lineTo(370, 130);
    p.fillPath(hill, QColor(46, 120, 52));
    // thermal: rising dashed arcs over the hill
    QPen lift(QColor(255, 235, 140), 2, Qt::DashLine);
    p.setPen(lift);
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 5; ++i)
        p.drawArc(QRectF(262 - i * 6, 96 - i * 18, 40 + i * 12, 14), 0, 180 * 16);
    // paraglider: canopy, lines and pilot
    p.setPen(QPen(QColor(230, 60, 40), 1));
    p.setBrush(QColor(230, 60, 40));
    QPainterPath canopy;
    canopy.moveTo(262, 24);
    canopy.quadTo(292, 2, 322, 24);
    canopy.quadTo(292, 12, 262, 24);
    p.drawPath(canopy);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    for (int x : {264, 278, 306, 320})
        p.drawLine(QPointF(x, 22), QPointF(292, 44));
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(QPointF(292, 46), 3, 3);
    // program name
    QFont f("DejaVu Sans", 30, QFont::Bold);
    p.setFont(f);
    p.setPen(QColor(0, 0, 0, 90));
    p.drawText(QRect(18, 24, 230, 70), Qt::AlignLeft | Qt::AlignVCenter, "DAZOVU");
    p.setPen(Qt::white);
    p.drawText(QRect(16, 22, 230, 70), Qt::AlignLeft | Qt::AlignVCenter, "DAZOVU");
    p.end();
    return img.save(argv[1], "JPG", 85) ? 0 : 1;
}
CPP
# shellcheck disable=SC2046
g++ -std=c++20 -fPIC -o "$work/pic" "$work/pic.cpp" $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$work/pic" "$root/assets/about.jpg"
ls -l "$root/assets/about.jpg"
