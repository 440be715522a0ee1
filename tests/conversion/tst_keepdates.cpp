// tst_keepdates.cpp — outputs that keep their source's modification time, wherever they are written and however the picture went.
#include <QtTest>

#include <chrono>
#include <filesystem>

#include "conversion/conversion.h"
#include "imagefiles/codeclibrary.h"
#include "testenv.h"

using namespace quirn;
using namespace quirn::test;

Q_DECLARE_METATYPE(Target)

namespace {

// Built from UTF-16, so a temporary path with non-ASCII characters reaches std::filesystem whole.
std::filesystem::path fsPath(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

// 2001-02-03 04:05:06.789 UTC, a time no file of the test is written at.
std::filesystem::file_time_type anOldTime()
{
    using namespace std::chrono;
    // file_clock::from_sys turns the calendar time into the clock std::filesystem uses for file
    // times. The milliseconds check that sub-second precision is carried.
    return file_clock::from_sys(sys_days(year(2001) / 2 / 3) + hours(4) + minutes(5) + seconds(6) + milliseconds(789));
}

} // namespace

class TestKeepDates : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(CodecLibrary::instance().load(buildProgramFolder())); }

    void outputTakesTheSourcesTime_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<Target>("target");
        QTest::addColumn<bool>("sameFolder");
        QTest::addColumn<bool>("keep");
        QTest::newRow("JPEG to PNG, streamed") << "photo.jpg" << Target::Png << false << true;
        QTest::newRow("JPEG to WebP, whole picture") << "photo.jpg" << Target::WebP << false << true;
        QTest::newRow("JPEG kept as JPEG XL") << "photo.jpg" << Target::Jxl << false << true;
        // With SameFolder on, the recompressed JPEG is written beside its source in the same
        // folder.
        QTest::newRow("recompressed over itself") << "photo.jpg" << Target::Recompress << true << true;
        QTest::newRow("without the setting") << "photo.jpg" << Target::Png << false << false;
    }
    void outputTakesTheSourcesTime()
    {
        QFETCH(QString, source);
        QFETCH(Target, target);
        QFETCH(bool, sameFolder);
        QFETCH(bool, keep);
        QTemporaryDir in, out;
        const QString path = in.filePath(source);
        QVERIFY(writeImage(patternImage(64, 48), path, "JPG"));
        const auto old = anOldTime();
        // The source's time is set before converting, so a kept time can only have been copied
        // from it.
        std::filesystem::last_write_time(fsPath(path), old);
        BatchSettings s;
        s.JpegTo = target;
        s.SameFolder = sameFolder;
        s.DestFolder = out.path();
        s.KeepDates = keep;
        Canvas canvas;
        const ConversionResult result = convertFile(canvas, path, source, s, EffectOptions{});
        QCOMPARE(result.outcome, Outcome::Written);
        const auto written = std::filesystem::last_write_time(fsPath(result.outputPath));
        if (keep)
            QVERIFY(written == old);
        else
            QVERIFY(written > old + std::chrono::hours(24 * 365));
    }
};

QTEST_MAIN(TestKeepDates)
#include "tst_keepdates.moc"
