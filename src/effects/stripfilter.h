// stripfilter.h — the batch filter run over a picture that arrives a strip of rows at a time, giving
// the rows applyFilter gives the whole picture.
#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <vector>

#include "effects/effectoptions.h"
#include "effects/filtertable.h"
#include "platform/canvas.h"

namespace quirn {

// Per-pixel filters change each strip in place. Edge extraction, emboss and mosaic read other rows:
// their rows wait in a window, a few rows beyond the strip, until every row they read has come, and
// the effect then runs on the window with the region that puts it at its place in the picture.
class StripFilter {
public:
    // Receives finished rows in picture order: rows first .. first + count - 1 of `image`.
    using Output = std::function<bool(const QImage& image, int first, int count)>;

    // `fillColor` is the fill colour of the canvas the whole picture would be filtered on (the mosaic's
    // circles start with it).
    StripFilter(Filter filter, const EffectOptions& options, ColorValue fillColor);

    // Starts a picture, or the same picture again for another pass. False when the window cannot be had.
    bool begin(int width, int height);
    // Takes the picture's next `count` rows, the top rows of `strip` (they may be changed), and hands
    // every row that is finished to `out`; after the picture's last row, all of them are. False when
    // `out` returned false.
    bool rows(QImage& strip, int count, const Output& out);

private:

    bool edgeRows(const Output& out);
    bool embossRows(const Output& out, int count);
    bool mosaicRows(const Output& out);
    // The window's top `count` rows as the image of canvas_ (the window's memory, not a copy).
    Canvas& lend(int count);
    // Drops the window's top `count` rows; the rows below move up.
    void drop(int count);

    Filter filter_;
    EffectOptions options_;
    ColorValue fillColor_;
    StripWay way_ = StripWay::PerPixel;
    Canvas canvas_;
    int width_ = 0;
    int height_ = 0;
    int received_ = 0;  // picture rows taken so far
    QImage window_;     // rows windowTop_ .. windowTop_ + held_ - 1 of the picture, as taken
    int windowTop_ = 0;
    int held_ = 0;
    std::vector<QRgb> saved_; // emboss: the window's last row as it came, for the next strip
    int nextTileRow_ = 0;     // mosaic: the first tile row not drawn yet
    ColorValue fill_ = 0;     // mosaic: the circles' fill colour after the tiles drawn so far
};

} // namespace quirn
