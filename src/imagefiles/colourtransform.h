// colourtransform.h — a picture's colours turned from the profile or coded description its file carries into sRGB, by lcms2.
#pragma once

#include <QImage>
#include <QString>

#include <memory>
#include <optional>

#include "imagefiles/metadata.h"

namespace quirn {

class Canvas;

// Turns 8-bit pixels from a source's colour space into sRGB. Made once per profile and never changed
// after, so one transform serves every thread converting pictures that share the profile.
class ColourTransform {
public:
    virtual ~ColourTransform() = default;
    // Rows 0 .. rows - 1 of `image` (RGB32, or ARGB32 not premultiplied) in place; alpha stays as it is.
    virtual void apply(QImage& image, int rows) const = 0;
};

// What becomes of a source's colours.
struct ColourPlan {
    // Null when the pixels stay as they are: no profile, an sRGB one or its equal, a profile of another
    // kind of picture than the decoded one (CMYK: see cmykInSrgb), or one that was ignored.
    std::shared_ptr<const ColourTransform> transform;
    // Why the source's profile was ignored, when it was (one line, for the terminal); empty otherwise.
    QString problem;
};

// The plan for a source with `metadata`: its ICC profile first, else its coded (nclx) description.
// Relative colorimetric with black-point compensation, perceptual where the profile has only
// perceptual tables; gray profiles map each channel through sRGB's gray. A profile equal to sRGB (the
// same colorants, and so white point, and curves within half an 8-bit level) needs no transform. Transforms are kept per
// profile, so a batch of photos from one camera builds one.
ColourPlan colourPlanFor(const PictureMetadata& metadata);

class PictureSource;

// Whether `icc` is a profile of CMYK inks, which cannot travel with the RGB pixels Quirn writes.
bool isCmykProfile(const QByteArray& icc);

// A CMYK JPEG or TIFF (8-bit inks) with a CMYK profile, its inks decoded and turned through the profile
// into sRGB (RGB32, rows as stored); nullopt for any other source, and for a profile lcms2 cannot
// convert from, which the usual readers then read as before.
std::optional<QImage> cmykInSrgb(PictureSource& source);

// The whole picture into sRGB; a transparent one keeps its alpha (and comes back ARGB32).
void convertToSrgb(QImage& picture, const ColourTransform& transform);
// The canvas's picture into sRGB: its transparent picture when it holds one (drawn again on its
// background), else its image.
void convertToSrgb(Canvas& canvas, const ColourTransform& transform);

} // namespace quirn
