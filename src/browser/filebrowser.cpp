#include "browser/filebrowser.h"

#include <QDir>
#include <QShowEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QStyle>

#include <algorithm>
#include <vector>

namespace dz {

const FileBrowser::FilterEntry FileBrowser::kFilters[6] = {
    {"Flugdaten   (*.kvc)", "*.kvc"},
    {"Wegpunkte  (*.WPT)", "*.WPT"},
    {"Aufwinde  (*.LFT)", "*.LFT"},
    {"Startplätze (*.TOF)", "*.TOF"},
    {"GPS logfile (*.log)", "*.log"},
    {"Alle Dateien (*.*)", "*.*"},
};

namespace {

QString CleanFolder(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Case-insensitive by name, ties (names differing only in case) in a fixed order.
bool NameLess(const QString& a, const QString& b)
{
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

} // namespace

void DriveBox::showPopup()
{
    emit aboutToShowPopup();
    QComboBox::showPopup();
}

FileBrowser::FileBrowser(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FileBrowser"));

    DCB_1 = new DriveBox(this);
    DCB_1->setObjectName(QStringLiteral("DCB_1"));
    DCB_1->setToolTip(QStringLiteral("Hier wählen Sie das Laufwerk aus"));

    DLB_1 = new QListWidget(this);
    DLB_1->setObjectName(QStringLiteral("DLB_1"));
    DLB_1->setToolTip(QStringLiteral("Doppelklick um das Verzeichnis zu öffnen"));
    DLB_1->setSelectionMode(QAbstractItemView::SingleSelection);
    DLB_1->setUniformItemSizes(true);

    FLB_1 = new QListWidget(this);
    FLB_1->setObjectName(QStringLiteral("FLB_1"));
    FLB_1->setToolTip(QStringLiteral("Doppelklick für Ansicht der Datei"));
    FLB_1->setSelectionMode(QAbstractItemView::SingleSelection);
    FLB_1->setUniformItemSizes(true);

    FCBx_1 = new QComboBox(this);
    FCBx_1->setObjectName(QStringLiteral("FCBx_1"));
    FCBx_1->setToolTip(QStringLiteral("Hier wählen Sie den Dateifilter aus"));
    for (const FilterEntry& f : kFilters)
        FCBx_1->addItem(QString::fromUtf8(f.text), QString::fromUtf8(f.mask));
    FCBx_1->setCurrentIndex(0);

    txt_file = new QLineEdit(this);
    txt_file->setObjectName(QStringLiteral("txt_file"));
    txt_file->setToolTip(QStringLiteral("Diese Datei ist zur Zeit geladen"));
    txt_file->setEnabled(false);
    txt_file->setText(filterMask());

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(txt_file, 0, 0);
    grid->addWidget(DCB_1, 0, 1);
    grid->addWidget(FLB_1, 1, 0);
    grid->addWidget(DLB_1, 1, 1);
    grid->addWidget(FCBx_1, 2, 0);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);

    connect(DCB_1, &QComboBox::activated, this, &FileBrowser::DCB_1Change);
    connect(DCB_1, &DriveBox::aboutToShowPopup, this, &FileBrowser::refreshDrives);
    connect(DLB_1, &QListWidget::itemDoubleClicked, this, &FileBrowser::DLB_1DblClick);
    connect(FLB_1, &QListWidget::itemDoubleClicked, this, &FileBrowser::FLB_1DblClick);
    connect(FLB_1, &QListWidget::itemSelectionChanged, this, &FileBrowser::FLB_1SelectionChange);
    connect(FCBx_1, &QComboBox::currentIndexChanged, this, &FileBrowser::FCBx_1Change);

    refreshDrives();
    // Start in the process's current folder. If that was deleted under us its name is lost
    // (getcwd fails and Qt gives an empty path): start in the home folder then.
    QString start = QDir::currentPath();
    if (start.isEmpty())
        start = QDir::homePath();
    folder_ = CleanFolder(start);
    refresh();
    selectDriveOfFolder();
}

bool FileBrowser::setFolder(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return false;
    const QString clean = CleanFolder(path);
    const bool changed = clean != folder_;
    folder_ = clean;
    listLater(QString());
    selectDriveOfFolder();
    if (changed)
        emit folderChanged(folder_);
    return true;
}

QString FileBrowser::selectedName() const
{
    ensureListed();
    const QList<QListWidgetItem*> sel = FLB_1->selectedItems();
    return sel.isEmpty() ? QString() : sel.first()->data(NameRole).toString();
}

QString FileBrowser::selectedFullName() const
{
    const QString name = selectedName();
    return name.isEmpty() ? QString() : QDir(folder_).filePath(name);
}

bool FileBrowser::selectFile(const QString& name)
{
    ensureListed();
    QListWidgetItem* found = nullptr;
    for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (int i = 0; i < FLB_1->count() && !found; ++i) {
            QListWidgetItem* it = FLB_1->item(i);
            if (QString::compare(it->data(NameRole).toString(), name, cs) == 0)
                found = it;
        }
        if (found)
            break;
    }
    if (!found) {
        FLB_1->clearSelection();
        FLB_1->setCurrentItem(nullptr);
        return false;
    }
    FLB_1->setCurrentItem(found);
    found->setSelected(true);
    FLB_1->scrollToItem(found);
    return true;
}

void FileBrowser::refresh()
{
    if (!QFileInfo(folder_).isDir()) {
        // The folder vanished (deleted, stick pulled): show the nearest parent that still exists.
        QString p = QDir::isAbsolutePath(folder_) ? folder_ : QDir::rootPath();
        while (!QFileInfo(p).isDir()) {
            const QString up = QFileInfo(p).path();
            if (up == p)
                break;
            p = up;
        }
        if (setFolder(p))
            return;
    }
    listLater(selectedName());
}

void FileBrowser::listLater(const QString& keepName)
{
    if (isVisible()) {
        listPending_ = false;
        fillFolderList();
        fillFileList(keepName);
        return;
    }
    if (!listPending_) pendingKeep_ = keepName;
    listPending_ = true;
}

void FileBrowser::ensureListed() const
{
    if (!listPending_) return;
    listPending_ = false;
    auto* self = const_cast<FileBrowser*>(this);
    self->fillFolderList();
    self->fillFileList(pendingKeep_);
}

void FileBrowser::showEvent(QShowEvent* event)
{
    ensureListed();
    QWidget::showEvent(event);
}

void FileBrowser::setFilterIndex(int index)
{
    if (index >= 0 && index < FCBx_1->count())
        FCBx_1->setCurrentIndex(index);
}

int FileBrowser::filterIndex() const
{
    return FCBx_1->currentIndex();
}

QString FileBrowser::filterMask() const
{
    return FCBx_1->currentData().toString();
}

void FileBrowser::refreshDrives()
{
    struct Volume {
        QString root, text;
    };
    std::vector<Volume> volumes;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        const QString root = v.rootPath();
        // Bind mounts of single files show up as volumes too; only folders can be browsed.
        if (!v.isValid() || !v.isReady() || !QFileInfo(root).isDir())
            continue;
        const QString name = v.displayName();
        volumes.push_back({root, name.isEmpty() || name == root
                                     ? root
                                     : root + QStringLiteral("  [") + name + QLatin1Char(']')});
    }
    std::sort(volumes.begin(), volumes.end(),
              [](const Volume& a, const Volume& b) { return a.root < b.root; });
    volumes.erase(std::unique(volumes.begin(), volumes.end(),
                              [](const Volume& a, const Volume& b) { return a.root == b.root; }),
                  volumes.end());

