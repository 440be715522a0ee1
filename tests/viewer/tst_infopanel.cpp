// tst_infopanel.cpp — the information panel (表示 > 情報): the fixture photos' fields against exiftool's
// values, hostile EXIF blocks showing what is sound, the panel following the folder keys and kept in
// quirn.ini, and its layout in Japanese and English (QUIRN_SHOT_DIR=folder keeps a picture of each).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QtTest>

#include <cmath>
#include <functional>

#include <sys/inotify.h>
#include <unistd.h>

#include "imagefiles/exifinfo.h"
#include "mainwindowsession.h"
#include "metadatafixtures.h"
#include "viewer/infopanel.h"

using namespace quirn;
using namespace quirn::test;

namespace {

QString fixture(const QString& name)
{
    return QDir(fixturesFolder()).filePath(QStringLiteral("exif/") + name);
}

// exiftool's values of the tags the panel shows (-n: numbers as stored; the Composite GPS position signed).
QJsonObject exifToolFields(const QString& path)
{
    QProcess process;
    process.start(exifToolProgram(),
                  {"-j", "-n", "-FileName", "-FileSize", "-ImageWidth", "-ImageHeight", "-ProfileDescription",
                   "-DateTimeOriginal", "-CreateDate", "-Make", "-Model", "-LensModel", "-LensMake", "-ExposureTime",
                   "-FNumber", "-ISO", "-ISOSpeed", "-FocalLength", "-FocalLengthIn35mmFormat", "-Flash",
                   "-EXIF:Orientation", "-Composite:GPSLatitude", "-Composite:GPSLongitude", path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    const QJsonArray all = QJsonDocument::fromJson(process.readAllStandardOutput()).array();
    return all.isEmpty() ? QJsonObject() : all.first().toObject();
}

// The numbers a shown value holds, in order: "1/250 s" gives 1 and 250, "5.1 mm（35mm判換算 26 mm）" 5.1, 35, 26.
QList<double> numbers(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("\\d+(?:\\.\\d+)?"));
    QList<double> found;
    for (const QRegularExpressionMatch& m : number.globalMatch(text))
        found << m.captured().toDouble();
    return found;
}

// How many times the file at `path` is opened while `run` runs (inotify's IN_OPEN); -1 when it cannot be watched.
int opensDuring(const QString& path, const std::function<void()>& run)
{
    const int fd = inotify_init1(IN_NONBLOCK);
    if (fd < 0 || inotify_add_watch(fd, QFile::encodeName(path).constData(), IN_OPEN) < 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    run();
    int opens = 0;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & IN_OPEN)
                ++opens;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    ::close(fd);
    return opens;
}

bool near(double a, double b, double tolerance)
{
    return std::abs(a - b) <= tolerance;
}

} // namespace

class TestInfoPanel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { quietOffscreenWarnings(); }

