// folderimportdialog.h — The folder import dialog: picks a folder and shows how many pictures it holds.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include "batch/foldertree.h"

namespace quirn {

class BatchWindow;
struct Services;

// The folder import dialog: picks a folder and shows how many pictures it holds.
class FolderImportDialog : public QWidget {
    Q_OBJECT
public:
    explicit FolderImportDialog(Services& services, QWidget* parent = nullptr);

    // The batch window this dialog imports into; set once where the windows are wired.
    void setBatchWindow(BatchWindow* batch) { batch_ = batch; }

    // Opened by the batch window: disables it, counts the current folder's pictures, shows this topmost.
    void open();
    // Points the folder tree at `folder` and counts its pictures; false when it is no folder.
    bool setFolder(const QString& folder);
    QString folder() const { return folderTree->path(); }
    // The picture files of the current folder, by name, as they were counted.
    QStringList files() const { return files_; }

    QLabel* countLabel = nullptr;        // "ファイル数：" and the count
    FolderTree* folderTree = nullptr;
    QPushButton* cancelButton = nullptr; // "キャンセル"
    QPushButton* okButton = nullptr;     // "OK"

public slots:
    void cancel();
    void importAndClose(); // OK

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void refreshFiles();
    void closeDialog();

    Services& services_;
    QStringList files_;
    BatchWindow* batch_ = nullptr;
    bool centred_ = false;
};

} // namespace quirn
