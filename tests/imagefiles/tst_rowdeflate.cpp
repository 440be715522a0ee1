// tst_rowdeflate.cpp — the run-length deflate for filtered rows against zlib's inflate.
#include <QtTest>

#include <random>
#include <vector>

#include <zlib.h>

#include "pngrows/rowdeflate.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct Collected {
    Bytes bytes;
    std::size_t largestPiece = 0;
    std::size_t failAfterPieces = SIZE_MAX; // the sink refuses the piece after this many
    std::size_t pieces = 0;
};

extern "C" int collect(void* context, const uint8_t* data, size_t size)
{
    auto* out = static_cast<Collected*>(context);
    if (out->pieces++ >= out->failAfterPieces)
        return 0;
    out->bytes.insert(out->bytes.end(), data, data + size);
    out->largestPiece = std::max(out->largestPiece, size);
    return 1;
}

// Compresses `input` handed over in pieces of `piece` bytes (the last call ends the stream).
Collected compress(const Bytes& input, std::size_t piece)
{
    Collected out;
    RowDeflate* stream = row_deflate_new(collect, &out);
    std::size_t at = 0;
    do {
        const std::size_t n = std::min(piece, input.size() - at);
        if (!row_deflate_write(stream, input.data() + at, n, at + n == input.size()))
            qFatal("the compressor failed");
        at += n;
    } while (at < input.size());
    row_deflate_free(stream);
    return out;
}

bool inflatesTo(const Bytes& compressed, const Bytes& expected)
{
    Bytes inflated(expected.size() + 1);
    uLongf size = uLongf(inflated.size());
    return uncompress(inflated.data(), &size, compressed.data(), uLong(compressed.size())) == Z_OK
           && size == expected.size() && std::equal(expected.begin(), expected.end(), inflated.begin());
}

enum class Kind { Zeros, Random, Stripes, SparseNoise, SubFilteredGradient, RunAcrossBlocks };

Bytes makeInput(Kind kind, std::size_t size)
{
    std::mt19937 random(uint32_t(size) * 7919u + uint32_t(kind));
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        switch (kind) {
        case Kind::Zeros: bytes[i] = 0; break;
        case Kind::Random: bytes[i] = uint8_t(random()); break;
        // Runs of every length from 1 to 40 of changing values: run starts at each vector offset.
        case Kind::Stripes: bytes[i] = uint8_t((i * i / 97) % 5); break;
        case Kind::SparseNoise: bytes[i] = random() % 9 == 0 ? uint8_t(random()) : 0; break;
        // What the Sub filter makes of a smooth RGB row: small differences, a filter byte per row.
        case Kind::SubFilteredGradient: bytes[i] = i % 769 == 0 ? 1 : uint8_t(random() % 4 == 0 ? random() % 3 : 1); break;
        // One long run straddling the first block boundary (64 KiB of input) and the second.
        case Kind::RunAcrossBlocks: bytes[i] = (i > 65000 && i < 140000) ? 7 : uint8_t(random() % 50); break;
        }
    }
    return bytes;
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestRowDeflate : public QObject {
    Q_OBJECT
private slots:
    // Every input comes back whole from zlib's inflate, the stream's bytes do not depend on how the
    // input was split between calls, and the sink never gets more than one piece's worth at a time.
    void roundTrip_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("size");
        QTest::newRow("empty") << Kind::Zeros << 0;
        QTest::newRow("one byte") << Kind::Random << 1;
        QTest::newRow("three equal bytes: no run before the first byte") << Kind::Zeros << 3;
        QTest::newRow("four equal bytes: the shortest run") << Kind::Zeros << 4;
        QTest::newRow("shorter than one vector") << Kind::Stripes << 15;
        QTest::newRow("one vector and a byte") << Kind::Stripes << 17;
        QTest::newRow("one block exactly") << Kind::SparseNoise << 65536;
        QTest::newRow("one block and a byte") << Kind::SparseNoise << 65537;
        QTest::newRow("zeros over five blocks: runs of 258") << Kind::Zeros << 300000;
        QTest::newRow("random: stored blocks") << Kind::Random << 200000;
        QTest::newRow("stripes: runs at every offset") << Kind::Stripes << 150000;
        QTest::newRow("sub-filtered gradient") << Kind::SubFilteredGradient << 250000;
        QTest::newRow("a run across block boundaries") << Kind::RunAcrossBlocks << 200000;
    }
    void roundTrip()
    {
        QFETCH(Kind, kind);
        QFETCH(int, size);
        const Bytes input = makeInput(kind, std::size_t(size));
        const Collected whole = compress(input, input.size() + 1);
        QVERIFY(inflatesTo(whole.bytes, input));
        QVERIFY(whole.largestPiece <= ROW_DEFLATE_PIECE);
        for (const std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(769), std::size_t(65535)}) {
            if (piece == 1 && size > 70000)
                continue; // one byte per call over many blocks adds time and no new path
            QVERIFY2(compress(input, piece).bytes == whole.bytes, qPrintable(QStringLiteral("pieces of %1").arg(piece)));
        }
    }

    // Runs are what make this compressor worth having, and incompressible input costs only the
    // stored blocks' headers.
    void sizes()
    {
        const Bytes zeros = makeInput(Kind::Zeros, 1 << 20);
        QVERIFY2(compress(zeros, 8192).bytes.size() < 9000, "a megabyte of zeros is runs of 258");
        const Bytes noise = makeInput(Kind::Random, 1 << 20);
        QVERIFY(compress(noise, 8192).bytes.size() <= noise.size() + noise.size() / 1000);
    }

    // A sink that fails makes this and every later write fail.
    void sinkFailureSticks()
    {
        const Bytes input = makeInput(Kind::SparseNoise, 200000);
        Collected out;
        out.failAfterPieces = 1;
        RowDeflate* stream = row_deflate_new(collect, &out);
        int ok = 1;
        for (std::size_t at = 0; at < input.size() && ok; at += 10000)
            ok = row_deflate_write(stream, input.data() + at, 10000, 0);
        QVERIFY(!ok);
        QVERIFY(!row_deflate_write(stream, input.data(), 10, 1));
        row_deflate_free(stream);
    }
};

QTEST_APPLESS_MAIN(TestRowDeflate)
#include "tst_rowdeflate.moc"
