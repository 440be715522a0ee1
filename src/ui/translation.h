// translation.h — the interface language: Japanese, the program's own, or English on an English desktop.
#pragma once

#include <QString>

namespace quirn {

enum class InterfaceLanguage { Japanese, English };

// The language the locale settings ask for. The first of LC_ALL, LC_MESSAGES and LANG that is set and
// not empty decides, as the C library reads them; a null string stands for an unset variable. English
// when its language part is "en" (en_US.UTF-8, en_GB, en); Japanese for any other, for C and POSIX,
// and when none is set.
InterfaceLanguage interfaceLanguageFor(const QString& lcAll, const QString& lcMessages, const QString& lang);
// The same from this process's environment.
InterfaceLanguage systemInterfaceLanguage();

// Makes `language` the one the windows made from now on show, Qt's own texts (standard buttons, file
// and colour dialogs) included. Japanese loads Qt's Japanese catalogue where it is installed, Quirn's
// texts being Japanese in the sources; English loads the compiled-in English texts, Qt's being English.
// False only when those could not load, and the interface then stays Japanese.
bool installInterfaceLanguage(InterfaceLanguage language);
// The language installed last (Japanese until installInterfaceLanguage succeeds with English).
InterfaceLanguage installedInterfaceLanguage();

} // namespace quirn
