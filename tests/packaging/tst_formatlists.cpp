// tst_formatlists.cpp — the files written by hand that list formats (menu entry, AppStream, manual pages, package description, completion) agree with the format table.
#include <QtTest>

#include <QRegularExpression>

#include "conversion/commandline.h"
#include "conversion/formats.h"
#include "testenv.h"

using namespace quirn;

namespace {

QString packagingFile(const QString& name)
{
    return QDir(test::fixturesFolder()).filePath(QStringLiteral("../packaging/") + name);
}

QString textOf(const QString& name)
{
    return QString::fromUtf8(test::fileContents(packagingFile(name)));
}

// A manual page as running text: request lines keep their arguments, escapes and quotes go.
QString manText(const QString& name)
{
    QStringList words;
    for (QString line : textOf(name).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String(".\\\"")))
            continue;
        if (line.startsWith(QLatin1Char('.')))
            line = line.section(QLatin1Char(' '), 1);
        line.replace(QLatin1String("\\-"), QLatin1String("-")).remove(QLatin1Char('"'));
        words << line;
    }
    return words.join(QLatin1Char(' ')).simplified().replace(QLatin1String(" ,"), QLatin1String(","));
}

// The sentence of `text` that holds `marker`.
QString sentenceWith(const QString& text, const QString& marker)
{
    const qsizetype at = text.indexOf(marker);
    if (at < 0)
        return {};
    qsizetype start = text.lastIndexOf(QLatin1String(". "), at);
    start = start < 0 ? 0 : start + 2;
    qsizetype end = text.indexOf(QLatin1String(". "), at);
    return text.mid(start, end < 0 ? -1 : end - start);
}

// The Debian package's description, as running text: its quoted lines in the packaging build file.
QString packageDescription()
{
    const QString build = textOf(QStringLiteral("CMakeLists.txt"));
    const qsizetype start = build.indexOf(QLatin1String("CPACK_PACKAGE_DESCRIPTION\n"));
    const qsizetype end = build.indexOf(QLatin1Char(')'), start);
    QStringList lines;
    const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\""));
    for (const QRegularExpressionMatch& m : quoted.globalMatch(build.mid(start, end - start)))
        lines << m.captured(1);
    return lines.join(QLatin1Char(' '));
}

QStringList readableNames()
{
    QStringList names;
    for (const FormatRow& row : formatTable())
        if (row.readable)
            names << row.name;
    return names;
}

QStringList writtenNames()
{
    QStringList names;
    for (const FormatRow& row : formatTable())
        if (row.writer != Writer::None)
            names << row.name;
    return names;
}

QStringList readableMimeTypes()
{
    QStringList types;
    for (const FormatRow& row : formatTable())
        if (row.readable)
            types << row.mimeTypes;
    types.sort();
    return types;
}

// The names missing from `text` (whole words).
QStringList missingNames(const QString& text, const QStringList& names)
{
    QStringList missing;
    for (const QString& name : names)
        if (!text.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(name))))
            missing << name;
    return missing;
}

// The words quirn-convert takes after a --*-to option for a group's sources.
QStringList targetWords(SourceGroup group)
{
    QStringList words;
    for (const Target target : targetsFor(group))
        words << targetWord(target);
    words.sort();
    return words;
}

} // namespace

