// applyfilter.cpp — the batch conversion's filter table: one display name, one effect over the
// whole canvas with no selection.
#include "effects/effects.h"

namespace quirn {

void applyFilter(const QString& filterName, Canvas& canvas, const EffectOptions& options)
{
    const Selection none = Selection::none();
    const int width = canvas.ScaleWidth();
    const int height = canvas.ScaleHeight();
    if (filterName == filter::Negative) {
        NegaBlt(canvas, none);
    } else if (filterName == filter::Emboss) {
        EmbossDraw(canvas, 0, 0, width, height);
    } else if (filterName == filter::Edge) {
        EdgeDraw(canvas, none, options.EdgeLineColor, options.EdgeBackColor, options.EdgeThreshold);
    } else if (filterName == filter::Mosaic) {
        MosaicBlt(canvas, none, options.MosaicSize, options.MosaicStyle, false); // refusals leave it as is
    } else if (filterName == filter::Gray) {
        GrayScaleBlt(canvas, 0, 0, width, height);
        canvas.Refresh();
    } else if (filterName == filter::Bright) {
        BrightBlt(canvas, 0, 0, width, height, !options.BrightDarker, options.BrightAmount);
        canvas.Refresh();
    } else if (filterName == filter::Sepia) {
        SepiaBlt(canvas, 0, 0, width, height);
        canvas.Refresh();
    } else if (filterName == filter::Cobalt) {
        CobaltBlt(canvas, none, 0, 0, width, height);
    }
    // filter::None and unknown names: nothing.
}

bool filterIsPerPixel(const QString& filterName)
{
    // Edge extraction and emboss read neighbouring rows; mosaic tiles and circles span many rows.
    return filterName != filter::Edge && filterName != filter::Emboss && filterName != filter::Mosaic;
}

} // namespace quirn
