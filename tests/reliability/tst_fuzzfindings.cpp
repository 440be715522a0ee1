// tst_fuzzfindings.cpp — inputs the fuzzers found troublesome, kept as fixtures: each loads cleanly
// through the conversion and the main window.
#include <QtTest>

#include "../viewer/mainwindowsession.h"
#include "conversion/conversion.h"
#include "imagefiles/codeclibrary.h"
#include "imagefiles/picturefiles.h"
#include "platform/files.h"
#include "testenv.h"

using namespace quirn;

class TestFuzzFindings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(CodecLibrary::instance().load(test::buildProgramFolder())); }

    void pictures_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<int>("converted"); // the conversion's outcome
        // An icon directory claiming 65284 entries in a file with room for ten: each claimed entry
        // used to cost a directory read.
        QTest::newRow("ico claiming 65284 entries") << "ico-65284-entries-claimed-in-176-bytes.ico" << false
                                                    << int(Outcome::Unreadable);
        // A 3 KB OS/2 RLE24 stream for a 10485765 x 6 picture that ends early: a valid picture within
        // the size limit, mostly pixels the stream skips; slow in the fuzzer, not a fault. Too wide for
        // a JPEG file, so the conversion fails to write it.
        QTest::newRow("RLE24 of 3 KB claiming 63 megapixels") << "bmp-rle24-3kb-claiming-63-megapixels.bmp" << true
                                                              << int(Outcome::WriteFailed);
        // A sound profile header whose colorants are in the thousands: the table-driven transform's
        // 32-bit sums overflowed; such a profile goes lcms2's own way.
        QTest::newRow("profile colorants beyond 32-bit sums") << "jpeg-profile-colorants-beyond-32-bit-sums.jpg" << true
                                                              << int(Outcome::Written);
    }
    void pictures()
    {
        QFETCH(QString, fixture);
        QFETCH(bool, loads);
        QFETCH(int, converted);
        const QString path = test::fixturesFolder() + QLatin1Char('/') + fixture;
        QVERIFY(fileExists(path));
        QCOMPARE(LoadPicture(path).has_value(), loads);

        QTemporaryDir out;
        BatchSettings s;
        s.SameFolder = false;
        s.DestFolder = out.path();
        Canvas canvas;
        const ConversionResult r = convertFile(canvas, path, fixture, s, {});
        QCOMPARE(int(r.outcome), converted);

        test::MainWindowSession session;
        QVERIFY(session.start());
        session.form->openDroppedFiles({path});
        QCOMPARE(session.form->currentPath(), path);
        QCOMPARE(session.env.prompts.messages(), QStringList());
    }
};

QTEST_MAIN(TestFuzzFindings)
#include "tst_fuzzfindings.moc"
