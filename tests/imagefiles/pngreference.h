// pngreference.h — a small PNG encoder and decoder for tests, written from the PNG format alone
// (zlib through qCompress/qUncompress, no libpng): any colour type, bit depth, filter and Adam7
// interlacing; and the expected 8-bit pixels composed over a background.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace quirn::test {

// Holds one PNG's content as encodePng writes it and decodePng reads it back; samples are raw
// values at the file's bit depth (palette indices for type 3), each at most 2^bitDepth - 1.
struct PngPicture {
    int width = 1;
    int height = 1;
    int bitDepth = 8;
    int colourType = 2;                 // 0 gray, 2 RGB, 3 palette, 4 gray+alpha, 6 RGBA
    bool interlaced = false;
    std::vector<std::uint16_t> samples; // width * height * channels, row by row
    std::vector<QRgb> palette;          // colour type 3; qAlpha < 255 entries go into tRNS
    std::vector<std::uint16_t> key;     // tRNS of types 0 (one value) and 2 (three values)

    // Any colour type other than 0, 2, 3 and 4 counts as four channels, so an unknown type read by
    // decodePng is sized as RGBA.
    int channels() const
    {
        switch (colourType) {
        case 0: case 3: return 1;
        case 4: return 2;
        case 2: return 3;
        default: return 4;
        }
    }
    // Index is (y * width + x) * channels + c, e.g. RGB at (2, 1) in a 4-wide picture, c = 0: (1 *
    // 4 + 2) * 3 = 18; nothing checks the range, so callers keep x, y and c inside the picture.
    std::uint16_t sample(int x, int y, int c) const { return samples[(std::size_t(y) * width + x) * channels() + c]; }
};

// Bitwise CRC-32 as PNG uses it: reflected polynomial, register starting all ones and inverted at
// the end, eight shift steps per byte.
inline std::uint32_t pngCrc(const QByteArray& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char ch : bytes) {
        crc ^= std::uint8_t(ch);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is XORed in without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// The length field counts the data only, while the CRC covers type plus data but not the length.
inline QByteArray pngChunk(const char* type, const QByteArray& data)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    // The type is taken as exactly four bytes, so callers pass four-letter names.
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(pngCrc(body), crc.data());
    return out + body + crc;
}

// Packs and filters the rows of one (sub)image; the filter type cycles 0..4 so every filter is used.
inline QByteArray pngScanlines(const PngPicture& p, int x0, int y0, int dx, int dy)
{
    // Pixel counts of the pass starting at (x0, y0) with steps dx, dy, rounded up: width 5, x0 =
    // 4, dx = 8 gives (5 - 4 + 7) / 8 = 1 column; an origin past the edge gives zero or less and
    // an empty pass.
    const int columns = (p.width - x0 + dx - 1) / dx;
    const int rows = (p.height - y0 + dy - 1) / dy;
    if (columns <= 0 || rows <= 0)
        return {};
    const int bitsPerPixel = p.bitDepth * p.channels();
    // Bytes per row rounded up, e.g. five 2-bit gray pixels: (10 + 7) / 8 = 2.
    const int stride = (columns * bitsPerPixel + 7) / 8;
    // Filter distance in bytes: one for pixels smaller than a byte, otherwise whole bytes per
    // pixel (6 for 16-bit RGB).
    const int bpp = std::max(1, bitsPerPixel / 8);
    QByteArray out;
    // previous starts as zeros, so the first row of every pass predicts from a row of zeros.
    std::vector<std::uint8_t> previous(stride, 0), row(stride);
    for (int r = 0; r < rows; ++r) {
        // Cleared each row because samples under eight bits are ORed into place.
        std::fill(row.begin(), row.end(), 0);
        const int y = y0 + r * dy;
        for (int c = 0; c < columns; ++c) {
            const int x = x0 + c * dx;
            for (int ch = 0; ch < p.channels(); ++ch) {
                const std::uint16_t v = p.sample(x, y, ch);
                const int index = c * p.channels() + ch;
                if (p.bitDepth == 16) {
                    row[index * 2] = std::uint8_t(v >> 8);
                    row[index * 2 + 1] = std::uint8_t(v);
                } else if (p.bitDepth == 8) {
                    row[index] = std::uint8_t(v);
                } else {
                    const int bit = index * p.bitDepth;
                    // Samples fill each byte from its high bits: a 2-bit sample with index 1
                    // starts at bit 2 and is shifted left by 8 - 2 - 2 = 4.
                    row[bit / 8] |= std::uint8_t(v << (8 - p.bitDepth - bit % 8));
                }
            }
        }
        // The cycle restarts at 0 in every pass, so a pass of a single row is written with filter
        // 0 only.
        const int filter = r % 5;
        out.append(char(filter));
        for (int i = 0; i < stride; ++i) {
            // a, b and c are the left, upper and upper-left bytes at bpp distance; bytes before
            // the row start count as zero.
            const int a = i >= bpp ? row[i - bpp] : 0;
            const int b = previous[i];
            const int c = i >= bpp ? previous[i - bpp] : 0;
            int predicted = 0;
            if (filter == 1)
                predicted = a;
            else if (filter == 2)
                predicted = b;
            else if (filter == 3)
                predicted = (a + b) / 2;
            else if (filter == 4) {
                // Paeth: pa, pb, pc are the distances of a + b - c from a, b and c; ties prefer a,
                // then b.
                const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
                predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
            }
            // The difference wraps modulo 256; decodePng adds the prediction back with the same
            // wrap.
            out.append(char(std::uint8_t(row[i] - predicted)));
        }
        // The unfiltered row is kept, since prediction works on raw bytes of the row above.
        previous = row;
    }
    return out;
}

