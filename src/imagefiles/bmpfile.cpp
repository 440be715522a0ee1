// bmpfile.cpp — BMP headers, palettes and bit fields, uncompressed rows read where they lie, RLE decoding; the 24-bit writer.
#include "imagefiles/bmpfile.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>

#include "imagefiles/picturefiles.h"
#include "platform/canvas.h"
#include "platform/files.h"
#include "imagefiles/formattable.h"
#include "imagefiles/strip.h"

namespace quirn {

namespace {

// BMP fields are little-endian. i32 keeps the sign, which in the height marks a top-down picture.
std::uint16_t u16(const std::uint8_t* p) { return qFromLittleEndian<quint16>(p); }
std::uint32_t u32(const std::uint8_t* p) { return qFromLittleEndian<quint32>(p); }
std::int32_t i32(const std::uint8_t* p) { return qFromLittleEndian<qint32>(p); }

constexpr int kFileHeaderBytes = 14;
// The largest Windows info header. The OS/2 2.x headers accepted, at most 64 bytes, fit as well.
constexpr int kLargestInfoHeader = 124;
// Room for the masks that follow a 40-byte header (four with alpha).
constexpr int kHeadBytes = kFileHeaderBytes + kLargestInfoHeader + 16;

// Alpha is the top byte of a QRgb. Palette entries and 24-bit pixels are always opaque.
constexpr std::uint32_t kOpaque = 0xFF000000u;

// The compressed stream read forward through a small buffer, so a long file costs no more memory
// than a short one.
class ByteStream {
public:
    // If the seek fails, every fill fails, so the first next() already returns -1.
    ByteStream(QFile& file, qint64 start) : file_(file), buffer_(1 << 16) { ok_ = file_.seek(start); }
    // Returns -1 at the end of the file or on a read error, otherwise the next byte as 0..255.
    int next()
    {
        if (at_ == end_ && !fill())
            return -1;
        return buffer_[at_++];
    }
    // False if the stream ends before `count` bytes. Any bytes taken before that stay in `out`.
    bool take(std::uint8_t* out, int count)
    {
        for (int i = 0; i < count; ++i) {
            const int b = next();
            if (b < 0)
                return false;
            out[i] = std::uint8_t(b);
        }
        return true;
    }

private:
    bool fill()
    {
        if (!ok_)
            return false;
        const qint64 got = file_.read(reinterpret_cast<char*>(buffer_.data()), qint64(buffer_.size()));
        at_ = 0;
        // A failed read (-1) counts as an empty buffer, the same as the end of the file.
        end_ = got > 0 ? std::size_t(got) : 0;
        return end_ > 0;
    }

