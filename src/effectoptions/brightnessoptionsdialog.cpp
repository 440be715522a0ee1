// brightnessoptionsdialog.cpp — The brightness option dialog: rate of change and direction.
#include "brightnessoptionsdialog.h"

#include <QLocale>
#include <QRadioButton>
#include <QScrollBar>

#include <cmath>


namespace quirn {

namespace {
constexpr int kLabel1Width = 81;
}

BrightnessOptionsDialog::BrightnessOptionsDialog(Services& services) : OptionDialog(services, QStringLiteral("輝度オプション"), 312, 128, 168)
{
    // The rate label ends where the scroll bar begins, so no two rectangles share a pixel.
    Label1 = addLabel(QString(), QRect(8, 5, kLabel1Width, 15));
    HS1 = addScrollBar(QRect(8, 20, 297, 17), 3, 255, 1, 10, 27);
    const QString captions[] = {QStringLiteral("明るく"), QStringLiteral("暗く")};
    // The row starts at the left margin, so both buttons fitted to their captions end before OK.
    const QRect places[] = {QRect(8, 48, 49, 17), QRect(72, 48, 41, 17)};
    for (int i = 0; i < 2; ++i) {
        option1_[i] = new QRadioButton(captions[i], this);
        option1_[i]->setGeometry(places[i]);
    }
    fitRow({option1_[0], option1_[1]});
    option1_[0]->setChecked(true);
    Label2 = addLabel(QStringLiteral("0"), QRect());
    Label2->hide();
    addButtons(45, QSize(73, 25), 216);

    HS1_Change(HS1->value());
    connect(HS1, &QScrollBar::valueChanged, this, &BrightnessOptionsDialog::HS1_Change);
    for (int i = 0; i < 2; ++i)
        connect(option1_[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                Label2->setText(QString::number(i));
        });
}

QString BrightnessOptionsDialog::rateCaption(int v)
{
    const double t = std::floor(double(v) / 255.0 * 1000.0);
    const double p = t / 10.0;
    // 1.1 (only v = 3 gives it) is shown as a plain 1%.
    if (p == 1.1)
        return QStringLiteral("変化率：1%");
    QString caption = QStringLiteral("変化率：") + QString::number(p, 'g', QLocale::FloatingPointShortest);
    if (std::fmod(t, 10.0) == 0.0)
        caption += QStringLiteral(".0");
    return caption + QStringLiteral("%");
}

void BrightnessOptionsDialog::HS1_Change(int value)
{
    Label1->setText(rateCaption(value));
    fitCaption(Label1, kLabel1Width);
}

} // namespace quirn