class TestFormatLists : public QObject {
    Q_OBJECT
private slots:
    // Where a text says what Quirn opens and saves, it names every format the table reads and writes.
    void textsNameEveryFormat_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        const QString quirn = manText(QStringLiteral("man/quirn.1"));
        const QString convert = manText(QStringLiteral("man/quirn-convert.1"));
        const QString appstream = textOf(QStringLiteral("quirn.metainfo.xml")).simplified();
        const QString desktop = textOf(QStringLiteral("quirn.desktop"));
        QTest::newRow("quirn(1) opens") << sentenceWith(quirn, QStringLiteral(" opens ")) << readableNames();
        QTest::newRow("quirn(1) saves") << sentenceWith(quirn, QStringLiteral("saved as")) << writtenNames();
        QTest::newRow("quirn-convert(1) reads") << sentenceWith(convert, QStringLiteral("its picture files:"))
                                                << readableNames();
        QTest::newRow("AppStream opens") << sentenceWith(appstream, QStringLiteral("Quirn opens")) << readableNames();
        QTest::newRow("AppStream saves") << sentenceWith(appstream, QStringLiteral("saved as")) << writtenNames();
        // One sentence says both, the saved formats after "saves as".
        const QString package = sentenceWith(packageDescription(), QStringLiteral("Quirn opens"));
        QTest::newRow("package opens") << package.section(QStringLiteral("saves as"), 0, 0) << readableNames();
        QTest::newRow("package saves") << package.section(QStringLiteral("saves as"), 1) << writtenNames();
        for (const char* key : {"Comment=", "Comment[ja]=", "Keywords="}) {
            const QRegularExpressionMatch line =
                QRegularExpression(QStringLiteral("^%1(.*)$").arg(QRegularExpression::escape(key)),
                                   QRegularExpression::MultilineOption)
                    .match(desktop);
            QTest::addRow("menu entry %s", key) << line.captured(1) << readableNames();
        }
    }
    void textsNameEveryFormat()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QVERIFY2(!text.isEmpty(), "the sentence is gone");
        QCOMPARE(missingNames(text, names), QStringList());
    }

    // The menu entry and AppStream offer Quirn for exactly the types it reads.
    void mimeTypesAreTheTables()
    {
        const QRegularExpressionMatch desktop =
            QRegularExpression(QStringLiteral("^MimeType=(.*)$"), QRegularExpression::MultilineOption)
                .match(textOf(QStringLiteral("quirn.desktop")));
        QStringList fromDesktop = desktop.captured(1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        fromDesktop.sort();
        QCOMPARE(fromDesktop, readableMimeTypes());

        QStringList fromAppstream;
        const QRegularExpression mediatype(QStringLiteral("<mediatype>([^<]+)</mediatype>"));
        for (const QRegularExpressionMatch& m : mediatype.globalMatch(textOf(QStringLiteral("quirn.metainfo.xml"))))
            fromAppstream << m.captured(1);
        fromAppstream.sort();
        QCOMPARE(fromAppstream, readableMimeTypes());
    }

    // quirn-convert's --*-to words, in its manual page and in the completion, are those of each list.
    void targetWordsAreTheLists_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<SourceGroup>("group");
        QTest::newRow("--bmp-to") << "bmp-to" << SourceGroup::Bmp;
        QTest::newRow("--jpeg-to") << "jpeg-to" << SourceGroup::Jpeg;
        QTest::newRow("--png-to") << "png-to" << SourceGroup::Png;
        QTest::newRow("--other-to") << "other-to" << SourceGroup::Other;
    }
    void targetWordsAreTheLists()
    {
        QFETCH(QString, option);
        QFETCH(SourceGroup, group);
        // The page: the .BR/.B words of the option's item, up to the next item.
        const QString page = textOf(QStringLiteral("man/quirn-convert.1"));
        const QString escaped = QString(option).replace(QLatin1Char('-'), QLatin1String("\\-"));
        const qsizetype at = page.indexOf(QStringLiteral(".BI \\-\\-") + escaped + QLatin1Char(' '));
        QVERIFY(at >= 0);
        const QString item = page.mid(at, page.indexOf(QLatin1String("\n.TP"), at) - at);
        QStringList fromPage;
        const QRegularExpression word(QStringLiteral("^\\.BR? ([a-z]+)"), QRegularExpression::MultilineOption);
        for (const QRegularExpressionMatch& m : word.globalMatch(item))
            fromPage << m.captured(1);
        fromPage.sort();
        QCOMPARE(fromPage, targetWords(group));

        // The completion: the compgen words of the option's case.
        const QString completion = textOf(QStringLiteral("completion/quirn-convert"));
        const QRegularExpressionMatch answer =
            QRegularExpression(QStringLiteral("--%1\\)\\s*\\n\\s*COMPREPLY=\\(\\$\\(compgen -W '([^']*)'").arg(option))
                .match(completion);
        QVERIFY(answer.hasMatch());
        QStringList fromCompletion = answer.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        fromCompletion.sort();
        QCOMPARE(fromCompletion, targetWords(group));
    }
};

QTEST_MAIN(TestFormatLists)
#include "tst_formatlists.moc"