    QFile& file_;
    std::vector<std::uint8_t> buffer_;
    std::size_t at_ = 0;
    std::size_t end_ = 0;
    bool ok_ = false;
};

} // namespace

// Everything is read from one buffer of kHeadBytes taken from the file's start: file header, info
// header and any masks after it. NotBmp means only that the two magic bytes are missing; any other
// problem is Refused. On Taken, the size, bit count, compression, masks, palette and row layout
// are all set for the readers below.
BmpReader::Header BmpReader::open()
{
    std::uint8_t head[kHeadBytes] = {};
    if (!file_.seek(0))
        return Header::Refused;
    const qint64 got = file_.read(reinterpret_cast<char*>(head), kHeadBytes);
    if (got < 2 || head[0] != 'B' || head[1] != 'M')
        return Header::NotBmp;
    if (got < kFileHeaderBytes + 4)
        return Header::Refused;
    const qint64 fileSize = file_.size();
    const qint64 offset = u32(head + 10);
    const std::uint32_t infoBytes = u32(head + 14);

    enum class Kind { Os2v1, Os2v2, Windows } kind;
    // Lengths 40, 52, 56, 108 and 124 are read as Windows headers. Any other multiple of four from
    // 16 to 64 is OS/2 2.x, so 20 or 64 bytes are taken and 41 bytes are refused.
    if (infoBytes == 12)
        kind = Kind::Os2v1;
    else if (infoBytes == 40 || infoBytes == 52 || infoBytes == 56 || infoBytes == 108 || infoBytes == 124)
        kind = Kind::Windows;
    else if (infoBytes >= 16 && infoBytes <= 64 && infoBytes % 4 == 0)
        kind = Kind::Os2v2; // its fields are the Windows ones; a short header leaves the rest zero
    else
        return Header::Refused;
    // The whole info header must have been read, because its fields are taken from the copy below.
    if (got < kFileHeaderBytes + qint64(infoBytes))
        return Header::Refused;
    std::uint8_t info[kLargestInfoHeader] = {};
    // Bytes beyond a short header stay zero in `info`, so its missing fields read as zero.
    std::memcpy(info, head + kFileHeaderBytes, infoBytes);

    qint64 width = 0, height = 0;
    int planes = 0;
    std::uint32_t compression = 0, coloursUsed = 0;
    if (kind == Kind::Os2v1) {
        width = u16(info + 4);
        height = u16(info + 6);
        planes = u16(info + 8);
        bitCount_ = u16(info + 10);
    } else {
        width = i32(info + 4);
        height = i32(info + 8);
        planes = u16(info + 12);
        bitCount_ = u16(info + 14);
        compression = u32(info + 16);
        coloursUsed = u32(info + 32);
    }
    // Width must be positive. A negative height means rows are stored top-down, and zero is
    // refused.
    if (planes != 1 || width <= 0 || height == 0)
        return Header::Refused;
    topDown_ = height < 0;
    height = std::abs(height);
    // The product is computed in 64 bits: at most (2^31 - 1) x 2^31, so it cannot overflow before
    // the comparison.
    if (width * height > kMaxPicturePixels)
        return Header::Refused;
    width_ = int(width);
    height_ = int(height);

    // OS/2 reuses the numbers: 3 is Huffman coding there, 4 RLE24; in Windows headers 3 and 6 are
    // bit fields, 4 and 5 an embedded JPEG or PNG.
    bool bitFields = false;
    switch (compression) {
    case 0:
        // Uncompressed rows take only these bit counts.
        if (bitCount_ != 1 && bitCount_ != 2 && bitCount_ != 4 && bitCount_ != 8 && bitCount_ != 16
            && bitCount_ != 24 && bitCount_ != 32)
            return Header::Refused;
        compression_ = Compression::None;
        break;
    case 1:
        if (bitCount_ != 8)
            return Header::Refused;
        compression_ = Compression::Rle8;
        break;
    case 2:
        if (bitCount_ != 4)
            return Header::Refused;
        compression_ = Compression::Rle4;
        break;
    case 3:
    case 6:
        // Bit fields exist only in Windows headers, and only for 16 or 32 bits a pixel.
        if (kind != Kind::Windows || (bitCount_ != 16 && bitCount_ != 32))
            return Header::Refused;
        bitFields = true;
        break;
    case 4:
        // In OS/2 2.x headers, compression 4 is RLE24 at 24 bits.
        if (kind != Kind::Os2v2 || bitCount_ != 24)
            return Header::Refused;
        compression_ = Compression::Rle24;
        break;
    default:
        return Header::Refused;
    }
    // Compressed rows are stored bottom-up only.
    if (topDown_ && compression_ != Compression::None)
        return Header::Refused;

    // Masks live in the larger headers (alpha from 56 bytes on); after a 40- or 52-byte header the
    // missing ones follow it.
    qint64 afterHeader = kFileHeaderBytes + infoBytes;
    // Example: a 40-byte header with compression 3 has no masks inside it, so three masks are read
    // from file offsets 54, 58 and 62, and afterHeader becomes 66. A 56-byte header holds all
    // four, alpha included, and nothing is read after it.
    if (bitFields) {
        const int inHeader = infoBytes >= 56 ? 4 : infoBytes >= 52 ? 3 : 0;
        const int wanted = compression == 6 ? 4 : 3;
        std::uint32_t masks[4] = {};
        for (int i = 0; i < std::max(inHeader, wanted); ++i) {
            if (i < inHeader) {
                masks[i] = u32(info + 40 + 4 * i);
            } else {
                if (got < afterHeader + 4)
                    return Header::Refused;
                masks[i] = u32(head + afterHeader);
                afterHeader += 4;
            }
        }
        if (!setMasks(masks[0], masks[1], masks[2], masks[3]))
            return Header::Refused;
    } else if (bitCount_ == 16) {
        // Without bit fields, 16-bit pixels are 5-5-5, and the top bit is unused.
        setMasks(0x7C00, 0x03E0, 0x001F, 0);
    } else if (bitCount_ == 32) {
        // The fourth byte is padding, unless a header with an alpha mask puts alpha there (as the
        // platform reader took it, so such files keep their transparency).
        const std::uint32_t alpha = kind == Kind::Windows && infoBytes >= 56 ? u32(info + 52) : 0;
        // Only a mask of exactly the fourth byte is taken as alpha. Any other value leaves the
        // byte as padding.
        setMasks(0xFF0000, 0xFF00, 0xFF, alpha == 0xFF000000u ? alpha : 0);
    }
    // The pixels must start after the header and its masks, and inside the file.
    if (offset < afterHeader || offset >= fileSize)
        return Header::Refused;
    dataOffset_ = offset;

    // Palette size: a zero colour count means as many entries as fit before the pixels, up to
    // 2^bits. For example, 64 bytes of four-byte entries give 16. A colour count larger than that
    // room is refused. Indices beyond the palette are caught row by row by paletteIndicesValid, or
    // by decodeRle.
    if (bitCount_ <= 8) {
        const qint64 entryBytes = kind == Kind::Os2v1 ? 3 : 4;
        const qint64 room = (offset - afterHeader) / entryBytes;
        const qint64 entries = qint64(1) << bitCount_;
        qint64 count = 0;
        if (coloursUsed == 0)
            count = std::min(entries, room); // a short palette is told by where the pixels start
        else if (coloursUsed <= room)
            count = std::min<qint64>(coloursUsed, entries); // extra entries are skipped
        else
            return Header::Refused;
        if (count == 0)
            return Header::Refused;
        // 1024 bytes hold 256 four-byte entries, the largest palette allowed at 8 bits.
        std::uint8_t entriesRead[256 * 4];
        if (!file_.seek(afterHeader) || file_.read(reinterpret_cast<char*>(entriesRead), count * entryBytes) != count * entryBytes)
            return Header::Refused;
        for (qint64 i = 0; i < count; ++i) {
            const std::uint8_t* e = entriesRead + i * entryBytes;
            // Entries are stored blue, green, red; the fourth byte of a Windows entry is ignored.
            palette_[i] = kOpaque | std::uint32_t(e[2]) << 16 | std::uint32_t(e[1]) << 8 | e[0];
        }
        paletteSize_ = int(count);
    }

    if (compression_ == Compression::None) {
        // Example: 10 pixels at 4 bits take (40 + 7) / 8 = 5 bytes, padded to (40 + 31) / 32 x 4 =
        // 8.
        rowPixelBytes_ = (width * bitCount_ + 7) / 8;
        rowBytes_ = (width * bitCount_ + 31) / 32 * 4;
        // The last row stored may lack its padding; anything shorter is a cut file.
        if (offset + rowBytes_ * (height - 1) + rowPixelBytes_ > fileSize)
            return Header::Refused;
    }
    // Every 16-bit word's colour is worked out once, after the masks are set, so each pixel costs
    // one lookup.
    if (bitCount_ == 16) {
        wordColours_.resize(1 << 16);
        for (std::uint32_t word = 0; word < (1u << 16); ++word)
            wordColours_[word] = fieldColour(word);
    }
    return Header::Taken;
}

// Refuses a mask set unless red, green and blue are each nonzero, no two masks overlap, 16-bit
// masks fit in 16 bits, and every mask is one unbroken run of bits. On refusal the channels may
// already be half set, but open then refuses the file.
bool BmpReader::setMasks(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint32_t alpha)
{
    if (red == 0 || green == 0 || blue == 0)
        return false;
    if ((red & green) || (red & blue) || (green & blue) || (alpha & (red | green | blue)))
        return false;
    if (bitCount_ == 16 && ((red | green | blue | alpha) >> 16) != 0)
        return false;
    Channel* channels[4] = {&red_, &green_, &blue_, &alpha_};
    const std::uint32_t masks[4] = {red, green, blue, alpha};
    for (int i = 0; i < 4; ++i) {
        Channel& c = *channels[i];
        c = Channel{};
        if (masks[i] == 0)
            continue;
        c.mask = masks[i];
        // Example: 0x03E0 gives shift 5 and 5 bits. The shifted value 0x1F and'ed with 0x20 is 0,
        // so it is one run. 0x0500 shifts to 0x5, and 5 & 6 is 4, so it is refused.
        c.shift = std::countr_zero(masks[i]);
        c.bits = std::popcount(masks[i]);
        const std::uint32_t value = masks[i] >> c.shift;
        if ((value & (value + 1)) != 0) // not one run of bits
            return false;
    }
    alphaMask_ = alpha;
    return true;
}

namespace {

// A colour channel's value in the top bits of its byte, or its top eight bits.
inline std::uint32_t colourByte(std::uint32_t pixel, int shift, int bits, std::uint32_t mask)
{
    // A channel narrower than a byte is shifted up with no bits repeated, so a 5-bit 31 gives 248.
    // A wider one keeps its top eight bits.
    const std::uint32_t value = (pixel & mask) >> shift;
    return bits >= 8 ? value >> (bits - 8) : value << (8 - bits);
}

// An alpha channel scaled so that its largest value is opaque.
inline std::uint32_t alphaByte(std::uint32_t pixel, int shift, int bits, std::uint32_t mask)
{
    // Example: 4-bit alpha 8 gives (2040 + 7) / 15 = 136, and 15 gives 255. Alpha of 8 bits or
    // more keeps its top eight bits.
    const std::uint32_t value = (pixel & mask) >> shift;
    if (bits >= 8)
        return value >> (bits - 8);
    const std::uint32_t largest = (1u << bits) - 1;
    return (value * 255 + largest / 2) / largest;
}

} // namespace

inline std::uint32_t BmpReader::fieldColour(std::uint32_t pixel) const
{
    // Without an alpha mask, every pixel is opaque.
    const std::uint32_t a = alpha_.mask ? alphaByte(pixel, alpha_.shift, alpha_.bits, alpha_.mask) : 0xFF;
    return a << 24 | colourByte(pixel, red_.shift, red_.bits, red_.mask) << 16
           | colourByte(pixel, green_.shift, green_.bits, green_.mask) << 8
           | colourByte(pixel, blue_.shift, blue_.bits, blue_.mask);
}

// Packed indices are read from each byte's most significant bits first. At 4 bits, pixel 3 is the
// low nibble of byte 1.
void BmpReader::convertRow(const std::uint8_t* source, std::uint32_t* target) const
{
    const int w = width_;
    switch (bitCount_) {
    case 1:
        for (int x = 0; x < w; ++x)
            target[x] = palette_[(source[x >> 3] >> (7 - (x & 7))) & 1];
        return;
    case 2:
        for (int x = 0; x < w; ++x)
            target[x] = palette_[(source[x >> 2] >> (6 - 2 * (x & 3))) & 3];
        return;
    case 4:
        for (int x = 0; x < w; ++x)
            target[x] = palette_[(source[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
        return;
    case 8:
        for (int x = 0; x < w; ++x)
            target[x] = palette_[source[x]];
        return;
    case 24:
        for (int x = 0; x < w; ++x, source += 3)
            target[x] = kOpaque | std::uint32_t(source[2]) << 16 | std::uint32_t(source[1]) << 8 | source[0];
        return;
    default:
        break;
    }
    if (bitCount_ == 16) {
        // 16-bit pixels are little-endian words, looked up in the table built by open.
        for (int x = 0; x < w; ++x)
            target[x] = wordColours_[source[2 * x] | (source[2 * x + 1] << 8)];
        return;
    }
    // 32 bits: the usual layouts are copied, other masks taken apart.
    const bool plain = red_.mask == 0xFF0000 && green_.mask == 0xFF00 && blue_.mask == 0xFF;
    // With the plain 8-8-8 layout, the pixel is already a QRgb. Only the padding byte is replaced
    // by opaque alpha.
    if (plain && alpha_.mask == 0) {
        for (int x = 0; x < w; ++x)
            target[x] = kOpaque | u32(source + 4 * x);
        return;
    }
    // With alpha in the fourth byte, the word is taken as it is.
    if (plain && alpha_.mask == 0xFF000000u) {
        for (int x = 0; x < w; ++x)
            target[x] = u32(source + 4 * x);
        return;
    }
    for (int x = 0; x < w; ++x)
        target[x] = fieldColour(u32(source + 4 * x));
}

// A full palette makes every index valid. Otherwise, the row is valid only if its largest index
// lies below paletteSize_.
bool BmpReader::paletteIndicesValid(const std::uint8_t* source) const
{
    if (bitCount_ > 8 || paletteSize_ == (1 << bitCount_))
        return true;
    int largest = 0;
    const int w = width_;
    switch (bitCount_) {
    case 1:
        for (int x = 0; x < w; ++x)
            largest = std::max(largest, (source[x >> 3] >> (7 - (x & 7))) & 1);
        break;
    case 2:
        for (int x = 0; x < w; ++x)
            largest = std::max(largest, (source[x >> 2] >> (6 - 2 * (x & 3))) & 3);
        break;
    case 4:
        for (int x = 0; x < w; ++x)
            largest = std::max(largest, (source[x >> 1] >> ((x & 1) ? 0 : 4)) & 15);
        break;
    default:
        for (int x = 0; x < w; ++x)
            largest = std::max(largest, int(source[x]));
        break;
    }
    return largest < paletteSize_;
}

bool BmpReader::readRows(int first, int count, std::uint8_t* const* rows)
{
    // Only uncompressed files are read by rows, and the rows asked for must lie inside the
    // picture.
    if (compression_ != Compression::None || first < 0 || count < 1 || first + count > height_)
        return false;
    // A strip of picture rows is one run of rows in the file, in reverse order when bottom-up.
    const qint64 fileRow = topDown_ ? first : qint64(height_) - first - count;
    const qint64 bytes = rowBytes_ * count;
    const qint64 needed = fileRow + count == height_ ? bytes - (rowBytes_ - rowPixelBytes_) : bytes;
    if (buffer_.size() < std::size_t(bytes))
        buffer_.resize(std::size_t(bytes));
    if (!file_.seek(dataOffset_ + fileRow * rowBytes_))
        return false;
    const qint64 got = file_.read(reinterpret_cast<char*>(buffer_.data()), bytes);
    if (got < needed)
        return false;
    // Missing padding is filled with zeros, so convertRow never reads bytes the file did not
    // supply.
    std::fill(buffer_.begin() + got, buffer_.begin() + bytes, std::uint8_t(0));
    for (int i = 0; i < count; ++i) {
        // In a bottom-up file the buffer holds the strip's rows in reverse, so picture row i is
        // buffer row count - 1 - i.
        const std::uint8_t* source = buffer_.data() + (topDown_ ? i : count - 1 - i) * rowBytes_;
        if (!paletteIndicesValid(source))
            return false;
        convertRow(source, reinterpret_cast<std::uint32_t*>(rows[i]));
    }
    return true;
}

// Walks the stream; with a picture it also paints it (file rows run bottom-up). Anything that leaves
// the picture — a run past the row's end, a delta beyond it, data after the last row — or an index
// beyond the palette fails, as does a stream ending before the picture or an end-of-picture code.
bool BmpReader::decodeRle(QImage* picture)
{
    // Called once without a picture to check the stream, then again to paint it. Both passes apply
    // the same checks, so the second pass fails only if the file changes in between.
    ByteStream stream(file_, dataOffset_);
    const bool rle4 = compression_ == Compression::Rle4;
    const bool rle24 = compression_ == Compression::Rle24;
    std::uint8_t literal[255 * 3 + 1];
    qint64 x = 0, row = 0;
    // File row 0 is the picture's bottom row.
    auto target = [&]() { return reinterpret_cast<std::uint32_t*>(picture->scanLine(int(height_ - 1 - row))); };
    for (;;) {
        const int count = stream.next();
        // The stream may end after the last end-of-line, or with the last row filled exactly but
        // no end-of-line after it.
        if (count < 0)
            return row == height_ || (row == height_ - 1 && x == width_);
        const int code = stream.next();
        if (code < 0)
            return false;
        // An encoded run: `count` pixels of one colour.
        if (count > 0) {
            if (row >= height_ || x + count > width_)
                return false;
            if (rle24) {
                // In RLE24, the run's colour is three bytes: `code` is blue, followed by green and
                // red.
                std::uint8_t rest[2];
                if (!stream.take(rest, 2))
                    return false;
                if (picture)
                    std::fill_n(target() + x, count, kOpaque | std::uint32_t(rest[1]) << 16 | std::uint32_t(rest[0]) << 8 | std::uint32_t(code));
            } else if (rle4) {
                // RLE4 runs alternate the high and low nibble. The low one is used only when the
                // run has two or more pixels.
                const int high = code >> 4, low = code & 15;
                if (high >= paletteSize_ || (count > 1 && low >= paletteSize_))
                    return false;
                if (picture) {
                    std::uint32_t* out = target() + x;
                    for (int i = 0; i < count; ++i)
                        out[i] = palette_[(i & 1) ? low : high];
                }
            } else {
                if (code >= paletteSize_)
                    return false;
                if (picture)
                    std::fill_n(target() + x, count, palette_[code]);
            }
            x += count;
            continue;
        }
        if (code == 0) { // end of line
            // An end-of-line may bring `row` to height_; any pixel data after that fails.
            if (row >= height_)
                return false;
            x = 0;
            ++row;
        } else if (code == 1) { // end of picture
            // The picture may end early. Pixels not reached keep the fill that readPicture gave
            // them.
            return true;
        } else if (code == 2) { // delta: skip right and up
            const int dx = stream.next(), dy = stream.next();
            if (dx < 0 || dy < 0)
                return false;
            x += dx;
            row += dy;
            // A delta may stop at x equal to width_, but it may reach row height_ only at x 0.
            if (x > width_ || row > height_ || (row == height_ && x > 0))
                return false;
        } else { // a literal run of `code` pixels, padded to a whole number of 16-bit words
            if (row >= height_ || x + code > width_)
                return false;
            // Example: RLE4 with code 5 needs 3 bytes and reads 4; RLE24 with code 3 needs 9 and
            // reads 10. The literal buffer's 766 bytes hold the largest case, 255 x 3 + 1.
            const int bytes = rle24 ? code * 3 : rle4 ? (code + 1) / 2 : code;
            if (!stream.take(literal, bytes + (bytes & 1)))
                return false;
            std::uint32_t* out = picture ? target() + x : nullptr;
            for (int i = 0; i < code; ++i) {
                std::uint32_t colour;
                if (rle24) {
                    const std::uint8_t* p = literal + 3 * i;
                    colour = kOpaque | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
                } else {
                    const int index = rle4 ? (literal[i / 2] >> ((i & 1) ? 0 : 4)) & 15 : literal[i];
                    if (index >= paletteSize_)
                        return false;
                    colour = palette_[index];
                }
                if (out)
                    out[i] = colour;
            }
            x += code;
        }
    }
}

std::optional<QImage> BmpReader::readPicture()
{
    // A compressed stream is checked through before the picture's memory is taken.
    if (compression_ != Compression::None && !decodeRle(nullptr))
        return std::nullopt;
    // ARGB32 only when an alpha mask was found; otherwise RGB32.
    QImage picture(width_, height_, hasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (picture.isNull())
        return std::nullopt;
    if (compression_ != Compression::None) {
        // Pixels that runs skip keep this fill: opaque black for RLE24, otherwise the palette's
        // first colour.
        picture.fill(compression_ == Compression::Rle24 ? kOpaque : palette_[0]);
        if (!decodeRle(&picture))
            return std::nullopt;
        return picture;
    }
    if (!readInto(picture))
        return std::nullopt;
    return picture;
}

bool BmpReader::readInto(QImage& picture)
{
    // About 1 MiB of file rows per read. At 12000 bytes a row that is 87 rows, and never fewer
    // than one row nor more than the picture.
    const int chunk = int(std::clamp<qint64>((1 << 20) / rowBytes_, 1, height_));
    std::vector<std::uint8_t*> rows(std::size_t(chunk), nullptr);
    for (int first = 0; first < height_; first += chunk) {
        const int count = std::min(chunk, height_ - first);
        for (int i = 0; i < count; ++i)
            rows[std::size_t(i)] = picture.scanLine(first + i);
        // The picture's own scan lines are the targets, so no second copy of the pixels is made.
        if (!readRows(first, count, rows.data()))
            return false;
    }
    return true;
}

bool DecodeBmpOnto(Canvas& canvas, const QString& path)
{
    QFile file;
    return openRegularFile(file, path) && DecodeBmpOnto(canvas, file);
}

bool DecodeBmpOnto(Canvas& canvas, QFile& file)
{
    BmpReader reader(file);
    // Only files the reader can read by rows, and without alpha, are painted straight onto the
    // canvas. Any other file returns false before the canvas is touched.
    if (reader.open() != BmpReader::Header::Taken || !reader.readsRowsAnywhere() || reader.hasAlpha())
        return false;
    return canvas.prepareForPicture(reader.width(), reader.height()) && reader.readInto(canvas.image());
}

std::optional<QSize> bmpPictureSize(QFile& file)
{
    // Only the header is read, so no pixel memory is taken.
    BmpReader reader(file);
    if (reader.open() != BmpReader::Header::Taken)
        return std::nullopt;
    return QSize(reader.width(), reader.height());
}

std::optional<QImage> LoadBmp(QFile& file)
{
    BmpReader reader(file);
    if (reader.open() != BmpReader::Header::Taken)
        return std::nullopt;
    return reader.readPicture();
}

namespace {

// The file and info headers of a bottom-up 24-bit BMP, w x h; rows are `rowBytes` apart.
QByteArray bmpHeader(qint64 w, qint64 h, qint64 rowBytes)
{
    // Everything is a fixed 54-byte layout: a 14-byte file header, then a 40-byte info header,
    // with the pixels right after.
    const qint64 dataBytes = rowBytes * h;
    QByteArray header(54, '\0');
    auto put16 = [&](int at, quint16 v) { header[at] = char(v & 0xFF); header[at + 1] = char(v >> 8); };
    auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    header[0] = 'B';
    header[1] = 'M';
    put32(2, quint32(54 + dataBytes));
    put32(10, 54);
    put32(14, 40);
    put32(18, quint32(w));
    put32(22, quint32(h)); // positive: rows stored bottom-up
    put16(26, 1);
    put16(28, 24);
    put32(34, quint32(dataBytes));
    put32(38, 3780); // 96 dpi
    put32(42, 3780);
    return header;
}

qint64 bmpRowBytes(qint64 w)
{
    // Each row is padded to four bytes. Example: 5 pixels take 15 bytes, rounded to 16.
    return (w * 3 + 3) & ~qint64(3);
}

// One picture row as BMP stores it: blue, green, red; the padding is left as it is (0).
void packRow(const QRgb* pixels, qint64 w, char* out)
{
    for (qint64 x = 0; x < w; ++x, out += 3) {
        out[0] = char(qBlue(pixels[x]));
        out[1] = char(qGreen(pixels[x]));
        out[2] = char(qRed(pixels[x]));
    }
}

} // namespace

WriteStatus BmpWriter::failed()
{
    // The file's error is taken before the file is abandoned, then turned into the status.
    const int error = file_.error();
    file_.abandon();
    return WriteStatus::fromErrno(error);
}

WriteStatus BmpWriter::open(const QString& path, QSize size, const WriteOptions&, const PictureMetadata&)
{
    // Any unfinished earlier file is dropped first, so a refused call leaves nothing open.
    file_.abandon();
    if (size.width() < 1 || size.height() < 1)
        return WriteStatus::failed(WriteCode::BadCall);
    // The size field limits the whole file to 2^32 - 1 bytes. 30000 x 47722 pixels would need 54 +
    // 90000 x 47722 bytes, which is just over the limit, so the size is refused.
    rowBytes_ = bmpRowBytes(size.width());
    // The file's size field has 32 bits.
    if (54 + rowBytes_ * size.height() > 0xFFFFFFFFLL)
        return WriteStatus::tooLarge(size);
    width_ = size.width();
    height_ = size.height();
    next_ = 0;
    // The header is written at once. Rows are placed later at their own offsets, as writeRows
    // receives them.
    if (!file_.create(path) || !file_.write(bmpHeader(width_, height_, rowBytes_)))
        return failed();
    return WriteStatus::done();
}

WriteStatus BmpWriter::writeRows(const QImage& image, int first, int count)
{
    // Rows must come top to bottom as RGB32 of the opened width, and never more rows than remain.
    // Any bad call abandons the file.
    if (!file_.isOpen() || image.format() != QImage::Format_RGB32 || image.width() != width_ || first < 0
        || count < 1 || count > image.height() - first || count > height_ - next_) {
        file_.abandon();
        return WriteStatus::failed(WriteCode::BadCall);
    }
    // The strip's rows lie together in the file, the last one first.
    strip_.fill('\0', qsizetype(count * rowBytes_));
    for (int i = 0; i < count; ++i)
        packRow(reinterpret_cast<const QRgb*>(image.constScanLine(first + i)), width_,
                strip_.data() + qsizetype((count - 1 - i) * rowBytes_));
    // Example: 100 rows and the first strip of 10 gives lowest 9. Its bytes go at 54 + 90 x
    // rowBytes, with picture row 9 first, then row 8, and so on up to row 0.
    const qint64 lowest = next_ + count - 1; // the strip's bottom row, stored first
    if (!file_.writeAt(54 + (height_ - 1 - lowest) * rowBytes_, strip_.constData(), strip_.size()))
        return failed();
    next_ += count;
    return WriteStatus::done();
}

WriteStatus BmpWriter::commit(const QString& path)
{
    // The file is committed to `path` only after every row has been written. Otherwise it is
    // abandoned.
    if (!file_.isOpen() || next_ != height_) {
        file_.abandon();
        return WriteStatus::failed(WriteCode::BadCall);
    }
    return file_.commit(path) ? WriteStatus::done() : WriteStatus::fromErrno(file_.error());
}

bool SavePicture(const QImage& picture, const QString& path, QString* error)
{
    BmpWriter writer;
    // The writer takes only RGB32, so the picture is converted first. packRow then drops any
    // alpha.
    const WriteStatus status = picture.isNull()
                                   ? WriteStatus::failed(WriteCode::BadCall)
                                   : writeWholePicture(writer, picture.convertToFormat(QImage::Format_RGB32), path, {});
    if (!status.ok() && error)
        *error = writeStatusText(status);
    return status.ok();
}


namespace {

// BMP: uncompressed opaque files, each strip read from where its rows lie. Compressed files (bottom-up,
// so the first row comes last) and transparent ones (composed on the canvas) load whole.
RowRead readBmpRows(QFile& file, RowSink& sink, int stripRows)
{
    BmpReader bmp(file);
    // Files that cannot be read by rows, or that carry alpha, return NotThisWay and are loaded
    // whole instead.
    if (bmp.open() != BmpReader::Header::Taken || !bmp.readsRowsAnywhere() || bmp.hasAlpha())
        return RowRead::NotThisWay;
    Strip strip;
    bool failed = false;
    // The strip is allocated before the sink begins, so running out of memory fails without
    // starting the sink.
    if (!strip.allocate(bmp.width(), bmp.height(), stripRows))
        return RowRead::Failed;
    if (!sink.begin(bmp.width(), bmp.height()))
        return RowRead::Stopped;
    std::vector<std::uint8_t*> rows(std::size_t(strip.rows()));
    for (int first = 0; first < bmp.height();) {
        const int count = std::min(strip.rows(), bmp.height() - first);
        for (int i = 0; i < count; ++i)
            rows[i] = strip.row(i);
        if (!bmp.readRows(first, count, rows.data()))
            return RowRead::Failed;
        // `failed` tells an error while delivering apart from the sink asking to stop.
        if (!strip.deliver(sink, first, count, failed))
            return failed ? RowRead::Failed : RowRead::Stopped;
        first += count;
    }
    return RowRead::Done;
}

bool isBmp(const QByteArray& head)
{
    // Only the two magic bytes are checked here. BmpReader::open judges the rest.
    return head.startsWith("BM");
}

} // namespace

const FormatRow& bmpFormat()
{
    // Built once, on first use, and shared by every caller.
    static const FormatRow row{
        .format = PictureFormat::Bmp,
        .name = QStringLiteral("BMP"),
        .word = QStringLiteral("bmp"),
        .extensions = {QStringLiteral(".bmp")},
        .mimeTypes = {QStringLiteral("image/bmp")},
        .group = SourceGroup::Bmp,
        .readable = true,
        .writer = Writer::Bmp,
        .target = Target::Bmp,
        .identifies = isBmp,
        .loadWhole = LoadBmp,
        .readSize = bmpPictureSize,
        .readRows = readBmpRows,
        .newWriter = makeWriter<BmpWriter>,
    };
    return row;
}

} // namespace quirn
