#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include "app/about.h"
#include "app/jpegimage.h"

namespace {

QByteArray ShippedPicture()
{
    // LoadAboutPicture registers the resources; read the raw bytes afterwards.
    dz::LoadAboutPicture();
    QFile f(QStringLiteral(":/about.jpg"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

void ExpectNear(QColor got, int r, int g, int b, int tol = 30)
{
    EXPECT_NEAR(got.red(), r, tol);
    EXPECT_NEAR(got.green(), g, tol);
    EXPECT_NEAR(got.blue(), b, tol);
}

} // namespace

TEST(DecodeJpeg, ShippedPictureDecodesCleanly)
{
    const QByteArray bytes = ShippedPicture();
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_LT(bytes.size(), 30 * 1024);
    QString error = QStringLiteral("stale");
    const QImage img = dz::DecodeJpeg(bytes, &error);
    ASSERT_FALSE(img.isNull()) << error.toStdString();
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(img.size(), QSize(370, 130));
    EXPECT_EQ(img.format(), QImage::Format_RGB888);
    ExpectNear(img.pixelColor(4, 4), 24, 78, 160);     // deep sky at the top
    ExpectNear(img.pixelColor(4, 126), 46, 120, 52);   // hill at the bottom
    EXPECT_TRUE(dz::DecodeJpeg(bytes, nullptr).size() == QSize(370, 130));
}

TEST(DecodeJpeg, GreyPictureComesOutAsRgb)
{
    QImage grey(16, 8, QImage::Format_Grayscale8);
    grey.fill(100);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(grey.save(&buf, "JPG", 95));
    QString error;
    const QImage img = dz::DecodeJpeg(bytes, &error);
    ASSERT_FALSE(img.isNull()) << error.toStdString();
    EXPECT_EQ(img.format(), QImage::Format_RGB888);
    ExpectNear(img.pixelColor(8, 4), 100, 100, 100, 3);
}

// A file cut short: cut in the header nothing can be shown (null image, error); cut in the scan
// data the top of the picture is there and a warning says the file ended early. Never a crash.
TEST(DecodeJpeg, TruncatedFiles)
{
    const QByteArray full = ShippedPicture();
    struct Case {
        const char* what;
        qsizetype keep;
        bool image;
    };
    const Case cases[] = {
        {"empty", 0, false},
        {"start marker only", 2, false},
        {"inside the header", 100, false},
        {"inside the scan", full.size() * 6 / 10, true},
        {"end marker missing", full.size() - 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        const QImage img = dz::DecodeJpeg(full.left(c.keep), &error);
        EXPECT_EQ(!img.isNull(), c.image);
        EXPECT_FALSE(error.isEmpty());
        if (c.image) {
            EXPECT_EQ(img.size(), QSize(370, 130));
            ExpectNear(img.pixelColor(4, 4), 24, 78, 160);
        }
    }
}

TEST(DecodeJpeg, GarbageGivesNullImageAndError)
{
    const QByteArray full = ShippedPicture();
    QByteArray headerThenNoise = full.left(2);
    headerThenNoise.append(QByteArray(500, '\x5a'));
    QByteArray noisyScan = full;
    // Overwrite everything after the first 30% with noise, including the end marker.
    for (qsizetype i = full.size() * 3 / 10; i < noisyScan.size(); ++i)
        noisyScan[i] = static_cast<char>((i * 37) & 0xff);

    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"text", QByteArray("this is not a picture")},
        {"png signature", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"jpeg start then noise", headerThenNoise},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        EXPECT_TRUE(dz::DecodeJpeg(c.bytes, &error).isNull());
        EXPECT_FALSE(error.isEmpty());
    }
    // Noise in the scan data: whatever comes out, it is reported and nothing crashes.
    QString error;
    dz::DecodeJpeg(noisyScan, &error);
    EXPECT_FALSE(error.isEmpty());
}

// A few header bytes may claim an enormous picture; it is refused before memory is taken.
TEST(DecodeJpeg, HugeDimensionsRefused)
{
    QByteArray bytes = ShippedPicture();
    qsizetype sof = -1;
    for (qsizetype i = 2; i + 9 < bytes.size(); ++i) {
        const auto m = static_cast<unsigned char>(bytes[i + 1]);
        if (static_cast<unsigned char>(bytes[i]) == 0xFF && m >= 0xC0 && m <= 0xC2) {
            sof = i;
            break;
        }
    }
    ASSERT_GE(sof, 0);
    // height and width 60000: within what the format allows, far beyond what we accept
    for (int k : {5, 7}) {
        bytes[sof + k] = static_cast<char>(0xEA);
        bytes[sof + k + 1] = static_cast<char>(0x60);
    }
    QString error;
    EXPECT_TRUE(dz::DecodeJpeg(bytes, &error).isNull());
    EXPECT_TRUE(error.contains(QStringLiteral("60000"))) << error.toStdString();
}
