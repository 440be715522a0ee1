// effects.h — the eight picture effects: plain functions over a canvas and a region.
#pragma once

#include <QRect>
#include <QString>

#include "effects/effectoptions.h"
#include "platform/canvas.h"

namespace quirn {

// The main window's selection rectangle as the effects see it (batch conversion: none shown).
struct Selection {
    bool shown = false;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    static Selection none() { return {}; }
};

// Colour functions of the tone filters.
ColorValue GrayColor(ColorValue colour);
ColorValue SepiaColor(ColorValue colour);
ColorValue BrightColor(ColorValue colour, bool brighter, int amount);

// Regions may reach outside the canvas: only the pixels on it change; an empty region changes
// nothing. GrayScaleBlt, SepiaBlt and BrightBlt leave the screen update to the caller (Refresh);
// the other effects update the canvas's view themselves.

// Tone filters over the rectangle x, y, width, height (source and destination are the same canvas).
void GrayScaleBlt(Canvas& canvas, int x, int y, int width, int height);
void SepiaBlt(Canvas& canvas, int x, int y, int width, int height);
// Brightness over left <= x < right, top <= y < bottom.
void BrightBlt(Canvas& canvas, int left, int top, int right, int bottom, bool brighter, int amount);
// Inverts the selection when shown, else the whole canvas.
void invertColours(Canvas& canvas, const Selection& selection);
// Cobalt blue: negative, sepia over the rectangle (then Refresh), negative.
void CobaltBlt(Canvas& canvas, const Selection& selection, int x, int y, int width, int height);

// Edge extraction over the selection when shown (less its first row and column), else the whole canvas.
void EdgeDraw(Canvas& canvas, const Selection& selection, ColorValue lineColor, ColorValue backColor, int threshold);
// Emboss over the rectangle, less its first column; the part outside the canvas is ignored.
void EmbossDraw(Canvas& canvas, int left, int top, int width, int height);
// Mosaic over the selection when shown, else the whole canvas; result 0 finished (or already
// running), 1 refused (size outside 2..24 or style outside 1..3), 99 failed while drawing.
// processEvents lets pending events run once per row of tiles.
int MosaicBlt(Canvas& canvas, const Selection& selection, int size, int style, bool processEvents);
// The rectangle a mosaic over a shown selection may draw on, before clipping to the canvas: its
// tiles run whole past the selection's right and bottom edges, block tiles' bevel one pixel
// further, and circles, centred on the tiles' corners, reach half a tile left and up. Empty when
// MosaicBlt would draw nothing.
QRect MosaicArea(const Selection& selection, int size, int style);
// True while a mosaic runs on this thread (re-entry guard).
bool mosaicBusy();
// True when the mosaic takes these options (size 2..24, style 1..3); MosaicBlt refuses others.
bool mosaicTakes(int size, int style);

// The whole-canvas mosaic drawn a band of rows at a time. Tile row t covers picture rows from
// t * (size + 1); it reads and writes only rows first..last of its span (which may reach outside the
// picture), and the spans of later tile rows start no higher.
struct MosaicRowSpan {
    std::int64_t first;
    std::int64_t last;
};
MosaicRowSpan mosaicTileRowSpan(int size, int style, int tileRow);
// Draws tile rows firstTileRow..lastTileRow of the mosaic MosaicBlt draws over a whole picture
// `pictureHeight` rows tall, on `band`: a canvas as wide as the picture holding its rows from `top`,
// which must hold every row of those tile rows' spans that lies on the picture. `fill` is the
// circles' fill colour before these tiles (the picture canvas's own before the first) and after them
// on return. Results as MosaicBlt's; drawn in bands in order, the rows come out as MosaicBlt leaves them.
int MosaicBand(Canvas& band, int top, int pictureHeight, int size, int style, int firstTileRow, int lastTileRow,
               ColorValue& fill);

} // namespace quirn
