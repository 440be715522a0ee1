// resizedialog.cpp — the "サイズ変更" dialog's controls and the size they give.
#include "viewer/resizedialog.h"

#include <algorithm>

namespace quirn {

namespace {

// The dialog's modes, in list order (no "変更しない": the command is there to change the size).
const ResizeMode kModes[] = {ResizeMode::LongSide, ResizeMode::Width, ResizeMode::Height, ResizeMode::Box,
                             ResizeMode::Percent};

} // namespace

ResizeDialog::ResizeDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("サイズ変更"));
    setFixedSize(336, 168);
    modeList = new QComboBox(this);
    modeList->addItems({QStringLiteral("長辺"), QStringLiteral("幅"), QStringLiteral("高さ"), QStringLiteral("枠内に収める"),
                        QStringLiteral("倍率")});
    modeList->setGeometry(12, 12, 116, 24);
    widthBox = new QSpinBox(this);
    widthBox->setRange(1, kMaxResizePixels);
    widthBox->setGeometry(136, 12, 80, 24);
    timesLabel = new QLabel(QStringLiteral("×"), this);
    timesLabel->setGeometry(222, 15, 14, 20);
    heightBox = new QSpinBox(this);
    heightBox->setRange(1, kMaxResizePixels);
    heightBox->setGeometry(240, 12, 80, 24);
    percentBox = new QDoubleSpinBox(this);
    percentBox->setRange(kMinResizePercent, kMaxResizePercent);
    percentBox->setDecimals(3);
    percentBox->setGeometry(136, 42, 80, 24);
    percentLabel = new QLabel(QStringLiteral("%"), this);
    percentLabel->setGeometry(222, 45, 14, 20);
    shrinkOnlyBox = new QCheckBox(QStringLiteral("縮小のみ"), this);
    shrinkOnlyBox->setGeometry(12, 74, 116, 20);
    resultLabel = new QLabel(this);
    resultLabel->setGeometry(12, 100, 312, 20);
    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setGeometry(148, 130, 84, 28);
    okButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("キャンセル"), this);
    cancelButton->setGeometry(240, 130, 84, 28);

    // A whole picture resized on request: enlarging is allowed unless the user asks otherwise.
    settings_.mode = ResizeMode::LongSide;
    settings_.shrinkOnly = false;
    setSettings(settings_);

    connect(modeList, &QComboBox::currentIndexChanged, this, [this](int index) {
        // A list with no current item reports index -1; the clamp turns it into LongSide, and 4 is
        // the last mode, Percent.
        settings_.mode = kModes[std::clamp(index, 0, 4)];
        changed();
    });
    connect(widthBox, &QSpinBox::valueChanged, this, [this](int v) {
        settings_.width = v;
        changed();
    });
    connect(heightBox, &QSpinBox::valueChanged, this, [this](int v) {
        settings_.height = v;
        changed();
    });
    connect(percentBox, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        settings_.percent = v;
        changed();
    });
    connect(shrinkOnlyBox, &QCheckBox::toggled, this, [this](bool on) {
        settings_.shrinkOnly = on;
        changed();
    });
    // The dialog is hidden and its result set without accept(), so accepted() and finished() are
    // not emitted; the chosen settings reach the caller only through resizeChosen.
    connect(okButton, &QPushButton::clicked, this, [this] {
        hide();
        setResult(QDialog::Accepted);
        emit resizeChosen(settings_);
    });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void ResizeDialog::openFor(QSize size)
{
    // The size is stored before changed() so that the label and OK follow this picture, not the
    // one the dialog was last opened for.
    pictureSize_ = size;
    changed();
    // show() returns at once. Only the parent window is blocked, and the answer comes later
    // through resizeChosen or the cancel.
    setWindowModality(Qt::WindowModal);
    show();
}

void ResizeDialog::setSettings(const ResizeSettings& s)
{
    // A copy is needed because each control's handler rewrites settings_ field by field as its
    // value is set, and `s` may be settings_ itself.
    const ResizeSettings wanted = s;
    // A mode missing from kModes leaves the list where it was, yet settings_ still takes it at the
    // assignment below.
    for (int i = 0; i < 5; ++i)
        if (kModes[i] == wanted.mode)
            modeList->setCurrentIndex(i);
    widthBox->setValue(wanted.width);
    heightBox->setValue(wanted.height);
    percentBox->setValue(wanted.percent);
    shrinkOnlyBox->setChecked(wanted.shrinkOnly);
    settings_ = wanted;
    changed();
}

void ResizeDialog::changed()
{
    const ResizeMode mode = settings_.mode;
    // LongSide and Width use the width box alone, Height uses the height box, Box uses both, and
    // Percent uses only the percent box.
    widthBox->setEnabled(mode == ResizeMode::LongSide || mode == ResizeMode::Width || mode == ResizeMode::Box);
    heightBox->setEnabled(mode == ResizeMode::Height || mode == ResizeMode::Box);
    percentBox->setEnabled(mode == ResizeMode::Percent);
    // Before openFor there is no size to compute from, so the label is emptied and OK keeps
    // whatever state it had.
    if (!pictureSize_.isValid()) {
        resultLabel->clear();
        return;
    }
    const QSize to = resizedSize(pictureSize_, settings_);
    resultLabel->setText(QStringLiteral("%1 × %2 → %3 × %4")
                             .arg(pictureSize_.width())
                             .arg(pictureSize_.height())
                             .arg(to.width())
                             .arg(to.height()));
    // OK works only when the computed size differs from the picture's. If the settings give back
    // the picture's own size, OK is disabled.
    okButton->setEnabled(to != pictureSize_);
}

} // namespace quirn
