// tst_bothways.cpp — the same files converted through the batch window and through quirn-convert give the same bytes.
#include <QtTest>

#include <chrono>
#include <filesystem>

#include "conversion/commandline.h"
#include "conversion/inifile.h"
#include "desktop.h"

using namespace quirn;
using namespace quirn::test;

namespace {

// The command-line word for an output-format list entry.
QString formatWord(const QString& entry)
{
    // Maps an output-format list entry to its command-line word. "再圧縮" becomes "recompress" and
    // "JPEG XL" becomes "jxl"; every other entry is lower-cased, so "WebP" gives "webp" and "AVIF"
    // gives "avif".
    return entry == QStringLiteral("再圧縮")    ? QStringLiteral("recompress")
           : entry == QStringLiteral("JPEG XL") ? QStringLiteral("jxl")
                                                : entry.toLower();
}

// Writes a colour as six lower-case hex digits, two per channel and zero-padded, with no leading
// '#'. For example, r=255, g=0, b=16 gives "ff0010".
QString hexColour(ColorValue c)
{
    int r = 0, g = 0, b = 0;
    // The three channels come from SplitRGB as ints; arg() with base 16 and field width 2 pads a
    // value such as 9 to "09".
    SplitRGB(c, r, g, b);
    return QStringLiteral("%1%2%3").arg(r, 2, 16, QLatin1Char('0')).arg(g, 2, 16, QLatin1Char('0')).arg(b, 2, 16, QLatin1Char('0'));
}

// Output formats for each source type, and the encoder settings.
struct Formats {
    // These are list entries exactly as the window shows them; formatWord turns each one into the
    // --bmp-to, --jpeg-to, --png-to and --other-to words.
    QString bmpTo, jpegTo, pngTo, otherTo;
    // This one number is set on the quality slider and passed as --quality.
    int quality;
    // When true, the progressive box is clicked once and --progressive is added; when false,
    // neither side touches the setting.
    bool progressive;
    // Serves as both the index into pngModeButtons and the --png-level value, so it must stay
    // within the button count.
    int pngLevel;
    int maxSizeK = 0; // the size limit in KB, 0 for none
    bool keepDates = false;
    bool stripLocation = false; // the window carries no metadata: the setting changes nothing there, nor here
    QString nameTemplate = {};  // 出力ファイル名 and --name
    // The first number for the template's {n}; it is used only when nameTemplate is not empty.
    int start = 1;
};

} // namespace

// Registering Formats as a metatype lets it serve as a QTest column type; addColumn<Formats> and
// QFETCH both need it.
Q_DECLARE_METATYPE(Formats)