    // Each fixture opened in the window: every field the panel shows agrees with exiftool's reading of
    // the file, and every field exiftool finds is shown.
    void fieldsAgreeWithExifTool_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("turnedByExif"); // the window shows it upright by its EXIF Orientation
        QTest::addColumn<QString>("camera");
        QTest::addColumn<bool>("orientationApplies"); // false: the EXIF Orientation is void, the panel says 標準
        QTest::newRow("phone JPEG, little-endian") << "exif-phone.jpg" << "JPEG" << true << "Apple iPhone 13" << true;
        QTest::newRow("camera JPEG, big-endian") << "exif-camera-big-endian.jpg" << "JPEG" << false << "NIKON D850" << true;
        QTest::newRow("PNG eXIf") << "exif-phone.png" << "PNG" << true << "Apple iPhone 13" << true;
        QTest::newRow("WebP") << "exif-phone.webp" << "WebP" << true << "Apple iPhone 13" << true;
        // A HEIF or AVIF file is turned by its own boxes (irot, imir), which libheif applies; its EXIF
        // Orientation is void (HEIF, ISO/IEC 23008-12), and the metadata reader hands the block on marked
        // upright, as outputs carry it. The panel shows the orientation that applies.
        QTest::newRow("HEIF") << "exif-phone.heic" << "HEIF" << false << "Apple iPhone 13" << false;
        QTest::newRow("AVIF") << "exif-phone.avif" << "AVIF" << false << "Apple iPhone 13" << false;
        // So is a JPEG XL file's: libjxl turns the picture by its codestream's orientation.
        QTest::newRow("JPEG XL") << "exif-phone.jxl" << "JPEG XL" << false << "Apple iPhone 13" << false;
        QTest::newRow("no EXIF") << "exif-none.jpg" << "JPEG" << false << "" << true;
    }
    void fieldsAgreeWithExifTool()
    {
        QFETCH(QString, name);
        QFETCH(QString, format);
        QFETCH(bool, turnedByExif);
        QFETCH(QString, camera);
        QFETCH(bool, orientationApplies);
        if (exifToolProgram().isEmpty())
            QSKIP("exiftool is not installed (Debian: libimage-exiftool-perl)");
        const QString path = fixture(name);
        const QJsonObject tool = exifToolFields(path);
        QVERIFY2(!tool.isEmpty(), "exiftool read nothing");

        MainWindowSession s;
        QVERIFY(s.start(QStringList()));
        s.open(path);
        const InfoPanel* panel = s.form->infoPanel();
        auto shown = [panel](const char* key) { return panel->value(QString::fromLatin1(key)); };
        QStringList keys;
        for (const InfoField& field : panel->fields())
            keys << field.key;

        QCOMPARE(shown("fileName").value_or(QString()), tool["FileName"].toString());
        QCOMPARE(shown("folder").value_or(QString()), QFileInfo(path).absolutePath());
        QCOMPARE(shown("fileSize").value_or(QString()), QStringLiteral("%1 バイト").arg(QLocale(QLocale::English).toString(tool["FileSize"].toInteger())));
        QCOMPARE(shown("format").value_or(QString()), format);
        // The JPEG XL fixture's size comes from its codestream, which this exiftool does not read.
        if (tool.contains("ImageWidth")) {
            const int w = tool["ImageWidth"].toInt(), h = tool["ImageHeight"].toInt();
            const int orientation = tool["Orientation"].toInt(1);
            const bool swapped = turnedByExif && orientation >= 5;
            QCOMPARE(shown("pixelSize").value_or(QString()), QStringLiteral("%1 × %2").arg(swapped ? h : w).arg(swapped ? w : h));
        } else {
            QCOMPARE(shown("pixelSize").value_or(QString()), QStringLiteral("48 × 32"));
        }

        QCOMPARE(shown("profile").value_or(QString()), tool["ProfileDescription"].toString());
        QString date = tool.contains("DateTimeOriginal") ? tool["DateTimeOriginal"].toString() : tool["CreateDate"].toString();
        if (!date.isEmpty())
            date[4] = date[7] = QLatin1Char('-');
        QCOMPARE(shown("dateTaken").value_or(QString()), date);
        QCOMPARE(shown("camera").value_or(QString()), camera);
        if (tool.contains("Model"))
            QVERIFY(shown("camera")->contains(tool["Model"].toString()));
        QCOMPARE(shown("lens").value_or(QString()),
                 tool.contains("LensModel") ? tool["LensModel"].toString() : tool["LensMake"].toString());

        QCOMPARE(keys.contains("exposureTime"), tool.contains("ExposureTime"));
        if (tool.contains("ExposureTime")) {
            const QList<double> n = numbers(*shown("exposureTime"));
            const double seconds = n.size() == 2 ? n[0] / n[1] : n.value(0);
            QVERIFY2(near(seconds, tool["ExposureTime"].toDouble(), tool["ExposureTime"].toDouble() * 0.01),
                     qPrintable(*shown("exposureTime")));
            QVERIFY(shown("exposureTime")->endsWith(QStringLiteral(" s")));
        }
        QCOMPARE(keys.contains("fNumber"), tool.contains("FNumber"));
        if (tool.contains("FNumber")) {
            QVERIFY(shown("fNumber")->startsWith(QStringLiteral("f/")));
            QVERIFY(near(numbers(*shown("fNumber")).value(0), tool["FNumber"].toDouble(), 0.05));
        }
        const bool hasIso = tool.contains("ISO") || tool.contains("ISOSpeed");
        QCOMPARE(keys.contains("iso"), hasIso);
        if (hasIso)
            QCOMPARE(shown("iso").value_or(QString()), QStringLiteral("ISO %1").arg(tool.contains("ISO") ? tool["ISO"].toInt() : tool["ISOSpeed"].toInt()));
        QCOMPARE(keys.contains("focalLength"), tool.contains("FocalLength"));
        if (tool.contains("FocalLength")) {
            const QList<double> n = numbers(*shown("focalLength"));
            QVERIFY(near(n.value(0), tool["FocalLength"].toDouble(), 0.05));
            if (tool.contains("FocalLengthIn35mmFormat"))
                QCOMPARE(n.value(2), tool["FocalLengthIn35mmFormat"].toDouble()); // n[1] is the 35 of "35mm判"
            else
                QCOMPARE(n.size(), 1);
        }
        QCOMPARE(keys.contains("flash"), tool.contains("Flash"));
        if (tool.contains("Flash"))
            QCOMPARE(shown("flash").value_or(QString()), (tool["Flash"].toInt() & 1) ? QStringLiteral("発光") : QStringLiteral("発光せず"));
        QCOMPARE(keys.contains("orientation"), tool.contains("Orientation"));
        if (tool.contains("Orientation")) {
            static const QStringList names{"標準", "左右反転", "180° 回転", "上下反転", "左右反転して反時計回りに 90° 回転",
                                           "時計回りに 90° 回転", "左右反転して時計回りに 90° 回転", "反時計回りに 90° 回転"};
            QCOMPARE(shown("orientation").value_or(QString()), names.value(orientationApplies ? tool["Orientation"].toInt() - 1 : 0));
        }
        QCOMPARE(keys.contains("location"), tool.contains("GPSLatitude"));
        if (tool.contains("GPSLatitude")) {
            const QString location = *shown("location");
            const QList<double> n = numbers(location);
            QCOMPARE(n.size(), 2);
            const double latitude = location.contains(QStringLiteral("南緯")) ? -n[0] : n[0];
            const double longitude = location.contains(QStringLiteral("西経")) ? -n[1] : n[1];
            QVERIFY2(near(latitude, tool["GPSLatitude"].toDouble(), 0.00005), qPrintable(location));
            QVERIFY2(near(longitude, tool["GPSLongitude"].toDouble(), 0.00005), qPrintable(location));
        }
    }

    // The values as a photographer reads them, in both languages; the expected texts are the values the
    // fixture script gave exiftool.
    void valuesAsShown_data()
    {
        QTest::addColumn<InterfaceLanguage>("language");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        const auto ja = InterfaceLanguage::Japanese;
        const auto en = InterfaceLanguage::English;
        const QString phone = QStringLiteral("exif-phone.jpg"), camera = QStringLiteral("exif-camera-big-endian.jpg");
        QTest::newRow("exposure, a fraction") << ja << phone << "exposureTime" << "1/250 s";
        QTest::newRow("exposure, seconds") << ja << camera << "exposureTime" << "2 s";
        QTest::newRow("f-number") << ja << phone << "fNumber" << "f/1.6";
        QTest::newRow("f-number, whole") << ja << camera << "fNumber" << "f/8";
        QTest::newRow("ISO") << ja << phone << "iso" << "ISO 50";
        QTest::newRow("ISO from ISOSpeed") << ja << camera << "iso" << "ISO 3200";
        QTest::newRow("focal length with 35 mm") << ja << phone << "focalLength" << "5.1 mm（35mm判換算 26 mm）";
        QTest::newRow("focal length with 35 mm, en") << en << phone << "focalLength" << "5.1 mm (35 mm: 26 mm)";
        QTest::newRow("focal length alone") << ja << camera << "focalLength" << "24 mm";
        QTest::newRow("flash did not fire") << ja << phone << "flash" << "発光せず";
        QTest::newRow("flash did not fire, en") << en << phone << "flash" << "Did not fire";
        QTest::newRow("flash fired") << ja << camera << "flash" << "発光";
        QTest::newRow("flash fired, en") << en << camera << "flash" << "Fired";
        QTest::newRow("orientation 6") << ja << phone << "orientation" << "時計回りに 90° 回転";
        QTest::newRow("orientation 6, en") << en << phone << "orientation" << "Rotated 90° clockwise";
        QTest::newRow("north and east") << ja << phone << "location" << "北緯 35.6586°、東経 139.7454°";
        QTest::newRow("north and east, en") << en << phone << "location" << "35.6586° N, 139.7454° E";
        QTest::newRow("south and west") << ja << camera << "location" << "南緯 33.8688°、西経 70.6693°";
        QTest::newRow("south and west, en") << en << camera << "location" << "33.8688° S, 70.6693° W";
        QTest::newRow("date taken") << ja << phone << "dateTaken" << "2024-05-01 12:34:56";
        QTest::newRow("date from CreateDate") << ja << camera << "dateTaken" << "2023-12-31 23:59:58";
        QTest::newRow("lens by its maker") << ja << camera << "lens" << "Nikon";
        QTest::newRow("profile, version 4") << ja << phone << "profile" << "Display P3";
        QTest::newRow("pixel size, turned upright") << ja << phone << "pixelSize" << "32 × 48";
        QTest::newRow("file size, en") << en << phone << "fileSize"
                                       << QStringLiteral("%1 bytes").arg(QLocale(QLocale::English).toString(QFileInfo(fixture(phone)).size()));
    }
    void valuesAsShown()
    {
        QFETCH(InterfaceLanguage, language);
        QFETCH(QString, name);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        InterfaceLanguageScope scope(language);
        QVERIFY(scope.installed);
        MainWindowSession s;
        QVERIFY(s.start(QStringList()));
        s.open(fixture(name));
        QCOMPARE(s.form->infoPanel()->value(key).value_or(QString()), expected);
    }

    // A hostile EXIF block, named after its fault: the sound tags are shown, the faulty ones left out.
    void hostileExif_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("camera");
        QTest::addColumn<QString>("iso");   // "" = not shown
        QTest::newRow("IFD loop") << "exif-ifd-loop.jpg" << "QuirnCam Model Q" << "ISO 400";
        QTest::newRow("offset out of range") << "exif-offset-out-of-range.jpg" << "QuirnCam" << "ISO 400";
        QTest::newRow("huge count") << "exif-huge-count.jpg" << "QuirnCam Model Q" << "ISO 400";
        QTest::newRow("truncated") << "exif-truncated.jpg" << "QuirnCam Model Q" << "";
    }
    void hostileExif()
    {
        QFETCH(QString, name);
        QFETCH(QString, camera);
        QFETCH(QString, iso);
        MainWindowSession s;
        QVERIFY(s.start(QStringList()));
        s.open(fixture(name));
        const InfoPanel* panel = s.form->infoPanel();
        QCOMPARE(panel->value("pixelSize").value_or(QString()), QStringLiteral("48 × 32")); // the picture loads all the same
        QCOMPARE(panel->value("camera").value_or(QString()), camera);
        QCOMPARE(panel->value("exposureTime").value_or(QString()), QStringLiteral("1/60 s"));
        QCOMPARE(panel->value("fNumber").value_or(QString()), QStringLiteral("f/2.8"));
        QCOMPARE(panel->value("iso").value_or(QString()), iso);
        QVERIFY(!panel->value("lens"));
        // exiftool agrees on every tag it reads from the block.
        if (!exifToolProgram().isEmpty()) {
            const QJsonObject tool = exifToolFields(fixture(name));
            if (tool.contains("Model"))
                QVERIFY(panel->value("camera")->endsWith(tool["Model"].toString()));
            if (tool.contains("ISO"))
                QCOMPARE(panel->value("iso").value_or(QString()), QStringLiteral("ISO %1").arg(tool["ISO"].toInt()));
        }
    }

    // The panel's fields come from the one open the picture's load makes (PictureSource), for each format.
    void oneOpenPerPicture_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"exif-phone.jpg", "exif-phone.png", "exif-phone.webp", "exif-phone.heic", "exif-phone.avif",
                                 "exif-phone.jxl", "exif-truncated.jpg"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void oneOpenPerPicture()
    {
        QFETCH(QString, name);
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        QVERIFY(QFile::copy(fixture(name), path));
        MainWindowSession s;
        QVERIFY(s.start(QStringList()));
        childNamed<QAction>(s.form, "info")->trigger();
        const int opens = opensDuring(path, [&] { s.open(path); });
        if (opens < 0)
            QSKIP("inotify cannot watch the file here");
        QCOMPARE(s.form->infoPanel()->value("fileName").value_or(QString()), name);
        QVERIFY(s.form->infoPanel()->value("camera"));
        QCOMPARE(opens, 1);
    }

    // The profile's name is its 'desc' tag, as exiftool reads it, from version 2 (textDescriptionType) and
    // version 4 (multiLocalizedUnicodeType) profiles alike.
    void profileDescriptions()
    {
        if (exifToolProgram().isEmpty())
            QSKIP("exiftool is not installed (Debian: libimage-exiftool-perl)");
        const QDir colour(QDir(fixturesFolder()).filePath(QStringLiteral("colour")));
        const QStringList profiles = colour.entryList({QStringLiteral("*.icc")});
        QVERIFY(profiles.size() >= 5);
        for (const QString& name : profiles) {
            QFile file(colour.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray icc = file.readAll();
            QCOMPARE(iccDescription(icc), exifTool(colour.filePath(name))["ProfileDescription"].toString());
            // Cut short anywhere: a name or nothing, never a read past the end.
            for (qsizetype cut = 0; cut < icc.size(); cut += 7)
                (void)iccDescription(icc.left(cut));
        }
    }

    // The reader alone on blocks cut at every length and with every byte spoilt: no crash, no value out of range.
    void readerOnSpoiltBlocks()
    {
        QFile file(fixture("exif-phone.jpg"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray jpeg = file.readAll();
        const qsizetype at = jpeg.indexOf(QByteArray("Exif\0\0", 6));
        QVERIFY(at > 0);
        const int length = (uchar(jpeg[at - 2]) << 8) | uchar(jpeg[at - 1]);
        const QByteArray block = jpeg.mid(at + 6, length - 8);
        const ExifInfo whole = readExifInfo(block);
        QCOMPARE(whole.iso.value_or(0), 50u);
        for (qsizetype cut = 0; cut < block.size(); ++cut)
            (void)readExifInfo(block.left(cut));
        for (qsizetype i = 0; i < block.size(); ++i) {
            for (char value : {char(0), char(0xFF), char(0x80)}) {
                QByteArray spoilt = block;
                spoilt[i] = value;
                const ExifInfo info = readExifInfo(spoilt);
                QVERIFY(!info.orientation || (*info.orientation >= 1 && *info.orientation <= 8));
                QVERIFY(!info.latitude || std::abs(*info.latitude) <= 90);
            }
        }
    }

    // 表示 > 情報 (I) shows the panel beside the picture, which keeps its room; the folder keys and opening
    // fill it anew; whether it is shown is kept in quirn.ini's [viewer] section.
    void followsTheFolderWalkAndIsKept()
    {
        QTemporaryDir folder;
        QVERIFY(QFile::copy(fixture("exif-phone.jpg"), folder.filePath("a.jpg")));
        QVERIFY(QFile::copy(fixture("exif-camera-big-endian.jpg"), folder.filePath("b.jpg")));
        QVERIFY(QFile::copy(fixture("exif-none.jpg"), folder.filePath("c.jpg")));
        QByteArray extra;
        int walkedClientWidth = 0; // the client area's width with b.jpg shown
        {
            MainWindowSession s;
            QVERIFY(s.start(QStringList()));
            MainWindow* f = s.form;
            QAction* info = childNamed<QAction>(f, "info");
            QCOMPARE(info->shortcut(), QKeySequence(Qt::Key_I));
            QVERIFY(!f->isInfoPanelShown());
            QVERIFY(!f->infoPanel()->isVisible());
            s.open(folder.filePath("a.jpg"));
            QCOMPARE(f->infoPanel()->value("camera").value_or(QString()), QStringLiteral("Apple iPhone 13")); // filled while hidden too
            const QSize client = f->centralWidget()->size();
            const int width = f->width();

            info->trigger();
            QVERIFY(f->isInfoPanelShown());
            QVERIFY(info->isChecked());
            QTRY_VERIFY(f->infoPanel()->isVisible());
            // The window grows by the panel; the picture keeps its room, the panel on its right, and the
            // window is high enough for the panel's fields.
            QTRY_COMPARE(f->centralWidget()->width(), client.width());
            QVERIFY(f->centralWidget()->height() >= std::max(client.height(), InfoPanel::kMinHeight));
            QVERIFY(f->width() > width + InfoPanel::kWidth - 1);
            QVERIFY(f->infoPanel()->geometry().left() >= f->centralWidget()->geometry().right());
            QVERIFY(f->rect().contains(f->infoPanel()->geometry()));
            QCOMPARE(f->infoPanel()->value("fileName").value_or(QString()), QStringLiteral("a.jpg"));

            childNamed<QAction>(f, "nextPicture")->trigger();
            QCOMPARE(f->currentPath(), folder.filePath("b.jpg"));
            QCOMPARE(f->infoPanel()->value("fileName").value_or(QString()), QStringLiteral("b.jpg"));
            QCOMPARE(f->infoPanel()->value("camera").value_or(QString()), QStringLiteral("NIKON D850"));
            QCOMPARE(f->infoPanel()->value("iso").value_or(QString()), QStringLiteral("ISO 3200"));
            walkedClientWidth = f->centralWidget()->width();
            childNamed<QAction>(f, "lastPicture")->trigger();
            QCOMPARE(f->infoPanel()->value("fileName").value_or(QString()), QStringLiteral("c.jpg"));
            QVERIFY(!f->infoPanel()->value("camera")); // no EXIF: no camera line
            QVERIFY(!f->infoPanel()->value("iso"));
            QCOMPARE(f->infoPanel()->value("pixelSize").value_or(QString()), QStringLiteral("48 × 32"));
            childNamed<QAction>(f, "firstPicture")->trigger();
            QCOMPARE(f->infoPanel()->value("fileName").value_or(QString()), QStringLiteral("a.jpg"));
            childNamed<QAction>(f, "previousPicture")->trigger(); // no wrap: a.jpg stays
            QCOMPARE(f->infoPanel()->value("camera").value_or(QString()), QStringLiteral("Apple iPhone 13"));

            // Full screen: the panel comes and goes beside the picture on black, and the window afterwards
            // has the width for whichever way it was left.
            childNamed<QAction>(f, "fullScreen")->trigger();
            QVERIFY(f->isFullScreenView());
            info->trigger();
            QVERIFY(!f->isInfoPanelShown());
            info->trigger();
            QVERIFY(f->isInfoPanelShown());
            QTRY_VERIFY(f->infoPanel()->isVisible());
            QTRY_VERIFY(f->centralWidget()->geometry().right() < f->infoPanel()->geometry().left());
            childNamed<QAction>(f, "leaveFullScreen")->trigger();
            QVERIFY(!f->isFullScreenView());
            QTRY_COMPARE(f->centralWidget()->width(), client.width());
            QVERIFY(f->width() > width + InfoPanel::kWidth - 1);

            // Hidden again and shown again: the window goes back to its width and out again.
            info->trigger();
            QVERIFY(!f->isInfoPanelShown());
            QTRY_VERIFY(!f->infoPanel()->isVisible());
            QCOMPARE(f->width(), width);
            QTRY_COMPARE(f->centralWidget()->size(), client);
            info->trigger();
            QVERIFY(f->isInfoPanelShown());

            QVERIFY(f->close());
            QSettings ini(s.env.path(QStringLiteral("quirn.ini")), QSettings::IniFormat);
            QCOMPARE(ini.value(QStringLiteral("viewer/infoPanel")).toString(), QStringLiteral("true"));
            QCOMPARE(fileContents(s.env.path(QStringLiteral("config.ini"))).count("\r\n"), 31);
            extra = fileContents(s.env.path(QStringLiteral("quirn.ini")));
        }
        {
            // The next run starts with the panel shown, the window wide enough for both.
            MainWindowSession next;
            QVERIFY(writeFile(next.env.path(QStringLiteral("quirn.ini")), extra));
            QVERIFY(next.start(QStringList()));
            MainWindow* f = next.form;
            QVERIFY(f->isInfoPanelShown());
            QVERIFY(childNamed<QAction>(f, "info")->isChecked());
            QTRY_VERIFY(f->infoPanel()->isVisible());
            QTRY_VERIFY(f->centralWidget()->width() >= 300);
            next.open(folder.filePath("b.jpg"));
            QCOMPARE(f->infoPanel()->value("camera").value_or(QString()), QStringLiteral("NIKON D850"));
            // The frame measured at the start with the panel there: the picture gets the room it got before.
            QTRY_COMPARE(f->centralWidget()->width(), walkedClientWidth);
            QTRY_VERIFY(f->infoPanel()->isVisible());
            QVERIFY2(f->rect().contains(f->infoPanel()->geometry()),
                     qPrintable(QStringLiteral("window %1x%2, panel at %3 wide %4, client %5")
                                    .arg(f->width()).arg(f->height()).arg(f->infoPanel()->x()).arg(f->infoPanel()->width())
                                    .arg(f->centralWidget()->width())));
            // Hidden: the key says false from then on.
            childNamed<QAction>(f, "info")->trigger();
            QVERIFY(f->close());
            QSettings ini(next.env.path(QStringLiteral("quirn.ini")), QSettings::IniFormat);
            QCOMPARE(ini.value(QStringLiteral("viewer/infoPanel")).toString(), QStringLiteral("false"));
        }
        {
            // Without the key the panel is hidden, and no quirn.ini is written for it.
            MainWindowSession fresh;
            QVERIFY(fresh.start(QStringList()));
            QVERIFY(!fresh.form->isInfoPanelShown());
            QVERIFY(fresh.form->close());
            QVERIFY(!QFile::exists(fresh.env.path(QStringLiteral("quirn.ini"))));
        }
    }

    // The panel in both languages beside a phone photo: no label cut off, every value within the panel,
    // no sideways scrolling.
    void layout_data()
    {
        QTest::addColumn<InterfaceLanguage>("language");
        QTest::newRow("ja") << InterfaceLanguage::Japanese;
        QTest::newRow("en") << InterfaceLanguage::English;
    }
    void layout()
    {
        QFETCH(InterfaceLanguage, language);
        InterfaceLanguageScope scope(language);
        QVERIFY(scope.installed);
        MainWindowSession s;
        QVERIFY(s.start(QStringList()));
        MainWindow* f = s.form;
        // A long folder name, as photos' folders often have.
        QTemporaryDir folder;
        const QString deep = folder.filePath(QStringLiteral("Pictures/2024-05-01_Tokyo_holiday_with_the_family"));
        QVERIFY(QDir().mkpath(deep));
        QVERIFY(QFile::copy(fixture("exif-phone.jpg"), deep + QStringLiteral("/IMG_20240501_123456_the_tower.jpg")));
        s.open(deep + QStringLiteral("/IMG_20240501_123456_the_tower.jpg"));
        childNamed<QAction>(f, "info")->trigger();
        QTRY_VERIFY(f->infoPanel()->isVisible());
        QCoreApplication::processEvents();
        const QString expectedTitle = language == InterfaceLanguage::English ? QStringLiteral("Information") : QStringLiteral("情報");
        QCOMPARE(f->infoPanel()->windowTitle(), expectedTitle);
        if (qEnvironmentVariableIsSet("QUIRN_SHOT_DIR"))
            f->grab().save(QDir(qEnvironmentVariable("QUIRN_SHOT_DIR"))
                               .filePath(QStringLiteral("infopanel-%1.png").arg(QString::fromUtf8(QTest::currentDataTag()))));
        auto* scroll = f->infoPanel()->findChild<QScrollArea*>(QStringLiteral("infoScroll"));
        QVERIFY(scroll);
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        const QWidget* body = scroll->widget();
        QVERIFY(body->width() <= scroll->viewport()->width());
        QCOMPARE(int(f->infoPanel()->fields().size()), 16);
        for (const InfoField& field : f->infoPanel()->fields()) {
            auto* label = body->findChild<QLabel*>(field.key + QStringLiteral("Label"));
            auto* value = body->findChild<QLabel*>(field.key);
            QVERIFY(label && value);
            QVERIFY2(label->sizeHint().width() <= label->width(),
                     qPrintable(QStringLiteral("%1 needs %2 of %3").arg(label->text()).arg(label->sizeHint().width()).arg(label->width())));
            QVERIFY2(value->heightForWidth(value->width()) <= value->height(),
                     qPrintable(QStringLiteral("%1 needs %2 of %3").arg(field.key).arg(value->heightForWidth(value->width())).arg(value->height())));
            QVERIFY2(value->geometry().right() < body->width(), qPrintable(field.key));
            QVERIFY2(value->minimumSizeHint().width() <= value->width(), qPrintable(field.key));
        }
    }
};

QTEST_MAIN(TestInfoPanel)
#include "tst_infopanel.moc"