inline QByteArray encodePng(const PngPicture& p)
{
    // IHDR's compression and filter method bytes (10 and 11) stay zero, the only values PNG
    // defines.
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(quint32(p.width), ihdr.data());
    qToBigEndian<quint32>(quint32(p.height), ihdr.data() + 4);
    ihdr[8] = char(p.bitDepth);
    ihdr[9] = char(p.colourType);
    ihdr[12] = char(p.interlaced ? 1 : 0);
    QByteArray file = QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr);
    // Each palette entry yields an RGB triple in PLTE and its alpha in tRNS, which is trimmed
    // below.
    if (p.colourType == 3) {
        QByteArray plte, trns;
        for (QRgb c : p.palette) {
            plte.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
            trns.append(char(qAlpha(c)));
        }
        file += pngChunk("PLTE", plte);
        while (!trns.isEmpty() && std::uint8_t(trns.back()) == 255)
            trns.chop(1); // entries left out of tRNS are opaque
        if (!trns.isEmpty())
            file += pngChunk("tRNS", trns);
    } else if (!p.key.empty()) {
        // Each key value is written as 16-bit big-endian, two bytes for gray and six for RGB, the
        // sizes decodePng requires.
        QByteArray trns;
        for (std::uint16_t v : p.key)
            trns.append(char(v >> 8)).append(char(v & 0xFF));
        file += pngChunk("tRNS", trns);
    }
    QByteArray raw;
    if (p.interlaced) {
        // Adam7 passes as {x0, y0, dx, dy}; their scanlines are joined in pass order into one zlib
        // stream.
        static const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& pass : passes)
            raw += pngScanlines(p, pass[0], pass[1], pass[2], pass[3]);
    } else {
        raw = pngScanlines(p, 0, 0, 1, 1);
    }
    file += pngChunk("IDAT", qCompress(raw).mid(4)); // qCompress prefixes the length to a zlib stream
    file += pngChunk("IEND", {});
    return file;
}

