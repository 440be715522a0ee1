// foldertree.cpp — a file-system model filtered to folders; the tree follows the current folder.
#include "batch/foldertree.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>

namespace quirn {

// The path is made absolute, cleaned of ".", ".." and doubled or trailing separators (a root keeps
// its own), and given native separators, so that paths compare equal as strings.
static QString normalFolder(const QString& folder)
{
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
}

FolderTree::FolderTree(QWidget* parent) : QTreeView(parent)
{
    model_ = new QFileSystemModel(this);
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // An empty root path lets the model cover the whole file system, with drives as its top level.
    model_->setRootPath(QString());
    setModel(model_);
    // Only the name column stays visible.
    for (int column = 1; column < model_->columnCount(); ++column)
        hideColumn(column);
    header()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Folders are read in the background: once the folders leading to the current one are in, the
    // tree opens them and scrolls the current folder into view.
    connect(model_, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
        const QString dir = normalFolder(loaded);
        // The trailing separator stops a loaded "C:\a" from matching a current "C:\ab".
        const QString prefix = dir.endsWith(QDir::separator()) ? dir : dir + QDir::separator();
        if (path_ == dir || path_.startsWith(prefix))
            showPath();
    });
    path_ = normalFolder(QDir::currentPath());
    showPath();
}

bool FolderTree::setPath(const QString& folder)
{
    // An empty or missing folder is refused before `path_` is touched.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    const QString normal = normalFolder(folder);
    // Setting the same folder again still scrolls it into view but sends no signal.
    const bool changed = normal != path_;
    path_ = normal;
    showPath();
    if (changed)
        emit pathChanged(path_);
    return true;
}

void FolderTree::showPath()
{
    // The model is keyed by forward-slash paths; the index stays invalid until the folder is
    // loaded, and directoryLoaded calls this again later.
    const QModelIndex index = model_->index(QDir::fromNativeSeparators(path_));
    if (!index.isValid())
        return;
    // `showing_` keeps the currentChanged call made by setCurrentIndex from treating this as a
    // user choice.
    showing_ = true;
    setCurrentIndex(index);
    scrollTo(index, QAbstractItemView::PositionAtCenter);
    showing_ = false;
}

void FolderTree::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    if (showing_ || !current.isValid())
        return;
    const QString chosen = normalFolder(model_->filePath(current));
    // Choosing the folder that is already current sends no signal.
    if (chosen == path_)
        return;
    path_ = chosen;
    emit pathChanged(path_);
}

} // namespace quirn
