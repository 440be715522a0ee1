// strip.h — the strip a row reader fills and hands to its sink, shared by every format's strip reader.
#pragma once

#include <QImage>

#include <algorithm>
#include <cstring>

#include "imagefiles/rowsource.h"

namespace quirn {

// A strip as wide as the picture, refilled from the top for every delivery. A sink that swaps or
// resizes the image it was handed gets a fresh one for the next strip, so rows are never written
// past its end; one that keeps a copy is left with it (writing detaches the strip).
class Strip {
public:
    bool allocate(int width, int height, int stripRows)
    {
        width_ = width;
        rows_ = std::clamp(stripRows, 1, height);
        image_ = QImage(width_, rows_, QImage::Format_RGB32);
        return !image_.isNull();
    }
    // Allocates the strip, then begins the sink; a strip that cannot be had is the reader's failure.
    bool start(RowSink& sink, int width, int height, int stripRows, bool& failed)
    {
        height_ = height;
        filled_ = 0;
        if (!allocate(width, height, stripRows)) {
            failed = true;
            return false;
        }
        return sink.begin(width, height);
    }
    int width() const { return width_; }
    // The strip row that picture row y is to be written to, the rows before it having been filled.
    unsigned char* nextRow() { return image_.scanLine(filled_); }
    // Picture row y is in nextRow(): a full strip, or the picture's last row, goes to the sink.
    bool rowFilled(RowSink& sink, int y, bool& failed)
    {
        if (++filled_ < rows_ && y != height_ - 1)
            return true;
        const int count = filled_;
        filled_ = 0;
        return deliver(sink, y + 1 - count, count, failed);
    }
    // Copies `count` decoded RGB32 rows, `stride` bytes apart, as picture rows first, first + 1, …
    bool copyRows(RowSink& sink, const uchar* pixels, qsizetype stride, int first, int count, bool& failed)
    {
        for (int i = 0; i < count; ++i) {
            std::memcpy(nextRow(), pixels + qsizetype(i) * stride, std::size_t(width_) * 4);
            if (!rowFilled(sink, first + i, failed))
                return false;
        }
        return true;
    }
    int rows() const { return rows_; }
    unsigned char* row(int i) { return image_.scanLine(i); }
    // Hands the top `count` rows to the sink; false when the sink stops or a new strip cannot be had.
    bool deliver(RowSink& sink, int first, int count, bool& failed)
    {
        if (!sink.rows(image_, first, count))
            return false;
        if (image_.width() != width_ || image_.height() < rows_ || image_.format() != QImage::Format_RGB32) {
            image_ = QImage(width_, rows_, QImage::Format_RGB32);
            if (image_.isNull()) {
                failed = true;
                return false;
            }
        }
        return true;
    }

private:
    QImage image_;
    int width_ = 0;
    int rows_ = 0;
    int height_ = 0; // the picture's
    int filled_ = 0; // rows of the strip holding pixels not yet delivered
};

// A whole-file decoder's result as the strip reader's: a stop that was the strip's own failure is a failure.
template <typename DecoderResult>
RowRead rowReadOf(DecoderResult read, bool failed)
{
    switch (read) {
    case DecoderResult::Done: return RowRead::Done;
    case DecoderResult::NotThisWay: return RowRead::NotThisWay;
    case DecoderResult::Failed: return RowRead::Failed;
    case DecoderResult::Stopped: return failed ? RowRead::Failed : RowRead::Stopped;
    }
    return RowRead::Failed;
}

} // namespace quirn
