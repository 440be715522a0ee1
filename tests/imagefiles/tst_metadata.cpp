// tst_metadata.cpp — reading a source's EXIF block and ICC profile, taking the thumbnail out, and
// the codec library's writers carrying both, read back with exiftool.
#include <QtTest>

#include <QColorSpace>

#include "imagefiles/codeclibrary.h"
#include "imagefiles/metadata.h"
#include "metadatafixtures.h"
#include "testenv.h"

using namespace quirn;
using namespace quirn::test;

namespace {

// IFD0's link to the next IFD, read in the block's byte order.
std::uint32_t ifd0Next(const QByteArray& exif, const ExifLayout& l)
{
    // The bytes are read as unsigned char so that values above 0x7F do not sign-extend when
    // shifted, and the four bytes start at the layout's recorded offset of IFD0's next-IFD link.
    const auto* p = reinterpret_cast<const unsigned char*>(exif.constData()) + l.ifd0Next;
    // A block starting with 'I' ("II") is little-endian and any other is taken as big-endian; the
    // top byte is widened before the shift by 24 so it cannot overflow int. Example: bytes 08 00
    // 00 00 give 8 in II order and 0x08000000 in MM order.
    return exif[0] == 'I' ? (p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24))
                          : ((std::uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
}

// "photo" gives the shared pattern image; any other kind is drawn here at the same 90 x 70 size.
// "gray" gives a diagonal ramp, and any other kind gives a checkerboard of two flat colours.
QImage picture(const QString& kind)
{
    if (kind == "photo")
        return patternImage(90, 70);
    QImage image(90, 70, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The ramp value wraps at 256. Example: x = 40, y = 10 gives (280 + 30) % 256 = 54.
            const int v = (x * 7 + y * 3) % 256;
            // Any kind other than "gray" uses cells 30 wide and 35 tall, alternating on the parity
            // of the cell sum. Example: x = 45, y = 40 gives 1 + 1 = 2, which is even, so the
            // pixel is qRgb(0, 90, 250).
            image.setPixel(x, y, kind == "gray" ? qRgb(v, v, v) : (x / 30 + y / 35) % 2 ? qRgb(200, 30, 10) : qRgb(0, 90, 250));
        }
    return image;
}

} // namespace

// Every file a test writes goes into dir, which lives as long as the test object.
class TestMetadata : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // A failed write yields an empty path, so the reader under test is then handed a name that
    // does not exist rather than a stale file.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        return writeFile(path, bytes) ? path : QString();
    }

