// tst_picturefiles.cpp — LoadPicture judges files by content (BMP, JPEG, GIF, ICO only) and
// SavePicture writes a 24-bit BMP that replaces the target only when complete.
#include <QtTest>

#include <QBuffer>
#include <QImageWriter>

#include <cstring>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "imagefiles/bmpfile.h"
#include "imagefiles/picturefiles.h"
#include "pictures.h"
#include "pngreference.h"
#include "testenv.h"

using namespace quirn;

namespace {

// Encodes `image` in memory with Qt's writer for `format`; when the writer fails (for instance, no
// plugin for that format), the result is an empty byte array, which loadsByContent rejects through
// its `!bytes.isEmpty()` check.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    return writer.write(image) ? bytes : QByteArray();
}

// `indices` gives one palette index per pixel in row-major order, as loadsByContent fills it with
// y outer and x inner; `transparent` is the index to make clear, and the tests pass -1 when every
// pixel should stay opaque.
QByteArray makeGif(int width, int height, const QList<QRgb>& colours, const QList<int>& indices, int transparent)
{
    return test::gifBytes(test::indexedPicture(width, height, colours, indices), transparent);
}

// One ICO file holding every picture Qt writes for `images`, entries in the given order.
QByteArray makeIco(const QList<QImage>& images)
{
    // Each single-picture ICO that Qt writes has a 6-byte header and then one 16-byte directory
    // entry. The entry's data offset sits at byte 12 of the entry, which is byte 18 of the file.
    // Everything from that offset to the end is the picture's data.
    QList<QByteArray> entries, data;
    for (const QImage& image : images) {
        const QByteArray single = encoded(image, "ico");
        entries << single.mid(6, 16);
        const quint32 offset = qFromLittleEndian<quint32>(single.constData() + 18);
        data << single.mid(int(offset));
    }
    // The ICO header is reserved 0 and type 1 (icon), followed by the count as a little-endian
    // 16-bit value. Only its low byte is set, so the count holds only while there are fewer than
    // 256 pictures.
    QByteArray ico("\0\0\1\0", 4);
    ico.append(char(images.size())).append('\0');
    // The data follows the header and all entries. For two pictures, the first data lies at 6 + 2
    // × 16 = 38 and the second at 38 plus the first's data size.
    quint32 offset = quint32(6 + 16 * images.size());
    for (int i = 0; i < entries.size(); ++i) {
        QByteArray entry = entries[i];
        // Each copied entry keeps its size fields, but its offset is rewritten to where its data
        // now lies in the combined file.
        qToLittleEndian<quint32>(offset, entry.data() + 12);
        ico += entry;
        offset += quint32(data[i].size());
    }
    for (const QByteArray& d : data)
        ico += d;
    return ico;
}

// Walks `a`'s size, so `b` must be at least as large. Returns the biggest red, green or blue
// difference and ignores alpha: 10 for (100, 50, 0) against (90, 55, 3).
int largestChannelError(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

} // namespace

// Every test function shares the one temporary folder `dir_`, so files with the same name (a.gif,
// saved.bmp) are overwritten from row to row. Functions that must check a folder's whole listing
// make their own QTemporaryDir instead.
class TestPictureFiles : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    QString path(const QString& name) const { return dir_.filePath(name); }

