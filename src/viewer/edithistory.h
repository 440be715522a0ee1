// edithistory.h — the main window's undo steps: the pixels each edit may change, as they were before it.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "platform/canvas.h"

namespace quirn {

// An edit on a selection keeps only the pixels it may write; an edit on the whole picture keeps
// the whole picture; an edit that inverts an area keeps nothing, as inverting it again undoes it. Undo puts a step's pixels back, which leaves the canvas exactly as it was
// before that edit: nothing outside the step's area changed since.
//
// Whole-picture steps are where the memory goes (96 MB for a 24-megapixel picture), and memory the
// program has not used before costs page faults on its first write. So a whole step's undo hands
// its buffer to the canvas instead of copying it, and keeps the canvas's old buffer as the one spare
// that the next whole step of that size takes. After a whole step, the window asks for a new
// spare (prepareSpare) and its pages are touched on another thread while the user looks at the
// result, so that edits in a row find memory that is mapped already. The history never holds more than its steps
// and that one spare.
class EditHistory {
public:
    EditHistory() = default;
    EditHistory(const EditHistory&) = delete;
    EditHistory& operator=(const EditHistory&) = delete;
    ~EditHistory();

    struct Step {
        QRect area;    // picture pixels the edit may change, within the picture
        QImage pixels; // their content before the edit, area.size() (null when the area is empty or inverted)
        bool whole = false; // the area is the whole picture the step was taken of
        bool inverted = false; // the edit inverted the area: inverting it again undoes it, no pixels kept
        // The edit mirrored the whole picture (Qt::Horizontal: left and right swapped, Qt::Vertical:
        // top and bottom): mirroring it again undoes it, no pixels kept. 0 for any other edit.
        int mirrored = 0;
        // The edit gave the picture new memory, of another size maybe (a rotation, a resize): `pixels`
        // is the picture before it, which an undo hands back whole, size and all.
        bool replaced = false;
    };

    // Gives new memory for pixels: an RGB32 image of that size, its content to be overwritten.
    // A null image, or std::bad_alloc, means the memory cannot be had.
    using Allocator = std::function<QImage(QSize)>;
    // The usual allocator: newPictureImage.
    static QImage newMemory(QSize size);

    int size() const { return int(steps_.size()); }
    bool empty() const { return steps_.empty(); }
    const Step& step(int n) const { return steps_[std::size_t(n)]; } // 0 the oldest

    // Stores `area` of `picture` (clipped to it) as the newest step, copied into the spare buffer
    // for a whole-picture step when there is one of its size, else into memory from `allocate`.
    // False when the memory cannot be had: the history is then unchanged.
    bool store(const QImage& picture, const QRect& area, const Allocator& allocate);

    // Stores the step of an edit that inverts `area` of `picture` (clipped to it): an undo inverts
    // it again, which gives back every pixel exactly, so no pixels are kept. False when even the
    // step's place in the history cannot be had.
    bool storeInverted(const QImage& picture, const QRect& area);

    // A whole-picture step for an edit whose every pixel depends on that pixel alone;
    // `editRows(top, count)` makes it on full-width rows of the canvas. The picture's memory
    // becomes the step as it is, and the canvas takes the spare (or memory from `allocate`),
    // filled a strip at a time: each strip is copied in and edited while it is still in the cache,
    // so the edit with its step costs about what the edit alone does. False when the memory
    // cannot be had: the canvas and the history are then unchanged, and nothing was edited.
    bool storeWholeWhileEditing(Canvas& canvas, const std::function<void(int top, int count)>& editRows,
                                const Allocator& allocate);

    // The step of an edit that mirrors the whole picture across `orientation` (Qt::Horizontal
    // swaps left and right); an undo mirrors it back. False when the step's place cannot be had.
    bool storeMirrored(const QImage& picture, Qt::Orientation orientation);

    // A whole-picture edit whose result needs memory of its own, of `size` (a rotation):
    // `write(before, into)` makes it from the picture. The picture's memory becomes the step as it is,
    // and the canvas takes the result (written into the spare when it has that size, else into
    // memory from `allocate`). False when the memory cannot be had: canvas and history unchanged.
    bool storeReplaced(Canvas& canvas, QSize size, const std::function<void(const QImage& before, QImage& into)>& write,
                       const Allocator& allocate);
    // The step of an edit that replaces the canvas's picture with one it made itself: `before`
    // (the picture's own memory, no copy) comes back whole on undo, at its size. False when even
    // the step's place in the history cannot be had.
    bool storeReplaced(QImage before);

    // Asks `allocate` for a spare buffer of `size` when there is none of that size, and has its
    // pages touched in the background. Memory that cannot be had leaves no spare, silently: the
    // next whole step asks again, and says so if it fails.
    void prepareSpare(QSize size, const Allocator& allocate);

    // Puts the newest step's pixels back on the canvas and drops the step. A whole step of another
    // size than the canvas is painted from the top-left corner, clipped, as any picture is.
    void undo(Canvas& canvas);

    // Drops every step and the spare buffer.
    void clear();

    // The canvas is about to lose its picture to a load, which may fail and keep the history:
    // `edited` is that picture as last edited. The newest step becomes whole (the picture before
    // that edit), so that every undo from here on gives what it gave before the load. The spare
    // buffer, sized for that picture, goes.
    void keepThroughLoad(QImage edited);

    // Bytes of pixels the steps hold, and those of the spare buffer.
    qint64 storedBytes() const;
    qint64 spareBytes() const { return spare_.sizeInBytes(); }

private:
    // Stops the touching of the spare's pages and waits for that thread; before the spare is used,
    // replaced or dropped.
    void settleSpare();
    // Room for one more step; false when even that cannot be had.
    bool roomForStep();
    // Memory for a step of `size`: the spare when `wholeOf` (the picture) has that size, else new.
    QImage memoryFor(QSize size, const QImage* wholeOf, const Allocator& allocate);
    // Puts the picture before the step's edit into `picture`: the step's pixels copied in at its
    // area, or the area inverted again.
    static void restoreInto(QImage& picture, const Step& step);

    std::vector<Step> steps_;
    QImage spare_;
    std::thread touchingSpare_;
    std::atomic<bool> stopTouching_{false};
};

} // namespace quirn
