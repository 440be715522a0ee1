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
        // An icon directory claiming 65284 entries in a file with room for ten: each claimed entry
        // used to cost a directory read.
        QTest::newRow("ico claiming 65284 entries") << "ico-65284-entries-claimed-in-176-bytes.ico" << false;
    }
    void pictures()
    {
        QFETCH(QString, fixture);
        QFETCH(bool, loads);
        const QString path = test::fixturesFolder() + QLatin1Char('/') + fixture;
        QVERIFY(fileExists(path));
        QCOMPARE(LoadPicture(path).has_value(), loads);

        QTemporaryDir out;
        BatchSettings s;
        s.SameFolder = false;
        s.DestFolder = out.path();
        Canvas canvas;
        const ConversionResult r = convertFile(canvas, path, fixture, s, {});
        QCOMPARE(int(r.outcome), int(loads ? Outcome::Written : Outcome::Unreadable));

        test::MainWindowSession session;
        QVERIFY(session.start());
        session.form->dropFiles({path});
        QCOMPARE(session.form->FilePath, path);
        QCOMPARE(session.env.prompts.messages(), QStringList());
    }
};

QTEST_MAIN(TestFuzzFindings)
#include "tst_fuzzfindings.moc"
