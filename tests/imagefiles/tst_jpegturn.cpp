// tst_jpegturn.cpp — JPEG turned and mirrored by moving its coded blocks: the pixels, the markers and EXIF after the turn, pictures not whole in blocks, and quirn-convert's --lossless-turn.
#include <QtTest>

#include <QBuffer>

#include "conversion/commandline.h"
#include "conversion/conversion.h"
#include "imagefiles/codeclibrary.h"
#include "imagefiles/jpegturn.h"
#include "imagefiles/picturefiles.h"
#include "jxlreference.h"
#include "metadatafixtures.h"
#include "platform/canvas.h"
#include "testenv.h"

using namespace quirn;

namespace {

// The picture as it looks upright: the stored pixels moved as EXIF orientation `orientation` says,
// pixel by pixel.
QImage uprightOf(const QImage& stored, int orientation)
{
    const int w = stored.width(), h = stored.height();
    const bool swaps = orientation >= 5;
    QImage out(swaps ? h : w, swaps ? w : h, QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            QPoint from;
            switch (orientation) {
            case 2: from = {w - 1 - x, y}; break;
            case 3: from = {w - 1 - x, h - 1 - y}; break;
            case 4: from = {x, h - 1 - y}; break;
            case 5: from = {y, x}; break;
            case 6: from = {y, h - 1 - x}; break;
            case 7: from = {w - 1 - y, h - 1 - x}; break;
            case 8: from = {w - 1 - y, x}; break;
            default: from = {x, y}; break;
            }
            out.setPixel(x, y, stored.pixel(from));
        }
    return out;
}

// A grey JPEG whose every 8 × 8 block is one level of its own: its decoded pixels are the same
// whichever way its blocks lie, so a turn without loss must match the turned decoding exactly.
QByteArray flatBlocksJpeg(int blocksAcross, int blocksDown)
{
    QImage grey(blocksAcross * 8, blocksDown * 8, QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            grey.scanLine(y)[x] = uchar(16 + ((y / 8) * blocksAcross + x / 8) * 200 / (blocksAcross * blocksDown));
    return test::encoded(grey, "JPG");
}

// A photo-like colour picture (4:2:0, as most cameras write), with detail in every block.
QImage photoLike(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7 + y * 3) % 256, (x * x / 5 + y) % 256, (y * y / 3 + x * 2) % 256));
    return image;
}

QImage decoded(const QByteArray& jpeg)
{
    QImage image;
    image.loadFromData(jpeg, "JPG");
    return image.convertToFormat(QImage::Format_RGB32);
}

// An EXIF block with the picture's size in IFD0 (ImageWidth, ImageLength) and in the Exif IFD
// (PixelXDimension, PixelYDimension), and its Orientation.
QByteArray exifWithSize(int width, int height, int orientation)
{
    test::TiffWriter t;
    t.data = QByteArray("II\x2A\0", 4);
    t.append(8, 4);
    const int exifIfd = 8 + 2 + 4 * 12 + 4;
    t.append(4, 2);
    t.entry(0x0100, 3, 1, std::uint32_t(width));
    t.entry(0x0101, 3, 1, std::uint32_t(height));
    t.entry(0x0112, 3, 1, std::uint32_t(orientation));
    t.entry(0x8769, 4, 1, std::uint32_t(exifIfd));
    t.append(0, 4);
    t.append(2, 2);
    t.entry(0xA002, 4, 1, std::uint32_t(width));
    t.entry(0xA003, 4, 1, std::uint32_t(height));
    t.append(0, 4);
    return t.data;
}

