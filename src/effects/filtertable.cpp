// filtertable.cpp — one row per effect: its names, its option dialog and how it runs on a selection,
// the whole picture and strips of rows. A new effect is its kernel file and a row here.
#include "effects/filtertable.h"

#include <QCoreApplication>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace quirn {

namespace {

// Where an effect works: the selection when shown, else the whole canvas. The selection's geometry
// is already in whole canvas pixels, so nothing is left to round.
struct Region {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int right = 0;  // left + width, for the effects taking edges
    int bottom = 0; // top + height
};

int clampedSum(int a, int b)
{
    return int(std::clamp<std::int64_t>(std::int64_t(a) + b, INT_MIN, INT_MAX));
}

Region effectRegion(const Selection& selection, const Canvas& canvas)
{
    Region r;
    if (selection.shown) {
        r.left = selection.left;
        r.top = selection.top;
        r.width = selection.width;
        r.height = selection.height;
    } else {
        r.width = canvas.ScaleWidth();
        r.height = canvas.ScaleHeight();
    }
    r.right = clampedSum(r.left, r.width);
    r.bottom = clampedSum(r.top, r.height);
    return r;
}

QRect selectionRect(const Selection& s, const EffectOptions&)
{
    return QRect(s.left, s.top, s.width, s.height);
}

// Full-width rows as a selection, for the effects that take their area as one.
Selection rowsSelection(const Canvas& c, int top, int count)
{
    Selection s;
    s.shown = true;
    s.top = top;
    s.width = c.ScaleWidth();
    s.height = count;
    return s;
}

constexpr FilterRow kRows[] = {
    {Filter::None, QT_TRANSLATE_NOOP("quirn::Filter", "通常"), "none", "", FilterDialog::None, StripWay::PerPixel, false,
     [](Canvas&, const Selection&, const EffectOptions&) {}, selectionRect,
     [](Canvas&, int, int, const EffectOptions&) {}, nullptr},

    // Leaves out the selection's first row and column.
    {Filter::Edge, QT_TRANSLATE_NOOP("quirn::Filter", "輪郭抽出"), "edge", "ti2", FilterDialog::Edge, StripWay::Edge, false,
     [](Canvas& c, const Selection& s, const EffectOptions& o) {
         EdgeDraw(c, s, o.EdgeLineColor, o.EdgeBackColor, o.EdgeThreshold);
     },
     [](const Selection& s, const EffectOptions& o) { return selectionRect(s, o).adjusted(1, 1, 0, 0); }, nullptr,
     nullptr},

    // Leaves out the selection's first column.
    {Filter::Emboss, QT_TRANSLATE_NOOP("quirn::Filter", "エンボス"), "emboss", "embos", FilterDialog::None, StripWay::Emboss, false,
     [](Canvas& c, const Selection& s, const EffectOptions&) {
         const Region r = effectRegion(s, c);
         EmbossDraw(c, r.left, r.top, r.width, r.height);
     },
     [](const Selection& s, const EffectOptions& o) { return selectionRect(s, o).adjusted(1, 0, 0, 0); }, nullptr,
     nullptr},

    {Filter::Gray, QT_TRANSLATE_NOOP("quirn::Filter", "グレースケール"), "grayscale", "grs", FilterDialog::None, StripWay::PerPixel, false,
     [](Canvas& c, const Selection& s, const EffectOptions&) {
         const Region r = effectRegion(s, c);
         GrayScaleBlt(c, r.left, r.top, r.width, r.height);
         c.Refresh();
     },
     selectionRect,
     [](Canvas& c, int top, int count, const EffectOptions&) { GrayScaleBlt(c, 0, top, c.ScaleWidth(), count); },
     nullptr},

    {Filter::Bright, QT_TRANSLATE_NOOP("quirn::Filter", "輝度"), "brightness", "kido", FilterDialog::Brightness, StripWay::PerPixel, false,
     [](Canvas& c, const Selection& s, const EffectOptions& o) {
         const Region r = effectRegion(s, c);
         BrightBlt(c, r.left, r.top, r.right, r.bottom, !o.BrightDarker, o.BrightAmount);
         c.Refresh();
     },
     selectionRect,
     [](Canvas& c, int top, int count, const EffectOptions& o) {
         BrightBlt(c, 0, top, c.ScaleWidth(), top + count, !o.BrightDarker, o.BrightAmount);
     },
     nullptr},

    {Filter::Negative, QT_TRANSLATE_NOOP("quirn::Filter", "ネガ反転"), "negative", "hant", FilterDialog::None, StripWay::PerPixel, true,
     [](Canvas& c, const Selection& s, const EffectOptions&) { invertColours(c, s); }, selectionRect,
     [](Canvas& c, int top, int count, const EffectOptions&) { invertColours(c, rowsSelection(c, top, count)); }, nullptr},

    // No events run while the tiles are drawn.
    {Filter::Mosaic, QT_TRANSLATE_NOOP("quirn::Filter", "モザイク"), "mosaic", "moza", FilterDialog::Mosaic, StripWay::Mosaic, false,
     [](Canvas& c, const Selection& s, const EffectOptions& o) {
         MosaicBlt(c, s, o.MosaicSize, o.MosaicStyle, false); // refusals leave it as is
     },
     [](const Selection& s, const EffectOptions& o) { return MosaicArea(s, o.MosaicSize, o.MosaicStyle); }, nullptr,
     [](const EffectOptions& o) { return !mosaicBusy() && mosaicTakes(o.MosaicSize, o.MosaicStyle); }},

    {Filter::Sepia, QT_TRANSLATE_NOOP("quirn::Filter", "セピア風"), "sepia", "sepia", FilterDialog::None, StripWay::PerPixel, false,
     [](Canvas& c, const Selection& s, const EffectOptions&) {
         const Region r = effectRegion(s, c);
         SepiaBlt(c, r.left, r.top, r.width, r.height);
         c.Refresh();
     },
     selectionRect,
     [](Canvas& c, int top, int count, const EffectOptions&) { SepiaBlt(c, 0, top, c.ScaleWidth(), count); },
     nullptr},

    // Negative, sepia (shown at once), negative: one command, one undo step.
    {Filter::Cobalt, QT_TRANSLATE_NOOP("quirn::Filter", "コバルトブルー"), "cobalt", "cova", FilterDialog::None, StripWay::PerPixel, false,
     [](Canvas& c, const Selection& s, const EffectOptions&) {
         const Region r = effectRegion(s, c);
         CobaltBlt(c, s, r.left, r.top, r.width, r.height);
     },
     selectionRect,
     [](Canvas& c, int top, int count, const EffectOptions&) {
         // Its three steps on the rows, without the screen update between them.
         const Selection rows = rowsSelection(c, top, count);
         invertColours(c, rows);
         SepiaBlt(c, 0, top, c.ScaleWidth(), count);
         invertColours(c, rows);
     },
     nullptr},
};

constexpr bool rowsInEnumOrder()
{
    for (std::size_t i = 0; i < std::size(kRows); ++i)
        if (std::size_t(kRows[i].filter) != i)
            return false;
    return true;
}
static_assert(rowsInEnumOrder(), "one row per Filter value, in its order");

} // namespace

std::span<const FilterRow> filterTable()
{
    return kRows;
}

bool isFilter(Filter filter)
{
    return std::size_t(filter) < std::size(kRows);
}

const FilterRow& filterRow(Filter filter)
{
    return kRows[isFilter(filter) ? std::size_t(filter) : 0];
}

QString filterName(Filter filter)
{
    return QString::fromUtf8(filterRow(filter).name);
}

QString filterCaption(Filter filter)
{
    return QCoreApplication::translate("quirn::Filter", filterRow(filter).name);
}

std::optional<Filter> filterNamed(const QString& name)
{
    for (const FilterRow& row : kRows)
        if (name == QString::fromUtf8(row.name))
            return row.filter;
    return std::nullopt;
}

void applyFilter(Filter filter, Canvas& canvas, const EffectOptions& options)
{
    filterRow(filter).apply(canvas, Selection::none(), options);
}

bool filterIsPerPixel(Filter filter)
{
    return filterRow(filter).strip == StripWay::PerPixel;
}

} // namespace quirn
