#include "app/about.h"

#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <mutex>

#include "app/jpegimage.h"

// The resource file lives in a static library; nothing else references it, so it has to be
// registered by hand or the linker drops it. Q_INIT_RESOURCE cannot be used inside a namespace.
static void InitAboutResources()
{
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(resources); });
}

namespace dz {

QImage LoadAboutPicture(QString* error)
{
    InitAboutResources();
    QFile file(QStringLiteral(":/about.jpg"));
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Bild nicht gefunden: :/about.jpg");
        return QImage();
    }
    return DecodeJpeg(file.readAll(), error);
}

TAbout::TAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("About"));
    setWindowTitle(QStringLiteral("Info"));
    setModal(false);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(kAboutPictureWidth, kAboutPictureHeight);
    Image1->setScaledContents(true);
    // A picture that fails to decode leaves the area empty; the box itself still works.
    const QImage picture = LoadAboutPicture();
    if (!picture.isNull())
        Image1->setPixmap(QPixmap::fromImage(picture));

    auto* product = new QLabel(QStringLiteral("DAZOVU"), this);
    product->setObjectName(QStringLiteral("ProductName"));
    QFont bold = product->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    product->setFont(bold);

    const QString version = QCoreApplication::applicationVersion();
    auto* versionLabel = new QLabel(
        version.isEmpty() ? QStringLiteral("Version") : QStringLiteral("Version ") + version, this);
    versionLabel->setObjectName(QStringLiteral("Version"));

    auto* comments = new QLabel(QStringLiteral("Begleitprogramm zum Kavrin Fluginstrument"), this);
    comments->setObjectName(QStringLiteral("Comments"));

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QWidget::hide);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(Image1, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addSpacing(6);
    layout->addWidget(product);
    layout->addWidget(versionLabel);
    layout->addWidget(comments);
    layout->addSpacing(6);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TAbout::showAbout()
{
    show();
    raise();
    activateWindow();
}

} // namespace dz
