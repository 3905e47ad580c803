#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include "app/about.h"
#include "testutil.h"

TEST(TAbout, CreatedHiddenWithItsTexts)
{
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3"));
    dz::TAbout about;
    EXPECT_EQ(about.objectName(), QStringLiteral("About"));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("Info"));
    EXPECT_FALSE(about.isVisible());
    EXPECT_FALSE(about.isModal());

    auto text = [&](const char* name) {
        auto* l = about.findChild<QLabel*>(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<missing>");
    };
    EXPECT_EQ(text("ProductName"), QStringLiteral("DAZOVU"));
    EXPECT_EQ(text("Version"), QStringLiteral("Version 1.2.3"));
    EXPECT_EQ(text("Comments"), QStringLiteral("Begleitprogramm zum Kavrin Fluginstrument"));
}

// The picture is stretched into 185 x 65 at the top left: at that size the bottom row shows the
// hill, which an unscaled or cropped picture would not.
TEST(TAbout, PictureStretchedIntoTopLeftArea)
{
    dz::TAbout about;
    about.showAbout();
    ASSERT_TRUE(dztest::WaitFor([&] { return about.isVisible(); }));
    QLabel* img = about.findChild<QLabel*>(QStringLiteral("Image1"));
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->geometry().size(), QSize(dz::kAboutPictureWidth, dz::kAboutPictureHeight));
    EXPECT_LE(img->geometry().left(), 12);
    EXPECT_LE(img->geometry().top(), 12);
    for (QWidget* w : about.findChildren<QWidget*>()) {
        if (w != img) {
            EXPECT_GE(w->geometry().top(), img->geometry().bottom()) << w->objectName().toStdString();
        }
    }

    const QImage shot = img->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(dz::kAboutPictureWidth, dz::kAboutPictureHeight));
    const QColor top = shot.pixelColor(3, 3), bottom = shot.pixelColor(3, 62);
    EXPECT_GT(top.blue(), top.red() + 80);       // sky
    EXPECT_GT(bottom.green(), bottom.blue() + 30); // hill
}

TEST(TAbout, ShownNonModalAndHiddenByOk)
{
    QWidget window;
    window.show();
    dz::TAbout about(&window);
    about.showAbout();
    ASSERT_TRUE(dztest::WaitFor([&] { return about.isVisible(); }));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(window.isEnabled());
    about.okButton()->click();
    EXPECT_FALSE(about.isVisible());
    about.showAbout(); // can be opened again
    EXPECT_TRUE(about.isVisible());
}
