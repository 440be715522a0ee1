// tst_progressline.cpp — quirn-convert's progress line: what it shows, and what it leaves out as the terminal narrows.
#include <QtTest>

#include "conversion/progressline.h"

using namespace quirn;

class TestProgressLine : public QObject {
    Q_OBJECT
private slots:
    void line_data()
    {
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("failed");
        QTest::addColumn<int>("elapsedMs");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        // 1234 in 30 s: 41.13 a second, the 8766 others in 213 s; 34 bar columns of 79, 4 of them done.
        const QString midRun = QStringLiteral("1234/10000  12%  2 failed  41/s  3:33 left");
        QTest::newRow("nothing done yet: no speed, no time left")
            << 0 << 30 << 0 << 0 << 80 << "[" + QString(40, '.') + "] 0/30  0%  0 failed";
        QTest::newRow("wide terminal: bar and every figure")
            << 1234 << 10000 << 2 << 30000 << 80 << "[####" + QString(30, '.') + "] " + midRun;
        // The 42 characters fit in width 43 because the last column has to stay free.
        QTest::newRow("exactly fits without a bar: width 43") << 1234 << 10000 << 2 << 30000 << 43 << midRun;
        // As the width shrinks, parts are dropped one at a time in this order: percentage, speed,
        // time left, then failures.
        QTest::newRow("percentage goes first") << 1234 << 10000 << 2 << 30000 << 42
                                               << QStringLiteral("1234/10000  2 failed  41/s  3:33 left");
        QTest::newRow("then the speed") << 1234 << 10000 << 2 << 30000 << 37
                                        << QStringLiteral("1234/10000  2 failed  3:33 left");
        QTest::newRow("then the time left") << 1234 << 10000 << 2 << 30000 << 31 << QStringLiteral("1234/10000  2 failed");
        QTest::newRow("then the failures") << 1234 << 10000 << 2 << 30000 << 20 << QStringLiteral("1234/10000");
        // Once only the count is left, it is cut to width minus one, so 6 columns give "1234/".
        QTest::newRow("the count is cut last") << 1234 << 10000 << 2 << 30000 << 6 << QStringLiteral("1234/");
        QTest::newRow("no width at all") << 1234 << 10000 << 2 << 30000 << 0 << QString();
        // 3 in 7 s: 0.43 a second, 7 more take 16.3 s.
        QTest::newRow("slow: a tenth of a picture, seconds left")
            << 3 << 10 << 0 << 7000 << 40 << QStringLiteral("3/10  30%  0 failed  0.4/s  16s left");
        // 1 in 2 s: the 9999 others take 19998 s.
        QTest::newRow("hours left") << 1 << 10000 << 0 << 2000 << 50
                                    << QStringLiteral("1/10000  0%  0 failed  0.5/s  5:33:18 left");
        QTest::newRow("finished: full bar, no time left")
            << 30 << 30 << 1 << 1500 << 80 << "[" + QString(40, '#') + "] 30/30  100%  1 failed  20/s";
    }
    void line()
    {
        QFETCH(int, done);
        QFETCH(int, total);
        QFETCH(int, failed);
        QFETCH(int, elapsedMs);
        QFETCH(int, width);
        QFETCH(QString, expected);
        const QString line = progressLine({done, total, failed, elapsedMs}, width);
        QCOMPARE(line, expected);
        // Using max(width, 1) makes width 0 require an empty line, and every other width leave the
        // last column free.
        QVERIFY(line.size() < std::max(width, 1)); // the last column stays free
    }
};

QTEST_MAIN(TestProgressLine)
#include "tst_progressline.moc"
