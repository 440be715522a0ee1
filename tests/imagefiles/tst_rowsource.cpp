// tst_rowsource.cpp — strip-wise reading (JPEG, PNG, BMP) gives exactly the conversion's whole-picture load, or steps aside.
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cstring>

#include "conversion/conversion.h"
#include "imagefiles/codeclibrary.h"
#include "imagefiles/jpegfile.h"
#include "imagefiles/rowsource.h"
#include "bmpbuilder.h"
#include "testenv.h"

using namespace quirn;

Q_DECLARE_METATYPE(quirn::RowRead)

namespace {

const char* nameOf(RowRead read)
{
    switch (read) {
    case RowRead::Done:
        return "Done";
    case RowRead::NotThisWay:
        return "NotThisWay";
    case RowRead::Failed:
        return "Failed";
    case RowRead::Stopped:
        return "Stopped";
    }
    return "?";
}

// Gathers the delivered rows into one picture and notes every breach of the sink's contract.
// After copying a strip it scribbles over it, so a reader that reuses what it left there shows.
struct Collector : RowSink {
    int stripRows = 16;
    bool stopAtBegin = false;
    int stopAfterStrips = -1; // stop when this many strips have arrived
    bool replaceStrip = false; // hand back a 1 x 1 image in place of the strip

    int begins = 0;
    int strips = 0;
    int next = 0; // the picture row expected next
    bool stopped = false;
    QImage picture;
    QStringList faults;

