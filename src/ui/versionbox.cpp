// versionbox.cpp — the version box both windows show from their "バージョン" command.
#include "ui/versionbox.h"

#include "ui/prompts.h"

namespace quirn {

namespace {
const QString kCopyright = QStringLiteral("Copyright (C) 2026 Quirn developers");
}

QString versionText(int major, int minor, int revision)
{
    QString text = QStringLiteral("Quirn Ver ") + QString::number(major) + QLatin1Char('.');
    // Only minor versions 0 to 9 get a leading zero, so 1, 5 gives "1.05" and 1, 35 gives "1.35";
    // a negative minor is written as it is.
    if (minor >= 0 && minor <= 9)
        text += QLatin1Char('0');
    text += QString::number(minor);
    // A revision of 0 or below adds nothing; revision 2 adds " （SP2）".
    if (revision > 0)
        text += QStringLiteral(" （SP") + QString::number(revision) + QStringLiteral("）");
    return text + QStringLiteral("\r\n") + kCopyright;
}

void showVersionBox(Prompts& prompts, QWidget* parent)
{
    prompts.message(parent, versionText(QUIRN_VERSION_MAJOR, QUIRN_VERSION_MINOR, QUIRN_VERSION_PATCH),
                    Icon::Information, Buttons::Ok, QStringLiteral("バージョン情報"));
}

} // namespace quirn
