// destinationfolderdialog.h — The destination folder picker of the batch settings: a folder tree, OK and Cancel.
#pragma once

#include <QPushButton>
#include <QWidget>

#include "batch/foldertree.h"

namespace quirn {

class BatchSettingsDialog;
struct Services;

// The destination folder picker of the batch settings: a folder tree, OK and Cancel.
class DestinationFolderDialog : public QWidget {
    Q_OBJECT
public:
    explicit DestinationFolderDialog(Services& services, QWidget* parent = nullptr);

    // The dialog that opens this picker and takes its folder; set once where the windows are wired.
    void setSettingsDialog(BatchSettingsDialog* settings) { settings_ = settings; }

    // Shows the picker topmost at the folder it showed last.
    void open();

    FolderTree* folderTree = nullptr;
    QPushButton* okButton = nullptr;     // "OK"
    QPushButton* cancelButton = nullptr; // "キャンセル"

public slots:
    void takeFolder(); // OK: the folder, ending with a separator, becomes the settings' destination
    void cancel();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void closePicker();

    Services& services_;
    BatchSettingsDialog* settings_ = nullptr;
    bool centred_ = false;
};

} // namespace quirn
