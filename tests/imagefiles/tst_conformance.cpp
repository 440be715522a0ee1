// tst_conformance.cpp — the public conformance suites in the shared corpus, one row per file found
// at run time: PngSuite through LoadPng, bmpsuite, libjpeg-turbo's images and the GIF and ICO
// samples through LoadPicture (with the PNG fallback where the callers use it). Skips with a
// message when the corpus is absent.
#include <QtTest>

#include <QDir>
#include <QImageReader>
#include <QtEndian>

#include <cmath>

#include "imagefiles/codeclibrary.h"
#include "imagefiles/pngfile.h"
#include "imagefiles/picturefiles.h"
#include "pngreference.h"
#include "pictures.h"
#include "testenv.h"

using namespace quirn;
using quirn::test::firstDifference;

namespace {

// One row per file of `folder` matching `patterns`; a single row with an empty path when the
// folder is missing, so the test can skip with a message.
void addFileRows(const QString& folder, const QStringList& patterns = {"*"})
{
    QTest::addColumn<QString>("file");
    const QString corpus = test::corpusFolder();
    const QDir dir(corpus + "/" + folder);
    if (corpus.isEmpty() || !dir.exists()) {
        QTest::newRow("corpus absent") << QString();
        return;
    }
    for (const QString& name : dir.entryList(patterns, QDir::Files, QDir::Name))
        if (name != "README.md")
            QTest::newRow(qPrintable(folder + "/" + name)) << dir.filePath(name);
}

#define SKIP_WITHOUT_CORPUS(file)                                                                       \
    if ((file).isEmpty())                                                                              \
        QSKIP("corpus folder not found (expected ../shared/corpus beside the checkout, or set QUIRN_CORPUS)");

// The size a file's own header states, read independently of any decoder; invalid when the
// header cannot be read.
QSize headerSize(const QByteArray& b)
{
    const auto* u = reinterpret_cast<const uchar*>(b.constData());
    if (b.startsWith("\x89PNG") && b.size() >= 24)
        return QSize(int(qFromBigEndian<quint32>(u + 16)), int(qFromBigEndian<quint32>(u + 20)));
    if (b.startsWith("BM") && b.size() >= 26) {
        if (qFromLittleEndian<quint32>(u + 14) == 12)
            return QSize(qFromLittleEndian<qint16>(u + 18), std::abs(qFromLittleEndian<qint16>(u + 20)));
        return QSize(qFromLittleEndian<qint32>(u + 18), std::abs(qFromLittleEndian<qint32>(u + 22)));
    }
    if (b.startsWith("GIF") && b.size() >= 10)
        return QSize(qFromLittleEndian<quint16>(u + 6), qFromLittleEndian<quint16>(u + 8));
    if (b.startsWith(QByteArray("\0\0\1\0", 4)) && b.size() >= 6) {
        QSize largest;
        for (int i = 0; i < qFromLittleEndian<quint16>(u + 4) && 6 + 16 * i + 2 <= b.size(); ++i) {
            const int w = u[6 + 16 * i] ? u[6 + 16 * i] : 256, h = u[7 + 16 * i] ? u[7 + 16 * i] : 256;
            if (w * h > largest.width() * largest.height())
                largest = QSize(w, h);
        }
        return largest;
    }
    if (b.startsWith("\xFF\xD8")) {
        int at = 2;
        while (at + 9 < b.size() && u[at] == 0xFF) {
            const int marker = u[at + 1];
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
                return QSize(qFromBigEndian<quint16>(u + at + 7), qFromBigEndian<quint16>(u + at + 5));
            at += 2 + qFromBigEndian<quint16>(u + at + 2);
        }
    }
    return {};
}

int jpegPrecision(const QByteArray& b)
{
    const auto* u = reinterpret_cast<const uchar*>(b.constData());
    int at = 2;
    while (at + 9 < b.size() && u[at] == 0xFF) {
        const int marker = u[at + 1];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return u[at + 4];
        at += 2 + qFromBigEndian<quint16>(u + at + 2);
    }
    return 0;
}

// The reference decoder's picture composed over a white canvas (the colour of a fresh canvas).
QImage referenceOverWhite(const QString& file)
{
    const std::optional<test::PngPicture> picture = test::decodePng(test::fileContents(file));
    if (!picture)
        return {};
    QImage out(picture->width, picture->height, QImage::Format_RGB32);
    for (int y = 0; y < picture->height; ++y)
        for (int x = 0; x < picture->width; ++x)
            out.setPixel(x, y, test::expectedPngPixel(*picture, x, y, qRgb(255, 255, 255)));
    return out;
}

// The first differing pixel, for a readable failure message; empty when equal.
// What the callers do: the platform loader first, the PNG loader when it fails.
bool loadLikeCallers(const QString& file, Canvas& canvas)
{
    if (const std::optional<QImage> picture = LoadPicture(file)) {
        canvas.setAutoSize(true);
        canvas.setPicture(*picture);
        return true;
    }
    return LoadPng(canvas, file);
}

} // namespace

