#pragma once
// The file browser of the FILE page: drive box, folder list, file list, filter box and the field
// naming the selected file. The controls are linked among themselves; the window only asks for
// the selected file and reacts to a double click in the file list.
#include <QComboBox>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace dz {

// Drive box that reads the mounted volumes again each time it opens, so a stick plugged in
// meanwhile appears.
class DriveBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
signals:
    void aboutToShowPopup();
};

class FileBrowser : public QWidget {
    Q_OBJECT
public:
    struct FilterEntry {
        const char* text; // as shown in FCBx_1 (UTF-8)
        const char* mask;
    };
    static const FilterEntry kFilters[6];

    explicit FileBrowser(QWidget* parent = nullptr);

    // The folder the file list shows, with '/' separators and no trailing one (except "/").
    QString folder() const { return folder_; }
    // Moves all lists to path. False, with nothing changed, if path names no folder.
    bool setFolder(const QString& path);

    // Folder + "/" + the entry selected in FLB_1; empty when nothing is selected.
    QString selectedFullName() const;
    // The selected entry's name only; empty when nothing is selected.
    QString selectedName() const;
    // Selects the entry called name in FLB_1 (exact name first, then ignoring case). An entry
    // that is not listed (missing, or hidden by the filter) clears the selection; false then.
    bool selectFile(const QString& name);

    // Reads the folder again (files added or removed meanwhile), keeping the selected entry if it
    // is still there. A folder that vanished gives way to its nearest existing parent.
    void refresh();

    // 0-based entry of FCBx_1 (0 = "*.kvc" .. 5 = "*.*"); other values are ignored.
    void setFilterIndex(int index);
    int filterIndex() const;
    QString filterMask() const;

    // Re-reads the mounted volumes into DCB_1.
    void refreshDrives();

    QComboBox* driveBox() const { return DCB_1; }
    QListWidget* folderList() const { ensureListed(); return DLB_1; }
    QListWidget* fileList() const { ensureListed(); return FLB_1; }
    QComboBox* filterBox() const { return FCBx_1; }
    QLineEdit* fileNameField() const { return txt_file; }

    // Item data roles: the full path of a DLB_1 entry, the name of an FLB_1 entry, and whether
    // an FLB_1 entry is a folder.
    static constexpr int PathRole = Qt::UserRole + 1;
    static constexpr int NameRole = Qt::UserRole + 2;
    static constexpr int IsFolderRole = Qt::UserRole + 3;

signals:
    // A file entry of FLB_1 was double-clicked: the window opens it for viewing.
    void fileDoubleClicked();
    void folderChanged(const QString& folder);
    void selectionChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Reading a folder is put off while the browser is hidden (the program starts on another
    // page); anything that looks at the lists reads it first.
    void listLater(const QString& keepName);
    void ensureListed() const;

    void DCB_1Change(int index);
    void DLB_1DblClick(QListWidgetItem* item);
    void FLB_1DblClick(QListWidgetItem* item);
    void FLB_1SelectionChange();
    void FCBx_1Change(int index);

    void fillFolderList();
    void fillFileList(const QString& keepName);
    void selectDriveOfFolder();
    void showSelectedName();

    QString folder_;
    mutable bool listPending_ = false;
    mutable QString pendingKeep_;
    DriveBox* DCB_1 = nullptr;
    QListWidget* DLB_1 = nullptr;
    QListWidget* FLB_1 = nullptr;
    QComboBox* FCBx_1 = nullptr;
    QLineEdit* txt_file = nullptr;
};

} // namespace dz