    bool begin(int width, int height) override
    {
        if (begins++ > 0 || strips > 0)
            faults << QStringLiteral("begin() again or after rows");
        picture = QImage(width, height, QImage::Format_RGB32);
        picture.fill(0u);
        if (stopAtBegin)
            stopped = true;
        return !stopAtBegin;
    }
    bool rows(QImage& strip, int first, int count) override
    {
        if (stopped || begins != 1)
            faults << QStringLiteral("rows() after a stop or without begin()");
        if (first != next || count < 1 || count > stripRows || first + count > picture.height())
            faults << QStringLiteral("rows %1 + %2 out of order (expected %3, strips of %4)").arg(first).arg(count).arg(next).arg(stripRows);
        if (strip.format() != QImage::Format_RGB32 || strip.width() != picture.width() || strip.height() < count)
            faults << QStringLiteral("strip %1x%2 format %3").arg(strip.width()).arg(strip.height()).arg(int(strip.format()));
        if (!faults.isEmpty())
            return false;
        for (int i = 0; i < count; ++i)
            std::memcpy(picture.scanLine(first + i), strip.constScanLine(i), std::size_t(picture.width()) * 4);
        strip.fill(0x5A3C1E00u);
        if (replaceStrip)
            strip = QImage(1, 1, QImage::Format_RGB32);
        next = first + count;
        if (++strips == stopAfterStrips)
            stopped = true;
        return !stopped;
    }
};

// Empty when the two images hold the same 32-bit pixels (the reserved byte included).
QString difference(const QImage& got, const QImage& expected)
{
    if (got.size() != expected.size())
        return QStringLiteral("size %1x%2, expected %3x%4").arg(got.width()).arg(got.height()).arg(expected.width()).arg(expected.height());
    for (int y = 0; y < got.height(); ++y)
        if (std::memcmp(got.constScanLine(y), expected.constScanLine(y), std::size_t(got.width()) * 4) != 0)
            return QStringLiteral("row %1 differs").arg(y);
    return {};
}

// --- PNG files taken apart and put together again, for damaged and unusual headers ---

quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= uchar(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

struct Chunk {
    QByteArray type;
    QByteArray data;
};

QList<Chunk> chunksOf(const QByteArray& png)
{
    QList<Chunk> chunks;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        chunks.append({png.mid(at + 4, 4), png.mid(at + 8, length)});
        at += 12 + qsizetype(length);
    }
    return chunks;
}

QByteArray pngOf(const QList<Chunk>& chunks)
{
    QByteArray png("\x89PNG\r\n\x1A\n", 8);
    for (const Chunk& chunk : chunks) {
        char length[4];
        qToBigEndian<quint32>(quint32(chunk.data.size()), length);
        char crc[4];
        qToBigEndian<quint32>(crc32(chunk.type + chunk.data), crc);
        png += QByteArray(length, 4) + chunk.type + chunk.data + QByteArray(crc, 4);
    }
    return png;
}

// `chunk` inserted just before the first IDAT.
QByteArray withChunkBeforeIdat(const QByteArray& png, const Chunk& chunk)
{
    QList<Chunk> chunks = chunksOf(png);
    for (qsizetype i = 0; i < chunks.size(); ++i)
        if (chunks[i].type == "IDAT") {
            chunks.insert(i, chunk);
            break;
        }
    return pngOf(chunks);
}

// One IHDR byte (0 = width's first) changed, with a correct CRC.
QByteArray withHeaderByte(const QByteArray& png, int at, char value)
{
    QList<Chunk> chunks = chunksOf(png);
    chunks[0].data[at] = value;
    return pngOf(chunks);
}

// A data byte of the first chunk of `type` flipped, its CRC left as it was.
QByteArray withCrcError(const QByteArray& png, const char* type)
{
    QByteArray bytes = png;
    const qsizetype at = bytes.indexOf(type);
    bytes[at + 4] = char(bytes[at + 4] ^ 0x01);
    return bytes;
}

// The zlib stream of all IDAT chunks, joined.
QByteArray imageData(const QByteArray& png)
{
    QByteArray data;
    for (const Chunk& chunk : chunksOf(png))
        if (chunk.type == "IDAT")
            data += chunk.data;
    return data;
}

// The file with its IDAT chunks replaced by `data` cut into chunks of `piece` bytes (0: one chunk),
// with `between` (if any) after the first of them.
QByteArray withImageData(const QByteArray& png, const QByteArray& data, qsizetype piece = 0, const Chunk& between = {})
{
    QList<Chunk> chunks;
    for (const Chunk& chunk : chunksOf(png)) {
        if (chunk.type != "IDAT") {
            chunks.append(chunk);
            continue;
        }
        if (!chunks.isEmpty() && chunks.last().type == "IDAT")
            continue;
        const qsizetype step = piece > 0 ? piece : std::max<qsizetype>(data.size(), 1);
        for (qsizetype at = 0; at < data.size(); at += step) {
            chunks.append({"IDAT", data.mid(at, step)});
            if (at == 0 && !between.type.isEmpty())
                chunks.append(between);
        }
    }
    return pngOf(chunks);
}

// The filtered rows of the image data (the filter byte leading each row), `rowBytes` + 1 apiece.
QByteArray filteredRows(const QByteArray& png, int height, int rowBytes)
{
    QByteArray sized(4, '\0');
    qToBigEndian<quint32>(quint32(height * (rowBytes + 1)), sized.data());
    return qUncompress(sized + imageData(png));
}

// A zlib stream (header, deflate data, Adler-32) of `raw`.
QByteArray zlibOf(const QByteArray& raw)
{
    return qCompress(raw).mid(4);
}

// The header facts that decide, independently of any decoder, whether a PNG may be read by rows.
bool pngHeaderTakesRows(const QByteArray& png)
{
    const QList<Chunk> chunks = chunksOf(png);
    if (!png.startsWith("\x89PNG\r\n\x1A\n") || chunks.isEmpty() || chunks[0].type != "IHDR" || chunks[0].data.size() != 13)
        return false;
    const int depth = uchar(chunks[0].data[8]), colour = uchar(chunks[0].data[9]), interlace = uchar(chunks[0].data[12]);
    for (const Chunk& chunk : chunks) {
        if (chunk.type == "IDAT")
            break;
        if (chunk.type == "tRNS")
            return false;
    }
    return interlace == 0 && depth <= 8 && (colour == 0 || colour == 2 || colour == 3);
}

// Whether a BMP's header leaves it to rows: uncompressed (bit fields included) without an alpha mask.
bool bmpHeaderTakesRows(const QByteArray& bmp)
{
    if (bmp.size() < 54)
        return false;
    const auto* u = reinterpret_cast<const uchar*>(bmp.constData());
    const quint32 infoBytes = qFromLittleEndian<quint32>(u + 14);
    const quint32 compression = infoBytes == 12 ? 0 : qFromLittleEndian<quint32>(u + 30);
    if (compression == 0) // 32 bits behind a header of 56 bytes or more may name the fourth byte alpha
        return infoBytes < 56 || qFromLittleEndian<quint16>(u + 28) != 32 || qFromLittleEndian<quint32>(u + 14 + 52) != 0xFF000000u;
    if (compression == 3)
        return infoBytes < 56 || qFromLittleEndian<quint32>(u + 14 + 52) == 0;
    if (compression == 6 && infoBytes == 40 && bmp.size() >= 70)
        return qFromLittleEndian<quint32>(u + 14 + 40 + 12) == 0;
    return false;
}

QImage scene(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 37 + y) & 255, (y * 53) & 255, (x * y) & 255));
    return image;
}

