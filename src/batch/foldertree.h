// foldertree.h — the folder tree list of the folder dialogs: one current folder, changed by a click.
#pragma once

#include <QString>
#include <QTreeView>

class QFileSystemModel;

namespace quirn {

class FolderTree : public QTreeView {
    Q_OBJECT
public:
    // Starts at the process's current folder.
    explicit FolderTree(QWidget* parent = nullptr);

    // The current folder, with native separators; a root ends with its separator, others do not.
    QString path() const { return path_; }
    // Makes `folder` current (and visible in the tree); false, nothing changed, when no folder is there.
    bool setPath(const QString& folder);

signals:
    // The current folder changed, by the user or by setPath.
    void pathChanged(const QString& folder);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void showPath();

    QFileSystemModel* model_ = nullptr;
    QString path_;
    bool showing_ = false;
};

} // namespace quirn
