// canvasview.cpp — painting at a zoom, the mapping to picture pixels, and input forwarding of the picture box.
#include "ui/canvasview.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quirn {

// Keeps only URLs that are local files, converted to paths with the platform's separators. A drop
// that mixes web links with files yields just the files, and a null or URL-less payload yields an
// empty list.
QStringList droppedFiles(const QMimeData* mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            paths << QDir::toNativeSeparators(url.toLocalFile());
    return paths;
}

// Uses the same filter as the drop, so a drag is accepted exactly when the later drop would
// produce at least one path.
void acceptFileDrag(QDragMoveEvent* event)
{
    if (!droppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

// Returns the paths so the caller can act only on a non-empty list. An empty list means the event
// was ignored.
QStringList acceptDroppedFiles(QDropEvent* event)
{
    const QStringList paths = droppedFiles(event->mimeData());
    if (paths.isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
    return paths;
}

namespace {

// Two colour channels per 32-bit word, 16 bits apart, so four pixels add up without a carry.
constexpr std::uint32_t kLanes = 0x00FF00FFu;

// Each masked word holds two 8-bit channels 16 bits apart, so four of them plus 2 is at most 1022
// per lane and never carries into the next channel. Adding 2 before the shift rounds half up. For
// channel values 10, 11, 11, 11: 43 + 2 = 45, then 45 >> 2 = 11.
inline std::uint32_t mean4(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    const std::uint32_t low = (a & kLanes) + (b & kLanes) + (c & kLanes) + (d & kLanes) + 0x00020002u;
    const std::uint32_t high = ((a >> 8) & kLanes) + ((b >> 8) & kLanes) + ((c >> 8) & kLanes) + ((d >> 8) & kLanes)
                               + 0x00020002u;
    return ((low >> 2) & kLanes) | (((high >> 2) & kLanes) << 8);
}

// Same lane trick for two pixels. Adding 1 before the halving rounds up, so 10 and 11 give 11.
inline std::uint32_t mean2(std::uint32_t a, std::uint32_t b)
{
    const std::uint32_t low = (a & kLanes) + (b & kLanes) + 0x00010001u;
    const std::uint32_t high = ((a >> 8) & kLanes) + ((b >> 8) & kLanes) + 0x00010001u;
    return ((low >> 1) & kLanes) | (((high >> 1) & kLanes) << 8);
}

// mean4 over each 2 x 2 block of two full rows, four output pixels at a time where SSE2 is there;
// returns how many output pixels it wrote (the rest are the caller's).
int meanOfBlocksFast(const std::uint32_t* top, const std::uint32_t* bottom, std::uint32_t* out, int pairs)
{
    // Without SSE2 this stays 0 and the caller's scalar loop does every pixel.
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i two = _mm_set1_epi16(2);
    // Each pass reads source pixels 2x to 2x+7 of both rows and writes four outputs. It stops
    // while fewer than four pairs remain, so it never reads past pixel 2*pairs-1.
    for (; x + 4 <= pairs; x += 4) {
        // Even and odd pixels of eight apart, so each lane holds one output pixel's four sources.
        const __m128 t0 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 2 * x)));
        const __m128 t1 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 2 * x + 4)));
        const __m128 b0 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 2 * x)));
        const __m128 b1 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 2 * x + 4)));
        // The float shuffles only move bits. Selector (2,0,2,0) gathers pixels 0, 2, 4, 6 and
        // (3,1,3,1) gathers pixels 1, 3, 5, 7, so lane n of each register belongs to output pixel
        // n.
        const __m128i te = _mm_castps_si128(_mm_shuffle_ps(t0, t1, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i to = _mm_castps_si128(_mm_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 1, 3, 1)));
        const __m128i be = _mm_castps_si128(_mm_shuffle_ps(b0, b1, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i bo = _mm_castps_si128(_mm_shuffle_ps(b0, b1, _MM_SHUFFLE(3, 1, 3, 1)));
        // The low unpack widens the bytes of outputs 0 and 1, the high unpack those of outputs 2
        // and 3. Four bytes sum to at most 1020, which fits 16 bits.
        __m128i low = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(te, zero), _mm_unpacklo_epi8(to, zero)),
                                    _mm_add_epi16(_mm_unpacklo_epi8(be, zero), _mm_unpacklo_epi8(bo, zero)));
        __m128i high = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(te, zero), _mm_unpackhi_epi8(to, zero)),
                                     _mm_add_epi16(_mm_unpackhi_epi8(be, zero), _mm_unpackhi_epi8(bo, zero)));
        // Adding 2 before the shift matches mean4's rounding, so the SIMD and scalar paths give
        // identical bytes.
        low = _mm_srli_epi16(_mm_add_epi16(low, two), 2);
        high = _mm_srli_epi16(_mm_add_epi16(high, two), 2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
    }
#else
    (void)top;
    (void)bottom;
    (void)out;
    (void)pairs;
