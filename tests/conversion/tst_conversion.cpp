// tst_conversion.cpp — converting one entry: routing, output names, clash policy, deletion, failures.
#include <QtTest>

#include <QBuffer>

#include "conversion/configfile.h"
#include "conversion/conversion.h"
#include "effects/effects.h"
#include "effects/filtertable.h"
#include "imagefiles/bmpfile.h"
#include "imagefiles/codeclibrary.h"
#include "imagefiles/picturefiles.h"
#include "platform/files.h"
#include "bmpbuilder.h"
#include "testenv.h"

using namespace quirn;

namespace {

// Builds default BatchSettings and lets one lambda change the fields a test needs, so a test can
// hold its settings as a single const value built in one expression.
BatchSettings settingsWith(std::function<void(BatchSettings&)> change)
{
    BatchSettings s;
    change(s);
    return s;
}

// The picture as a BMP of the given kind: "topdown" 32 bits stored top-down, "rle8" its 8-bit
// version in literal runs, "alpha" 32 bits with an alpha mask and alpha varying along a row.
QByteArray bmpOf(const QImage& picture, const QString& kind)
{
    // The fields are filled step by step, and test::bmpBytes turns the finished layout into file
    // bytes. Width and height start from the picture; the branches below change the bit depth, the
    // compression, the masks and the sign of the height.
    test::BmpLayout s;
    s.width = picture.width();
    s.height = picture.height();
    // In this kind the height stays positive, so rows are stored bottom-up. That is why the loop
    // below runs y from height-1 down to 0.
    if (kind == "rle8") {
        // Qt picks the palette during conversion. Its colour table becomes the BMP palette, and
        // the scan-line bytes become the palette indices.
        const QImage indexed = picture.convertToFormat(QImage::Format_Indexed8);
        s.bitCount = 8;
        // Compression 1 is the BMP 8-bit run-length mode. Every run here is an absolute (literal)
        // run: a 0 escape byte, a count, then that many index bytes.
        s.compression = 1;
        s.palette = indexed.colorTable();
        for (int y = s.height - 1; y >= 0; --y) {
            // Each row is cut into chunks of at most 255 pixels, the largest count one byte holds.
            // For example, a 61-pixel row is one run of 61.
            for (int x = 0; x < s.width; x += 255) {
                const int count = std::min(255, s.width - x);
                // After the 0 escape, counts 0 to 2 are other commands (end of line, end of
                // bitmap, delta). A literal run therefore needs at least three pixels, which is
                // why the data rows skip widths under 3 for this kind.
                Q_ASSERT(count >= 3);
                s.pixels += char(0);
                s.pixels += char(count);
                s.pixels += QByteArray(reinterpret_cast<const char*>(indexed.constScanLine(y)) + x, count);
                // Absolute runs must end on a two-byte boundary, so an odd count gets one pad
                // byte. A 61-pixel run takes 2 + 61 + 1 = 64 bytes.
                if (count % 2)
                    s.pixels += char(0);
            }
            // The escape 0,0 ends the row.
            s.pixels += QByteArray("\0\0", 2);
        }
        // The escape 0,1 ends the bitmap after the last row.
        s.pixels += QByteArray("\0\1", 2);
        return test::bmpBytes(s);
    }
    s.bitCount = 32;
    const bool alpha = kind == "alpha";
    if (alpha) {
        // Compression 3 means the pixel layout is given by bit masks. The 124-byte info header has
        // room for all four masks, including the alpha mask in the top byte.
        s.compression = 3;
        s.infoBytes = 124;
        s.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    } else {
        // A negative height marks a top-down BMP, so file row y is picture row y without flipping.
        s.height = -s.height;
    }
    for (int y = 0; y < picture.height(); ++y) {
        // A bottom-up file stores the last picture row first. With height 4, file row 0 holds
        // picture row 3.
        const int stored = alpha ? picture.height() - 1 - y : y;
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, stored);
            // Alpha varies along the row and between rows, so the file has no single alpha value.
            // At x=2 and stored row 3, alpha is (8+3)&255 = 11. The top-down kind writes 0 in this
            // byte.
            const int a = alpha ? (x * 4 + stored) & 255 : 0;
            // BMP stores each 32-bit pixel as blue, green, red, then the fourth byte.
            s.pixels += char(qBlue(c));
            s.pixels += char(qGreen(c));
            s.pixels += char(qRed(c));
            s.pixels += char(a);
        }
    }
    return test::bmpBytes(s);
}