// Decodes a PNG file's samples, palette and tRNS into a PngPicture; nullopt for anything it cannot
// read (it checks no CRC: it serves as a reference for valid files only).
inline std::optional<PngPicture> decodePng(const QByteArray& file)
{
    if (!file.startsWith("\x89PNG\r\n\x1a\n"))
        return std::nullopt;
    PngPicture p;
    QByteArray idat, plte, trns;
    // Walks chunks while a whole 12-byte frame (length, type, CRC) remains; a data field cut by
    // the file end comes back shorter from mid.
    for (qsizetype at = 8; at + 12 <= file.size();) {
        const quint32 length = qFromBigEndian<quint32>(file.constData() + at);
        const QByteArray type = file.mid(at + 4, 4);
        const QByteArray data = file.mid(at + 8, length);
        // An IHDR of any other size is ignored and the defaults stay: 1 x 1, 8-bit RGB.
        if (type == "IHDR" && data.size() == 13) {
            p.width = int(qFromBigEndian<quint32>(data.constData()));
            p.height = int(qFromBigEndian<quint32>(data.constData() + 4));
            p.bitDepth = std::uint8_t(data[8]);
            p.colourType = std::uint8_t(data[9]);
            p.interlaced = data[12] != 0;
        } else if (type == "PLTE") {
            plte = data;
        } else if (type == "tRNS") {
            trns = data;
        } else if (type == "IDAT") {
            // IDAT data is joined because one zlib stream may be split over several chunks.
            idat += data;
        } else if (type == "IEND") {
            break;
        }
        // Unknown chunks and every CRC are stepped over unread.
        at += 12 + qsizetype(length);
    }
    if (p.width <= 0 || p.height <= 0 || idat.isEmpty())
        return std::nullopt;
    if (p.colourType == 3) {
        // Only complete triples become entries; entries past the tRNS length are opaque, matching
        // encodePng's trimming.
        for (int i = 0; i + 2 < plte.size(); i += 3)
            p.palette.push_back(qRgba(std::uint8_t(plte[i]), std::uint8_t(plte[i + 1]), std::uint8_t(plte[i + 2]),
                                      i / 3 < trns.size() ? std::uint8_t(trns[i / 3]) : 255));
    } else if ((p.colourType == 0 && trns.size() >= 2) || (p.colourType == 2 && trns.size() >= 6)) {
        // The key is taken only when tRNS is long enough: one value for gray, three for RGB; other
        // lengths are ignored.
        for (int i = 0; i < (p.colourType == 0 ? 1 : 3); ++i)
            p.key.push_back(qFromBigEndian<quint16>(trns.constData() + 2 * i));
    }
    const int channels = p.channels();
    const int bitsPerPixel = p.bitDepth * channels;
    const int bpp = std::max(1, bitsPerPixel / 8);
    auto passSize = [&](int x0, int y0, int dx, int dy) {
        return std::pair<int, int>{std::max(0, (p.width - x0 + dx - 1) / dx), std::max(0, (p.height - y0 + dy - 1) / dy)};
    };
    static const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    static const int whole[1][4] = {{0, 0, 1, 1}};
    // steps points at either the seven Adam7 passes or one whole-picture step, so the loops below
    // serve both.
    const int (*steps)[4] = p.interlaced ? passes : whole;
    const int stepCount = p.interlaced ? 7 : 1;
    qsizetype expected = 0;
    // Expected size is rows * (filter byte + stride) over non-empty passes, e.g. 1 x 1
    // non-interlaced 8-bit RGB: 1 * (1 + 3) = 4.
    for (int s = 0; s < stepCount; ++s) {
        const auto [columns, rows] = passSize(steps[s][0], steps[s][1], steps[s][2], steps[s][3]);
        if (columns > 0 && rows > 0)
            expected += qsizetype(rows) * (1 + (qsizetype(columns) * bitsPerPixel + 7) / 8);
    }
    // qUncompress reads a 4-byte big-endian expected length before the zlib data, so the computed
    // size is prefixed to the joined IDAT.
    QByteArray prefixed(4, '\0');
    qToBigEndian<quint32>(quint32(expected), prefixed.data());
    const QByteArray raw = qUncompress(prefixed + idat);
    // Too little data is refused; bytes beyond expected are never read, which keeps raw[at++] in
    // range below.
    if (raw.size() < expected)
        return std::nullopt;
    p.samples.assign(std::size_t(p.width) * p.height * channels, 0);
    qsizetype at = 0;
    for (int s = 0; s < stepCount; ++s) {
        const auto [columns, rows] = passSize(steps[s][0], steps[s][1], steps[s][2], steps[s][3]);
        if (columns == 0 || rows == 0)
            continue;
        const int stride = (columns * bitsPerPixel + 7) / 8;
        // Both rows reset per pass, as in pngScanlines.
        std::vector<std::uint8_t> previous(stride, 0), row(stride);
        for (int r = 0; r < rows; ++r) {
            // Filter types above 4 get no prediction, the same as type 0.
            const int filter = std::uint8_t(raw[at++]);
            for (int i = 0; i < stride; ++i) {
                const int a = i >= bpp ? row[i - bpp] : 0, b = previous[i], c = i >= bpp ? previous[i - bpp] : 0;
                int predicted = 0;
                if (filter == 1)
                    predicted = a;
                else if (filter == 2)
                    predicted = b;
                else if (filter == 3)
                    predicted = (a + b) / 2;
                else if (filter == 4) {
                    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
                    predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                }
                row[i] = std::uint8_t(std::uint8_t(raw[at++]) + predicted);
            }
            // Positions map back through the pass origin and step, e.g. pass {2, 0, 4, 4}, row 1,
            // column 1 is (6, 4).
            const int y = steps[s][1] + r * steps[s][3];
            for (int col = 0; col < columns; ++col) {
                const int x = steps[s][0] + col * steps[s][2];
                for (int ch = 0; ch < channels; ++ch) {
                    const int index = col * channels + ch;
                    std::uint16_t v;
                    if (p.bitDepth == 16)
                        v = std::uint16_t(row[index * 2] << 8 | row[index * 2 + 1]);
                    else if (p.bitDepth == 8)
                        v = row[index];
                    else {
                        const int bit = index * p.bitDepth;
                        // Reads high bits first, masked to the depth: a 4-bit sample at bit 4
                        // shifts by 8 - 4 - 4 = 0 and keeps 15.
                        v = std::uint16_t((row[bit / 8] >> (8 - p.bitDepth - bit % 8)) & ((1 << p.bitDepth) - 1));
                    }
                    p.samples[(std::size_t(y) * p.width + x) * channels + ch] = v;
                }
            }
            previous = row;
        }
    }
    return p;
}

