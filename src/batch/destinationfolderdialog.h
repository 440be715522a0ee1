// destinationfolderdialog.h — The destination folder picker of the batch settings: a folder tree, OK and Cancel.
#pragma once

#include <QPushButton>
#include <QWidget>

#include "foldertree.h"

namespace quirn {

class Forms;

// The destination folder picker of the batch settings: a folder tree, OK and Cancel.
class DestinationFolderDialog : public QWidget {
    Q_OBJECT
public:
    explicit DestinationFolderDialog(Forms& forms, QWidget* parent = nullptr);

    // Shows the picker topmost at the folder it showed last.
    void open();

    FolderTree* Dir1 = nullptr;
    QPushButton* Command1 = nullptr; // "OK"
    QPushButton* Command2 = nullptr; // "キャンセル"

public slots:
    void Command1_Click(); // the folder, ending with a separator, into the settings' destination
    void Command2_Click(); // cancel

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void closePicker();

    Forms& forms_;
    bool centred_ = false;
};

} // namespace quirn
