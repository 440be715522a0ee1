// tst_matrixshaper.cpp — the vector rows of the matrix-shaper transform give, for every colour, the bytes the pixel-by-pixel way gives.
#include <QtTest>

#include <random>
#include <vector>

#include "imagefiles/matrixshaper.h"

using namespace quirn;

namespace {

enum class Encoding { SrgbLike, Scrambled };

// Tables within the ranges the profiles' reading guarantees: rising curves into 16 bits, a matrix whose
// rows add up to less than 7.5 in absolute value.
MatrixShaperTables tablesFor(const std::array<double, 9>& matrix, double gamma, Encoding encoding)
{
    MatrixShaperTables t;
    for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t v = 0; v < 256; ++v)
            t.linear[c][v] = std::uint16_t(std::lround(std::pow(double(v) / 255.0, gamma + 0.1 * double(c)) * 65535.0));
    for (std::size_t i = 0; i < 9; ++i)
        t.matrix[i] = std::int32_t(std::lround(matrix[i] * (1 << MatrixShaperTables::kMatrixBits)));
    std::mt19937 random(7);
    for (int i = 0; i <= MatrixShaperTables::kSteps; ++i)
        t.encoded[std::size_t(i)] = encoding == Encoding::SrgbLike
                                        ? std::uint8_t(std::lround(255.0 * std::pow(double(i) / MatrixShaperTables::kSteps, 1 / 2.4)))
                                        : std::uint8_t(random()); // any index mixed up shows at once
    t.splitLinear();
    return t;
}

} // namespace

Q_DECLARE_METATYPE(Encoding)

class TestMatrixShaper : public QObject {
    Q_OBJECT

private slots:
    void everyColourAsOneByOne_data()
    {
        QTest::addColumn<QVector<double>>("matrix");
        QTest::addColumn<double>("gamma");
        QTest::addColumn<Encoding>("encoding");
        QTest::newRow("Display P3 into sRGB") << QVector<double>{1.2249, -0.2247, 0, -0.0420, 1.0419, 0, -0.0197, -0.0786, 1.0979}
                                              << 2.2 << Encoding::SrgbLike;
        QTest::newRow("wide colorants, clipped at both ends")
            << QVector<double>{2.0, -0.8, -0.2, -0.5, 1.8, -0.3, 0.1, -1.2, 2.1} << 1.8 << Encoding::SrgbLike;
        QTest::newRow("largest rows, scrambled encoding")
            << QVector<double>{3.7, -3.7, 0.05, -3.7, 3.7, -0.05, 2.5, 2.5, 2.4} << 1.0 << Encoding::Scrambled;
    }
    void everyColourAsOneByOne()
    {
        QFETCH(QVector<double>, matrix);
        QFETCH(double, gamma);
        QFETCH(Encoding, encoding);
        std::array<double, 9> m{};
        std::copy(matrix.begin(), matrix.end(), m.begin());
        const MatrixShaperTables tables = tablesFor(m, gamma, encoding);

        // Every 24-bit colour, with alphas that must stay as they are.
        std::vector<quint32> pixels(std::size_t(1) << 24);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = quint32(i) | (quint32((i * 37) & 0xFF) << 24);
        std::vector<quint32> expected = pixels;
        turnPixelsOneByOne(tables, expected.data(), expected.size());
        turnPixels(tables, pixels.data(), pixels.size());
        QVERIFY(pixels == expected);
    }

    // Rows of every length around the vector width, from places not aligned to it.
    void rowEnds()
    {
        const MatrixShaperTables tables = tablesFor({1.2249, -0.2247, 0, -0.0420, 1.0419, 0, -0.0197, -0.0786, 1.0979}, 2.2,
                                                    Encoding::Scrambled);
        std::mt19937 random(3);
        for (const std::size_t count : {0, 1, 63, 64, 65, 127, 128, 129, 200}) {
            for (const std::size_t start : {0, 1, 3}) {
                std::vector<quint32> pixels(start + count + 5);
                for (quint32& p : pixels)
                    p = quint32(random());
                std::vector<quint32> expected = pixels;
                turnPixelsOneByOne(tables, expected.data() + start, count);
                turnPixels(tables, pixels.data() + start, count);
                QVERIFY2(pixels == expected, qPrintable(QStringLiteral("%1 pixels from %2").arg(count).arg(start)));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestMatrixShaper)
#include "tst_matrixshaper.moc"
