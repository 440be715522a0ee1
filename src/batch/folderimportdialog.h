// folderimportdialog.h — The folder import dialog: picks a folder and shows how many pictures it holds.
#pragma once

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include "foldertree.h"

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
    // Points the folder tree and the file list at `folder`; false when it is no folder.
    bool setFolder(const QString& folder);
    QString folder() const { return Dir1->path(); }
    // The file names File1 lists for the current folder, in its order.
    QStringList files() const;

    QLabel* Label1 = nullptr;       // "ファイル数：" and the count
    FolderTree* Dir1 = nullptr;
    QListWidget* File1 = nullptr;   // hidden: the folder's picture files
    QPushButton* Command1 = nullptr; // "キャンセル"
    QPushButton* Command2 = nullptr; // "OK"

public slots:
    void Command1_Click(); // cancel
    void Command2_Click(); // OK: import, then close

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void refreshFiles();
    void closeDialog();

    Services& services_;
    BatchWindow* batch_ = nullptr;
    bool centred_ = false;
};

} // namespace quirn