// `jpeg` with an XMP packet and a comment after its other markers.
QByteArray withXmpAndComment(const QByteArray& jpeg)
{
    const QByteArray xmp = QByteArray("http://ns.adobe.com/xap/1.0/\0", 29)
                           + "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
                             "<rdf:Description xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:format>image/jpeg</dc:format>"
                             "</rdf:Description></rdf:RDF></x:xmpmeta>";
    const QByteArray comment("a comment to keep");
    QByteArray markers("\xFF\xE1", 2);
    test::appendBig(markers, std::uint32_t(2 + xmp.size()), 2);
    markers += xmp;
    markers += QByteArray("\xFF\xFE", 2);
    test::appendBig(markers, std::uint32_t(2 + comment.size()), 2);
    markers += comment;
    return jpeg.left(2) + markers + jpeg.mid(2);
}

} // namespace

class TestJpegTurn : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(CodecLibrary::instance().load(test::buildProgramFolder())); }

    // Each orientation moves the blocks the way that turns the picture upright.
    void blocksMoved_data()
    {
        QTest::addColumn<int>("orientation");
        const char* names[] = {"", "", "mirrored", "upside down", "flipped", "transposed", "turned right",
                               "transverse", "turned left"};
        for (int orientation = 2; orientation <= 8; ++orientation)
            QTest::newRow(names[orientation]) << orientation;
    }
    void blocksMoved()
    {
        QFETCH(int, orientation);
        const QByteArray jpeg = flatBlocksJpeg(6, 4);
        const std::optional<TurnedJpeg> turned = turnJpegLosslessly(jpeg, orientation, PartialBlocks::Refuse);
        QVERIFY(turned);
        QVERIFY(!turned->trimmed);
        const QImage expected = uprightOf(decoded(jpeg), orientation);
        QCOMPARE(QSize(turned->width, turned->height), expected.size());
        QCOMPARE(decoded(turned->bytes), expected);
    }

    // A photo's blocks are only moved: turned one way and back, it decodes to exactly what it was,
    // where a decode and re-encode would have drifted.
    void turnedAndBackIsTheSame_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("back");
        QTest::newRow("mirrored twice") << 2 << 2;
        QTest::newRow("upside down twice") << 3 << 3;
        QTest::newRow("right, then left") << 6 << 8;
        QTest::newRow("transverse twice") << 7 << 7;
    }
    void turnedAndBackIsTheSame()
    {
        QFETCH(int, orientation);
        QFETCH(int, back);
        const QByteArray jpeg = test::encoded(photoLike(160, 96), "JPG"); // whole 16 × 16 blocks
        const std::optional<TurnedJpeg> there = turnJpegLosslessly(jpeg, orientation, PartialBlocks::Refuse);
        QVERIFY(there);
        const std::optional<TurnedJpeg> again = turnJpegLosslessly(there->bytes, back, PartialBlocks::Refuse);
        QVERIFY(again);
        QCOMPARE(decoded(again->bytes), decoded(jpeg));
    }

    // Every marker stays; the EXIF says Orientation 1 and gives the turned size.
    void markersKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("turned.jpg");
        const QByteArray jpeg = withXmpAndComment(
            test::jpegWithMetadata(photoLike(64, 48), exifWithSize(64, 48, 6), test::iccProfile("Quirn test profile")));
        const std::optional<TurnedJpeg> turned = turnJpegLosslessly(jpeg, 6, PartialBlocks::Refuse);
        QVERIFY(turned);
        QVERIFY(test::writeFile(path, turned->bytes));
        if (test::exifToolProgram().isEmpty())
            QSKIP("exiftool is not installed");
        const QJsonObject tags = test::exifTool(path);
        QCOMPARE(tags.value("Orientation").toInt(), 1);
        QCOMPARE(tags.value("ImageWidth").toInt(), 48); // the JPEG's own frame
        QCOMPARE(tags.value("ImageHeight").toInt(), 64);
        QCOMPARE(tags.value("ExifImageWidth").toInt(), 48);
        QCOMPARE(tags.value("ExifImageHeight").toInt(), 64);
        QCOMPARE(tags.value("ProfileDescription").toString(), QStringLiteral("Quirn test profile"));
        QCOMPARE(tags.value("Format").toString(), QStringLiteral("image/jpeg")); // the XMP packet
        QCOMPARE(tags.value("Comment").toString(), QStringLiteral("a comment to keep"));
    }

    // A 4:2:0 picture 40 × 24 is whole in 16-pixel blocks neither across nor down: a turn that moves
    // those edges keeps every pixel only by trimming them; a transpose moves none.
    void partialBlocks_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("keepsEveryPixel");
        QTest::addColumn<QSize>("trimmed");
        QTest::newRow("mirrored") << 2 << false << QSize(32, 24);
        QTest::newRow("upside down") << 3 << false << QSize(32, 16);
        QTest::newRow("transposed") << 5 << true << QSize(24, 40);
        QTest::newRow("turned right") << 6 << false << QSize(16, 40);
        QTest::newRow("turned left") << 8 << false << QSize(24, 32);
    }
    void partialBlocks()
    {
        QFETCH(int, orientation);
        QFETCH(bool, keepsEveryPixel);
        QFETCH(QSize, trimmed);
        const QByteArray jpeg = test::encoded(photoLike(40, 24), "JPG");
        QCOMPARE(jpegTurnKeepsEveryPixel(jpeg, orientation), keepsEveryPixel);
        QCOMPARE(bool(turnJpegLosslessly(jpeg, orientation, PartialBlocks::Refuse)), keepsEveryPixel);
        const std::optional<TurnedJpeg> cut = turnJpegLosslessly(jpeg, orientation, PartialBlocks::Trim);
        QVERIFY(cut);
        QCOMPARE(cut->trimmed, !keepsEveryPixel);
        QCOMPARE(QSize(cut->width, cut->height), trimmed);
        QCOMPARE(decoded(cut->bytes).size(), trimmed);
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("orientation");
        const QByteArray jpeg = flatBlocksJpeg(2, 2);
        QTest::newRow("orientation 1") << jpeg << 1;
        QTest::newRow("orientation 9") << jpeg << 9;
        QTest::newRow("cut short") << jpeg.left(jpeg.size() / 2) << 6;
        QTest::newRow("not a JPEG") << QByteArray("GIF89a and more") << 6;
        QTest::newRow("empty") << QByteArray() << 6;
    }
    void refused()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, orientation);
        QVERIFY(!turnJpegLosslessly(file, orientation, PartialBlocks::Trim));
        QVERIFY(!jpegTurnKeepsEveryPixel(file, orientation));
    }

    // quirn-convert --lossless-turn: a sideways JPEG written as JPEG moves its blocks (the metadata left
    // out without --keep-metadata, as for every output); one not whole in blocks is re-encoded and says
    // so, or trimmed with --trim; a filter or resize, or no turn to make, takes the usual way.
    void convertedFromTheTerminal_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("moved");     // the output is the lossless turn
        QTest::addColumn<QString>("note");   // on the OK line
        QTest::addColumn<QSize>("written");
        QTest::addColumn<bool>("p3"); // tagged with a Display P3 profile
        const QStringList turn{"--jpeg-to", "recompress", "--lossless-turn"};
        QTest::newRow("turned right") << QSize(64, 48) << 6 << turn << true << "" << QSize(48, 64) << false;
        QTest::newRow("kept metadata") << QSize(64, 48) << 6 << (turn + QStringList{"--keep-metadata"}) << true << ""
                                       << QSize(48, 64) << false;
        QTest::newRow("partial blocks") << QSize(40, 24) << 6 << turn << false
                                        << "re-encoded: its sides are not whole JPEG blocks; --trim would cut them"
                                        << QSize(24, 40) << false;
        QTest::newRow("partial blocks, trimmed") << QSize(40, 24) << 6 << (turn + QStringList{"--trim"}) << true
                                                 << "trimmed to 16 x 40" << QSize(16, 40) << false;
        QTest::newRow("filtered") << QSize(64, 48) << 6 << (turn + QStringList{"--filter", "grayscale"}) << false << ""
                                  << QSize(48, 64) << false;
        QTest::newRow("resized") << QSize(64, 48) << 6 << (turn + QStringList{"--resize", "32"}) << false << ""
                                 << QSize(24, 32) << false;
        QTest::newRow("upright already") << QSize(64, 48) << 1 << turn << false << "" << QSize(64, 48) << false;
        QTest::newRow("without the option") << QSize(64, 48) << 6 << QStringList{"--jpeg-to", "recompress"} << false
                                            << "" << QSize(48, 64) << false;
        // A size limit the moved blocks exceed: coded anew at a quality that fits.
        QTest::newRow("size limit") << QSize(64, 48) << 6 << (turn + QStringList{"--max-size", "2K"}) << false << ""
                                    << QSize(48, 64) << false;
        // Colours that need their profile: kept with it, or turned into sRGB by re-encoding.
        QTest::newRow("P3, kept metadata") << QSize(64, 48) << 6 << (turn + QStringList{"--keep-metadata"}) << true << ""
                                           << QSize(48, 64) << true;
        QTest::newRow("P3, into sRGB") << QSize(64, 48) << 6 << turn << false
                                       << "re-encoded: its colours were turned into sRGB" << QSize(48, 64) << true;
        QTest::newRow("P3, filtered") << QSize(64, 48) << 6 << (turn + QStringList{"--filter", "grayscale"}) << false
                                      << "" << QSize(48, 64) << true;
    }
    void convertedFromTheTerminal()
    {
        QFETCH(QSize, size);
        QFETCH(int, orientation);
        QFETCH(QStringList, options);
        QFETCH(bool, moved);
        QFETCH(QString, note);
        QFETCH(QSize, written);
        QFETCH(bool, p3);
        QTemporaryDir in, out;
        const QString source = in.filePath("photo.jpg");
        const QByteArray jpeg = test::jpegWithMetadata(photoLike(size.width(), size.height()),
                                                       exifWithSize(size.width(), size.height(), orientation),
                                                       p3 ? test::displayP3Profile() : QByteArray());
        QVERIFY(test::writeFile(source, jpeg));
        test::ProgramFolder program;
        QString stdOut, stdErr;
        QTextStream o(&stdOut), e(&stdErr);
        const int status = runConvertCli(options + QStringList{"--dest", out.path(), "--jobs", "1", source},
                                         program.dir.path(), {o, e});
        o.flush();
        QCOMPARE(status, 0);
        const QString output = out.filePath("photo.jpg");
        QCOMPARE(stdOut.trimmed(), QStringLiteral("OK %1 -> %2%3")
                                       .arg(source, output, note.isEmpty() ? QString() : " (" + note + ")"));
        const QByteArray bytes = test::fileContents(output);
        QCOMPARE(decoded(bytes).size(), written);
        if (moved) {
            const bool trim = options.contains("--trim");
            std::optional<TurnedJpeg> expected =
                turnJpegLosslessly(jpeg, orientation, trim ? PartialBlocks::Trim : PartialBlocks::Refuse);
            QVERIFY(expected);
            if (!options.contains("--keep-metadata"))
                expected->bytes = jpegWithoutMetadata(expected->bytes);
            QCOMPARE(bytes, expected->bytes);
        } else {
            QVERIFY(bytes != jpeg);
        }
        if (options.contains("--max-size")) {
            QVERIFY(bytes.size() <= 2048);
            QVERIFY(turnJpegLosslessly(jpeg, orientation, PartialBlocks::Refuse)->bytes.size() > 2048);
        }
    }

    void trimNeedsTheTurn()
    {
        test::ProgramFolder program;
        QString stdOut, stdErr;
        QTextStream o(&stdOut), e(&stdErr);
        QCOMPARE(runConvertCli({"--trim", "a.jpg"}, program.dir.path(), {o, e}), 2);
        e.flush();
        QVERIFY2(stdErr.contains("--trim goes with --lossless-turn"), qPrintable(stdErr));
    }
};

QTEST_MAIN(TestJpegTurn)
#include "tst_jpegturn.moc"