private slots:
    // The writer tests need the codec library, which is loaded from the build's program folder
    // once for the whole run.
    void initTestCase() { QVERIFY(CodecLibrary::instance().load(buildProgramFolder())); }

    // The four rows cover both byte orders, and the thumbnail either at the end of the block or
    // placed ahead of the data IFD0 points to.
    void thumbnailIsCut_data()
    {
        QTest::addColumn<bool>("little");
        QTest::addColumn<bool>("thumbnailFirst");
        QTest::newRow("II, thumbnail last") << true << false;
        QTest::newRow("MM, thumbnail last") << false << false;
        QTest::newRow("II, thumbnail before IFD0 data") << true << true;
        QTest::newRow("MM, thumbnail before IFD0 data") << false << true;
    }
    void thumbnailIsCut()
    {
        QFETCH(bool, little);
        QFETCH(bool, thumbnailFirst);
        const QByteArray thumbnail = thumbnailJpeg();
        ExifLayout l;
        const QByteArray exif = exifBlock(6, thumbnail, little, &l, thumbnailFirst);
        const QByteArray kept = exifWithoutThumbnail(exif);
        QVERIFY(!kept.isEmpty());
        // The original layout can still be used to read the kept block, because everything before
        // the link is compared unchanged just below.
        QCOMPARE(ifd0Next(kept, l), 0u);
        QVERIFY(!kept.contains(thumbnail.left(64)));
        // Everything IFD0 uses is where it was.
        QCOMPARE(kept.left(l.ifd0Next), exif.left(l.ifd0Next));
        // The nine bytes include the string's terminating NUL.
        QCOMPARE(kept.mid(l.make, 9), QByteArray("QuirnCam", 9));
        // When IFD0's data lies after the thumbnail, the block must keep its size so those offsets
        // stay valid. When the thumbnail comes last, the block ends where IFD1 began.
        if (thumbnailFirst)
            QCOMPARE(kept.size(), exif.size());
        else
            QCOMPARE(kept.size(), qsizetype(l.ifd1)); // IFD1 and the thumbnail closed the block
    }

    // A block with no IFD1 is built by cutting at IFD1 and zeroing the link; exifWithoutThumbnail
    // must then return it byte for byte. A zero link reads the same in either byte order, so
    // writing it big-endian into this II block is harmless.
    void withoutThumbnailStaysAsItIs()
    {
        ExifLayout l;
        QByteArray exif = exifBlock(3, thumbnailJpeg(), true, &l);
        exif = exif.left(l.ifd1);
        putBig(exif, l.ifd0Next, 0, 4);
        QCOMPARE(exifWithoutThumbnail(exif), exif);
    }

    // Every fault listed here must make exifWithoutThumbnail give an empty array instead of a
    // partly trusted block.
    void malformedExifIsDropped_data()
    {
        QTest::addColumn<QString>("fault");
        for (const char* fault : {"byte order", "IFD0 outside", "entries run past the end", "value outside",
                                  "IFD1 outside", "thumbnail outside", "IFD1 is IFD0", "thumbnail over IFD0",
                                  "cut short"})
            QTest::newRow(fault) << QString::fromLatin1(fault);
    }
    void malformedExifIsDropped()
    {
        QFETCH(QString, fault);
        ExifLayout l;
        QByteArray exif = exifBlock(6, thumbnailJpeg(), true, &l);
        // put writes little-endian, matching the II block built just above. Example: 0x7FFFFFF0 is
        // written as F0 FF FF 7F.
        auto put = [&](int at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                exif[at + i] = char(v >> (8 * i));
        };
        // Offset 4 is the TIFF header's pointer to IFD0. The first two bytes at l.ifd0 are the
        // entry count, so 0xFF in the low byte claims at least 255 entries. l.ifd0 + 2 + 8 is the
        // value field of the first entry, which is Make.
        if (fault == "byte order")
            exif[0] = 'X';
        else if (fault == "IFD0 outside")
            put(4, 0x7FFFFFF0);
        else if (fault == "entries run past the end")
            exif[l.ifd0] = char(0xFF);
        else if (fault == "value outside")
            put(l.ifd0 + 2 + 8, std::uint32_t(exif.size()) - 4); // Make: 9 bytes from 4 before the end
        else if (fault == "IFD1 outside")
            put(l.ifd0Next, std::uint32_t(exif.size()) + 100);
        else if (fault == "thumbnail outside")
            put(l.thumbnailOffsetValue, std::uint32_t(exif.size()) - 10);
        else if (fault == "IFD1 is IFD0")
            put(l.ifd0Next, std::uint32_t(l.ifd0));
        else if (fault == "thumbnail over IFD0")
            put(l.thumbnailOffsetValue, std::uint32_t(l.make));
        else if (fault == "cut short")
            exif.truncate(l.ifd0 + 10);
        // Each fault gives an empty array; none gives a trimmed or partial block.
        QCOMPARE(exifWithoutThumbnail(exif), QByteArray());
    }

    // chunkSize sets how many profile bytes go in each APP2 segment. order lists chunk numbers as
    // written, with empty meaning natural order. countOverride, when nonzero, replaces the chunk
    // count each segment states.
    void jpegSource_data()
    {
        QTest::addColumn<int>("chunkSize");
        QTest::addColumn<QList<int>>("order");
        QTest::addColumn<int>("countOverride");
        QTest::addColumn<bool>("iccKept");
        QTest::newRow("one chunk") << 65519 << QList<int>{} << 0 << true;
        QTest::newRow("three chunks") << 100 << QList<int>{} << 0 << true;
        QTest::newRow("three chunks out of order") << 100 << QList<int>{3, 1, 2} << 0 << true;
        QTest::newRow("a chunk missing") << 100 << QList<int>{1, 3} << 0 << false;
        QTest::newRow("a chunk twice") << 100 << QList<int>{1, 2, 2, 3} << 0 << false;
        QTest::newRow("count too high") << 100 << QList<int>{} << 4 << false;
    }
    void jpegSource()
    {
        QFETCH(int, chunkSize);
        QFETCH(QList<int>, order);
        QFETCH(int, countOverride);
        QFETCH(bool, iccKept);
        const QByteArray icc = iccProfile("Quirn test RGB");
        // The 200 to 300 byte bound makes 100-byte chunks come to exactly three, which the rows
        // naming chunks 1 to 3 rely on.
        QVERIFY(icc.size() > 200 && icc.size() <= 300);
        const QByteArray exif = exifBlock(6, thumbnailJpeg());
        const QString path =
            write("source.jpg", jpegWithMetadata(picture("photo"), exif, icc, chunkSize, order, countOverride));
        const PictureMetadata m = readMetadata(path);
        // The EXIF result is independent of the profile rows: it is always the block with its
        // thumbnail cut.
        QCOMPARE(m.exif, exifWithoutThumbnail(exif));
        QCOMPARE(m.icc, iccKept ? icc : QByteArray());
    }

    // A faulty iCCP chunk loses only the profile, as in the bad-CRC row where the eXIf chunk is
    // still read. The remaining rows carry a single chunk, so nothing is expected at all.
    void pngSource_data()
    {
        QTest::addColumn<QByteArray>("chunks");
        QTest::addColumn<bool>("exifKept");
        QTest::addColumn<bool>("iccKept");
        const QByteArray exif = exifBlock(6, thumbnailJpeg());
        const QByteArray icc = iccProfile("Quirn test RGB");
        QTest::newRow("both") << pngChunk("iCCP", iccpData(icc)) + pngChunk("eXIf", exif) << true << true;
        QTest::newRow("iCCP with a bad CRC") << pngChunk("iCCP", iccpData(icc), false) + pngChunk("eXIf", exif)
                                             << true << false;
        // The chunk holds a keyword "P", its NUL and compression method 0, followed by bytes that
        // are not a zlib stream.
        QTest::newRow("iCCP not zlib") << pngChunk("iCCP", QByteArray("P\0\0garbage!", 11)) << false << false;
        QTest::newRow("iCCP cut short")
            << pngChunk("iCCP", iccpData(icc).left(iccpData(icc).size() - 8)) << false << false;
        // Four bytes are taken out of the middle of the profile, so the length its header states
        // no longer matches the data.
        QTest::newRow("profile length field wrong")
            << pngChunk("iCCP", iccpData(icc.left(4) + icc.mid(4, icc.size() - 8))) << false << false;
        // The block's IFD0 offset points far outside its eight bytes.
        QTest::newRow("malformed eXIf") << pngChunk("eXIf", QByteArray("MM\0*\xFF\xFF\xFF\0", 8)) << false << false;
    }
    void pngSource()
    {
        QFETCH(QByteArray, chunks);
        QFETCH(bool, exifKept);
        QFETCH(bool, iccKept);
        const PictureMetadata m = readMetadata(write("source.png", pngWithChunks(picture("photo"), chunks)));
        QCOMPARE(m.exif, exifKept ? exifWithoutThumbnail(exifBlock(6, thumbnailJpeg())) : QByteArray());
        QCOMPARE(m.icc, iccKept ? iccProfile("Quirn test RGB") : QByteArray());
    }

    // Leaving a JPEG's metadata out keeps every other byte: APP0, APP14 (how its colours were coded),
    // the tables and the coded picture; segments that do not hold together give nothing.
    void jpegWithoutMetadata_data()
    {
        // The two-byte big-endian length counts itself as well as the body. Example: a 10-byte
        // body gives length 12, written as 00 0C.
        const auto segment = [](int marker, const QByteArray& body) {
            return QByteArray(1, char(0xFF)) + char(marker) + char((body.size() + 2) >> 8) + char((body.size() + 2) & 0xFF)
                   + body;
        };
        const QByteArray soi("\xFF\xD8", 2);
        const QByteArray jfif = segment(0xE0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
        const QByteArray exif = segment(0xE1, QByteArray("Exif\0\0MM\0*", 10));
        const QByteArray icc = segment(0xE2, QByteArray("ICC_PROFILE\0\1\1", 14));
        const QByteArray xmp = segment(0xE1, "http://ns.adobe.com/xap/1.0/");
        const QByteArray adobe = segment(0xEE, QByteArray("Adobe\0\144\0\0\0\0\1", 12));
        const QByteArray comment = segment(0xFE, "made by hand");
        const QByteArray tables = segment(0xDB, QByteArray(65, '\1'));
        // After SOS every byte is the picture's, markers looking like APP1 included.
        const QByteArray picture = segment(0xDA, QByteArray(10, '\2')) + QByteArray("\x12\xFF\x00\xFF\xE1\xFF\xD9", 7);
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("EXIF, profile, XMP and a comment")
            << soi + jfif + exif + icc + xmp + comment + tables + picture << soi + jfif + tables + picture;
        QTest::newRow("Adobe's colour segment stays")
            << soi + exif + adobe + tables + picture << soi + adobe + tables + picture;
        // The FF fill bytes are dropped along with the EXIF segment.
        QTest::newRow("fill bytes between segments")
            << soi + jfif + QByteArray("\xFF\xFF", 2) + exif + tables + picture << soi + jfif + tables + picture;
        QTest::newRow("nothing to leave out") << soi + jfif + tables + picture << soi + jfif + tables + picture;
        // The EXIF segment's header claims a 10-byte body, but only 4 body bytes follow.
        QTest::newRow("a segment longer than the file") << soi + jfif + exif.left(8) << QByteArray();
        QTest::newRow("no picture after the segments") << soi + jfif + exif << QByteArray();
        // The input does not start with the JPEG start marker.
        QTest::newRow("not a JPEG") << QByteArray("\x89PNG\r\n\x1A\n", 8) + jfif << QByteArray();
        QTest::newRow("a stray byte between segments") << soi + jfif + "x" + tables + picture << QByteArray();
    }
    void jpegWithoutMetadata()
    {
        QFETCH(QByteArray, jpeg);
        QFETCH(QByteArray, expected);
        QCOMPARE(quirn::jpegWithoutMetadata(jpeg), expected);
    }

    // Metadata chunks placed after the pixel data are ignored, and a BMP source yields no
    // metadata.
    void chunksAfterPixelsAreNotRead()
    {
        const QByteArray plain = encoded(picture("photo"), "PNG");
        // The final 12 bytes are the empty IEND chunk (length, type and CRC), so the eXIf chunk
        // lands after IDAT.
        const QByteArray late = plain.left(plain.size() - 12) + pngChunk("eXIf", exifBlock(6, {})) + plain.right(12);
        QVERIFY(readMetadata(write("late.png", late)).isEmpty());
        QVERIFY(readMetadata(write("other.bmp", encoded(picture("photo"), "BMP"))).isEmpty());
    }

    // setMetadata is accepted only before the first row, only once, and only within the size
    // limit.
    void setMetadataOnlyBeforeRows()
    {
        const QImage image = picture("photo");
        std::int32_t status = -1;
        auto writer = CodecWriter::openJpeg(dir.filePath("late.jpg"), image.width(), image.height(), 80, false, false,
                                            &status);
        QVERIFY(writer);
        // Writing one row closes the window for metadata on this writer.
        QCOMPARE(writer->writeRows(image, 0, 1), 0);
        QCOMPARE(writer->setMetadata(exifBlock(6, {}), {}), QUIRN_STATUS_BAD_ARGUMENT);
        writer = CodecWriter::openPng(dir.filePath("twice.png"), image.width(), image.height(), 0, &status);
        QCOMPARE(writer->setMetadata(exifBlock(6, {}), {}), 0);
        QCOMPARE(writer->setMetadata(exifBlock(6, {}), {}), QUIRN_STATUS_BAD_ARGUMENT);
        writer = CodecWriter::openPng(dir.filePath("big.png"), image.width(), image.height(), 0, &status);
        // The array is one byte over QUIRN_MAX_EXIF.
        QCOMPARE(writer->setMetadata(QByteArray(QUIRN_MAX_EXIF + 1, 'x'), {}), QUIRN_STATUS_BAD_ARGUMENT);
        // The refused oversize call left the writer still able to take metadata once.
        QCOMPARE(writer->setMetadata(exifBlock(6, {}), {}), 0); // the refused call changed nothing
    }

    // Each writer carries the metadata: exiftool reads the Orientation and the profile's
    // description, and finds no thumbnail; the pixels are those written without metadata.
    void writersCarryMetadata_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("space");
        QTest::addColumn<bool>("profileExpected");
        // Each picture kind is written as JPEG and as PNG modes 0, 1 and 2, all with an RGB
        // profile that is expected to be kept.
        for (const char* kind : {"photo", "few colours", "gray"}) {
            const QString k = QString::fromLatin1(kind);
            // The space is the four-byte ICC colour-space signature, so "RGB " keeps its trailing
            // space; the profile's description uses the trimmed form.
            QTest::addRow("JPEG, %s", kind) << QStringLiteral("JPEG") << 0 << k << QByteArray("RGB ") << true;
            for (int mode : {0, 1, 2})
                QTest::addRow("PNG mode %d, %s", mode, kind)
                    << QStringLiteral("PNG") << mode << k << QByteArray("RGB ") << true;
        }
        // A gray profile fits only a file stored as gray (mode 1 stores gray pixels so).
        const QString gray = QStringLiteral("gray");
        // A JPEG or a PNG in mode 0 stores gray pixels as colour, so the gray profile is expected
        // to be left out there.
        QTest::newRow("JPEG, gray profile") << QStringLiteral("JPEG") << 0 << gray << QByteArray("GRAY") << false;
        QTest::newRow("PNG mode 0, gray profile") << QStringLiteral("PNG") << 0 << gray << QByteArray("GRAY") << false;
        QTest::newRow("PNG mode 1, gray profile") << QStringLiteral("PNG") << 1 << gray << QByteArray("GRAY") << true;
    }
    void writersCarryMetadata()
    {
        // Without exiftool the outputs cannot be checked, so the test is skipped rather than
        // failed.
        if (exifToolProgram().isEmpty())
            QSKIP("exiftool is not installed (Debian: libimage-exiftool-perl): the outputs cannot be read back");
        QFETCH(QString, format);
        QFETCH(int, mode);
        QFETCH(QString, kind);
        QFETCH(QByteArray, space);
        QFETCH(bool, profileExpected);
        const QImage image = picture(kind);
        const QByteArray exif = exifWithoutThumbnail(exifBlock(6, thumbnailJpeg()));
        const QByteArray icc = iccProfile("Quirn test " + space.trimmed(), space);
        // Metadata is set before any row, then every pass writes the whole image in 16-row bands.
        // Example: 70 rows go out as bands at y = 0, 16, 32, 48 and 64, the last of them 6 rows.
        // Any nonzero status yields an empty path.
        auto writeWith = [&](const QString& name, bool metadata) {
            const QString path = dir.filePath(name);
            std::int32_t status = -1;
            auto writer = format == "JPEG"
                              ? CodecWriter::openJpeg(path, image.width(), image.height(), 85, false, false, &status)
                              : CodecWriter::openPng(path, image.width(), image.height(), mode, &status);
            if (!writer || (metadata && writer->setMetadata(exif, icc) != 0))
                return QString();
            for (int pass = 0; pass < writer->passes(); ++pass)
                for (int y = 0; y < image.height(); y += 16)
                    if (writer->writeRows(image, y, std::min(16, image.height() - y)) != 0)
                        return QString();
            return writer->commit() == 0 ? path : QString();
        };
        const QString with = writeWith("with." + format.toLower(), true);
        const QString without = writeWith("without." + format.toLower(), false);
        QVERIFY(!with.isEmpty() && !without.isEmpty());
        // The same pixels; the profile Qt attaches to the one image is not part of the comparison.
        auto pixels = [](const QString& path) {
            // Both files are converted to one format so that a difference in stored pixel format
            // does not count as a difference in pixels.
            QImage image = QImage(path).convertToFormat(QImage::Format_RGB32);
            image.setColorSpace(QColorSpace());
            return image;
        };
        QCOMPARE(pixels(with), pixels(without));
        if (format == "PNG") {
            const QList<QByteArray> types = pngChunkTypes(fileContents(with));
            QVERIFY2(!types.isEmpty(), "a chunk with a wrong CRC, or a cut file");
            // indexOf returns -1 for a missing chunk, which fails both tests. Requiring an index
            // above 0 keeps the chunk off the first position.
            QVERIFY(types.indexOf("eXIf") > 0 && types.indexOf("eXIf") < types.indexOf("IDAT"));
            if (profileExpected)
                QVERIFY(types.indexOf("iCCP") > 0 && types.indexOf("iCCP") < types.indexOf("IDAT"));
        }
        const QJsonObject tags = exifTool(with);
        QCOMPARE(tags.value("Orientation").toInt(), 6);
        QCOMPARE(tags.value("Make").toString(), QStringLiteral("QuirnCam"));
        QVERIFY(!tags.contains("ThumbnailImage") && !tags.contains("ThumbnailLength"));
        // When no profile is expected, the missing tag reads as an empty string.
        QCOMPARE(tags.value("ProfileDescription").toString(),
                 profileExpected ? QString("Quirn test " + space.trimmed()) : QString());
        // Our reader gets back exactly what was given.
        const PictureMetadata back = readMetadata(with);
        QCOMPARE(back.exif, exif);
        QCOMPARE(back.icc, profileExpected ? icc : QByteArray());
        // The file without metadata must still give exiftool output, so that an empty result
        // cannot pass the absence checks on its own.
        const QJsonObject plain = exifTool(without);
        QVERIFY(!plain.isEmpty());
        QVERIFY(!plain.contains("Orientation") && !plain.contains("ProfileDescription"));
    }
};

QTEST_MAIN(TestMetadata)
#include "tst_metadata.moc"