    const QSignalBlocker block(DCB_1);
    DCB_1->clear();
    for (const Volume& v : volumes)
        DCB_1->addItem(v.text, v.root);
    selectDriveOfFolder();
}

void FileBrowser::DCB_1Change(int index)
{
    const QString root = DCB_1->itemData(index).toString();
    // A volume that cannot be entered (unmounted meanwhile) leaves everything as it was.
    if (root.isEmpty() || !setFolder(root))
        selectDriveOfFolder();
}

void FileBrowser::DLB_1DblClick(QListWidgetItem* item)
{
    if (!item)
        return;
    // A folder removed since the list was read: read the list again instead.
    if (!setFolder(item->data(PathRole).toString()))
        refresh();
}

void FileBrowser::FLB_1DblClick(QListWidgetItem* item)
{
    if (!item)
        return;
    if (item->data(IsFolderRole).toBool()) {
        // A folder cannot be viewed as a file; opening it is what the user can mean.
        if (!setFolder(QDir(folder_).filePath(item->data(NameRole).toString())))
            refresh();
        return;
    }
    emit fileDoubleClicked();
}

void FileBrowser::FLB_1SelectionChange()
{
    showSelectedName();
    emit selectionChanged();
}

void FileBrowser::FCBx_1Change(int)
{
    if (listPending_) return; // the whole listing is still to come
    fillFileList(selectedName());
}

