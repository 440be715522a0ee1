// resizedialog.h — the main window's "サイズ変更" dialog: how the whole picture is resized.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "effects/picturesize.h"

namespace quirn {

// Shows the sizes a picture of pictureSize() can take; OK emits resizeChosen with the settings.
class ResizeDialog : public QDialog {
    Q_OBJECT
public:
    explicit ResizeDialog(QWidget* parent = nullptr);

    // Opens the dialog for a picture of `size`, window-modal, with the settings last chosen.
    void openFor(QSize size);
    ResizeSettings settings() const { return settings_; }
    void setSettings(const ResizeSettings& settings);

    QComboBox* modeList = nullptr;         // "長辺", "幅", "高さ", "枠内に収める", "倍率"
    QSpinBox* widthBox = nullptr;          // pixels: the long side, the width or the box's width
    QLabel* timesLabel = nullptr;          // "×"
    QSpinBox* heightBox = nullptr;         // pixels: the height or the box's height
    QDoubleSpinBox* percentBox = nullptr;  // 1..1000 %
    QLabel* percentLabel = nullptr;        // "%"
    QCheckBox* shrinkOnlyBox = nullptr;    // "縮小のみ"
    QLabel* resultLabel = nullptr;         // the size before and after
    QPushButton* okButton = nullptr;       // "OK"
    QPushButton* cancelButton = nullptr;   // "キャンセル"

signals:
    void resizeChosen(const ResizeSettings& settings);

private:
    void changed();

    ResizeSettings settings_;
    QSize pictureSize_;
};

} // namespace quirn
