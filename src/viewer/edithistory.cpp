// edithistory.cpp — undo steps of the main window: storing, putting back, and the one spare buffer.
#include "viewer/edithistory.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

#include "effects/effects.h"
#include "effects/orientation.h"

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

// Writes one byte in every page, so the system maps the whole buffer now rather than at its first
// use; a megabyte at a time, until `stop`.
void touchPages(uchar* bytes, std::size_t size, const std::atomic<bool>* stop)
{
    constexpr std::size_t page = 4096, chunk = std::size_t(1) << 20;
    for (std::size_t from = 0; from < size && !(stop && stop->load(std::memory_order_relaxed)); from += chunk)
        for (std::size_t at = from; at < std::min(size, from + chunk); at += page)
            bytes[at] = 0;
}

// New memory from `allocate`: an RGB32 image of `size`, or null when it cannot be had.
QImage allocated(QSize size, const EditHistory::Allocator& allocate)
{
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

} // namespace

QImage EditHistory::newMemory(QSize size)
{
    return newPictureImage(size.width(), size.height());
}

EditHistory::~EditHistory()
{
    settleSpare();
}

void EditHistory::settleSpare()
{
    if (!touchingSpare_.joinable())
        return;
    // Pages left untouched are mapped when the buffer is first written, as any new memory is.
    stopTouching_.store(true, std::memory_order_relaxed);
    touchingSpare_.join();
    stopTouching_.store(false, std::memory_order_relaxed);
}

void EditHistory::prepareSpare(QSize size, const Allocator& allocate)
{
    settleSpare();
    if (!spare_.isNull() && spare_.size() == size)
        return;
    spare_ = QImage();
    QImage memory = allocated(size, allocate);
    if (memory.isNull())
        return;
    uchar* bytes = memory.bits();
    const std::size_t count = std::size_t(memory.sizeInBytes());
    spare_ = std::move(memory);
    try {
        touchingSpare_ = std::thread(touchPages, bytes, count, &stopTouching_);
    } catch (const std::system_error&) {
        // No thread to be had: the pages are mapped when the spare is first written.
    }
}

QImage EditHistory::memoryFor(QSize size, const QImage* wholeOf, const Allocator& allocate)
{
    settleSpare();
    if (wholeOf && !spare_.isNull() && spare_.size() == size && spare_.format() == wholeOf->format())
        return std::exchange(spare_, QImage());
    return allocated(size, allocate);
}

bool EditHistory::roomForStep()
{
    try {
        steps_.reserve(steps_.size() + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool EditHistory::store(const QImage& picture, const QRect& area, const Allocator& allocate)
{
    Step step;
    step.area = area.intersected(picture.rect());
    step.whole = step.area == picture.rect();
    if (!roomForStep())
        return false;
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
    if (step.mirrored) {
        mirrorInPlace(picture, Qt::Orientation(step.mirrored));
        return;
    }
    if (step.inverted) {
        const QRect area = step.area.intersected(picture.rect());
        for (int y = area.top(); y <= area.bottom(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = area.left(); x <= area.right(); ++x)
                row[x] ^= 0x00FFFFFFu;
        }
        return;
    }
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

bool EditHistory::storeReplaced(QImage before)
{
    if (!roomForStep())
        return false;
    Step step;
    step.area = before.rect();
    step.whole = true;
    step.replaced = true;
    step.pixels = std::move(before);
    steps_.push_back(std::move(step));
    return true;
}

bool EditHistory::storeInverted(const QImage& picture, const QRect& area)
{
    if (!roomForStep())
        return false;
    Step step;
    step.area = area.intersected(picture.rect());
    step.inverted = !step.area.isEmpty();
    steps_.push_back(std::move(step));
    return true;
}

bool EditHistory::storeMirrored(const QImage& picture, Qt::Orientation orientation)
{
    if (!roomForStep())
        return false;
    Step step;
    step.area = picture.rect();
    step.mirrored = int(orientation);
    steps_.push_back(std::move(step));
    return true;
}

bool EditHistory::storeReplaced(Canvas& canvas, QSize size,
                                const std::function<void(const QImage& before, QImage& into)>& write,
                                const Allocator& allocate)
{
    const QImage& picture = canvas.constImage();
    if (picture.format() != QImage::Format_RGB32 || !roomForStep())
        return false;
    QImage result = memoryFor(size, &picture, allocate);
    if (result.isNull())
        return false;
    write(picture, result);
    canvas.swapImage(result); // `result` holds the picture before the edit now
    return storeReplaced(std::move(result));
}

bool EditHistory::storeWholeWhileEditing(Canvas& canvas, const std::function<void(int top, int count)>& editRows,
                                         const Allocator& allocate)
{
    const QImage& picture = canvas.constImage();
    if (picture.format() != QImage::Format_RGB32 || !roomForStep())
        return false;
    QImage before = memoryFor(picture.size(), &picture, allocate);
    if (before.isNull())
        return false;
    canvas.swapImage(before); // `before` holds the picture now; the canvas, memory to fill
    QImage& edited = canvas.image();
    const std::size_t row = std::size_t(edited.width()) * 4;
    // A strip of about 128 KiB stays in the cache between its copy and its edit.
    const int strip = int(std::max<std::size_t>(1, (std::size_t(128) << 10) / row));
    for (int top = 0; top < edited.height(); top += strip) {
        const int count = std::min(strip, edited.height() - top);
        for (int y = top; y < top + count; ++y)
            std::memcpy(edited.scanLine(y), before.constScanLine(y), row);
        editRows(top, count);
    }
    const QRect area = before.rect();
    steps_.push_back(Step{area, std::move(before), true});
    return true;
}

void EditHistory::undo(Canvas& canvas)
{
    if (steps_.empty())
        return;
    Step top = std::move(steps_.back());
    steps_.pop_back();
    if (top.mirrored) {
        mirrorInPlace(canvas.image(), Qt::Orientation(top.mirrored));
        canvas.Refresh();
        return;
    }
    if (top.replaced) {
        // The picture before the edit, its size included; the edit's memory is the next spare.
        canvas.swapImage(top.pixels);
        canvas.Refresh();
        settleSpare();
        spare_ = std::move(top.pixels);
        return;
    }
    if (top.inverted) {
        // The canvas is the picture right after that edit (every later one undone): the negative of
        // its area again is the picture before it.
        invertColours(canvas, Selection{true, top.area.x(), top.area.y(), top.area.width(), top.area.height()});
        return;
    }
    if (top.pixels.isNull())
        return; // the edit could change nothing
    const QImage& shown = canvas.constImage();
    if (top.whole && top.pixels.size() == shown.size() && top.pixels.format() == shown.format()) {
        canvas.swapImage(top.pixels);
        // The canvas's old memory, mapped all through, is a better spare than one still being touched.
        settleSpare();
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
    settleSpare();
    spare_ = QImage();
}

void EditHistory::keepThroughLoad(QImage edited)
{
    settleSpare();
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
