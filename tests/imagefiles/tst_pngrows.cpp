// tst_pngrows.cpp — the row reader's unfiltering (vector paths and row pairing) against the plain rules.
#include <QtTest>

#include <cstdlib>
#include <random>
#include <vector>

#include "pngrows/pngrows_internal.h"

namespace {

int paeth(int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// The filters as written down, byte by byte.
void unfilterPlainly(int filter, unsigned char* row, const unsigned char* prev, int size, int bpp)
{
    for (int i = 0; i < size; ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
        const int predictor = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : filter == 4 ? paeth(a, b, c) : 0;
        row[i] = static_cast<unsigned char>(row[i] + predictor);
    }
}

} // namespace

class TestPngRows : public QObject {
    Q_OBJECT
private slots:
    // Blocks of rows with the given filter types (one digit per row) and random bytes give what the
    // plain rules give; runs of Paeth rows on 3-byte pixels go two rows at a time.
    void unfilterBlock_data()
    {
        QTest::addColumn<int>("bpp");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("filters");
        QTest::newRow("RGB, Paeth rows in pairs") << 3 << 37 << "44444444";
        QTest::newRow("RGB, odd run of Paeth rows") << 3 << 20 << "40444";
        QTest::newRow("RGB, every filter") << 3 << 29 << "01234321";
        QTest::newRow("RGB, one pixel wide") << 3 << 1 << "4444";
        QTest::newRow("RGB, two pixels wide") << 3 << 2 << "4434";
        QTest::newRow("gray, every filter") << 1 << 33 << "01234444";
        QTest::newRow("gray + alpha") << 2 << 17 << "4321";
        QTest::newRow("RGBA") << 4 << 19 << "44123";
        QTest::newRow("RGB 16-bit") << 6 << 11 << "4412";
    }
    void unfilterBlock()
    {
        QFETCH(int, bpp);
        QFETCH(int, width);
        QFETCH(QString, filters);
        const int size = bpp * width, stride = size + 1, count = int(filters.size());
        std::mt19937 random(uint32_t(size * 131 + count));
        std::vector<unsigned char> block(std::size_t((count + 1) * stride));
        for (unsigned char& byte : block)
            byte = static_cast<unsigned char>(random());
        for (int y = 1; y <= count; ++y)
            block[std::size_t(y * stride)] = static_cast<unsigned char>(filters[y - 1].digitValue());
        std::vector<unsigned char> expected = block;
        for (int y = 1; y <= count; ++y)
            unfilterPlainly(expected[std::size_t(y * stride)], &expected[std::size_t(y * stride + 1)],
                            &expected[std::size_t((y - 1) * stride + 1)], size, bpp);
        QVERIFY(png_rows_unfilter_block(block.data(), std::size_t(count), std::size_t(stride), bpp));
        for (int y = 1; y <= count; ++y)
            QVERIFY2(std::equal(&block[std::size_t(y * stride)], &block[std::size_t(y * stride + stride)],
                                &expected[std::size_t(y * stride)]),
                     qPrintable(QStringLiteral("row %1 differs").arg(y)));
    }

    // A filter type above 4 is damage; the rows before it are still done.
    void unknownFilterRefused()
    {
        std::vector<unsigned char> block = {0, 0, 0, 0, 1, 5, 5, 5, 5, 5, 5, 5};
        QVERIFY(!png_rows_unfilter_block(block.data(), 2, 4, 3));
        QCOMPARE(int(block[8]), 5); // the damaged row is left as it was
    }
};

QTEST_MAIN(TestPngRows)
#include "tst_pngrows.moc"