#endif
    return x;
}

} // namespace

QImage halfSize(const QImage& source)
{
    // One 32-bit word per pixel is needed by the lane arithmetic. ARGB32 is kept as it is, so its
    // alpha byte is averaged like the other channels.
    const QImage picture = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
                               ? source
                               : source.convertToFormat(QImage::Format_RGB32);
    const int w = picture.width(), h = picture.height();
    if (w <= 0 || h <= 0)
        return {};
    // Sizes round up: a width of 5 gives 3 columns, the last built from the single odd source
    // column.
    QImage half((w + 1) / 2, (h + 1) / 2, picture.format());
    if (half.isNull())
        return {};
    // Whole pixel pairs per row. For w = 5 this is 2, and out[2] comes from column 4.
    const int pairs = w / 2;
    for (int y = 0; y < half.height(); ++y) {
        const auto* top = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(2 * y));
        // An odd last row averages with itself: its two rows are the same row.
        const auto* bottom = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(std::min(2 * y + 1, h - 1)));
        auto* out = reinterpret_cast<std::uint32_t*>(half.scanLine(y));
        // True only for the last output row of an odd height, e.g. h = 5 and y = 2, where there is
        // just one source row to average horizontally.
        const bool oneRow = 2 * y + 1 >= h;
        // The scalar loop continues from wherever the SIMD pass stopped.
        const int done = oneRow ? 0 : meanOfBlocksFast(top, bottom, out, pairs);
        for (int x = done; x < pairs; ++x)
            out[x] = oneRow ? mean2(top[2 * x], top[2 * x + 1])
                            : mean4(top[2 * x], top[2 * x + 1], bottom[2 * x], bottom[2 * x + 1]);
        if (w % 2)
            out[pairs] = oneRow ? top[w - 1] : mean2(top[w - 1], bottom[w - 1]);
    }
    return half;
}

// Qt can skip clearing the background because paintEvent fills all of the area with either picture
// or back colour. Every canvas change drops the cached reductions before painting. When refresh is
// set it paints at once; otherwise it queues an update.
CanvasView::CanvasView(QWidget* parent, ColorValue backColor) : QWidget(parent), canvas_(1, 1, backColor)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    canvas_.setChangedHandler([this](bool refresh) {
        pictureChanged();
        if (refresh)
            repaint();
        else
            update();
    });
    // Matches the 1x1 canvas until a real size is set.
    resize(1, 1);
}

void CanvasView::pictureChanged()
{
    // Half-size copies built from the old picture no longer match it.
    halves_.clear();
    reducedStale_ = true;
}

bool CanvasView::setCanvasSize(int width, int height)
{
    // On failure the widget keeps its current size.
    if (!canvas_.resize(width, height))
        return false;
    syncSize();
    return true;
}

// Rounds to the nearest pixel with a floor of 1, so a width of 1 at zoom 0.1 still shows one
// pixel.
QSize CanvasView::shownSize() const
{
    if (zoom_ == 1.0)
        return QSize(canvas_.ScaleWidth(), canvas_.ScaleHeight());
    const auto scaled = [this](int n) { return std::max(1, int(std::lround(n * zoom_))); };
    return QSize(scaled(canvas_.ScaleWidth()), scaled(canvas_.ScaleHeight()));
}

void CanvasView::syncSize()
{
    resize(shownSize());
}

void CanvasView::setZoom(double zoom)
{
    // Also rejects NaN, for which the comparison is false.
    if (!(zoom > 0))
        return;
    if (zoom == zoom_) {
        syncSize(); // the canvas may have changed size at the same zoom
        return;
    }
    zoom_ = zoom;
    // The halves stay, since they depend only on the picture; only the final scaled copy must be
    // rebuilt.
    reducedStale_ = true;
    syncSize();
    update();
    emit zoomChanged();
}

// At zoom 1 the point rounds to the nearest pixel; other zooms floor. At zoom 4, view x 7.5 gives
// 1.875, which floors to pixel 1.
QPoint CanvasView::pictureAt(QPointF viewPos) const
{
    if (zoom_ == 1.0)
        return QPoint(int(std::nearbyint(viewPos.x())), int(std::nearbyint(viewPos.y())));
    // A hair added so that a point on a pixel's edge, divided by a zoom like 1/3, lands in that pixel.
    return QPoint(int(std::floor(viewPos.x() / zoom_ + 1e-7)), int(std::floor(viewPos.y() / zoom_ + 1e-7)));
}

// Each side is at least one view pixel, so a tiny change still repaints something. At zoom 0.25, x
// = 5 with width 1 gives left floor(1.25) = 1 and right max(2, 1) = 2.
QRect CanvasView::toView(const QRect& r) const
{
    if (zoom_ == 1.0)
        return r;
    const auto at = [this](int n) { return int(std::floor(n * zoom_ + 1e-9)); };
    const int left = at(r.x()), top = at(r.y());
    const int right = std::max(left + 1, at(r.x() + r.width()));
    const int bottom = std::max(top + 1, at(r.y() + r.height()));
    return QRect(left, top, right - left, bottom - top);
}