QString madeIn(const char* name)
{
    static QTemporaryDir dir;
    return dir.filePath(QString::fromLatin1(name));
}

// The acceptable results for a row of the decisive table.
enum Expect { ExpectDone = 1, ExpectNotThisWay = 2, ExpectFailed = 4 };

} // namespace

class TestRowSource : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(CodecLibrary::instance().load(test::buildProgramFolder())); }

    // Every file read by rows gives, row for row, the picture the conversion's whole-picture load
    // gives, whatever the strip height; files it does not take are left untouched. What a corpus
    // file must give is worked out from its own header (PNG) or from the direct JPEG path.
    void sameRowsAsTheWholePictureLoad_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("expect"); // 0: work it out from the file

        const QImage picture = scene(23, 17);
        QVERIFY(test::writeImage(picture, madeIn("rgb.png"), "PNG"));
        QTest::newRow("made: PNG RGB 23x17") << madeIn("rgb.png") << int(ExpectDone);
        QVERIFY(test::writeImage(scene(5, 1).convertToFormat(QImage::Format_Grayscale8), madeIn("gray.png"), "PNG"));
        QTest::newRow("made: PNG gray, one row") << madeIn("gray.png") << int(ExpectDone);
        QVERIFY(test::writeImage(scene(16, 16).convertToFormat(QImage::Format_Indexed8), madeIn("palette.png"), "PNG"));
        QTest::newRow("made: PNG palette 16x16") << madeIn("palette.png") << int(ExpectDone);
        // The whole-picture load lets a damaged ancillary chunk pass (a warning only), so rows do too.
        QVERIFY(test::writeFile(madeIn("text-crc.png"),
                           withCrcError(withChunkBeforeIdat(test::fileContents(madeIn("rgb.png")), {"tEXt", QByteArray("Comment\0damaged", 15)}), "tEXt")));
        QTest::newRow("made: PNG with a damaged text chunk") << madeIn("text-crc.png") << int(ExpectDone);
        // How the image data is cut into chunks does not matter; data past the last row is let pass,
        // as the whole-picture load lets it pass.
        const QByteArray rgb = test::fileContents(madeIn("rgb.png"));
        QVERIFY(test::writeFile(madeIn("idat-bytes.png"), withImageData(rgb, imageData(rgb), 1)));
        QTest::newRow("made: PNG with one-byte IDAT chunks") << madeIn("idat-bytes.png") << int(ExpectDone);
        QVERIFY(test::writeFile(madeIn("idat-empty.png"), withImageData(rgb, imageData(rgb), 100, {"IDAT", {}})));
        QTest::newRow("made: PNG with an empty IDAT among the data") << madeIn("idat-empty.png") << int(ExpectDone);
        const QByteArray rows = filteredRows(rgb, 17, 23 * 3);
        QVERIFY(test::writeFile(madeIn("idat-excess.png"), withImageData(rgb, zlibOf(rows + rows.left(70)))));
        QTest::newRow("made: PNG with data past the last row") << madeIn("idat-excess.png") << int(ExpectDone);
        QVERIFY(test::writeImage(scene(77, 53), madeIn("qt420.jpg"), "JPG"));
        QTest::newRow("made: JPEG 4:2:0 77x53") << madeIn("qt420.jpg") << int(ExpectDone);
        QVERIFY(test::writeImage(scene(33, 16).convertToFormat(QImage::Format_Grayscale8), madeIn("gray.jpg"), "JPG"));
        QTest::newRow("made: JPEG gray") << madeIn("gray.jpg") << int(ExpectDone);
        Canvas canvas(41, 29);
        canvas.setPicture(scene(41, 29));
        QCOMPARE(CodecLibrary::instance().DCSavetoJPEG(canvas, 41, 29, madeIn("progressive.jpg"), 70, true), 0);
        QTest::newRow("made: JPEG progressive") << madeIn("progressive.jpg") << int(ExpectDone);
        QCOMPARE(CodecLibrary::instance().DCSavetoJPEG(canvas, 41, 29, madeIn("q95.jpg"), 95, false), 0);
        QTest::newRow("made: JPEG 4:4:4") << madeIn("q95.jpg") << int(ExpectDone);

        const QDir fixtures(test::fixturesFolder());
        for (const QString& name : fixtures.entryList(QDir::Files, QDir::Name))
            QTest::newRow(qPrintable("fixtures/" + name)) << fixtures.filePath(name) << 0;
        const QString corpus = test::corpusFolder();
        if (corpus.isEmpty()) {
            qWarning("corpus folder not found (expected ../shared/corpus beside the checkout, or set QUIRN_CORPUS): made files and fixtures only");
            return;
        }
        for (const char* folder : {"pngsuite", "libjpeg-turbo", "kodak", "bmpsuite/g", "bmpsuite/q", "bmpsuite/b"}) {
            const QDir dir(corpus + "/" + folder);
            for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
                if (name != "README.md")
                    QTest::newRow(qPrintable(QString("%1/%2").arg(folder, name))) << dir.filePath(name) << 0;
        }
    }
    void sameRowsAsTheWholePictureLoad()
    {
        QFETCH(QString, file);
        QFETCH(int, expect);

        Canvas whole(3, 3);
        const bool loaded = loadOntoCanvas(whole, file);
        if (expect == 0) {
            const QByteArray bytes = test::fileContents(file);
            if (bytes.startsWith("\x89PNG"))
                expect = !loaded ? ExpectFailed | ExpectNotThisWay : pngHeaderTakesRows(bytes) ? ExpectDone : ExpectNotThisWay;
            else if (bytes.startsWith("\xFF\xD8")) {
                Canvas direct;
                expect = LoadJpegOnto(direct, file) ? ExpectDone : ExpectFailed | ExpectNotThisWay;
            } else if (bytes.startsWith("BM")) {
                expect = !loaded ? ExpectFailed | ExpectNotThisWay : bmpHeaderTakesRows(bytes) ? ExpectDone : ExpectNotThisWay;
            } else {
                expect = ExpectNotThisWay;
            }
        }

        for (const int stripRows : {16, 1, 7}) {
            Collector sink;
            sink.stripRows = stripRows;
            const RowRead read = readRows(file, sink, stripRows);
            const QString context = QStringLiteral("%1 in strips of %2").arg(nameOf(read)).arg(stripRows);
            QVERIFY2(sink.faults.isEmpty(), qPrintable(context + ": " + sink.faults.join("; ")));
            QVERIFY2(read != RowRead::Stopped, qPrintable(context));
            QVERIFY2(expect & (read == RowRead::Done ? ExpectDone : read == RowRead::Failed ? ExpectFailed : ExpectNotThisWay),
                     qPrintable(context));
            if (read == RowRead::NotThisWay)
                QVERIFY2(sink.begins == 0 && sink.strips == 0, qPrintable(context + ": rows delivered"));
            if (read == RowRead::Done) {
                QVERIFY(loaded);
                QCOMPARE(sink.next, sink.picture.height());
                const QString differs = difference(sink.picture, whole.constImage());
                QVERIFY2(differs.isEmpty(), qPrintable(context + ": " + differs));
            }
            if (stripRows == 16)
                qInfo("%s: %s", QTest::currentDataTag(), nameOf(read));
        }
    }

    // Files that cannot be read by rows: damaged ones fail, others are left to the whole-picture load
    // before anything is delivered.
    void stepsAsideOrFails_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<RowRead>("expected");

        const QImage picture = scene(40, 40);
        QVERIFY(test::writeImage(picture, madeIn("plain.png"), "PNG"));
        QVERIFY(test::writeImage(picture.convertToFormat(QImage::Format_Indexed8), madeIn("palette-source.png"), "PNG"));
        const QByteArray png = test::fileContents(madeIn("plain.png"));
        QVERIFY(test::writeImage(picture, madeIn("plain.jpg"), "JPG"));
        const QByteArray jpeg = test::fileContents(madeIn("plain.jpg"));
        auto row = [](const char* name, const QByteArray& bytes, RowRead expected) {
            QVERIFY(test::writeFile(madeIn(name), bytes));
            QTest::newRow(name) << madeIn(name) << expected;
        };

        row("truncated JPEG", jpeg.left(jpeg.size() * 2 / 3), RowRead::Failed);
        row("JPEG without its end marker", jpeg.left(jpeg.size() - 2), RowRead::Failed);
        row("truncated PNG", png.left(png.size() * 2 / 3), RowRead::Failed);
        row("PNG without IEND", png.left(png.size() - 12), RowRead::Failed);
        row("PNG with a CRC error in IDAT", withCrcError(png, "IDAT"), RowRead::Failed);
        row("PNG signature only", png.left(8), RowRead::Failed);
        // Damage in the image data itself.
        const QByteArray data = imageData(png);
        const QByteArray rows = filteredRows(png, 40, 40 * 3);
        QVERIFY(rows.size() == 40 * 121);
        QByteArray badAdler = data;
        badAdler[badAdler.size() - 1] = char(badAdler[badAdler.size() - 1] ^ 0x40);
        row("PNG with a wrong Adler-32", withImageData(png, badAdler), RowRead::Failed);
        row("PNG without its Adler-32", withImageData(png, data.left(data.size() - 4)), RowRead::Failed);
        row("PNG whose data stops a row short", withImageData(png, zlibOf(rows.left(39 * 121))), RowRead::Failed);
        row("PNG whose data is interrupted by another chunk",
            withImageData(png, data, data.size() / 2, {"tEXt", QByteArray("Comment\0between", 15)}), RowRead::Failed);
        QByteArray badFilter = rows;
        badFilter[20 * 121] = 5;
        row("PNG with filter type 5", withImageData(png, zlibOf(badFilter)), RowRead::Failed);
        QByteArray dictionary = data;
        dictionary[1] = char(0xBB); // 0x78BB: the preset-dictionary flag with a sound check value
        row("PNG asking for a preset dictionary", withImageData(png, dictionary.left(2) + QByteArray(4, '\1') + data.mid(2)),
            RowRead::Failed);
        // Rows repeating every 5 rows: back-references of 5 rows (605 bytes), past a 256-byte window.
        QImage repeating(40, 40, QImage::Format_RGB32);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                repeating.setPixel(x, y, qRgb((x * 37 + y % 5 * 11) & 255, (x * x + y % 5) & 255, (x * 7) & 255));
        QVERIFY(test::writeImage(repeating, madeIn("repeating.png"), "PNG"));
        const QByteArray repeatingPng = test::fileContents(madeIn("repeating.png"));
        QByteArray smallWindow = imageData(repeatingPng);
        smallWindow[0] = char(0x08); // deflate with a 256-byte window
        smallWindow[1] = char(0x1D); // 0x081D % 31 == 0
        row("PNG referring past its declared window", withImageData(repeatingPng, smallWindow), RowRead::Failed);
        row("PNG without image data", withImageData(png, {}), RowRead::Failed);
        row("PNG with a CRC error in PLTE", withCrcError(test::fileContents(madeIn("palette-source.png")), "PLTE"), RowRead::Failed);
        row("PNG with an unknown critical chunk", withChunkBeforeIdat(png, {"QUIR", QByteArray(4, '\0')}), RowRead::Failed);
        row("PNG with a chunk type that is not letters", withChunkBeforeIdat(png, {"ab1d", QByteArray(4, '\0')}), RowRead::Failed);
        row("PNG RGB with tRNS", withChunkBeforeIdat(png, {"tRNS", QByteArray(6, '\0')}), RowRead::NotThisWay);
        row("PNG interlaced", withHeaderByte(png, 12, 1), RowRead::NotThisWay);
        row("PNG wider than the limit", withHeaderByte(png, 1, 1), RowRead::NotThisWay);
        QVERIFY(test::writeImage(picture.convertToFormat(QImage::Format_Grayscale16), madeIn("gray16.png"), "PNG"));
        QTest::newRow("PNG 16-bit gray") << madeIn("gray16.png") << RowRead::NotThisWay;
        QVERIFY(test::writeImage(picture.convertToFormat(QImage::Format_ARGB32), madeIn("alpha.png"), "PNG"));
        QTest::newRow("PNG with alpha") << madeIn("alpha.png") << RowRead::NotThisWay;
        // BMP: compressed and transparent files load whole; an index beyond the palette in the
        // picture's last rows fails after the first strips went out.
        test::BmpLayout rle;
        rle.width = 2;
        rle.height = 1;
        rle.bitCount = 8;
        rle.compression = 1;
        rle.palette = {qRgb(1, 2, 3)};
        rle.pixels = QByteArray("\x02\x00\x00\x01", 4);
        row("BMP RLE8", test::bmpBytes(rle), RowRead::NotThisWay);
        test::BmpLayout alpha;
        alpha.width = 2;
        alpha.bitCount = 32;
        alpha.compression = 3;
        alpha.infoBytes = 124;
        alpha.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
        alpha.pixels = QByteArray(8, '\x40');
        row("BMP with alpha", test::bmpBytes(alpha), RowRead::NotThisWay);
        alpha.compression = 0; // alpha named by the header's mask alone
        row("BMP with alpha, no bit fields", test::bmpBytes(alpha), RowRead::NotThisWay);
        test::BmpLayout indexed;
        indexed.width = 4;
        indexed.height = -40; // top-down: the bad row is read last
        indexed.bitCount = 8;
        indexed.palette = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
        indexed.pixels = QByteArray(4 * 40, '\x01');
        indexed.pixels[4 * 39 + 2] = '\x09';
        row("BMP index beyond the palette in its last row", test::bmpBytes(indexed), RowRead::Failed);
        QVERIFY(test::writeImage(picture, madeIn("picture.bmp"), "BMP"));
        row("BMP cut short", test::fileContents(madeIn("picture.bmp")).chopped(200), RowRead::NotThisWay);
        row("empty file", QByteArray(), RowRead::NotThisWay);
        QTest::newRow("missing file") << madeIn("missing.png") << RowRead::NotThisWay;
        QVERIFY(QDir().mkpath(madeIn("folder.png")));
        QTest::newRow("folder") << madeIn("folder.png") << RowRead::NotThisWay;
    }
    void stepsAsideOrFails()
    {
        QFETCH(QString, file);
        QFETCH(RowRead, expected);
        Collector sink;
        const RowRead read = readRows(file, sink);
        QCOMPARE(nameOf(read), nameOf(expected));
        QVERIFY2(sink.faults.isEmpty(), qPrintable(sink.faults.join("; ")));
        if (read == RowRead::NotThisWay)
            QCOMPARE(sink.begins, 0);
    }

    // A sink's "stop" ends the reading there, at begin() or after a strip; one that swaps the strip
    // for a smaller image still gets every row right.
    void followsTheSink_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("stopAtBegin");
        QTest::addColumn<int>("stopAfterStrips");
        QTest::addColumn<bool>("replaceStrip");
        QVERIFY(test::writeImage(scene(30, 50), madeIn("sink.jpg"), "JPG"));
        QVERIFY(test::writeImage(scene(30, 50), madeIn("sink.png"), "PNG"));
        QVERIFY(test::writeImage(scene(30, 50), madeIn("sink.bmp"), "BMP"));
        for (const char* name : {"sink.jpg", "sink.png", "sink.bmp"}) {
            const QString file = madeIn(name);
            QTest::addRow("%s: stop at begin", name) << file << true << -1 << false;
            QTest::addRow("%s: stop after the first strip", name) << file << false << 1 << false;
            QTest::addRow("%s: stop at the last strip", name) << file << false << 4 << false;
            QTest::addRow("%s: strip replaced", name) << file << false << -1 << true;
        }
    }
    void followsTheSink()
    {
        QFETCH(QString, file);
        QFETCH(bool, stopAtBegin);
        QFETCH(int, stopAfterStrips);
        QFETCH(bool, replaceStrip);
        Collector sink;
        sink.stopAtBegin = stopAtBegin;
        sink.stopAfterStrips = stopAfterStrips;
        sink.replaceStrip = replaceStrip;
        const RowRead read = readRows(file, sink, 16);
        QVERIFY2(sink.faults.isEmpty(), qPrintable(sink.faults.join("; ")));
        QCOMPARE(sink.begins, 1);
        if (stopAtBegin || stopAfterStrips > 0) {
            QCOMPARE(nameOf(read), "Stopped");
            QCOMPARE(sink.strips, std::max(stopAfterStrips, 0));
            return;
        }
        QCOMPARE(nameOf(read), "Done");
        Canvas whole;
        QVERIFY(loadOntoCanvas(whole, file));
        QCOMPARE(difference(sink.picture, whole.constImage()), QString());
    }
};

QTEST_MAIN(TestRowSource)
#include "tst_rowsource.moc"
