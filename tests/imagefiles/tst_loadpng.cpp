// tst_loadpng.cpp — LoadPng: the signature test, sizing from the header's low bytes, the refusals
// that leave the canvas untouched, and the codec's verdict.
#include <QtTest>

#include "imagefiles/codeclibrary.h"
#include "imagefiles/pngfile.h"
#include "pngreference.h"
#include "testenv.h"

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

using namespace quirn;

namespace {

const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);

// Signature and an IHDR claiming width x height (8-bit RGB), nothing after it.
QByteArray headerOnly(quint32 width, quint32 height)
{
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(width, ihdr.data());
    qToBigEndian<quint32>(height, ihdr.data() + 4);
    ihdr[8] = 8;
    ihdr[9] = 2;
    return kSignature + test::pngChunk("IHDR", ihdr);
}

// The canvas as a caller leaves it before the call: 1 x 1, holding a colour of its own.
Canvas callerCanvas()
{
    Canvas canvas(1, 1, RGB(10, 200, 30));
    canvas.setPoint(0, 0, RGB(1, 2, 3));
    return canvas;
}

void verifyUntouched(const Canvas& canvas)
{
    QCOMPARE(canvas.constImage().size(), QSize(1, 1));
    QCOMPARE(canvas.Point(0, 0), RGB(1, 2, 3));
}

} // namespace

