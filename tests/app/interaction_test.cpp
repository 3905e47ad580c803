// The real save dialog behind the interaction seam, driven as a user would: type a name, accept.
#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/interaction.h"
#include "app/mainwindow.h"

namespace {

dz::SaveAnswer saveWithTypedName(int filterIndex, const QString& folder, const QString& typed)
{
    // The dialog is modal: answer it from the event loop once it is up.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), "SD_1");
        EXPECT_EQ(dialog->windowTitle(), "Flug abspeichern");
        dialog->selectFile(typed);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    dz::QtInteraction ui;
    return ui.saveFile(nullptr, {QStringLiteral("Flug abspeichern"), TForm1::SaveFilters(), filterIndex, folder});
}

} // namespace

TEST(SaveDialog, TypedNameGetsTheExtensionOfTheChosenFilter)
{
    QTemporaryDir dir;
    struct Case {
        int filter;
        const char* typed;
        const char* expected;
    };
    const Case cases[] = {{1, "flug", "flug.kvc"},
                          {5, "flug", "flug.log"},
                          {6, "flug", "flug"},
                          {1, "flug.txt", "flug.txt"}};
    for (const Case& c : cases) {
        const dz::SaveAnswer a = saveWithTypedName(c.filter, dir.path(), QString::fromLatin1(c.typed));
        EXPECT_TRUE(a.accepted);
        EXPECT_EQ(a.fileName, dir.path() + "/" + c.expected) << c.typed;
        EXPECT_EQ(a.filterIndex, c.filter);
    }
}