const QImage& CanvasView::reduced()
{
    const QSize target = shownSize();
    if (!reducedStale_ && reduced_.size() == target)
        return reduced_;
    // The smallest half-size copy still at least as large as the target; one smooth scaling from it
    // is then an area average over at most 2 x 2 of its pixels per shown pixel.
    const QImage* from = &canvas_.constImage();
    // halves_[k] is the picture halved k+1 times and is kept across zoom changes. For a 1000x800
    // picture and a 300x240 target, 500x400 qualifies but 250x200 is too small, so 500x400 is
    // scaled down.
    for (std::size_t k = 0;; ++k) {
        const QSize next((from->width() + 1) / 2, (from->height() + 1) / 2);
        if (next.width() < target.width() || next.height() < target.height() || from->width() <= 1 || from->height() <= 1)
            break;
        if (k == halves_.size()) {
            QImage half = halfSize(*from);
            // When allocation fails, the largest copy available is used instead.
            if (half.isNull())
                break;
            halves_.push_back(std::move(half));
        }
        from = &halves_[k];
    }
    // An exact size, such as zoom 0.5 on even dimensions, is copied without scaling.
    reduced_ = from->size() == target ? *from : from->scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    reducedStale_ = false;
    return reduced_;
}

void CanvasView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect area = event->rect();
    // Running total of painted area, growing with every paint.
    paintedPixels_ += qint64(area.width()) * area.height();
    const QImage& image = canvas_.constImage();
    QRect drawn;
    if (zoom_ == 1.0) {
        drawn = image.rect();
        painter.drawImage(area.topLeft(), image, area.intersected(drawn));
    } else if (zoom_ < 1.0) {
        const QImage& shown = reduced();
        drawn = shown.rect();
        painter.drawImage(area.topLeft(), shown, area.intersected(drawn));
    } else {
        // Only the picture pixels under the area, each as a square of zoom x zoom.
        const int x0 = std::max(0, int(std::floor(area.left() / zoom_)));
        const int y0 = std::max(0, int(std::floor(area.top() / zoom_)));
        const int x1 = std::min(image.width(), int(std::ceil((area.right() + 1) / zoom_)));
        const int y1 = std::min(image.height(), int(std::ceil((area.bottom() + 1) / zoom_)));
        drawn = QRect(QPoint(0, 0), shownSize());
        if (x1 > x0 && y1 > y0) {
            // Turned off so each enlarged pixel stays a hard-edged square.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.drawImage(QRectF(x0 * zoom_, y0 * zoom_, (x1 - x0) * zoom_, (y1 - y0) * zoom_), image,
                              QRectF(x0, y0, x1 - x0, y1 - y0));
        }
    }
    // Whatever lies past the persistent image (a view larger than its canvas) shows BackColor.
    const QRegion rest = QRegion(area).subtracted(QRegion(drawn));
    // Fills each rectangle of the area that is not covered by drawn.
    for (const QRect& r : rest)
        painter.fillRect(r, QColor::fromRgb(toPixel(canvas_.BackColor())));
}

void CanvasView::mousePressEvent(QMouseEvent* event)
{
    // Press and release report the button that changed; move reports all held buttons. Each gives
    // the position in picture coordinates.
    emit mousePressed(event->button(), event->modifiers(), pictureAt(event->position()));
}

void CanvasView::mouseMoveEvent(QMouseEvent* event)
{
    emit mouseMoved(event->buttons(), event->modifiers(), pictureAt(event->position()));
}

void CanvasView::mouseReleaseEvent(QMouseEvent* event)
{
    emit mouseReleased(event->button(), event->modifiers(), pictureAt(event->position()));
}

void CanvasView::wheelEvent(QWheelEvent* event)
{
    // Ignoring the event lets a parent widget use the wheel for scrolling.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    event->accept();
    // A notch is 120; fine-grained wheels add up to whole notches.
    wheelRest_ += event->angleDelta().y();
    // Integer division truncates toward zero, so deltas of 40, 40, 40 make one step, while a lone
    // -50 makes none and leaves -50 as the remainder.
    const int steps = wheelRest_ / 120;
    wheelRest_ -= steps * 120;
    if (steps != 0)
        emit zoomWheeled(steps, event->position() / zoom_);
}

void CanvasView::dragEnterEvent(QDragEnterEvent* event)
{
    // Accepts the drag only when at least one dropped URL is a local file.
    acceptFileDrag(event);
}

void CanvasView::dropEvent(QDropEvent* event)
{
    const QStringList paths = acceptDroppedFiles(event);
    // Only local file paths are forwarded.
    if (!paths.isEmpty())
        emit filesDropped(paths);
}

} // namespace quirn
