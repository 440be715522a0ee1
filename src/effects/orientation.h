// orientation.h — turning and mirroring a picture: the EXIF orientations, the picture menu's turns and mirrors.
#pragma once

#include <QImage>

#include <cstdint>

namespace quirn {

// EXIF orientation 1..8: how the stored rows must be turned for the picture to stand upright.
// Values outside 1..8 count as 1. Every turn and mirror is one of them.
int normalOrientation(int orientation);
// Whether the orientation swaps width and height (5..8: a transpose is involved).
bool orientationSwapsSides(int orientation);

// The orientation that turns a picture as `first` does, then as `then` does.
int combinedOrientation(int first, int then);
// A mirror as an orientation: 2 across Qt::Horizontal (left and right swapped), 4 across Qt::Vertical.
int mirrorOrientation(Qt::Orientation axis);

// The picture menu's commands as orientations.
constexpr int kTurnRight = 6; // a quarter turn clockwise
constexpr int kTurnLeft = 8;  // a quarter turn anticlockwise

// Row `row` of the upright picture, from the stored picture (32 bits a pixel).
void orientedRow(const QImage& stored, int orientation, int row, std::uint32_t* out);
// The whole upright picture written into `into`, which has the upright size and 32 bits a pixel
// (memory of the caller's choosing, such as a spare buffer).
void orientInto(const QImage& stored, int orientation, QImage& into);
// The picture turned upright; null when the memory cannot be had.
QImage orientedPicture(const QImage& picture, int orientation);

// Mirrors a 32-bit picture in place, across `axis`: Qt::Horizontal swaps left and right, Qt::Vertical
// top and bottom. Mirroring twice gives the picture back.
void mirrorInPlace(QImage& picture, Qt::Orientation axis);
// Mirrors rows 0 .. count - 1 of a 32-bit picture left to right, in place (a strip on its way upright).
void mirrorRowsInPlace(QImage& picture, int count);

} // namespace quirn
