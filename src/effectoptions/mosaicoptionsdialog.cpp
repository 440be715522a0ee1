// mosaicoptionsdialog.cpp — The mosaic option dialog: tile size and style.
#include "mosaicoptionsdialog.h"

#include <QRadioButton>
#include <QScrollBar>


namespace quirn {

namespace {
constexpr int kLabel1Width = 153;
}

MosaicOptionsDialog::MosaicOptionsDialog(Services& services) : OptionDialog(services, QStringLiteral("モザイクオプション"), 241, 32, 88)
{
    // Each label ends where the control below it begins, so no two rectangles share a pixel.
    Label1 = addLabel(QString(), QRect(8, 8, kLabel1Width, 16));
    HS1 = addScrollBar(QRect(8, 24, 225, 17), 2, 24, 1, 10, 2);
    Label2 = addLabel(QStringLiteral("モザイクの種類"), QRect(8, 48, 89, 16));
    const QString captions[] = {QString(), QStringLiteral("標準"), QStringLiteral("ブロックタイル"), QStringLiteral("円形")};
    const QRect places[] = {QRect(), QRect(16, 64, 49, 17), QRect(72, 64, 97, 17), QRect(176, 64, 49, 17)};
    for (int i = 1; i <= 3; ++i) {
        option1_[i] = new QRadioButton(captions[i], this);
        option1_[i]->setGeometry(places[i]);
    }
    fitRow({option1_[1], option1_[2], option1_[3]});
    option1_[1]->setChecked(true);
    Label3 = addLabel(QStringLiteral("1"), QRect());
    Label3->hide();
    addButtons(88, QSize(65, 25), 144);

    HS1_Change(HS1->value());
    connect(HS1, &QScrollBar::valueChanged, this, &MosaicOptionsDialog::HS1_Change);
    // Selecting a button, by the user or from code, records its number.
    for (int i = 1; i <= 3; ++i)
        connect(option1_[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                Label3->setText(QString::number(i));
        });
}

void MosaicOptionsDialog::HS1_Change(int value)
{
    Label1->setText(QStringLiteral("モザイクの大きさ：") + QString::number(value) + QStringLiteral("ピクセル"));
    fitCaption(Label1, kLabel1Width);
}

} // namespace quirn
