// mosaicoptionsdialog.cpp — The mosaic option dialog: tile size and style.
#include "effectoptions/mosaicoptionsdialog.h"

#include <QRadioButton>
#include <QScrollBar>


namespace quirn {

namespace {
// Used both when building the label and when refitting it, so the label never shrinks below this
// width.
constexpr int kSizeLabelWidth = 153;
}

MosaicOptionsDialog::MosaicOptionsDialog(Services& services) : OptionDialog(services, QStringLiteral("モザイクオプション"), 241, 32, 88)
{
    // Each label ends where the control below it begins, so no two rectangles share a pixel.
    sizeLabel = addLabel(QString(), QRect(8, 8, kSizeLabelWidth, 16));
    // Sizes run from 2 to 24 pixels.
    sizeSlider = addScrollBar(QRect(8, 24, 225, 17), 2, 24, 1, 10);
    styleCaption = addLabel(QStringLiteral("モザイクの種類"), QRect(8, 48, 89, 16));
    // Both arrays are indexed by style - 1, like styleButtons_.
    const QString captions[kStyles] = {QStringLiteral("標準"), QStringLiteral("ブロックタイル"), QStringLiteral("円形")};
    const QRect places[kStyles] = {QRect(16, 64, 49, 17), QRect(72, 64, 97, 17), QRect(176, 64, 49, 17)};
    for (int i = 0; i < kStyles; ++i) {
        styleButtons_[i] = new QRadioButton(captions[i], this);
        styleButtons_[i]->setGeometry(places[i]);
    }
    fitRow({styleButtons_[0], styleButtons_[1], styleButtons_[2]});
    // The dialog's height becomes 88 + 25 + 8 = 121.
    addButtons(88, QSize(65, 25), 144);

    setEffectOptions(EffectOptions{});
    connect(sizeSlider, &QScrollBar::valueChanged, this, [this](int value) {
        size_ = value;
        showSize();
    });
    // Selecting a button, by the user or from code, chooses its style.
    for (int i = 0; i < kStyles; ++i)
        connect(styleButtons_[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // Button i stands for style i + 1, so the first button is style 1.
            if (on)
                style_ = i + 1;
        });
}

QRadioButton* MosaicOptionsDialog::styleButton(int style) const
{
    // Styles 1 to 3 map to indices 0 to 2; the nullptr for other numbers also serves as the
    // style's range check.
    return style >= 1 && style <= kStyles ? styleButtons_[style - 1] : nullptr;
}

void MosaicOptionsDialog::writeTo(EffectOptions& options) const
{
    options.MosaicSize = size_;
    options.MosaicStyle = style_;
}

bool MosaicOptionsDialog::setEffectOptions(const EffectOptions& options)
{
    // Both values are checked before either member changes, so a bad style leaves the size
    // untouched too.
    if (!inRange(sizeSlider, options.MosaicSize) || !styleButton(options.MosaicStyle))
        return false;
    size_ = options.MosaicSize;
    style_ = options.MosaicStyle;
    showValues();
    return true;
}

void MosaicOptionsDialog::showValues()
{
    sizeSlider->setValue(size_);
    // style_ only ever holds 1, a checked style or i + 1, so the lookup finds a button.
    styleButton(style_)->setChecked(true);
    showSize();
}

void MosaicOptionsDialog::showSize()
{
    sizeLabel->setText(QStringLiteral("モザイクの大きさ：") + QString::number(size_) + QStringLiteral("ピクセル"));
    // The number changes the caption's length, so the label is fitted again each time.
    fitCaption(sizeLabel, kSizeLabelWidth);
}

} // namespace quirn