private slots:
    // With no valid temporary folder, every later path would point nowhere, so the whole case
    // stops here.
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // The four formats load by content, whatever the name says; `tolerance` is the largest channel
    // error allowed (JPEG is lossy); a transparent GIF pixel stays transparent.
    void loadsByContent_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QImage>("expected");
        QTest::addColumn<int>("tolerance");
        const QImage pattern = test::patternImage(21, 13);
        // The same BMP bytes are saved under a .gif name in the next row, so the loader has to go
        // by content and not by the extension.
        QTest::newRow("bmp") << encoded(pattern, "bmp") << "a.bmp" << pattern << 0;
        QTest::newRow("bmp named .gif") << encoded(pattern, "bmp") << "a.gif" << pattern << 0;
        // A gentle ramp (red up to 47 × 5 = 235, green up to 31 × 7 = 217) keeps JPEG's loss
        // within the tolerance of 12.
        QImage smooth(48, 32, QImage::Format_RGB32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 48; ++x)
                smooth.setPixel(x, y, qRgb(x * 5, y * 7, 128));
        QTest::newRow("jpeg") << encoded(smooth, "jpeg") << "a.jpg" << smooth << 12;
        QTest::newRow("jpeg named .png") << encoded(smooth, "jpeg") << "a.png" << smooth << 12;

        const QList<QRgb> colours = {qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(0, 0, 255), qRgb(250, 250, 250)};
        QList<int> indices;
        QImage gif(5, 3, QImage::Format_ARGB32);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                // Index (x × 3 + y) mod 4 spreads all four colours over the 5 × 3 picture; for
                // example, (1, 0) gives 3, which is the transparent index in the first GIF.
                const int index = (x * 3 + y) % 4;
                indices << index;
                // Transparent pixels get clear black, because their colour is never compared.
                gif.setPixel(x, y, index == 3 ? qRgba(0, 0, 0, 0) : colours[index]);
            }
        QTest::newRow("gif with transparency") << makeGif(5, 3, colours, indices, 3) << "a.gif" << gif << 0;
        // The opaque copy repaints every pixel with its palette colour, including index 3's
        // near-white, since the GIF written with -1 has no transparent index.
        QImage opaqueGif = gif;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                opaqueGif.setPixel(x, y, colours[(x * 3 + y) % 4]);
        QTest::newRow("gif named .bmp") << makeGif(5, 3, colours, indices, -1) << "a.bmp" << opaqueGif << 0;

        const QImage big = test::patternImage(32, 32), small = test::patternImage(16, 16).mirrored();
        // The expected picture is always the largest entry, whether it comes last or first in the
        // directory.
        QTest::newRow("ico, one size") << makeIco({small}) << "a.ico" << small << 0;
        QTest::newRow("ico, largest last") << makeIco({small, big}) << "b.ico" << big << 0;
        QTest::newRow("ico, largest first") << makeIco({big, small}) << "c.ico" << big << 0;
    }
    void loadsByContent()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(QImage, expected);
        QFETCH(int, tolerance);
        // Empty bytes mean Qt could not encode the row's format, and without this check the row
        // would fail for a reason that has nothing to do with loading.
        QVERIFY(!bytes.isEmpty());
        QVERIFY(test::writeFile(path(name), bytes));
        const std::optional<QImage> picture = LoadPicture(path(name));
        QVERIFY(picture.has_value());
        QCOMPARE(picture->size(), expected.size());
        // An alpha channel in the expected picture chooses the exact, per-pixel comparison;
        // otherwise the colours are compared within `tolerance`.
        if (expected.hasAlphaChannel()) {
            // Transparent pixels match on alpha alone; their colour is never seen.
            const QImage got = picture->convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < expected.height(); ++y)
                for (int x = 0; x < expected.width(); ++x) {
                    const QRgb want = expected.pixel(x, y), have = got.pixel(x, y);
                    // A pixel that should be clear passes as long as its alpha is 0, whatever its
                    // colour. Any other pixel must equal the expected ARGB value exactly.
                    if (qAlpha(want) == 0 ? qAlpha(have) != 0 : have != want)
                        QFAIL(qPrintable(QString("pixel (%1, %2): %3, expected %4").arg(x).arg(y).arg(have, 8, 16).arg(want, 8, 16)));
                }
        } else {
            const QImage got = picture->convertToFormat(QImage::Format_RGB32);
            const int error = largestChannelError(got, expected);
            QVERIFY2(error <= tolerance, qPrintable(QString("largest channel error %1").arg(error)));
        }
    }

    // Everything else fails: PNG content (which takes the PNG loader's path), text, empty, missing,
    // folders, truncated headers and sizes beyond the limit.
    void refuses_data()
    {
        // Rows named "png", "empty", "folder", "cut bmp" and "cut gif" are tags that refuses()
        // turns into files it makes itself. The other rows are real paths.
        QTest::addColumn<QString>("file");
        const QString fixtures = test::fixturesFolder() + "/";
        QTest::newRow("text file named .bmp") << fixtures + "text-file-named.bmp";
        QTest::newRow("png content named .bmp") << fixtures + "png-content-named.bmp";
        QTest::newRow("png named .png") << "png";
        QTest::newRow("empty .jpg") << "empty";
        // This path is inside `dir_` but is never created.
        QTest::newRow("missing file") << path("missing.bmp");
        QTest::newRow("folder named .bmp") << "folder";
        QTest::newRow("bmp header cut short") << "cut bmp";
        QTest::newRow("gif header cut short") << "cut gif";
        QTest::newRow("bmp claiming 100000 x 100000") << fixtures + "bmp-huge-dimensions.bmp";
        QTest::newRow("gif screen 65535 x 65535") << fixtures + "gif-huge-screen.gif";
    }
    void refuses()
    {
        QFETCH(QString, file);
        if (file == "png") {
            file = path("a.png");
            QVERIFY(test::writeImage(test::patternImage(4, 4), file, "PNG"));
        } else if (file == "empty") {
            file = path("empty.jpg");
            QVERIFY(test::writeFile(file, {}));
        } else if (file == "folder") {
            file = path("folder.bmp");
            QVERIFY(QDir().mkpath(file));
        } else if (file == "cut bmp") {
            file = path("cut.bmp");
            // The first 30 bytes of an 8 × 8 BMP stop partway through its headers.
            QVERIFY(test::writeFile(file, encoded(test::patternImage(8, 8), "bmp").left(30)));
        } else if (file == "cut gif") {
            file = path("cut.gif");
            // The GIF signature and a width of 5 are present, but the file ends before the height.
            QVERIFY(test::writeFile(file, QByteArray("GIF89a\x05\x00", 8)));
        }
        // A refusal that takes two seconds or more suggests memory was set aside for the claimed
        // size before the file was rejected.
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!LoadPicture(file).has_value());
        QVERIFY2(timer.elapsed() < 2000, "refusal took long enough to suggest an allocation");
    }

    // The file is a plain 24-bit BMP (bottom-up rows, padded to 4 bytes) holding the exact pixels.
    void savesExact24BitBmp_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1x1") << QSize(1, 1);
        QTest::newRow("5x3, rows padded") << QSize(5, 3);
        QTest::newRow("4x2, no padding") << QSize(4, 2);
        QTest::newRow("7x1") << QSize(7, 1);
        QTest::newRow("1x9") << QSize(1, 9);
        QTest::newRow("257x130") << QSize(257, 130);
    }
    void savesExact24BitBmp()
    {
        QFETCH(QSize, size);
        const QImage picture = test::patternImage(size.width(), size.height());
        const QString file = path("saved.bmp");
        QVERIFY(SavePicture(picture, file));
        const QByteArray bmp = test::fileContents(file);
        const auto u16 = [&bmp](int at) { return qFromLittleEndian<quint16>(bmp.constData() + at); };
        const auto u32 = [&bmp](int at) { return qFromLittleEndian<quint32>(bmp.constData() + at); };
        // Rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, rounded up to 16;
        // width 4 gives exactly 12; width 257 gives 771, rounded up to 772.
        const int stride = (size.width() * 3 + 3) / 4 * 4;
        // 54 bytes of headers: a 14-byte file header followed by a 40-byte info header.
        QCOMPARE(bmp.size(), 54 + stride * size.height());
        QCOMPARE(bmp.left(2), QByteArray("BM"));
        // The header fields are checked in order: file size at 2, pixel data offset at 10, info
        // header size at 14, width at 18, height at 22, planes at 26, bits per pixel at 28, and
        // compression at 30 (0 meaning uncompressed).
        QCOMPARE(u32(2), quint32(bmp.size()));
        QCOMPARE(u32(10), 54u);
        QCOMPARE(u32(14), 40u);
        QCOMPARE(qint32(u32(18)), size.width());
        QCOMPARE(qint32(u32(22)), size.height()); // positive: bottom-up
        QCOMPARE(u16(26), quint16(1));
        QCOMPARE(u16(28), quint16(24));
        QCOMPARE(u32(30), 0u);
        for (int y = 0; y < size.height(); ++y) {
            // Rows are stored bottom-up, so the picture's row y is file row height − 1 − y.
            const char* row = bmp.constData() + 54 + (size.height() - 1 - y) * stride;
            for (int x = 0; x < size.width(); ++x) {
                const QRgb p = picture.pixel(x, y);
                // Each pixel is stored as blue, green, red.
                const QRgb got = qRgb(std::uint8_t(row[x * 3 + 2]), std::uint8_t(row[x * 3 + 1]), std::uint8_t(row[x * 3]));
                if (got != p)
                    QFAIL(qPrintable(QString("pixel (%1, %2)").arg(x).arg(y)));
            }
            // The padding after each row's pixels must be zero bytes.
            for (int pad = size.width() * 3; pad < stride; ++pad)
                QCOMPARE(int(row[pad]), 0);
        }
        // And the platform loader reads back the same picture.
        const std::optional<QImage> back = LoadPicture(file);
        QVERIFY(back.has_value());
        // Loading the saved file back must give the same pixels.
        QCOMPARE(back->convertToFormat(QImage::Format_RGB32), picture);
    }

    // A save that cannot complete returns false, keeps the old file and leaves nothing behind.
    void failedSaveKeepsOldFile_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("file size limit") << "file size limit";
        QTest::newRow("unwritable folder") << "unwritable folder";
        QTest::newRow("target is a folder") << "target is a folder";
        QTest::newRow("missing folder") << "missing folder";
        QTest::newRow("null picture") << "null picture";
    }
    void failedSaveKeepsOldFile()
    {
        QFETCH(QString, failure);
        QTemporaryDir folder;
        const QString target = folder.filePath("keep.bmp");
        const QByteArray old = "the old file's bytes";
        QVERIFY(test::writeFile(target, old));
        QString destination = target;
        QImage picture = test::patternImage(30, 30); // 2754 bytes: less than a write buffer, more than the limit
        // Each failure case changes the destination or the picture; "unwritable folder" and "file
        // size limit" instead change the environment around the save below.
        if (failure == "target is a folder") {
            QVERIFY(QDir(folder.path()).mkdir("sub"));
            destination = folder.filePath("sub");
        } else if (failure == "missing folder") {
            destination = folder.filePath("no such folder/new.bmp");
        } else if (failure == "null picture") {
            picture = QImage();
        }
        bool saved = true;
        if (failure == "unwritable folder") {
#if defined(Q_OS_UNIX)
            if (geteuid() == 0)
                QSKIP("running as root: folder permissions do not stop writes");
#endif
            // Leaving the folder readable and searchable but not writable blocks creating any file
            // in it. Write permission is given back afterwards so QTemporaryDir can delete the
            // folder.
            QVERIFY(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            saved = SavePicture(picture, destination);
            QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        } else if (failure == "file size limit") {
#if defined(Q_OS_UNIX)
            // The soft file size limit is lowered to 1000 bytes, less than the BMP needs. SIGXFSZ
            // is ignored so that writing past the limit fails with an error instead of ending the
            // process. Both the limit and the handler are restored right after.
            struct rlimit saved_limit;
            QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved_limit), 0);
            const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit small = saved_limit;
            small.rlim_cur = 1000;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
            saved = SavePicture(picture, destination);
            setrlimit(RLIMIT_FSIZE, &saved_limit);
            std::signal(SIGXFSZ, previousHandler);
#else
            QSKIP("needs a file size limit");
#endif
        } else {
            saved = SavePicture(picture, destination);
        }
        // The save must report failure, leave the old bytes untouched, and leave no stray file
        // behind. "sub" is removed from the listing because the folder case made it on purpose.
        QVERIFY(!saved);
        QCOMPARE(test::fileContents(target), old);
        QStringList left = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        left.removeAll("sub");
        QCOMPARE(left, QStringList{"keep.bmp"});
    }

    // Rows given a strip at a time, top first, give SavePicture's bytes; a replaced file keeps its
    // permissions.
    void rowWriterGivesSavedBytes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("stripRows");
        QTest::newRow("1x1, one row") << QSize(1, 1) << 1;
        QTest::newRow("5x3, rows padded, one at a time") << QSize(5, 3) << 1;
        QTest::newRow("257x130, strips of 16, the last short") << QSize(257, 130) << 16;
        QTest::newRow("7x9, one strip") << QSize(7, 9) << 9;
    }
    void rowWriterGivesSavedBytes()
    {
        QFETCH(QSize, size);
        QFETCH(int, stripRows);
        const QImage picture = test::patternImage(size.width(), size.height());
        // SavePicture's output for the same picture is the reference the row writer must match
        // byte for byte.
        QVERIFY(SavePicture(picture, path("whole.bmp")));
        const QString target = path("rows.bmp");
        // The target already exists with rw-r--r-- owner and other bits, so the commit that
        // replaces it has to keep those permissions.
        QVERIFY(test::writeFile(target, "old"));
        QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
        BmpWriter writer;
        QVERIFY(writer.open(path("rows.bmp"), size).ok());
        for (int top = 0; top < size.height(); top += stripRows) {
            // A strip as a reader hands it over: the rows at the top of a taller image.
            QImage strip(size.width(), stripRows + 2, QImage::Format_RGB32);
            strip.fill(Qt::magenta);
            // The last strip can be short: 130 rows in strips of 16 give eight full strips (128
            // rows) and then 2 rows.
            const int count = std::min(stripRows, size.height() - top);
            for (int r = 0; r < count; ++r)
                std::memcpy(strip.scanLine(r), picture.constScanLine(top + r), std::size_t(size.width()) * 4);
            QVERIFY(writer.writeRows(strip, 0, count).ok());
        }
        QVERIFY(writer.commit(target).ok());
        QCOMPARE(test::fileContents(target), test::fileContents(path("whole.bmp")));
        // Mask 0x7077 keeps the owner, group and other bits and drops Qt's "User" bits, which
        // depend on who runs the test.
        QCOMPARE(QFile::permissions(target) & QFileDevice::Permissions(0x7077),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    }

    // A row writer that cannot finish leaves the target as it was and no temporary file.
    void rowWriterFailureKeepsOldFile_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("rows missing at commit") << "rows missing";
        QTest::newRow("rows of another width") << "wrong width";
        QTest::newRow("more rows than the picture") << "too many rows";
        QTest::newRow("target is a folder") << "target is a folder";
        QTest::newRow("file size limit") << "file size limit";
    }
    void rowWriterFailureKeepsOldFile()
    {
        QFETCH(QString, failure);
        QTemporaryDir folder;
        const QString target = folder.filePath("keep.bmp");
        QVERIFY(test::writeFile(target, "the old file's bytes"));
        const QImage picture = test::patternImage(30, 30);
        bool finished = true;
        {
            BmpWriter writer;
            QVERIFY(writer.open(target, QSize(30, 30)).ok());
            if (failure == "rows missing") {
                // 29 of the 30 rows are written, and the commit must refuse the incomplete
                // picture.
                QVERIFY(writer.writeRows(picture, 0, 29).ok());
                finished = writer.commit(target).ok();
            } else if (failure == "wrong width") {
                // Rows 31 pixels wide do not fit a writer opened for width 30.
                finished = writer.writeRows(test::patternImage(31, 30), 0, 30).ok();
            } else if (failure == "too many rows") {
                // Twenty rows and then twenty more make 40, which is ten more than the picture's
                // 30.
                QVERIFY(writer.writeRows(picture, 0, 20).ok());
                finished = writer.writeRows(picture, 0, 20).ok();
            } else if (failure == "target is a folder") {
                QVERIFY(QDir(folder.path()).mkdir("sub"));
                QVERIFY(writer.writeRows(picture, 0, 30).ok());
                // Committing to a folder must fail. The folder is removed again so that the
                // listing below shows only keep.bmp.
                finished = writer.commit(folder.filePath("sub")).ok();
                QVERIFY(QDir(folder.path()).rmdir("sub"));
            } else {
#if defined(Q_OS_UNIX)
                struct rlimit savedLimit;
                QCOMPARE(getrlimit(RLIMIT_FSIZE, &savedLimit), 0);
                const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
                struct rlimit small = savedLimit;
                small.rlim_cur = 1000;
                QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
                // Thirty rows of 30 pixels go past the 1000-byte limit while they are written, so
                // writeRows is the call expected to fail.
                finished = writer.writeRows(picture, 0, 30).ok();
                setrlimit(RLIMIT_FSIZE, &savedLimit);
                std::signal(SIGXFSZ, previousHandler);
#else
                QSKIP("needs a file size limit");
#endif
            }
        }
        // Whatever the failure, the target keeps its old bytes and is the only entry left in the
        // folder.
        QVERIFY(!finished);
        QCOMPARE(test::fileContents(target), QByteArray("the old file's bytes"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"keep.bmp"});
    }
};

QTEST_MAIN(TestPictureFiles)
#include "tst_picturefiles.moc"
