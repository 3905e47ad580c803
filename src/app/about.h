#pragma once
// The about box: our picture, the program name, its version and what it is for. Created hidden
// at start-up and shown non-modal from the window's menu "&Version".
#include <QDialog>
#include <QImage>
#include <QString>

class QLabel;
class QPushButton;

namespace dz {

// Size of the area the picture is stretched into, at the top left of the box.
inline constexpr int kAboutPictureWidth = 185, kAboutPictureHeight = 65;

// The shipped picture (resource ":/about.jpg") decoded; null with *error set when that fails.
QImage LoadAboutPicture(QString* error = nullptr);

class TAbout : public QDialog {
    Q_OBJECT
public:
    explicit TAbout(QWidget* parent = nullptr);

    QLabel* image() const { return Image1; }
    QPushButton* okButton() const { return OKButton; }

public slots:
    // Shows the box without blocking the window, in front of it.
    void showAbout();

private:
    QLabel* Image1 = nullptr;
    QPushButton* OKButton = nullptr;
};

} // namespace dz