class TestConformance : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(CodecLibrary::instance().load(test::buildProgramFolder())); }

    // Valid files load through LoadPng at their size with the reference decoder's pixels composed
    // over white; every corrupted x*.png is refused. (Qt's own reader is no reference here: it
    // uses the same libpng, and ignores the tRNS key of 16-bit colour pictures.)
    void pngSuite_data() { addFileRows("pngsuite", {"*.png"}); }
    void pngSuite()
    {
        QFETCH(QString, file);
        SKIP_WITHOUT_CORPUS(file);
        Canvas canvas;
        const bool loaded = LoadPng(canvas, file);
        if (QFileInfo(file).fileName().startsWith('x')) {
            QVERIFY2(!loaded, "a corrupted file was accepted");
            return;
        }
        QVERIFY(loaded);
        QCOMPARE(canvas.constImage().size(), headerSize(test::fileContents(file)));
        const QString difference = firstDifference(canvas.constImage(), referenceOverWhite(file));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // Photos as the PNG -> JPEG conversion meets them (full-size RGB, Paeth on nearly every row): the
    // fast reader's pixels against the reference decoder's.
    void kodakPhotos_data() { addFileRows("kodak", {"*.png"}); }
    void kodakPhotos() { pngSuite(); }

    // g/: every file loads with its header's size and the pixels of Qt's BMP reader read directly.
    void bmpSuiteGood_data() { addFileRows("bmpsuite/g"); }
    void bmpSuiteGood()
    {
        QFETCH(QString, file);
        SKIP_WITHOUT_CORPUS(file);
        const std::optional<QImage> picture = LoadPicture(file);
        QVERIFY(picture.has_value());
        QCOMPARE(picture->size(), headerSize(test::fileContents(file)));
        QImageReader reader(file, "bmp");
        const QImage direct = reader.read();
        const QImage::Format format = direct.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        const QString difference = firstDifference(picture->convertToFormat(format), direct.convertToFormat(format));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // b/ (invalid), q/ (questionable) and x/: refused or loaded, never a crash; a file that loads
    // has a sane size. The outcome of each file goes to the log.
    void bmpSuiteOthers_data()
    {
        QTest::addColumn<QString>("file");
        const QString corpus = test::corpusFolder();
        if (corpus.isEmpty() || !QDir(corpus + "/bmpsuite").exists()) {
            QTest::newRow("corpus absent") << QString();
            return;
        }
        for (const char* folder : {"b", "q", "x"}) {
            const QDir dir(corpus + "/bmpsuite/" + folder);
            for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
                QTest::newRow(qPrintable(QString("bmpsuite/%1/%2").arg(folder, name))) << dir.filePath(name);
        }
    }
    void bmpSuiteOthers()
    {
        QFETCH(QString, file);
        SKIP_WITHOUT_CORPUS(file);
        Canvas canvas;
        const bool loaded = loadLikeCallers(file, canvas);
        if (loaded) {
            QVERIFY(canvas.constImage().width() >= 1 && canvas.constImage().height() >= 1);
            QVERIFY(qint64(canvas.constImage().width()) * canvas.constImage().height() <= kMaxPicturePixels);
        }
        qInfo("%s: %s", qPrintable(QFileInfo(file).fileName()),
              loaded ? qPrintable(QString("loaded %1x%2").arg(canvas.constImage().width()).arg(canvas.constImage().height())) : "refused");
    }

    // libjpeg-turbo's images, by content: 8-bit JPEG and the BMPs through LoadPicture at their
    // header's size; 12-bit JPEG refused or loaded at its size; PNG refused there and loaded by
    // LoadPng with the reference pixels; anything else (PPM) refused by both.
    void libjpegTurbo_data() { addFileRows("libjpeg-turbo"); }
    void libjpegTurbo()
    {
        QFETCH(QString, file);
        SKIP_WITHOUT_CORPUS(file);
        const QByteArray bytes = test::fileContents(file);
        const QSize size = headerSize(bytes);
        const std::optional<QImage> picture = LoadPicture(file);
        if (bytes.startsWith("\xFF\xD8") && jpegPrecision(bytes) != 8) {
            QVERIFY(!picture || picture->size() == size);
            qInfo("%d-bit JPEG: %s", jpegPrecision(bytes), picture ? "loaded" : "refused");
        } else if (bytes.startsWith("\xFF\xD8") || bytes.startsWith("BM")) {
            QVERIFY(picture.has_value());
            QCOMPARE(picture->size(), size);
        } else if (bytes.startsWith("\x89PNG")) {
            QVERIFY(!picture.has_value());
            Canvas canvas;
            QVERIFY(LoadPng(canvas, file));
            QCOMPARE(canvas.constImage().size(), size);
            const QString difference = firstDifference(canvas.constImage(), referenceOverWhite(file));
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
        } else {
            Canvas canvas;
            QVERIFY(!picture.has_value());
            QVERIFY(!LoadPng(canvas, file));
        }
    }

    // GIF samples load at their logical screen's size, ICO samples at their largest entry's.
    void gifIco_data()
    {
        QTest::addColumn<QString>("file");
        const QString corpus = test::corpusFolder();
        if (corpus.isEmpty() || !QDir(corpus + "/gif-ico").exists()) {
            QTest::newRow("corpus absent") << QString();
            return;
        }
        for (const char* folder : {"gif", "ico"}) {
            const QDir dir(corpus + "/gif-ico/" + folder);
            for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
                QTest::newRow(qPrintable(QString("gif-ico/%1/%2").arg(folder, name))) << dir.filePath(name);
        }
    }
    void gifIco()
    {
        QFETCH(QString, file);
        SKIP_WITHOUT_CORPUS(file);
        const std::optional<QImage> picture = LoadPicture(file);
        QVERIFY(picture.has_value());
        QCOMPARE(picture->size(), headerSize(test::fileContents(file)));
    }

    // The bad samples (decompression bombs, zero width) never cost a large allocation: refused,
    // or (Qt's icon reader trusts the directory over the bitmap header) loaded at the small size
    // the file's directory states.
    void gifIcoBad_data() { addFileRows("gif-ico/bad"); }
    void gifIcoBad()
    {
        QFETCH(QString, file);
        SKIP_WITHOUT_CORPUS(file);
        QElapsedTimer timer;
        timer.start();
        Canvas canvas;
        const bool loaded = loadLikeCallers(file, canvas);
        QVERIFY2(timer.elapsed() < 2000, "took long enough to suggest a large allocation");
        if (loaded)
            QVERIFY(canvas.constImage().width() <= 256 && canvas.constImage().height() <= 256);
        qInfo("%s: %s", qPrintable(QFileInfo(file).fileName()),
              loaded ? qPrintable(QString("loaded %1x%2").arg(canvas.constImage().width()).arg(canvas.constImage().height())) : "refused");
    }
};

QTEST_MAIN(TestConformance)
#include "tst_conformance.moc"
