#pragma once
// JPEG decoding through libjpeg, for the about box picture.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace dz {

// Decodes a JPEG held in memory into a QImage::Format_RGB888 image; grey pictures come out as RGB.
// A damaged file never ends the program:
// - it cannot be decoded: returns a null image and *error says why;
// - it decodes with warnings (typically a file cut short in its scan data, whose missing part
//   comes out grey): returns the image and *error carries the first warning.
// *error is emptied on a clean decode. error may be null.
QImage DecodeJpeg(const QByteArray& data, QString* error);

} // namespace dz