class TestBothWays : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a filter and its variant with output formats, a resize geometry and the sRGB
    // choice; both conversion paths then run on the same sources with those settings.
    void windowAndCommandLineWriteTheSameBytes_data()
    {
        QTest::addColumn<Filter>("filter");
        QTest::addColumn<int>("variant");
        QTest::addColumn<Formats>("formats");
        QTest::addColumn<QString>("resize"); // --resize's geometry, empty for none; "WxH fill ANCHOR" fills the box
        QTest::addColumn<bool>("srgb");      // the "sRGBに変換" box; --colour keep when it is unchecked
        // Aggregate initialisation fills the fields in order (bmpTo, jpegTo, pngTo, otherTo,
        // quality, progressive, pngLevel). Every later field keeps its default, so there is no
        // size limit, no kept dates and no template.
        const Formats a{"JPEG", "PNG", "BMP", "JPEG", 85, true, 2};
        const Formats b{"PNG", "再圧縮", "JPEG", "PNG", 60, false, 1};
        const Formats c{"JPEG", "BMP", "再圧縮", "BMP", 95, false, 0};
        const Formats d{"WebP", "AVIF", "WebP", "AVIF", 70, false, 0};
        const Formats e{"JPEG XL", "JPEG XL", "JPEG XL", "JPEG XL", 75, false, 0};
        // The eighth value sets maxSizeK to 2, a 2 KB limit written as "2K" on the command line.
        const Formats limited{"JPEG", "再圧縮", "WebP", "AVIF", 100, false, 0, 2};
        // A ninth value of true sets keepDates, which the last check uses to compare output times.
        const Formats dated{"PNG", "JPEG XL", "JPEG", "WebP", 80, false, 0, 0, true};
        // The tenth value sets stripLocation. The field's own comment notes that it leaves the
        // bytes unchanged on both paths.
        const Formats located{"JPEG", "JPEG XL", "JPEG", "PNG", 80, false, 0, 0, false, true};
        QTest::newRow("no filter, formats a") << Filter::None << 0 << a << "" << true;
        QTest::newRow("no filter, formats b") << Filter::None << 0 << b << "" << true;
        QTest::newRow("no filter, formats c") << Filter::None << 0 << c << "" << true;
        QTest::newRow("mosaic, formats b") << Filter::Mosaic << 1 << b << "" << true;
        QTest::newRow("edge, formats c") << Filter::Edge << 1 << c << "" << true;
        QTest::newRow("brightness, formats a") << Filter::Bright << 1 << a << "" << true;
        QTest::newRow("emboss, formats b") << Filter::Emboss << 0 << b << "" << true;
        QTest::newRow("grayscale, formats c") << Filter::Gray << 0 << c << "" << true;
        QTest::newRow("negative, formats a") << Filter::Negative << 0 << a << "" << true;
        QTest::newRow("sepia, formats b") << Filter::Sepia << 0 << b << "" << true;
        QTest::newRow("cobalt blue, formats c") << Filter::Cobalt << 0 << c << "" << true;
        QTest::newRow("long side, mosaic, formats b") << Filter::Mosaic << 1 << b << "40" << true;
        QTest::newRow("box, edge, formats c") << Filter::Edge << 1 << c << "30x25" << true;
        QTest::newRow("box filled, centre, formats a") << Filter::None << 0 << a << "30x30 fill centre" << true;
        QTest::newRow("box filled, bottom-right, mosaic, formats b") << Filter::Mosaic << 1 << b << "36x20 fill bottom-right" << true;
        QTest::newRow("box filled, top, WebP and AVIF") << Filter::None << 0 << d << "25x40 fill top" << true;
        QTest::newRow("percent, formats a") << Filter::None << 0 << a << "62.5%" << true;
        QTest::newRow("height, emboss, formats b") << Filter::Emboss << 0 << b << "x20" << true;
        QTest::newRow("no filter, WebP and AVIF") << Filter::None << 0 << d << "" << true;
        QTest::newRow("mosaic, WebP and AVIF") << Filter::Mosaic << 1 << d << "" << true;
        QTest::newRow("no filter, JPEG XL") << Filter::None << 0 << e << "" << true;
        QTest::newRow("sepia, JPEG XL") << Filter::Sepia << 0 << e << "" << true;
        QTest::newRow("size limit, JPEG, WebP and AVIF") << Filter::None << 0 << limited << "" << true;
        QTest::newRow("size limit, resized, mosaic") << Filter::Mosaic << 1 << limited << "40" << true;
        QTest::newRow("dates kept") << Filter::None << 0 << dated << "" << true;
        QTest::newRow("dates kept, resized, sepia") << Filter::Sepia << 0 << dated << "30x25" << true;
        QTest::newRow("location removed") << Filter::None << 0 << located << "" << true;
        // Names come from a template with {n} starting at 5, zero-padded to three digits, plus the
        // output's size.
        const Formats named{"JPEG", "PNG", "WebP", "JPEG XL", 80, false, 0, 0, false, false, "{name}_{n:03}_{w}x{h}", 5};
        // The numbering starts at 0, and the template holds a date pattern and {size}.
        const Formats dated2{"PNG", "再圧縮", "BMP", "PNG", 80, false, 0, 0, false, false, "{date:%Y%m%d}-{n}-{size}", 0};
        QTest::newRow("names from a template, sized") << Filter::None << 0 << named << "30x25" << true;
        QTest::newRow("names from a template, filled box") << Filter::Sepia << 0 << named << "20x20 fill top" << true;
        QTest::newRow("names from a template, dated") << Filter::None << 0 << dated2 << "40" << true;
        // Comma-separated geometries give several sizes. The first fills the size boxes, the rest
        // go to the more-sizes field, and each size adds another full set of outputs.
        QTest::newRow("several sizes, mosaic, formats b") << Filter::Mosaic << 1 << b << "40,24x,x12" << true;
        QTest::newRow("several sizes, WebP and AVIF") << Filter::None << 0 << d << "30,50%" << true;
        // Splitting on spaces gives geometry "20x20,16x9,30", then "fill", then "top"; the fill
        // and anchor apply to every size.
        QTest::newRow("several sizes filled, names from a template") << Filter::Sepia << 0 << named << "20x20,16x9,30 fill top" << true;
        QTest::newRow("several sizes, size limit") << Filter::None << 0 << limited << "40,20" << true;
        QTest::newRow("no filter, formats a, colours as stored") << Filter::None << 0 << a << "" << false;
        QTest::newRow("no filter, JPEG XL, colours as stored") << Filter::None << 0 << e << "" << false;
    }
    // Converts one set of sources through the window and through runConvertCli into two fresh
    // folders, then requires the same file names and the same bytes in both.
    void windowAndCommandLineWriteTheSameBytes()
    {
        QFETCH(Filter, filter);
        QFETCH(int, variant);
        QFETCH(Formats, formats);
        QFETCH(QString, resize);
        QFETCH(bool, srgb);
        // For example, "36x20 fill bottom-right" gives geometry "36x20", fill true and anchor
        // "bottom-right". When resize is empty, value() returns empty strings, so fill is false
        // and there is no geometry.
        const QStringList resizeWords = resize.split(' ', Qt::SkipEmptyParts);
        const QString geometry = resizeWords.value(0);
        const bool fill = resizeWords.value(1) == "fill";
        const QString anchor = resizeWords.value(2);
        // The anchor index is found by scanning kAnchorWords for the word. It stays 0 when the
        // anchor is empty or matches nothing, and it is only used when fill is set.
        int anchorIndex = 0;
        for (const auto& [value, word] : kAnchorWords)
            if (anchor == QLatin1String(word))
                anchorIndex = int(value);

        // Two BMP sources of one name in two folders: their outputs collide in the destination,
        // where a file of that name already lies.
        QTemporaryDir in;
        QStringList sources;
        // Each entry holds a relative path, a width and a height. The two cat.bmp files sit in
        // separate subfolders, so their names collide only in the destination.
        const QList<std::tuple<QString, int, int>> made{{"x/cat.bmp", 61, 47}, {"y/cat.bmp", 40, 44}, {"j.jpg", 50, 38},
                                                         {"g.gif", 33, 29},     {"i.ico", 32, 32},     {"写真.png", 45, 52}};
        // The seed goes up by one per picture, so no two generated pictures share pixels.
        int seed = 1;
        for (const auto& [name, w, h] : made) {
            const QString path = QDir::toNativeSeparators(in.filePath(name));
            // mkpath creates the x and y subfolders before the picture is written into them.
            QDir().mkpath(QFileInfo(path).absolutePath());
            QVERIFY(makePicture(path, w, h, seed++));
            sources << path;
        }
        // A photo stored sideways: both ways turn it upright.
        const QString turned = QDir::toNativeSeparators(in.filePath("turned.jpg"));
        // A fixture file stands in for the sideways photo, so both paths must apply the same
        // orientation handling.
        QVERIFY(QFile::copy(fixturesFolder() + "/orientation/orientation-6.jpg", turned));
        sources << turned;
        // TIFF, WebP, HEIC and JPEG XL sources, which the "その他" list routes.
        for (const char* name : {"tiff-rgb-tiled-zip-quadrants.tif", "webp-lossy-quadrants.webp", "heif-quadrants.heic",
                                 "jxl-lossy-quadrants.jxl"}) {
            const QString path = QDir::toNativeSeparators(in.filePath(QString::fromLatin1(name)));
            QVERIFY(QFile::copy(fixturesFolder() + "/formats/" + QString::fromLatin1(name), path));
            sources << path;
        }
        // Photos with a Display P3 and an Adobe RGB profile: turned into sRGB, or not, alike.
        for (const char* name : {"colour-display-p3.jpg", "colour-adobe-rgb.jpg"}) {
            const QString path = QDir::toNativeSeparators(in.filePath(QString::fromLatin1(name)));
            QVERIFY(QFile::copy(fixturesFolder() + "/colour/" + QString::fromLatin1(name), path));
            sources << path;
        }
        // Sources of a day long past, so that an output keeping its source's time shows it.
        for (const QString& source : sources)
            std::filesystem::last_write_time(std::filesystem::path(source.toStdU16String()),
                                             std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(1234567890))));
        // Both destinations get the same occupied names, cat.png and cat.jpg, so renaming on
        // collision happens alike on both sides.
        QTemporaryDir windowOut, cliOut;
        for (const QTemporaryDir* out : {&windowOut, &cliOut})
            for (const char* taken : {"cat.png", "cat.jpg"})
                QVERIFY(writeFile(out->filePath(QString::fromLatin1(taken)), "taken"));

        // Through the windows.
        Desktop d;
        STEP(d.start());
        STEP(d.drop(sources));
        STEP(d.openSettings());
        BatchSettingsDialog& s = d.settings();
        STEP(Desktop::choose(bmpTargetList(s), formats.bmpTo));
        STEP(Desktop::choose(jpegTargetList(s), formats.jpegTo));
        STEP(Desktop::choose(pngTargetList(s), formats.pngTo));
        STEP(Desktop::choose(otherTargetList(s), formats.otherTo));
        // The slider is set directly, without STEP, and its value reaches the conversion.
        qualitySlider(s)->setValue(formats.quality);
        if (formats.progressive)
            STEP(Desktop::click(progressiveBox(s)));
        STEP(Desktop::click(pngModeButtons(s)[std::size_t(formats.pngLevel)]));
        // The rename choice matches "--on-existing rename" below.
        STEP(Desktop::click(renameButton(s)));
        // The sRGB box is clicked only to turn it off, which pairs with "--colour keep" on the
        // command line.
        if (!srgb)
            STEP(Desktop::click(srgbBox(s)));
        if (formats.maxSizeK) {
            STEP(Desktop::click(sizeLimitBox(s)));
            sizeLimitField(s)->setValue(formats.maxSizeK);
        }
        if (formats.keepDates)
            STEP(Desktop::click(keepDatesBox(s)));
        if (formats.stripLocation)
            STEP(Desktop::click(stripLocationBox(s)));
        // The start number is set only together with a template, as with --start below.
        if (!formats.nameTemplate.isEmpty()) {
            nameEdit(s)->setText(formats.nameTemplate);
            startBox(s)->setValue(formats.start);
        }
        if (!resize.isEmpty()) {
            // Only the first comma section is parsed into the size boxes. For "40,24x,x12", the
            // boxes get "40" and the more-sizes field gets "24x,x12"; for a single size,
            // section(',', 1) is empty.
            const std::optional<ResizeSettings> r = parseResizeGeometry(geometry.section(',', 0, 0));
            QVERIFY(r);
            moreSizesEdit(s)->setText(geometry.section(',', 1));
            // The mode's enum value doubles as the row index in the resize mode list.
            resizeModeList(s)->setCurrentIndex(int(r->mode));
            resizeWidthBox(s)->setValue(r->width);
            resizeHeightBox(s)->setValue(r->height);
            resizePercentBox(s)->setValue(r->percent);
            if (fill) {
                STEP(Desktop::click(fillBox(s)));
                anchorList(s)->setCurrentIndex(anchorIndex);
            }
        }
        STEP(d.destination(QDir::toNativeSeparators(windowOut.path())));
        EffectOptions o;
        // filterWith sets the filter through its dialog and returns the options it ended with.
        // Those same values feed the --edge-*, --mosaic-*, --bright-amount and --darker arguments,
        // so both paths filter alike.
        STEP(o = d.filterWith(filter, variant));
        STEP(d.closeSettings());
        STEP(d.convert());
        // A run with no failures shows only the success message.
        QCOMPARE(d.prompts().messages(), QStringList{"変換は正常に終了しました。"});

        // Through the command line, two files at once.
        QStringList arguments{"--jobs", "2", "--filter", filterName(filter), "--bmp-to", formatWord(formats.bmpTo),
                              "--jpeg-to", formatWord(formats.jpegTo), "--png-to", formatWord(formats.pngTo),
                              "--other-to", formatWord(formats.otherTo), "--quality", QString::number(formats.quality),
                              "--png-level", QString::number(formats.pngLevel), "--on-existing", "rename",
                              "--dest", cliOut.path(),
                              "--edge-threshold", QString::number(o.EdgeThreshold), "--edge-line", hexColour(o.EdgeLineColor),
                              "--edge-back", hexColour(o.EdgeBackColor), "--mosaic-size", QString::number(o.MosaicSize),
                              "--mosaic-style", QString::number(o.MosaicStyle), "--bright-amount", QString::number(o.BrightAmount)};
        if (formats.progressive)
            arguments << "--progressive";
        if (formats.maxSizeK)
            arguments << "--max-size" << QStringLiteral("%1K").arg(formats.maxSizeK);
        if (formats.keepDates)
            arguments << "--keep-dates";
        if (formats.stripLocation)
            arguments << "--strip-location";
        if (!formats.nameTemplate.isEmpty())
            arguments << "--name" << formats.nameTemplate << "--start" << QString::number(formats.start);
        // Only the geometry follows --resize; "fill" and the anchor go as --fill and --anchor.
        if (!resize.isEmpty())
            arguments << "--resize" << geometry;
        if (fill)
            arguments << "--fill" << "--anchor" << anchor;
        if (o.BrightDarker)
            arguments << "--darker";
        if (!srgb)
            arguments << "--colour" << "keep";
        ProgramFolder cliProgram;
        QString report, errors;
        QTextStream out(&report), err(&errors);
        // The sources are appended after the options, and the run must exit with 0.
        QCOMPARE(runConvertCli(arguments + sources, cliProgram.dir.path(), {out, err, false}), 0);
        out.flush();
        // The report is printed in the failure message so the offending line is visible.
        QVERIFY2(!report.contains("FAIL") && !report.contains("SKIP"), qPrintable(report));

        const QStringList names = filesIn(windowOut.path());
        // There are thirteen sources: six made, the turned photo, four format fixtures and two
        // colour photos. With "40,24x,x12" there are two commas, so 2 + 13 × 3 = 41 files; with no
        // resize, count(',') is 0, giving 15.
        QCOMPARE(names.size(), 2 + 13 * int(geometry.count(',') + 1)); // two taken names and thirteen outputs a size
        QCOMPARE(filesIn(cliOut.path()), names);
        for (const QString& name : names)
            QVERIFY2(fileContents(windowOut.filePath(name)) == fileContents(cliOut.filePath(name)), qPrintable(name));
        // Every output except the two pre-existing files must carry the source time set above.
        if (formats.keepDates)
            for (const QString& name : names)
                if (name != "cat.png" && name != "cat.jpg")
                    QCOMPARE(QFileInfo(windowOut.filePath(name)).lastModified().toSecsSinceEpoch(), qint64(1234567890));
    }

    // A preset saved and chosen in the settings dialog, and the same preset named to quirn-convert.
    void presetWritesTheSameBytesBothWays()
    {
        QTemporaryDir in, windowOut, cliOut;
        QStringList sources;
        const QList<std::tuple<QString, int, int>> made{{"cat.bmp", 61, 47}, {"j.jpg", 50, 38}, {"写真.png", 45, 52}};
        int seed = 1;
        for (const auto& [name, w, h] : made) {
            sources << QDir::toNativeSeparators(in.filePath(name));
            QVERIFY(makePicture(sources.last(), w, h, seed++));
        }
        // The preset name has leading and trailing spaces, brackets, '=' and ';', all characters
        // with meaning in INI syntax. It must survive being saved and read back by both paths.
        const QString name = QStringLiteral(" 共有用 [web]=; ");

        Desktop d;
        STEP(d.start());
        STEP(d.drop(sources));
        STEP(d.openSettings());
        BatchSettingsDialog& s = d.settings();
        STEP(Desktop::choose(bmpTargetList(s), "WebP"));
        STEP(Desktop::choose(jpegTargetList(s), "AVIF"));
        STEP(Desktop::choose(pngTargetList(s), "JPEG"));
        qualitySlider(s)->setValue(70);
        STEP(Desktop::choose(filterList(s), filterName(Filter::Sepia)));
        STEP(Desktop::click(renameButton(s)));
        resizeModeList(s)->setCurrentIndex(int(ResizeMode::Box));
        resizeWidthBox(s)->setValue(30);
        resizeHeightBox(s)->setValue(30);
        STEP(Desktop::click(fillBox(s)));
        anchorList(s)->setCurrentIndex(int(Anchor::Top));
        // With {n:02} starting at 7, the three sources are numbered 07, 08 and 09 in list order,
        // as the name check below expects.
        nameEdit(s)->setText("{name}_{n:02}_{w}x{h}");
        startBox(s)->setValue(7);
        STEP(d.destination(QDir::toNativeSeparators(windowOut.path())));
        // The name is queued before the save button is clicked, so the name prompt that the button
        // opens receives it.
        d.prompts().answerText(name);
        STEP(Desktop::click(savePresetButton(s)));
        // Everything back to the defaults, then the preset chosen.
        STEP(Desktop::click(defaultsButton(s)));
        STEP(Desktop::choose(presetList(s), name));
        // Setting the choice from code does not emit QComboBox::textActivated, so it is emitted by
        // hand to make the dialog load the preset.
        emit presetList(s)->textActivated(name); // as a choice in the open list does
        STEP(d.closeSettings());
        STEP(d.convert());
        QCOMPARE(d.prompts().messages(), QStringList{"変換は正常に終了しました。"});

        // The terminal reads the same quirn.ini, the destination given over the preset's.
        ProgramFolder cliProgram;
        // The session's quirn.ini, which now holds the preset, is copied into the command-line
        // program's folder, where runConvertCli reads it.
        QVERIFY(QFile::copy(extraSettingsLocation(d.session.env.dir.path()).writePath, cliProgram.path("quirn.ini")));
        QString report, errors;
        QTextStream out(&report), err(&errors);
        // The --dest given after --preset takes the place of the destination stored in the preset.
        QCOMPARE(runConvertCli(QStringList{"--jobs", "2", "--preset", name, "--dest", cliOut.path()} + sources,
                               cliProgram.dir.path(), {out, err, false}),
                 0);
        out.flush();
        QVERIFY2(!report.contains("FAIL") && !report.contains("SKIP"), qPrintable(report));

        const QStringList names = filesIn(windowOut.path());
        // BMP became WebP, JPEG became AVIF and PNG became JPEG, each boxed to 30x30 and numbered
        // from 07.
        QCOMPARE(names, (QStringList{"cat_07_30x30.webp", "j_08_30x30.avif", "写真_09_30x30.jpg"}));
        QCOMPARE(filesIn(cliOut.path()), names);
        for (const QString& file : names)
            QVERIFY2(fileContents(windowOut.filePath(file)) == fileContents(cliOut.filePath(file)), qPrintable(file));
    }
};

// QTEST_MAIN supplies main(), which creates the application object and runs every private slot as
// a test.
QTEST_MAIN(TestBothWays)
#include "tst_bothways.moc"
