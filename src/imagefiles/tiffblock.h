// tiffblock.h — a byte-order-aware view of the TIFF structure an EXIF block is: its header and its 16- and 32-bit fields.
#pragma once

#include <QByteArray>

#include <cstdint>

namespace quirn {

// Reads nothing on its own: every caller checks a range with inside() before reading from it.
class TiffBlock {
public:
    explicit TiffBlock(const QByteArray& data) : data_(data) {}
    // "II*\0" (little-endian) or "MM\0*" (big-endian) at the start; false for anything else.
    bool header()
    {
        if (data_.size() < 8)
            return false;
        if (data_.startsWith(QByteArray("II*\0", 4)))
            little_ = true;
        else if (data_.startsWith(QByteArray("MM\0*", 4)))
            little_ = false;
        else
            return false;
        return true;
    }
    qint64 size() const { return data_.size(); }
    bool inside(qint64 at, qint64 length) const { return at >= 0 && length >= 0 && at <= size() - length; }
    bool little() const { return little_; }
    const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(data_.constData()); }
    std::uint32_t u16(qint64 at) const
    {
        const unsigned char* p = bytes() + at;
        return little_ ? std::uint32_t(p[0] | (p[1] << 8)) : std::uint32_t((p[0] << 8) | p[1]);
    }
    std::uint32_t u32(qint64 at) const
    {
        const unsigned char* p = bytes() + at;
        return little_ ? std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24)
                       : (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
    }

private:
    const QByteArray& data_;
    bool little_ = true;
};

} // namespace quirn