// The pixel a reader must show at (x, y) over `below`: samples scaled to 8 bits (v * 255 / max,
// rounded), tRNS keys and alpha composed as round((s * a + b * (255 - a)) / 255).
inline QRgb expectedPngPixel(const PngPicture& p, int x, int y, QRgb below)
{
    // 255 for 8 bits, 65535 for 16; palette pixels never pass through to8.
    const int max = (1 << p.bitDepth) - 1;
    // E.g. 4-bit 7 gives round(7 * 255 / 15) = 119, 16-bit 32768 gives round(127.50) = 128.
    auto to8 = [&](int v) { return int(std::lround(v * 255.0 / max)); };
    int r = 0, g = 0, b = 0, a = 255;
    switch (p.colourType) {
    case 0:
        r = g = b = to8(p.sample(x, y, 0));
        // The key is matched against raw samples at file depth, before scaling.
        if (!p.key.empty() && p.sample(x, y, 0) == p.key[0])
            a = 0;
        break;
    case 2:
        r = to8(p.sample(x, y, 0));
        g = to8(p.sample(x, y, 1));
        b = to8(p.sample(x, y, 2));
        if (!p.key.empty() && p.sample(x, y, 0) == p.key[0] && p.sample(x, y, 1) == p.key[1] && p.sample(x, y, 2) == p.key[2])
            a = 0;
        break;
    case 3: {
        // An index beyond the palette shows black, as in a palette padded with zeros.
        const std::size_t index = p.sample(x, y, 0);
        const QRgb c = index < p.palette.size() ? p.palette[index] : qRgb(0, 0, 0);
        r = qRed(c), g = qGreen(c), b = qBlue(c), a = qAlpha(c);
        break;
    }
    case 4:
        r = g = b = to8(p.sample(x, y, 0));
        // Alpha is scaled like the colour samples, so a 16-bit alpha of 65535 gives 255.
        a = to8(p.sample(x, y, 1));
        break;
    default:
        r = to8(p.sample(x, y, 0));
        g = to8(p.sample(x, y, 1));
        b = to8(p.sample(x, y, 2));
        a = to8(p.sample(x, y, 3));
    }
    // E.g. s = 255, d = 0, a = 128: round(255 * 128 / 255) = 128; a = 255 gives s, a = 0 gives d.
    auto over = [a](int s, int d) { return int(std::lround((s * a + d * (255 - a)) / 255.0)); };
    // The result is always opaque: alpha is fully spent in the composition.
    return qRgb(over(r, qRed(below)), over(g, qGreen(below)), over(b, qBlue(below)));
}

} // namespace quirn::test