// Decodes a written file and converts it to RGB32. Comparisons then look at colours only and do
// not depend on the format the decoder chose.
QImage decoded(const QString& path)
{
    QImage image(path);
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestConversion : public QObject {
    Q_OBJECT
private slots:
    // Every later test converts through the codec library, so a failed load stops the run here.
    void initTestCase() { QVERIFY(CodecLibrary::instance().load(test::buildProgramFolder())); }

    void routing_data()
    {
        QTest::addColumn<QString>("source");
        // The setting is "field=value". The field names one of the four BatchSettings targets, and
        // the value is the word shown in the lists.
        QTest::addColumn<QString>("setting"); // field=value
        QTest::addColumn<int>("writer");
        QTest::addColumn<QString>("extension");
        // Turns one row into typed columns. The Writer enum goes in as int, so the column type
        // stays a plain registered type.
        auto row = [](const char* name, const char* source, const char* setting, Writer w, const char* ext) {
            QTest::newRow(name) << QString::fromUtf8(source) << QString::fromUtf8(setting) << int(w) << QString::fromUtf8(ext);
        };
        row("BMP to JPEG", "a/cat.bmp", "BmpTo=JPEG", Writer::Jpeg, ".jpg");
        row("BMP to PNG", "a/cat.BMP", "BmpTo=PNG", Writer::Png, ".png");
        // A BMP source has no BMP target. That setting routes to no writer and gives an empty
        // extension.
        row("BMP never BMP", "a/cat.bmp", "BmpTo=BMP", Writer::None, "");
        // The recompress word keeps the source's own format. A JPEG goes back to JPEG, and the
        // extension is lower-case ".jpg" whatever case the source used.
        row("JPG recompress", "a/cat.JPG", "JpegTo=再圧縮", Writer::Jpeg, ".jpg");
        row("JPG to BMP", "a/cat.jpg", "JpegTo=BMP", Writer::Bmp, ".bmp");
        row("JPG to PNG", "a/cat.jpg", "JpegTo=PNG", Writer::Png, ".png");
        row("PNG recompress", "a/cat.png", "PngTo=再圧縮", Writer::Png, ".png");
        row("PNG to BMP", "a/cat.png", "PngTo=BMP", Writer::Bmp, ".bmp");
        row("PNG to JPEG", "a/cat.png", "PngTo=JPEG", Writer::Jpeg, ".jpg");
        row("GIF to BMP", "a/cat.gif", "OtherTo=BMP", Writer::Bmp, ".bmp");
        row("ICO to JPEG", "a/cat.ico", "OtherTo=JPEG", Writer::Jpeg, ".jpg");
        row("GIF to PNG", "a/cat.gif", "OtherTo=PNG", Writer::Png, ".png");
        // .jpeg, .JPE and .jfif all count as the JPEG group. Extensions are matched without regard
        // to case.
        row(".jpeg is JPEG", "a/cat.jpeg", "JpegTo=BMP", Writer::Bmp, ".bmp");
        row(".JPE is JPEG", "a/cat.JPE", "JpegTo=再圧縮", Writer::Jpeg, ".jpg");
        row(".jfif is JPEG", "a/cat.jfif", "JpegTo=PNG", Writer::Png, ".png");
        // TIFF, WebP, HEIC/HEIF, AVIF and JXL sources all fall in the Other group and follow
        // OtherTo.
        row(".tif is other", "a/cat.tif", "OtherTo=BMP", Writer::Bmp, ".bmp");
        row(".TIFF is other", "a/cat.TIFF", "OtherTo=JPEG", Writer::Jpeg, ".jpg");
        row(".webp is other", "a/cat.webp", "OtherTo=PNG", Writer::Png, ".png");
        row(".heic is other", "a/cat.heic", "OtherTo=AVIF", Writer::Avif, ".avif");
        row(".Hif is other", "a/cat.Hif", "OtherTo=WebP", Writer::WebP, ".webp");
        row(".heif is other", "a/cat.heif", "OtherTo=JPEG", Writer::Jpeg, ".jpg");
        row(".avif is other", "a/cat.avif", "OtherTo=AVIF", Writer::Avif, ".avif");
        row("BMP to WebP", "a/cat.bmp", "BmpTo=WebP", Writer::WebP, ".webp");
        row("JPEG to AVIF", "a/cat.jpeg", "JpegTo=AVIF", Writer::Avif, ".avif");
        row("PNG to WebP", "a/cat.png", "PngTo=WebP", Writer::WebP, ".webp");
        row(".JXL is other", "a/cat.JXL", "OtherTo=PNG", Writer::Png, ".png");
        row("BMP to JPEG XL", "a/cat.bmp", "BmpTo=JPEG XL", Writer::Jxl, ".jxl");
        row("JPEG XL to JPEG XL", "a/cat.jxl", "OtherTo=JPEG XL", Writer::Jxl, ".jxl");
        // An extension that belongs to no group gives no writer, even though OtherTo is set.
        row("unknown extension", "a/cat.xyz", "OtherTo=BMP", Writer::None, "");
        // Only a real extension names a type: "catjpg" is no JPEG (it once gave "a/ca.png").
        row("no dot, no type", "a/catjpg", "JpegTo=PNG", Writer::None, "");
        // The dot and "jpg" belong to the folder name, not the file name, so the file has no
        // extension and no type.
        row("dot in folder only", "a.jpg/cat", "JpegTo=PNG", Writer::None, "");
    }
    void routing()
    {
        QFETCH(QString, source);
        QFETCH(QString, setting);
        QFETCH(int, writer);
        QFETCH(QString, extension);
        // section(…, 1) keeps everything after the first '='. A value with a space, such as "JPEG
        // XL", stays whole.
        const QString field = setting.section(QLatin1Char('='), 0, 0), value = setting.section(QLatin1Char('='), 1);
        BatchSettings s;
        // The value is a word of the lists, as the windows show it.
        if (field == QLatin1String("BmpTo")) s.BmpTo = *targetNamed(value, SourceGroup::Bmp);
        if (field == QLatin1String("JpegTo")) s.JpegTo = *targetNamed(value, SourceGroup::Jpeg);
        if (field == QLatin1String("PngTo")) s.PngTo = *targetNamed(value, SourceGroup::Png);
        if (field == QLatin1String("OtherTo")) s.OtherTo = *targetNamed(value, SourceGroup::Other);
        // routeFor takes both the writer and the output extension from the source path and the
        // settings. No file is touched.
        const Route route = routeFor(source, s);
        QCOMPARE(int(route.writer), writer);
        QCOMPARE(route.extension, extension);
    }

    void baseNames_data()
    {
        QTest::addColumn<bool>("sameFolder");
        QTest::addColumn<QString>("dest");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        // With SameFolder the base name sits next to the source. The destination folder is
        // ignored, and the base name has no extension.
        QTest::newRow("same folder") << true << "" << "/in/cat.bmp" << "cat.bmp" << "/in/cat";
        // The destination is joined with exactly one separator, whether or not it already ends
        // with one.
        QTest::newRow("dest without separator") << false << "/out" << "/in/cat.bmp" << "cat.bmp" << "/out/cat";
        QTest::newRow("dest with separator") << false << "/out/" << "/in/cat.bmp" << "cat.bmp" << "/out/cat";
        // The name comes from the title, not from the source path: title "dog.bmp" gives
        // "/out/dog" though the source is cat.bmp.
        QTest::newRow("title not path") << false << "/out" << "/in/cat.bmp" << "dog.bmp" << "/out/dog";
        // A title that is only an extension leaves an empty stem, and the result is an empty
        // string instead of a path.
        QTest::newRow("title too short") << false << "/out" << "/in/cat.bmp" << ".bmp" << "";
        // A known extension is removed whole, even when it is longer than four characters, as
        // ".jpeg" and ".tiff" are.
        QTest::newRow("jpeg drops its whole extension") << true << "" << "/in/photo.jpeg" << "photo.jpeg" << "/in/photo";
        QTest::newRow("title's JFIF in capitals") << false << "/out" << "/in/a.jfif" << "photo.JFIF" << "/out/photo";
        QTest::newRow("tiff") << true << "" << "/in/scan.tiff" << "scan.tiff" << "/in/scan";
        QTest::newRow("heic") << false << "/out" << "/in/IMG_0001.HEIC" << "IMG_0001.HEIC" << "/out/IMG_0001";
        // Only the last extension is removed: "a.b.webp" keeps "a.b".
        QTest::newRow("two dots") << true << "" << "/in/a.b.webp" << "a.b.webp" << "/in/a.b";
        // An extension that belongs to no group still loses four characters: "cat.xyz" becomes
        // "cat".
        QTest::newRow("unknown extension loses four") << true << "" << "/in/cat.xyz" << "cat.xyz" << "/in/cat";
        QTest::newRow("only an extension") << false << "/out" << "/in/x.webp" << ".webp" << "";
    }
    void baseNames()
    {
        QFETCH(bool, sameFolder);
        QFETCH(QString, dest);
        QFETCH(QString, source);
        QFETCH(QString, title);
        QFETCH(QString, expected);
        BatchSettings s;
        s.SameFolder = sameFolder;
        s.DestFolder = dest;
        QCOMPARE(baseNameFor(source, title, s), expected);
    }

    void numberedCandidates()
    {
        // The number is padded with zeros to three digits and comes after "_quirn", before the
        // extension.
        QCOMPARE(numberedName("/p/cat", 0, ".jpg"), QStringLiteral("/p/cat_quirn000.jpg"));
        QCOMPARE(numberedName("/p/cat", 10, ".jpg"), QStringLiteral("/p/cat_quirn010.jpg"));
        QCOMPARE(numberedName("/p/cat", 100, ".jpg"), QStringLiteral("/p/cat_quirn100.jpg"));
        // At 1000 the number grows to four digits; nothing is cut off.
        QCOMPARE(numberedName("/p/cat", 1000, ".jpg"), QStringLiteral("/p/cat_quirn1000.jpg"));
    }

    void clashPolicy_data()
    {
        QTest::addColumn<int>("policy");
        QTest::addColumn<QStringList>("present");
        // Each name in "present" is made first, with the 3-byte content "old". The expected column
        // is the output file name, or empty when the policy skips.
        QTest::addColumn<QString>("expected"); // empty: skipped
        const int rename = int(ExistingPolicy::Rename);
        // Rename tries the plain name first. A numbered name that is already there does not matter
        // while the plain name is free.
        QTest::newRow("plain absent, numbered present") << rename << QStringList{"cat_quirn000.bmp"} << "cat.bmp";
        // After the plain name, Rename takes the lowest free number from 000 upward, so 000 and
        // 001 in place give 002.
        QTest::newRow("000 and 001 present") << rename << QStringList{"cat.bmp", "cat_quirn000.bmp", "cat_quirn001.bmp"} << "cat_quirn002.bmp";
        // Numbers are tried in order from 000, so a free 000 is used even though 001 exists.
        QTest::newRow("gap at 000 filled first") << rename << QStringList{"cat.bmp", "cat_quirn001.bmp"} << "cat_quirn000.bmp";
        QTest::newRow("overwrite") << int(ExistingPolicy::Overwrite) << QStringList{"cat.bmp"} << "cat.bmp";
        QTest::newRow("skip") << int(ExistingPolicy::Skip) << QStringList{"cat.bmp"} << "";
    }
    void clashPolicy()
    {
        QFETCH(int, policy);
        QFETCH(QStringList, present);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString source = dir.filePath("cat.jpg");
        // The test writes a real 6x4 JPEG, so each row that converts decodes to that size.
        QVERIFY(test::writeImage(test::patternImage(6, 4), source, "JPG"));
        for (const QString& name : present)
            QVERIFY(replaceFile(dir.filePath(name), "old"));
        const BatchSettings s = settingsWith([&](BatchSettings& b) {
            b.JpegTo = Target::Bmp;
            b.OnExisting = ExistingPolicy(policy);
            // Deletion is on in every row. A written output removes the source, and a skip must
            // keep it.
            b.DeleteSource = true;
        });
        Canvas canvas;
        const ConversionResult r = convertFile(canvas, source, "cat.jpg", s, EffectOptions{});
        if (expected.isEmpty()) {
            QCOMPARE(r.outcome, Outcome::Skipped);
            QVERIFY(fileExists(source)); // skip keeps the source even with deletion on
            // The existing cat.bmp still holds its 3-byte "old" content, so a skip leaves the
            // clash target untouched too.
            QCOMPARE(QFile(dir.filePath("cat.bmp")).size(), 3);
        } else {
            QCOMPARE(r.outcome, Outcome::Written);
            QCOMPARE(r.outputPath, dir.filePath(expected));
            QCOMPARE(decoded(r.outputPath).size(), QSize(6, 4));
            // Only after a successful write is the source deleted.
            QVERIFY(!fileExists(source));
        }
    }

    // The clash test counts every file already there: a hidden output (a name starting with a dot)
    // is never written over unasked, its numbered names skip hidden files, and a hidden output that
    // was just written counts as written.
    void clashWithHiddenOutputs_data()
    {
        QTest::addColumn<QString>("stem");
        // When present is true, both stem.bmp and stem_quirn000.bmp are made. Rename then has to
        // reach 001.
        QTest::addColumn<bool>("present"); // the output and its first numbered name are there
        QTest::addColumn<int>("policy");
        QTest::addColumn<QString>("expected"); // empty: skipped
        // Pairs each policy with its row-name word, so each stem gets one absent row and one
        // present row for each of the three policies.
        const struct {
            const char* name;
            ExistingPolicy policy;
        } policies[] = {{"overwrite", ExistingPolicy::Overwrite}, {"rename", ExistingPolicy::Rename}, {"skip", ExistingPolicy::Skip}};
        // ".cat" gives hidden names (".cat.bmp", ".cat_quirn000.bmp"). These rows expect exactly
        // the same results as the plain stem.
        for (const char* stem : {"cat", ".cat"}) {
            const QString s = QString::fromLatin1(stem);
            const char* kind = stem[0] == '.' ? "present and hidden" : "present";
            for (const auto& p : policies) {
                // With nothing in the way, every policy writes the plain name.
                QTest::addRow("%s, absent, %s", stem, p.name) << s << false << int(p.policy) << s + ".bmp";
                // With both names present: Overwrite takes the plain name, Rename skips 000 to
                // 001, and Skip expects nothing.
                const QString expected = p.policy == ExistingPolicy::Overwrite ? s + ".bmp"
                                         : p.policy == ExistingPolicy::Rename  ? s + "_quirn001.bmp"
                                                                               : QString();
                QTest::addRow("%s, %s", kind, p.name) << s << true << int(p.policy) << expected;
            }
        }
    }
    void clashWithHiddenOutputs()
    {
        QFETCH(QString, stem);
        QFETCH(bool, present);
        QFETCH(int, policy);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString source = dir.filePath(stem + ".jpg");
        QVERIFY(test::writeImage(test::patternImage(6, 4), source, "JPG"));
        const QStringList existing{stem + ".bmp", stem + "_quirn000.bmp"};
        if (present)
            for (const QString& name : existing)
                QVERIFY(test::writeFile(dir.filePath(name), "old"));
        const BatchSettings s = settingsWith([&](BatchSettings& b) {
            b.JpegTo = Target::Bmp;
            b.OnExisting = ExistingPolicy(policy);
        });
        Canvas canvas;
        // fileTitle takes the title from the path. For ".cat.jpg" that title starts with a dot,
        // which makes the output hidden.
        const ConversionResult r = convertFile(canvas, source, fileTitle(source), s, EffectOptions{});
        if (expected.isEmpty()) {
            QCOMPARE(r.outcome, Outcome::Skipped);
        } else {
            QCOMPARE(r.outcome, Outcome::Written);
            QCOMPARE(r.outputPath, dir.filePath(expected));
            QCOMPARE(decoded(r.outputPath).size(), QSize(6, 4));
        }
        // Whatever was not the output must still hold "old". Overwrite may change only the plain
        // name, and Rename and Skip may change nothing.
        if (present)
            for (const QString& name : existing)
                if (name != expected)
                    QCOMPARE(test::fileContents(dir.filePath(name)), QByteArray("old"));
    }

    void filterMatchesDirectCall_data()
    {
        QTest::addColumn<Filter>("filter");
        // One row for each entry of filterTable, named by its terminal name. A filter added to the
        // table is tested without further changes here.
        for (const FilterRow& row : filterTable())
            QTest::newRow(row.terminalName) << row.filter;
    }
    void filterMatchesDirectCall()
    {
        QFETCH(Filter, filter);
        QTemporaryDir dir;
        const QImage picture = test::patternImage(23, 17);
        const QString source = dir.filePath("p.gif");
        QVERIFY(test::writeImage(picture, dir.filePath("p.bmp"), "BMP"));
        // The file holds BMP bytes but has a ".gif" name. Conversion routes by the name (the Other
        // group) and has to read the content as BMP.
        QVERIFY(QFile::rename(dir.filePath("p.bmp"), source)); // BMP content, routed as "other"
        EffectOptions options;
        options.MosaicSize = 3;
        // The reference is the picture filtered directly. A 1x1 canvas with autoSize takes the
        // picture's size when the picture is set.
        Canvas expected(1, 1);
        expected.setAutoSize(true);
        expected.setPicture(picture);
        applyFilter(filter, expected, options);

        Canvas canvas;
        // Only the filter changes from the default settings. Options, including MosaicSize 3, are
        // the same ones the reference used.
        const ConversionResult r = convertFile(canvas, source, "p.gif", settingsWith([&](BatchSettings& b) { b.Filter = filter; }), options);
        QCOMPARE(r.outcome, Outcome::Written);
        // The decoded output must equal the directly filtered canvas pixel for pixel.
        QCOMPARE(decoded(r.outputPath), expected.constImage());
    }

    // Whether a file is converted strip by strip or as a whole picture, the output is the same, byte
    // for byte: the whole picture loaded, filtered and written with the batch conversion's encoder
    // settings. Sources the strips cannot take (transparency, compressed BMP) take the whole-picture
    // way. Every filter streams, those reading neighbouring rows too: sizes from one pixel up, strips
    // (16 rows) ending inside mosaic tiles and circles, pictures smaller than a tile or one strip.
    void stripsGiveTheWholePicturesBytes_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("output");
        QTest::addColumn<Filter>("filter");
        QTest::addColumn<int>("mosaicSize");
        QTest::addColumn<int>("mosaicStyle");
        QTest::addColumn<QSize>("size");
        // streams is the expected value of ConversionResult::streamed, the way the conversion has
        // to take for that source.
        QTest::addColumn<bool>("streams");
        const QStringList sources = {"baseline.jpg", "progressive.jpg", "gray.jpg", "rgb.png", "gray.png",
                                     "palette.png", "alpha.png", "picture.bmp", "topdown.bmp", "rle8.bmp",
                                     "alpha.bmp"};
        // BMP outputs come from JPEG and PNG sources only: a BMP source has no BMP target.
        const QStringList outputs = {"jpeg q80", "jpeg q95 progressive", "png standard", "png speed", "png ratio", "bmp"};
        // Mosaic size and style default to 2 and 1. Only the mosaic rows set them, and other
        // filters carry them unused.
        struct FilterCase {
            const char* label;
            Filter filter;
            int mosaicSize = 2;
            int mosaicStyle = 1;
        };
        const FilterCase filters[] = {
            {"none", Filter::None},
            {"grayscale", Filter::Gray},
            {"edge", Filter::Edge},
            {"emboss", Filter::Emboss},
            {"mosaic s2", Filter::Mosaic},
            {"mosaic s6 block", Filter::Mosaic, 6, 2},
            {"mosaic s11 circle", Filter::Mosaic, 11, 3},
        };
        // 61x43: three strips, the last one short; the others with the two outputs below only.
        const QSize sizes[] = {{61, 43}, {1, 1}, {1, 40}, {40, 1}, {7, 16}, {9, 17}, {13, 33}};
        for (const QString& source : sources)
            for (const QSize& size : sizes) {
                // The 8-bit run-length BMP needs at least three pixels a row; it never streams anyway.
                if (source == "rle8.bmp" && size.width() < 3)
                    continue;
                for (const QString& output : outputs) {
                    // Sizes other than 61x43 run only with "jpeg q80" and "png speed". That keeps
                    // the row count down while every source and filter still meets every size.
                    if (size != QSize(61, 43) && output != "jpeg q80" && output != "png speed")
                        continue;
                    if (output == "bmp" && source.endsWith(".bmp"))
                        continue;
                    for (const FilterCase& f : filters) {
                        // Alpha sources and the run-length BMP must take the whole-picture way.
                        // Every other source must stream.
                        const bool streams = !source.startsWith("alpha") && source != "rle8.bmp";
                        QTest::addRow("%s %dx%d to %s, %s", qPrintable(source), size.width(), size.height(),
                                      qPrintable(output), f.label)
                            << source << output << f.filter << f.mosaicSize << f.mosaicStyle << size << streams;
                    }
                }
            }
    }
    void stripsGiveTheWholePicturesBytes()
    {
        QFETCH(QString, source);
        QFETCH(QString, output);
        QFETCH(Filter, filter);
        QFETCH(int, mosaicSize);
        QFETCH(int, mosaicStyle);
        QFETCH(QSize, size);
        QFETCH(bool, streams);
        QTemporaryDir dir;
        // Soft colours so that filters change every pixel.
        const int w = size.width(), h = size.height();
        QImage picture = test::patternImage(w, h);
        const QString path = dir.filePath(source);
        if (source == "baseline.jpg") {
            QVERIFY(test::writeImage(picture, path, "JPG"));
        } else if (source == "progressive.jpg") {
            Canvas c(1, 1);
            c.setAutoSize(true);
            c.setPicture(picture);
            // The codec library writes this JPEG itself. The last argument makes it progressive,
            // and a status of 0 is success.
            QCOMPARE(CodecLibrary::instance().DCSavetoJPEG(c, w, h, path, 85, true), 0);
        } else if (source == "gray.jpg") {
            QVERIFY(test::writeImage(picture.convertToFormat(QImage::Format_Grayscale8), path, "JPG"));
        } else if (source == "rgb.png" || source == "picture.bmp") {
            QVERIFY(test::writeImage(picture, path, source.endsWith("png") ? "PNG" : "BMP"));
        } else if (source == "gray.png") {
            QVERIFY(test::writeImage(picture.convertToFormat(QImage::Format_Grayscale8), path, "PNG"));
        } else if (source == "palette.png") {
            QVERIFY(test::writeImage(picture.convertToFormat(QImage::Format_Indexed8), path, "PNG"));
        } else if (source == "topdown.bmp" || source == "rle8.bmp" || source == "alpha.bmp") {
            // The source name before the dot ("topdown", "rle8", "alpha") is the kind that bmpOf
            // expects.
            QVERIFY(test::writeFile(path, bmpOf(picture, source.section('.', 0, 0))));
        } else if (source == "alpha.png") {
            QImage alpha = picture.convertToFormat(QImage::Format_ARGB32);
            for (int x = 0; x < alpha.width(); ++x)
                alpha.setPixel(x, std::min(5, h - 1), qRgba(10, 200, 30, x * 4));
            QVERIFY(test::writeImage(alpha, path, "PNG"));
        }

        BatchSettings s;
        const bool jpegOut = output.startsWith("jpeg");
        const bool bmpOut = output == "bmp";
        // Each output routes all three source groups to one format. For JPEG output, JPEG sources
        // recompress and PNG and BMP go to JPEG. For PNG output it is the reverse. For BMP output,
        // JPEG and PNG go to BMP.
        s.JpegTo = bmpOut ? Target::Bmp : jpegOut ? Target::Recompress : Target::Png;
        s.PngTo = bmpOut ? Target::Bmp : jpegOut ? Target::Jpeg : Target::Recompress;
        s.BmpTo = jpegOut ? Target::Jpeg : Target::Png;
        s.Quality = output.contains("q95") ? 95 : 80;
        s.Progressive = output.contains("progressive");
        // PNG level: "speed" is 1, "ratio" is 2, and "standard" is 0.
        s.PngLevel = output.endsWith("speed") ? 1 : output.endsWith("ratio") ? 2 : 0;
        s.Filter = filter;
        s.SameFolder = false;
        s.DestFolder = dir.path();
        // The reference goes into a subfolder. It cannot clash with the conversion's output in
        // dir, and the .tmp check below does not see it.
        QVERIFY(QDir(dir.path()).mkdir("expected"));

        EffectOptions options;
        // The same options reach the reference and the conversion, so any difference comes from
        // strips against the whole picture.
        options.EdgeThreshold = 300;
        options.MosaicSize = mosaicSize;
        options.MosaicStyle = mosaicStyle;
        // Circles whose samples all lie outside the picture are filled in the working canvas's colour.
        const ColorValue fill = RGB(12, 34, 56);
        Canvas whole;
        // The two canvases must share the fill colour. Otherwise, circle-mosaic tiles with every
        // sample outside the picture would differ.
        whole.setFillColor(fill);
        QVERIFY(loadOntoCanvas(whole, path));
        applyFilter(filter, whole, options);
        const QString expected = dir.filePath("expected/out");
        if (bmpOut) {
            // SavePicture writes the BMP reference from the whole canvas.
            QVERIFY(SavePicture(whole.constImage(), expected));
        } else {
            std::int32_t status = -1;
            // The reference encoder is opened with the settings' quality, progressive flag or PNG
            // level, so its bytes can match the conversion's.
            std::unique_ptr<CodecWriter> writer =
                jpegOut ? CodecWriter::openJpeg(expected, w, h, s.Quality, s.Progressive, false, &status)
                        : CodecWriter::openPng(expected, w, h, s.PngLevel, &status);
            QVERIFY(writer);
            // Each pass the writer asks for is fed every row, 0 to h, of the whole canvas. A
            // progressive JPEG may need more than one pass.
            for (int pass = 0; pass < writer->passes(); ++pass)
                QCOMPARE(writer->writeRows(whole.constImage(), 0, h), 0);
            QCOMPARE(writer->commit(), 0);
        }

        Canvas canvas;
        canvas.setFillColor(fill);
        const ConversionResult r = convertFile(canvas, path, source, s, options);
        QCOMPARE(r.outcome, Outcome::Written);
        // The conversion must report the way it took: strips where the source allows them, the
        // whole picture otherwise.
        QCOMPARE(r.streamed, streams);
        const QByteArray written = test::fileContents(r.outputPath), wanted = test::fileContents(expected);
        QVERIFY(written == wanted);
        // No ".tmp" file, hidden or not, is left in the output folder after the write.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files).filter(".tmp"), QStringList());
    }

    void pngSourceThroughFallback()
    {
        QTemporaryDir dir;
        const QImage picture = test::patternImage(9, 5);
        // PNG bytes under a JPG name. The JPEG reader cannot take them, so conversion has to fall
        // back to a reader that looks at the content.
        QVERIFY(test::writeImage(picture, dir.filePath("cat.jpg"), "PNG")); // PNG content under a JPG name
        Canvas canvas;
        const ConversionResult r = convertFile(canvas, dir.filePath("cat.jpg"), "cat.jpg",
                                               settingsWith([](BatchSettings& b) { b.JpegTo = Target::Bmp; }), {});
        QCOMPARE(r.outcome, Outcome::Written);
        // BMP output is lossless, so the decoded result must equal the source picture exactly.
        QCOMPARE(decoded(r.outputPath), picture);
    }

    // A failure says why where that is known: a picture over the size limit, an output the encoder
    // cannot take; other failures keep their plain reasons. %1 in a reason stands for the output path.
    void failureReasons_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("reason");
        const auto bmpHeader = [](int width, int height) {
            test::BmpLayout layout;
            layout.width = width;
            layout.height = height;
            // The header declares the size but no pixel data follows. The size check must refuse
            // the file before any pixels are read.
            return test::bmpBytes(layout); // the header alone: no pixels follow
        };
        const auto pngHeader = [](quint32 width, quint32 height) {
            // The PNG signature, then the IHDR chunk length 13 and its type.
            QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
            // Width and height are written as big-endian 32-bit values, as IHDR requires.
            for (quint32 v : {width, height})
                for (int shift = 24; shift >= 0; shift -= 8)
                    png += char((v >> shift) & 0xFF);
            // Bit depth 8, colour type 2 (truecolour), then compression, filter and interlace
            // method 0.
            png += QByteArray("\x08\x02\0\0\0", 5);
            return png + QByteArray(4, '\0'); // the CRC does not matter: the size alone refuses it
        };
        // This local bmpOf hides the file-level one. It writes a plain BMP through Qt.
        const auto bmpOf = [](const QImage& image) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "BMP");
            return bytes;
        };
        // R and W keep the rows short. Size and content failures are Unreadable, while an encoder
        // refusal is WriteFailed.
        const int R = int(Outcome::Unreadable), W = int(Outcome::WriteFailed);
        QTest::newRow("BMP over the size limit") << bmpHeader(20000, 20000) << "big.bmp" << R << "too large (20000 × 20000)";
        // A negative height (top-down) is reported as its absolute value: -9000 shows as 9000.
        QTest::newRow("top-down BMP over the size limit")
            << bmpHeader(30000, -9000) << "big.bmp" << R << "too large (30000 × 9000)";
        QTest::newRow("PNG over the size limit") << pngHeader(70000, 5000) << "big.png" << R << "too large (70000 × 5000)";
        QTest::newRow("not a picture") << QByteArray("plain text") << "text.bmp" << R << "not a picture that can be read";
        // The picture is read without trouble, but the JPEG encoder refuses that width. The
        // failure is a write failure, and its reason names the output path.
        QTest::newRow("too wide for JPEG")
            << bmpOf(test::patternImage(65501, 1)) << "wide.bmp" << W << "could not write %1: too large (65501 × 1)";
    }
    void failureReasons()
    {
        QFETCH(QByteArray, source);
        QFETCH(QString, name);
        QFETCH(int, outcome);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(test::writeFile(dir.filePath(name), source));
        Canvas canvas;
        // With default settings a BMP source gets a ".jpg" output, which is the path %1 stands for
        // in the reason.
        const ConversionResult r = convertFile(canvas, dir.filePath(name), name, BatchSettings{}, {});
        QCOMPARE(int(r.outcome), outcome);
        // name.chopped(4) removes ".bmp" or ".png" before ".jpg" is added: "wide.bmp" gives
        // "wide.jpg".
        QCOMPARE(r.reason, reason.arg(dir.filePath(name.chopped(4) + ".jpg")));
        // After any failure the folder, hidden files included, holds only the source. No partial
        // output or temporary file stays.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }

    void failuresWriteAndDeleteNothing_data()
    {
        QTest::addColumn<QString>("case_");
        QTest::addColumn<int>("outcome");
        // No file is written at all, so the source path does not exist.
        QTest::newRow("missing") << "missing" << int(Outcome::Missing);
        QTest::newRow("unreadable") << "text" << int(Outcome::Unreadable);
        // A folder with a picture name counts as a missing source, not an unreadable one.
        QTest::newRow("folder named like a picture") << "folder" << int(Outcome::Missing);
        QTest::newRow("no rule") << "unknown" << int(Outcome::NoRule);
        QTest::newRow("unwritable destination") << "nodest" << int(Outcome::WriteFailed);
    }
    void failuresWriteAndDeleteNothing()
    {
        QFETCH(QString, case_);
        QFETCH(int, outcome);
        QTemporaryDir dir;
        QString source = dir.filePath("cat.jpg");
        BatchSettings s;
        s.JpegTo = Target::Bmp;
        s.DeleteSource = true;
        if (case_ == "text")
            QVERIFY(replaceFile(source, "not a picture"));
        if (case_ == "folder")
            QVERIFY(QDir(dir.path()).mkdir("cat.jpg"));
        if (case_ == "unknown") {
            // The JPEG is valid, but ".pic" belongs to no group, so no rule applies and the file
            // is never read as a picture.
            source = dir.filePath("cat.pic"); // a JPEG under an extension no format has
            QVERIFY(test::writeImage(test::patternImage(4, 4), source, "JPG"));
        }
        if (case_ == "nodest") {
            QVERIFY(test::writeImage(test::patternImage(4, 4), source, "JPG"));
            s.SameFolder = false;
            // The destination folder does not exist, and the conversion must fail instead of
            // creating it.
            s.DestFolder = dir.filePath("no/such/folder");
        }
        // The folder is listed before converting, so the check after can show that nothing was
        // added or removed, even with deletion on.
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        Canvas canvas;
        const ConversionResult r = convertFile(canvas, source, fileTitle(source), s, {});
        QCOMPARE(int(r.outcome), outcome);
        QVERIFY(r.outputPath.isEmpty());
        // Deletion is on in every row, but no failure may remove the source.
        QVERIFY(!r.sourceDeleted);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }

    void recompressInPlaceKeepsTheOnlyCopy()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath("cat.jpg");
        QVERIFY(test::writeImage(test::patternImage(32, 32), source, "JPG"));
        // Keeps the original bytes so the last check can show that the file was rewritten.
        const QByteArray before = [&] { QFile f(source); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        BatchSettings s;
        s.JpegTo = Target::Recompress;
        s.DeleteSource = true;
        // Quality 10 is far from the default, so the rewritten file is certain to differ from the
        // original bytes.
        s.Quality = 10;
        Canvas canvas;
        const ConversionResult r = convertFile(canvas, source, "cat.jpg", s, {});
        QCOMPARE(r.outcome, Outcome::Written);
        // Recompressing with SameFolder writes back to the source's own path.
        QCOMPARE(r.outputPath, source);
        // Output and source are the same file, so deleting the source would delete the only copy.
        // It is reported as not deleted.
        QVERIFY(!r.sourceDeleted);
        QVERIFY(fileExists(source));
        QFile f(source);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll() != before); // rewritten at quality 10
    }

    void transparentGifComesOutWhite()
    {
        QTemporaryDir dir;
        QImage picture(4, 4, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        picture.setPixel(1, 1, qRgba(255, 0, 0, 255));
        QVERIFY(test::writeImage(picture, dir.filePath("t.png"), "PNG"));
        // A GIF writer is not always there; an ICO with the same pixels serves the same path.
        QVERIFY(test::writeImage(picture, dir.filePath("t.ico"), "ICO"));
        Canvas canvas;
        // With default settings the ICO goes through the Other group's target.
        const ConversionResult r = convertFile(canvas, dir.filePath("t.ico"), "t.ico", BatchSettings{}, {});
        QCOMPARE(r.outcome, Outcome::Written);
        const QImage out = decoded(r.outputPath);
        // Fully transparent pixels come out white, not black.
        QCOMPARE(out.pixel(0, 0), qRgb(255, 255, 255));
        // The opaque pixel keeps its colour exactly.
        QCOMPARE(out.pixel(1, 1), qRgb(255, 0, 0));
    }
};

// QTEST_MAIN makes the main() that runs the private slots in order, starting with initTestCase.
// Each slot with a _data partner runs once for each of its rows.
QTEST_MAIN(TestConversion)
#include "tst_conversion.moc"
