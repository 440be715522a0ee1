// tst_turns.cpp — the eight orientations and the mirrors on pictures wider and taller than a tile, against
// Qt's own turns and mirrors; the rows the engine streams against the whole picture.
#include <QTransform>
#include <QtTest>

#include <cstdint>
#include <vector>

#include "effects/orientation.h"
#include "pictures.h"

using namespace quirn;
using test::firstDifference;

namespace {

// Every pixel its own value, so any pixel out of place shows.
QImage numbered(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, 0xFF000000u | std::uint32_t(y * size.width() + x));
    return image;
}

// The upright picture as Qt turns it: a clockwise turn of `degrees`, then a left-right mirror.
QImage qtTurned(const QImage& stored, int degrees, bool mirror)
{
    QImage turned = degrees ? stored.transformed(QTransform().rotate(degrees)) : stored;
    return mirror ? turned.mirrored(true, false) : turned;
}

} // namespace

class TurnsTest : public QObject {
    Q_OBJECT
private slots:
    void orientations_data();
    void orientations();
    void mirrors_data();
    void mirrors();
    void combined_data();
    void combined();
};

void TurnsTest::orientations_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("degrees"); // Qt's clockwise turn ...
    QTest::addColumn<bool>("mirror"); // ... then mirrored left to right
    QTest::addColumn<QSize>("size");
    struct Case {
        int orientation, degrees;
        bool mirror;
        const char* name;
    };
    const Case cases[] = {{2, 0, true, "2 mirrored"},      {3, 180, false, "3 turned half"},
                          {4, 180, true, "4 flipped"},     {5, 90, true, "5 transposed"},
                          {6, 90, false, "6 turned right"}, {7, 270, true, "7 transversed"},
                          {8, 270, false, "8 turned left"}};
    // Past a tile's edge both ways with odd remainders, exactly one tile, one row and one column.
    const QSize sizes[] = {{131, 70}, {64, 64}, {97, 1}, {1, 97}};
    for (const Case& c : cases)
        for (const QSize size : sizes)
            QTest::addRow("%s, %dx%d", c.name, size.width(), size.height()) << c.orientation << c.degrees << c.mirror << size;
}

void TurnsTest::orientations()
{
    QFETCH(int, orientation);
    QFETCH(int, degrees);
    QFETCH(bool, mirror);
    QFETCH(QSize, size);
    const QImage stored = numbered(size);
    const QImage expected = qtTurned(stored, degrees, mirror);

    const QImage whole = orientedPicture(stored, orientation);
    QCOMPARE(firstDifference(whole, expected), QString());
    QCOMPARE(whole.format(), QImage::Format_RGB32);

    // The rows a streamed conversion writes one at a time are the whole picture's rows.
    std::vector<std::uint32_t> row(std::size_t(expected.width()));
    for (int y = 0; y < expected.height(); ++y) {
        orientedRow(stored, orientation, y, row.data());
        for (int x = 0; x < expected.width(); ++x)
            if (row[std::size_t(x)] != expected.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("row %1, pixel %2").arg(y).arg(x)));
    }
}

void TurnsTest::mirrors_data()
{
    QTest::addColumn<int>("axis");
    QTest::addColumn<QSize>("size");
    for (const QSize size : {QSize(131, 70), QSize(7, 5), QSize(1, 1)}) {
        QTest::addRow("left and right, %dx%d", size.width(), size.height()) << int(Qt::Horizontal) << size;
        QTest::addRow("top and bottom, %dx%d", size.width(), size.height()) << int(Qt::Vertical) << size;
    }
}

void TurnsTest::mirrors()
{
    QFETCH(int, axis);
    QFETCH(QSize, size);
    const QImage stored = numbered(size);
    QImage picture = stored.copy();
    mirrorInPlace(picture, Qt::Orientation(axis));
    QCOMPARE(firstDifference(picture, stored.mirrored(axis == Qt::Horizontal, axis == Qt::Vertical)), QString());
    // A mirror is its own undo.
    mirrorInPlace(picture, Qt::Orientation(axis));
    QCOMPARE(firstDifference(picture, stored), QString());
}

// An orientation followed by another is one orientation: turning by it gives what turning twice gave.
void TurnsTest::combined_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("then");
    for (int first = 1; first <= 8; ++first)
        for (int then = 1; then <= 8; ++then)
            QTest::addRow("%d then %d", first, then) << first << then;
}

void TurnsTest::combined()
{
    QFETCH(int, first);
    QFETCH(int, then);
    const QImage stored = numbered(QSize(5, 3));
    const QImage twice = orientedPicture(orientedPicture(stored, first), then);
    QCOMPARE(firstDifference(orientedPicture(stored, combinedOrientation(first, then)), twice), QString());
}

QTEST_APPLESS_MAIN(TurnsTest)
#include "tst_turns.moc"
