// bmpbuilder.h — BMP files put together field by field, for headers and streams no writer would make.
#pragma once

#include <QByteArray>
#include <QList>
#include <QRgb>
#include <QtEndian>

#include <array>

namespace quirn::test {

struct BmpLayout {
    int width = 1;
    int height = 1; // negative: rows stored top-down
    int bitCount = 24;
    int compression = 0;
    int infoBytes = 40;
    QList<QRgb> palette;             // 4 bytes an entry (3 after a 12-byte header)
    int coloursUsed = -1;            // -1: the palette's length
    std::array<quint32, 4> masks{};  // red, green, blue, alpha: in the header from 52/56 bytes, else after it
    int masksAfterHeader = 0;        // how many masks follow a 40- or 52-byte header
    QByteArray pixels;               // exactly as stored
};

inline QByteArray bmpBytes(const BmpLayout& s)
{
    QByteArray info(s.infoBytes, '\0');
    auto put16 = [](QByteArray& b, int at, quint16 v) { qToLittleEndian<quint16>(v, b.data() + at); };
    auto put32 = [](QByteArray& b, int at, quint32 v) { qToLittleEndian<quint32>(v, b.data() + at); };
    put32(info, 0, quint32(s.infoBytes));
    if (s.infoBytes == 12) {
        put16(info, 4, quint16(s.width));
        put16(info, 6, quint16(s.height));
        put16(info, 8, 1);
        put16(info, 10, quint16(s.bitCount));
    } else {
        put32(info, 4, quint32(s.width));
        put32(info, 8, quint32(s.height));
        put16(info, 12, 1);
        put16(info, 14, quint16(s.bitCount));
        put32(info, 16, quint32(s.compression));
        put32(info, 20, quint32(s.pixels.size()));
        put32(info, 32, quint32(s.coloursUsed < 0 ? s.palette.size() : s.coloursUsed));
        for (int i = 0; i < 4 && 40 + 4 * i + 4 <= s.infoBytes; ++i)
            put32(info, 40 + 4 * i, s.masks[i]);
    }
    QByteArray extra(4 * s.masksAfterHeader, '\0');
    const int firstAfter = s.infoBytes >= 52 ? 3 : 0;
    for (int i = 0; i < s.masksAfterHeader; ++i)
        put32(extra, 4 * i, s.masks[firstAfter + i]);
    QByteArray palette;
    for (const QRgb c : s.palette) {
        palette += char(qBlue(c));
        palette += char(qGreen(c));
        palette += char(qRed(c));
        if (s.infoBytes != 12)
            palette += '\0';
    }
    const int offset = 14 + info.size() + extra.size() + palette.size();
    QByteArray file("BM", 2);
    file.resize(14);
    put32(file, 2, quint32(offset + s.pixels.size()));
    put32(file, 6, 0);
    put32(file, 10, quint32(offset));
    return file + info + extra + palette + s.pixels;
}

// Rows of 4 bytes padded as a BMP stores them: `row(y)` gives stored row y's bytes.
template <typename Row>
QByteArray paddedRows(int height, Row row)
{
    QByteArray out;
    for (int y = 0; y < height; ++y) {
        QByteArray bytes = row(y);
        while (bytes.size() % 4)
            bytes += '\0';
        out += bytes;
    }
    return out;
}

} // namespace quirn::test
