// sizelist.h — the sizes a run writes each picture at, as --resize and quirn.ini spell them.
#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "effects/picturesize.h"

namespace quirn {

// The geometry of --resize: "1600" (the long side), "1600x" (width), "x1200" (height), "1600x1200"
// (fit in the box), "50%" or "12.5%" (1 to 1000, up to three decimals). Shrink only, as the option
// has it without --enlarge. Nothing, and in `error` what is wrong, for a malformed one.
std::optional<ResizeSettings> parseResizeGeometry(const QString& text, QString* error = nullptr);

// A list of geometries separated by commas ("1600,800,320"), each as parseResizeGeometry takes it: at
// most `most`, and no size twice (their outputs would take one name). Nothing, and in `error` what is
// wrong, for a malformed one.
std::optional<std::vector<ResizeSettings>> parseResizeList(const QString& text, int most, QString* error = nullptr);

// The label of a size, as --resize takes it: "1600", "1600x", "x1200", "1600x1200", "50%"; empty
// without a resize. It names the outputs of the later sizes ("photo_800") and fills {size}.
QString resizeLabel(const ResizeSettings& resize);

// The labels of sizes separated by commas, as parseResizeList reads them.
QString resizeListText(const std::vector<ResizeSettings>& sizes);

} // namespace quirn
