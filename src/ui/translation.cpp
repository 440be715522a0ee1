// translation.cpp — chooses the interface language from the locale variables and installs its texts.
#include "ui/translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace quirn {

namespace {

// Lives as long as the program; removed again when the language goes back to Japanese.
std::unique_ptr<QTranslator>& englishTexts()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

// Qt's own texts (standard buttons, the file and colour dialogs) in Japanese, from the catalogue Debian's
// qt6-translations-l10n installs. English needs none: Qt's texts are English.
std::unique_ptr<QTranslator>& qtJapaneseTexts()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

void removeTranslator(std::unique_ptr<QTranslator>& installed)
{
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
}

bool isEnglishLocale(const QString& name)
{
    // language[_territory][.codeset][@modifier]
    qsizetype end = 0;
    while (end < name.size() && name[end] != QLatin1Char('_') && name[end] != QLatin1Char('.') && name[end] != QLatin1Char('@'))
        ++end;
    return QStringView(name).left(end) == QLatin1String("en");
}

} // namespace

InterfaceLanguage interfaceLanguageFor(const QString& lcAll, const QString& lcMessages, const QString& lang)
{
    for (const QString* value : {&lcAll, &lcMessages, &lang})
        if (!value->isEmpty())
            return isEnglishLocale(*value) ? InterfaceLanguage::English : InterfaceLanguage::Japanese;
    return InterfaceLanguage::Japanese;
}

InterfaceLanguage systemInterfaceLanguage()
{
    return interfaceLanguageFor(qEnvironmentVariable("LC_ALL"), qEnvironmentVariable("LC_MESSAGES"),
                                qEnvironmentVariable("LANG"));
}

bool installInterfaceLanguage(InterfaceLanguage language)
{
    std::unique_ptr<QTranslator>& installed = englishTexts();
    removeTranslator(installed);
    removeTranslator(qtJapaneseTexts());
    if (language == InterfaceLanguage::Japanese) {
        // Without the catalogue Qt's texts stay English; Quirn's own are Japanese all the same.
        auto qtTexts = std::make_unique<QTranslator>();
        if (qtTexts->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(qtTexts.get());
            qtJapaneseTexts() = std::move(qtTexts);
        }
        return true;
    }
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral(":/i18n/quirn_en.qm")))
        return false;
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    return true;
}

InterfaceLanguage installedInterfaceLanguage()
{
    return englishTexts() ? InterfaceLanguage::English : InterfaceLanguage::Japanese;
}

} // namespace quirn
