// edithistory.cpp — undo steps of the main window: storing, putting back, and the one spare buffer.
#include "edithistory.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace quirn {

namespace {

// Copies the rows of `from` into `to` (same size and format).
void copyRows(const QImage& from, QImage& to)
{
    const std::size_t row = std::size_t(from.width()) * std::size_t(from.depth() / 8);
    if (from.bytesPerLine() == to.bytesPerLine() && std::size_t(from.bytesPerLine()) == row) {
        std::memcpy(to.bits(), from.constBits(), std::size_t(from.sizeInBytes()));
        return;
    }
    for (int y = 0; y < from.height(); ++y)
        std::memcpy(to.scanLine(y), from.constScanLine(y), row);
}

} // namespace

QImage EditHistory::newMemory(QSize size)
{
    return newPictureImage(size.width(), size.height());
}

QImage EditHistory::memoryFor(QSize size, const QImage* wholeOf, const Allocator& allocate)
{
    if (wholeOf && !spare_.isNull() && spare_.size() == size && spare_.format() == wholeOf->format())
        return std::exchange(spare_, QImage());
    QImage memory;
    try {
        memory = allocate(size);
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (memory.size() != size || memory.format() != QImage::Format_RGB32)
        return {};
    return memory;
}

bool EditHistory::store(const QImage& picture, const QRect& area, const Allocator& allocate)
{
    Step step;
    step.area = area.intersected(picture.rect());
    step.whole = step.area == picture.rect();
    try {
        steps_.reserve(steps_.size() + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!step.area.isEmpty()) {
        if (picture.format() != QImage::Format_RGB32)
            return false;
        step.pixels = memoryFor(step.area.size(), step.whole ? &picture : nullptr, allocate);
        if (step.pixels.isNull())
            return false;
        if (step.whole) {
            copyRows(picture, step.pixels);
        } else {
            const std::size_t row = std::size_t(step.area.width()) * 4;
            for (int y = 0; y < step.area.height(); ++y)
                std::memcpy(step.pixels.scanLine(y),
                            picture.constScanLine(step.area.y() + y) + std::size_t(step.area.x()) * 4, row);
        }
    }
    steps_.push_back(std::move(step));
    return true;
}

void EditHistory::restoreInto(QImage& picture, const Step& step)
{
    if (step.pixels.isNull())
        return;
    const QRect area = step.area.intersected(picture.rect());
    if (area.isEmpty())
        return;
    const int bytesPerPixel = picture.depth() / 8;
    const std::size_t row = std::size_t(area.width()) * std::size_t(bytesPerPixel);
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::memcpy(picture.scanLine(y) + std::size_t(area.x()) * std::size_t(bytesPerPixel),
                    step.pixels.constScanLine(y - step.area.y())
                        + std::size_t(area.x() - step.area.x()) * std::size_t(bytesPerPixel),
                    row);
}

void EditHistory::undo(Canvas& canvas)
{
    if (steps_.empty())
        return;
    Step top = std::move(steps_.back());
    steps_.pop_back();
    if (top.pixels.isNull())
        return; // the edit could change nothing
    const QImage& shown = canvas.Image();
    if (top.whole && top.pixels.size() == shown.size() && top.pixels.format() == shown.format()) {
        canvas.swapImage(top.pixels);
        spare_ = std::move(top.pixels);
        return;
    }
    canvas.PaintPicture(top.pixels, top.area.x(), top.area.y());
    if (top.whole && top.pixels.size() != shown.size() && !steps_.empty() && !steps_.back().whole) {
        // A picture of another size was painted: the canvas is not the picture the step beneath was
        // taken of, but this step's pixels are. That step becomes whole in them.
        Step& beneath = steps_.back();
        restoreInto(top.pixels, beneath);
        beneath = Step{top.pixels.rect(), std::move(top.pixels), true};
    }
}

void EditHistory::clear()
{
    steps_.clear();
    steps_.shrink_to_fit();
    spare_ = QImage();
}

void EditHistory::keepThroughLoad(QImage edited)
{
    spare_ = QImage();
    if (steps_.empty() || steps_.back().whole || edited.isNull())
        return;
    Step& top = steps_.back();
    restoreInto(edited, top);
    top = Step{edited.rect(), std::move(edited), true};
}

qint64 EditHistory::storedBytes() const
{
    qint64 bytes = 0;
    for (const Step& step : steps_)
        bytes += step.pixels.sizeInBytes();
    return bytes;
}

} // namespace quirn