class TestLoadPng : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    QString path(const QString& name) const { return dir_.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(CodecLibrary::instance().load(test::buildProgramFolder()));
    }

    void loadsPictureAtItsSize()
    {
        const QImage picture = test::patternImage(640, 480);
        const QString file = path("picture.png");
        QVERIFY(test::writeImage(picture, file, "PNG"));
        Canvas canvas = callerCanvas();
        QVERIFY(LoadPng(canvas, file));
        QCOMPARE(canvas.constImage().size(), QSize(640, 480));
        QCOMPARE(canvas.constImage(), picture);
    }

    // Transparency shows what the canvas holds after sizing: its BackColor.
    void transparencyShowsBackColor()
    {
        QImage picture(4, 2, QImage::Format_ARGB32);
        picture.fill(qRgba(200, 100, 0, 0));
        picture.setPixel(1, 0, qRgba(200, 100, 0, 255));
        picture.setPixel(2, 1, qRgba(200, 100, 0, 128));
        const QString file = path("alpha.png");
        QVERIFY(test::writeImage(picture, file, "PNG"));
        Canvas canvas(1, 1, RGB(10, 200, 30));
        QVERIFY(LoadPng(canvas, file));
        QCOMPARE(canvas.Point(3, 0), RGB(10, 200, 30));
        QCOMPARE(canvas.Point(1, 0), RGB(200, 100, 0));
        // round((200 * 128 + 10 * 127) / 255) = 105, round((100 * 128 + 200 * 127) / 255) = 150,
        // round((0 * 128 + 30 * 127) / 255) = 15
        QCOMPARE(canvas.Point(2, 1), RGB(105, 150, 15));
    }

    // Anything that does not start with the exact signature is refused before the canvas is touched.
    void signatureMismatch_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray png = test::encodePng(test::PngPicture{2, 2, 8, 0, false, {0, 1, 2, 3}, {}, {}});
        QByteArray first = png, last = png;
        first[0] = char(0x88);
        last[7] = char(0x0B);
        QTest::newRow("text file named .png") << QByteArray("just some text, not a picture\r\n");
        QTest::newRow("first byte differs") << first;
        QTest::newRow("eighth byte differs") << last;
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("7 bytes of the signature") << kSignature.left(7);
        QTest::newRow("BMP") << QByteArray("BM\x46\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00", 14);
    }
    void signatureMismatch()
    {
        QFETCH(QByteArray, bytes);
        const QString file = path("mismatch.png");
        QVERIFY(test::writeFile(file, bytes));
        Canvas canvas = callerCanvas();
        QVERIFY(!LoadPng(canvas, file));
        verifyUntouched(canvas);
    }

    // A file that cannot be opened for reading counts as a failed load with the canvas untouched.
    void unopenableFile_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("missing") << "missing";
        QTest::newRow("folder") << "folder";
        QTest::newRow("unreadable") << "unreadable";
    }
    void unopenableFile()
    {
        QFETCH(QString, which);
        QString file = path("gone.png");
        if (which == "folder") {
            file = path("folder.png");
            QVERIFY(QDir().mkpath(file));
        } else if (which == "unreadable") {
#if defined(Q_OS_UNIX)
            if (geteuid() == 0)
                QSKIP("running as root: file permissions do not stop reads");
#endif
            file = path("locked.png");
            QVERIFY(test::writeImage(test::patternImage(3, 3), file, "PNG"));
            QVERIFY(QFile::setPermissions(file, QFileDevice::WriteOwner));
        }
        Canvas canvas = callerCanvas();
        QVERIFY(!LoadPng(canvas, file));
        verifyUntouched(canvas);
    }

    // Only the low two bytes of each header field count: width 65536 + 100 sizes the canvas 100
    // wide; the codec, which reads the real width, refuses the file.
    void widthTakenModulo65536()
    {
        Canvas canvas = callerCanvas();
        QVERIFY(!LoadPng(canvas, test::fixturesFolder() + "/png-ihdr-width-65636.png"));
        QCOMPARE(canvas.constImage().size(), QSize(100, 50));
    }

    // Files of 8 to 23 bytes: header bytes past the end count as 0. A zero side is refused with
    // the canvas untouched; otherwise the canvas is sized and the codec refuses the stub.
    void shortFiles_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QSize>("canvasSize"); // empty: untouched
        for (int length = 8; length <= 23; ++length)
            QTest::newRow(qPrintable(QString("%1 bytes").arg(length)))
                << length << (length == 23 ? QSize(258, 256) : QSize());
    }
    void shortFiles()
    {
        QFETCH(int, length);
        QFETCH(QSize, canvasSize);
        // IHDR width 258 (bytes 18-19 = 01 02), height 259 (bytes 22-23 = 01 03).
        const QString file = path("short.png");
        QVERIFY(test::writeFile(file, headerOnly(258, 259).left(length)));
        Canvas canvas = callerCanvas();
        QVERIFY(!LoadPng(canvas, file));
        if (canvasSize.isEmpty())
            verifyUntouched(canvas);
        else
            QCOMPARE(canvas.constImage().size(), canvasSize);
    }

    // Sizes beyond 2^28 pixels are refused before the canvas is touched, quickly and without
    // allocating.
    void hostileSizesRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("65535 x 65535 fixture") << test::fixturesFolder() + "/png-ihdr-65535x65535.png" << 0 << 0;
        QTest::newRow("65535 x 65535 header only") << QString() << 65535 << 65535;
        QTest::newRow("16385 x 16385") << QString() << 16385 << 16385;
        QTest::newRow("65535 x 4097") << QString() << 65535 << 4097;
        QTest::newRow("4097 x 65535") << QString() << 4097 << 65535;
    }
    void hostileSizesRefused()
    {
        QFETCH(QString, file);
        QFETCH(int, width);
        QFETCH(int, height);
        if (file.isEmpty()) {
            file = path("huge.png");
            QVERIFY(test::writeFile(file, headerOnly(quint32(width), quint32(height))));
        }
        Canvas canvas = callerCanvas();
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!LoadPng(canvas, file));
        verifyUntouched(canvas);
        QVERIFY2(timer.elapsed() < 2000, "refusal took long enough to suggest an allocation");
    }

    // Only status 0 is success: a file the codec refuses gives false, with the canvas sized to
    // the header and still holding what it held.
    void codecFailureIsFalse_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("truncated IDAT") << "png-truncated-idat.png";
        QTest::newRow("bad IDAT CRC") << "png-bad-idat-crc.png";
        QTest::newRow("too few rows") << "png-idat-short-of-rows.png";
        QTest::newRow("missing IEND") << "png-missing-iend.png";
    }
    void codecFailureIsFalse()
    {
        QFETCH(QString, fixture);
        Canvas canvas = callerCanvas();
        QVERIFY(!LoadPng(canvas, test::fixturesFolder() + "/" + fixture));
        QCOMPARE(canvas.constImage().size(), QSize(16, 16));
        QCOMPARE(canvas.Point(0, 0), RGB(1, 2, 3));
        QCOMPARE(canvas.Point(15, 15), RGB(10, 200, 30));
    }

    // Without the codec library the call answers -1, which is a failure too.
    void noCodecIsFalse()
    {
        const QString file = path("fine.png");
        QVERIFY(test::writeImage(test::patternImage(5, 4), file, "PNG"));
        QTemporaryDir empty;
        QVERIFY(!CodecLibrary::instance().load(empty.path()));
        Canvas canvas = callerCanvas();
        const bool loaded = LoadPng(canvas, file);
        QVERIFY(CodecLibrary::instance().load(test::buildProgramFolder()));
        QVERIFY(!loaded);
        QCOMPARE(canvas.constImage().size(), QSize(5, 4));
    }
};

QTEST_MAIN(TestLoadPng)
#include "tst_loadpng.moc"
