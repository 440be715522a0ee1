// edgeoptionsdialog.cpp — The edge extraction option dialog: threshold, line colour and background colour.
#include "edgeoptionsdialog.h"

#include <QScrollBar>


namespace quirn {

EdgeOptionsDialog::EdgeOptionsDialog(Services& services) : OptionDialog(services, QStringLiteral("エッジオプション"), 297, 56, 112)
{
    // Each label ends where the control below or beside it begins, so no two rectangles share a pixel.
    Label1 = addLabel(QStringLiteral("輪郭の太さ"), QRect(8, 8, 73, 16));
    Label2 = addLabel(QStringLiteral("太い"), QRect(8, 26, 24, 17));
    HS1 = addScrollBar(QRect(32, 24, 225, 17), 10, 900, 10, 100, 450);
    Label3 = addLabel(QStringLiteral("細い"), QRect(264, 26, 25, 17));
    Label4 = addLabel(QStringLiteral("輪郭線"), QRect(32, 48, 40, 17));
    label5_[0] = new ColorSwatch(this, RGB(0, 0, 0));
    label5_[0]->setGeometry(72, 48, 49, 25);
    Label6 = addLabel(QStringLiteral("背景"), QRect(152, 48, 25, 17));
    label5_[1] = new ColorSwatch(this, RGB(255, 255, 255));
    label5_[1]->setGeometry(184, 48, 49, 25);
    addButtons(80, QSize(73, 25), 160);

    for (int i = 0; i < 2; ++i)
        connect(label5_[i], &ColorSwatch::clicked, this, [this, i] { Label5_Click(i); });
}

void EdgeOptionsDialog::Label5_Click(int index)
{
    // The colour dialog opens without a preset colour; cancelling it changes nothing.
    if (const std::optional<ColorValue> chosen = services_.prompts->chooseColor(this, RGB(0, 0, 0)))
        label5_[index]->setBackColor(*chosen);
}

} // namespace quirn
