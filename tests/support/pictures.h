// pictures.h — pictures for tests: the one GIF builder (Qt writes no GIF) and the first pixel where two
// pictures differ.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <algorithm>

namespace quirn::test {

// A GIF89a file of an 8-bit indexed picture (256-colour palette), `transparent` its transparent index
// (-1 for none). Qt writes no GIF, so every test that needs one makes it here; the LZW stream sends only literal codes and a clear code every 100
// pixels, so every code stays 9 bits wide.
inline QByteArray gifBytes(const QImage& indexed, int transparent = -1)
{
    QByteArray out("GIF89a");
    auto put16 = [&](int v) {
        out.append(char(v & 255));
        out.append(char((v >> 8) & 255));
    };
    put16(indexed.width());
    put16(indexed.height());
    out.append(char(0xF7)); // global colour table of 256 entries
    out.append('\0');
    out.append('\0');
    const QList<QRgb> table = indexed.colorTable();
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < table.size() ? table[i] : 0;
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    out.append("\x21\xF9\x04", 3); // graphic control extension
    out.append(char(transparent >= 0 ? 1 : 0));
    put16(0);
    out.append(char(transparent >= 0 ? transparent : 0));
    out.append('\0');
    out.append(',');
    put16(0);
    put16(0);
    put16(indexed.width());
    put16(indexed.height());
    out.append('\0');
    out.append(char(8)); // minimum code size

    QByteArray codes;
    quint32 bits = 0;
    int count = 0;
    auto code = [&](int c) {
        bits |= quint32(c) << count;
        count += 9;
        while (count >= 8) {
            codes.append(char(bits & 255));
            bits >>= 8;
            count -= 8;
        }
    };
    int n = 0;
    for (int y = 0; y < indexed.height(); ++y) {
        const uchar* row = indexed.constScanLine(y);
        for (int x = 0; x < indexed.width(); ++x, ++n) {
            if (n % 100 == 0)
                code(256);
            code(row[x]);
        }
    }
    code(257);
    if (count > 0)
        codes.append(char(bits & 255));
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const qsizetype len = std::min<qsizetype>(255, codes.size() - at);
        out.append(char(len));
        out.append(codes.mid(at, len));
    }
    out.append('\0');
    out.append(';');
    return out;
}

// An indexed picture for gifBytes: `colours` as its table, `indices` its pixels row by row.
inline QImage indexedPicture(int width, int height, const QList<QRgb>& colours, const QList<int>& indices)
{
    QImage image(width, height, QImage::Format_Indexed8);
    image.setColorTable(colours);
    for (int i = 0; i < width * height && i < indices.size(); ++i)
        image.scanLine(i / width)[i % width] = uchar(indices[i]);
    return image;
}

// Empty when the two pictures are the same size with the same pixels; else the first difference.
inline QString firstDifference(const QImage& got, const QImage& expected)
{
    if (got.size() != expected.size())
        return QString("size %1x%2, expected %3x%4").arg(got.width()).arg(got.height()).arg(expected.width()).arg(expected.height());
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            if (got.pixel(x, y) != expected.pixel(x, y))
                return QString("pixel (%1, %2): %3, expected %4").arg(x).arg(y).arg(got.pixel(x, y), 8, 16).arg(expected.pixel(x, y), 8, 16);
    return {};
}

} // namespace quirn::test