void FileBrowser::fillFolderList()
{
    const QSignalBlocker block(DLB_1);
    DLB_1->clear();
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirIcon);
    auto add = [&](const QString& text, const QString& path, int depth, const QIcon& icon) {
        auto* it = new QListWidgetItem(icon, QString(depth * 2, QLatin1Char(' ')) + text);
        it->setData(PathRole, path);
        DLB_1->addItem(it);
        return it;
    };

    // The folder's parents from the top down, then the folder itself, then its subfolders.
    QStringList chain;
    for (QString p = folder_;;) {
        chain.prepend(p);
        const QString up = QFileInfo(p).path();
        if (up == p || up.isEmpty())
            break;
        p = up;
    }
    int depth = 0;
    QListWidgetItem* current = nullptr;
    for (const QString& p : chain) {
        const QString name = QFileInfo(p).fileName();
        current = add(name.isEmpty() ? p : name, p, depth++, openIcon);
    }
    QDir dir(folder_);
    dir.setFilter(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    dir.setSorting(QDir::Unsorted);
    QStringList subs = dir.entryList();
    std::sort(subs.begin(), subs.end(), NameLess);
    for (const QString& s : subs)
        add(s, dir.filePath(s), depth, closedIcon);
    if (current)
        DLB_1->setCurrentItem(current);
}

void FileBrowser::fillFileList(const QString& keepName)
{
    QDir dir(folder_);
    const QString mask = filterMask();
    // "*.*" means every entry, also names without a dot. Name filters of QDir ignore case
    // unless asked otherwise: "*.WPT" lists "route.wpt".
    if (mask != QLatin1String("*.*"))
        dir.setNameFilters({mask});
    // Hidden and read-only entries are listed; FIFOs, sockets and devices are not, since
    // reading one as a file could block the program or never end.
    dir.setFilter(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    dir.setSorting(QDir::Unsorted);

    struct Entry {
        QString name;
        bool folder;
    };
    std::vector<Entry> entries;
    const QFileInfoList infos = dir.entryInfoList();
    entries.reserve(static_cast<size_t>(infos.size()));
    for (const QFileInfo& fi : infos)
        entries.push_back({fi.fileName(), fi.isDir()});
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return NameLess(a.name, b.name); });

    const QSignalBlocker block(FLB_1);
    FLB_1->clear();
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    QListWidgetItem* keep = nullptr;
    for (const Entry& e : entries) {
        auto* it = e.folder ? new QListWidgetItem(folderIcon, QLatin1Char('[') + e.name + QLatin1Char(']'))
                            : new QListWidgetItem(fileIcon, e.name);
        it->setData(NameRole, e.name);
        it->setData(IsFolderRole, e.folder);
        FLB_1->addItem(it);
        if (!keepName.isEmpty() && e.name == keepName)
            keep = it;
    }
    if (keep) {
        FLB_1->setCurrentItem(keep);
        keep->setSelected(true);
    } else {
        FLB_1->setCurrentItem(nullptr);
    }
    // The signals were blocked: bring the name field up to date by hand.
    showSelectedName();
    emit selectionChanged();
}

void FileBrowser::selectDriveOfFolder()
{
    // The volume whose root is the longest prefix of the folder.
    int best = -1;
    qsizetype bestLen = -1;
    for (int i = 0; i < DCB_1->count(); ++i) {
        const QString root = DCB_1->itemData(i).toString();
        const bool prefix = folder_ == root
                            || (folder_.startsWith(root)
                                && (root.endsWith(QLatin1Char('/'))
                                    || folder_.at(root.size()) == QLatin1Char('/')));
        if (prefix && root.size() > bestLen) {
            best = i;
            bestLen = root.size();
        }
    }
    const QSignalBlocker block(DCB_1);
    DCB_1->setCurrentIndex(best);
}

void FileBrowser::showSelectedName()
{
    const QString name = selectedName();
    // With nothing selected the field shows the mask, as it does at start ("*.kvc").
    txt_file->setText(name.isEmpty() ? filterMask() : name);
}

} // namespace dz
