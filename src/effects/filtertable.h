// filtertable.h — the effects as a table: one value of Filter and one row for each, holding every
// name, option dialog and function that belongs to the effect.
#pragma once

#include <QRect>
#include <QString>

#include <optional>
#include <span>

#include "effects/effects.h"

namespace quirn {

// Every effect, "no filter" first; the batch settings list them in this order, the main window's
// effect menu (without None) too.
enum class Filter { None, Edge, Emboss, Gray, Bright, Negative, Mosaic, Sepia, Cobalt };

// The option dialog that holds an effect's options; None: the effect runs at once.
enum class FilterDialog { None, Edge, Mosaic, Brightness };

// How a picture arriving a strip of rows at a time is filtered (stripfilter.h): in place, each pixel
// depending on itself alone, or on a window of rows around the strip.
enum class StripWay { PerPixel, Edge, Emboss, Mosaic };

struct FilterRow {
    Filter filter;
    const char* name;         // UTF-8: what the windows show and config.ini stores
    const char* terminalName; // quirn-convert --filter
    const char* menuObjectName; // the main window's menu item; empty for None
    FilterDialog dialog;
    StripWay strip;
    // Applying the effect twice gives every pixel back: an undo step need keep no pixels.
    bool selfInverse;
    // The effect over the selection when shown, else the whole picture, the screen updated. With
    // Selection::none() this is the batch conversion's filter.
    void (*apply)(Canvas& canvas, const Selection& selection, const EffectOptions& options);
    // The rectangle it may write for a shown selection, before clipping to the canvas.
    QRect (*writes)(const Selection& selection, const EffectOptions& options);
    // Per-pixel effects: the effect on full-width rows top .. top + count - 1, without the screen
    // update (the main window runs it strip by strip beside its undo step); null for the others.
    void (*onRows)(Canvas& canvas, int top, int count, const EffectOptions& options);
    // False when the effect would leave the picture as it is now (the mosaic while one runs or with
    // options it refuses): no undo step is taken then. Null: it always runs.
    bool (*runs)(const EffectOptions& options);
};

// Every row, in Filter's order.
std::span<const FilterRow> filterTable();
const FilterRow& filterRow(Filter filter);
// False for values outside the enum.
bool isFilter(Filter filter);

// The name the windows show and config.ini stores, and back; nullopt for an unknown name.
QString filterName(Filter filter);
std::optional<Filter> filterNamed(const QString& name);

// The filter over the whole canvas with no selection, as the batch conversion runs it. None and
// values outside the enum change nothing.
void applyFilter(Filter filter, Canvas& canvas, const EffectOptions& options);

// True when applyFilter's result for each pixel depends on that pixel alone, so that applying it to
// successive strips of a picture gives what applying it to the whole picture gives. The others
// (edge extraction, emboss, mosaic) read neighbouring rows: StripFilter (stripfilter.h) runs them.
bool filterIsPerPixel(Filter filter);

} // namespace quirn
