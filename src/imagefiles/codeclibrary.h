// codeclibrary.h — the codec library loaded by name from the program folder, and calls into it.
#pragma once

#include <QString>

#include <cstdint>

#include "platform/canvas.h"

namespace quirn {

class CodecLibrary {
public:
    // File name looked for in the program folder: "TransG32.dll" on Windows, "libTransG32.so" here.
    static QString fileName();
    // The process-wide library; load() binds it to the copy in `programFolder`.
    static CodecLibrary& instance();

    bool load(const QString& programFolder);
    bool isLoaded() const { return read_ && saveJpeg_ && savePng_; }

    // Status 0 = drawn / written; a library that is not loaded answers -1.
    std::int16_t DCReadPNG(const QString& path, Canvas& canvas) const;
    std::int32_t DCSavetoJPEG(Canvas& canvas, int width, int height, const QString& path, int quality, bool progressive) const;
    std::int32_t DCSavetoPNG(Canvas& canvas, int width, int height, const QString& path, int mode) const;

private:
    using ReadFn = std::int16_t (*)(const char*, const QuirnDC*);
    using JpegFn = std::int32_t (*)(const QuirnDC*, std::int32_t, std::int32_t, const char*, std::uint8_t, std::int32_t);
    using PngFn = std::int32_t (*)(const QuirnDC*, std::int32_t, std::int32_t, const char*, std::uint8_t);
    ReadFn read_ = nullptr;
    JpegFn saveJpeg_ = nullptr;
    PngFn savePng_ = nullptr;
};

} // namespace quirn
