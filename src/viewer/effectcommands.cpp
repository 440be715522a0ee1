// effectcommands.cpp — the main window's eight effect commands: snapshot, then the effect on the selection or picture.
#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>

#include "effects/effects.h"
#include "effectoptions/effectoptionsdialogs.h"
#include "viewer/mainwindow.h"
#include "effectoptions/brightnessoptionsdialog.h"
#include "effectoptions/edgeoptionsdialog.h"
#include "effectoptions/mosaicoptionsdialog.h"

namespace quirn {

namespace {

// Where an effect works on the main canvas: the selection when shown, else the whole picture.
// The selection's geometry is already in whole canvas pixels, so nothing is left to round.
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

// A tone filter over a rectangle (grayscale, sepia) on the selection or the whole picture, shown
// at once; and the same filter on full-width rows, without the screen update.
using RectangleFilter = void (*)(Canvas&, int x, int y, int width, int height);
std::function<void(Canvas&, const Selection&)> onRegion(RectangleFilter filter)
{
    return [filter](Canvas& c, const Selection& s) {
        const Region r = effectRegion(s, c);
        filter(c, r.left, r.top, r.width, r.height);
        c.Refresh();
    };
}
std::function<void(Canvas&, int, int)> onRows(RectangleFilter filter)
{
    return [filter](Canvas& c, int top, int count) { filter(c, 0, top, c.ScaleWidth(), count); };
}

// The rectangle of a shown selection, and the parts of it that the edge extraction and the emboss
// write (they leave out its first row and column, or its first column).
QRect selectionRect(const Selection& s)
{
    return QRect(s.left, s.top, s.width, s.height);
}
QRect edgeArea(const Selection& s)
{
    return selectionRect(s).adjusted(1, 1, 0, 0);
}
QRect embossArea(const Selection& s)
{
    return selectionRect(s).adjusted(1, 0, 0, 0);
}

} // namespace

QRect MainWindow::editArea(const SelectionArea& writes) const
{
    const Selection s = selection();
    const QRect whole(0, 0, pictureView_->canvas().ScaleWidth(), pictureView_->canvas().ScaleHeight());
    return s.shown ? writes(s).intersected(whole) : whole;
}

bool MainWindow::snapshotAndApply(const SelectionArea& writes, const PictureEffect& effect, const RowsEffect& onRows)
{
    const Selection s = selection();
    if (!onRows || s.shown) {
        if (!pushSnapshot(editArea(writes)))
            return false;
        effect(picture(), s);
        return true;
    }
    Canvas& c = picture();
    if (!stepTaken(history_.storeWholeWhileEditing(c, [&](int top, int count) { onRows(c, top, count); },
                                                   allocateForSnapshot_)))
        return false;
    c.Refresh();
    return true;
}

// An effect that runs straight from its menu item. Revert is offered first and the hourglass stays up
// until the effect is done. Pending events run once, so the menu is gone and the window repainted
// before the snapshot and the effect start. When the snapshot cannot be stored (the user has been
// told), nothing changes: the picture stays as it is and revert keeps its previous state.
void MainWindow::runEffectNow(const SelectionArea& writes, const PictureEffect& effect, const RowsEffect& onRows)
{
    runNow([&] { return snapshotAndApply(writes, effect, onRows); });
}

void MainWindow::runNow(const std::function<bool()>& stepAndEdit)
{
    const bool editedBefore = editedSinceOpen_;
    editedSinceOpen_ = true;
    updateActions();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::processEvents();
    if (!stepAndEdit()) {
        editedSinceOpen_ = editedBefore;
        updateActions();
    }
    QGuiApplication::restoreOverrideCursor();
}

// An effect behind an option dialog. The dialog's OK hides it, gives the main window back and puts up
// the hourglass before this runs (and takes the hourglass down after); revert is offered last, and
// only when the effect was applied.
void MainWindow::runEffectAfterOk(const SelectionArea& writes, const PictureEffect& effect, const RowsEffect& onRows)
{
    QCoreApplication::processEvents();
    if (snapshotAndApply(writes, effect, onRows)) {
        editedSinceOpen_ = true;
        updateActions();
    }
}

void MainWindow::applyEdges()
{
    EdgeOptionsDialog* dialog = optionDialogs_.edge;
    dialog->onAccepted = [this] {
        show(); // once more, so the picture is surely up before the edges are drawn
        const EffectOptions o = effectOptions(optionDialogs_);
        runEffectAfterOk(edgeArea, [&o](Canvas& c, const Selection& s) {
            EdgeDraw(c, s, o.EdgeLineColor, o.EdgeBackColor, o.EdgeThreshold);
        });
    };
    dialog->openForPicture(this);
}

void MainWindow::applyEmboss()
{
    runEffectNow(embossArea, [](Canvas& c, const Selection& s) {
        const Region r = effectRegion(s, c);
        EmbossDraw(c, r.left, r.top, r.width, r.height);
    });
}

void MainWindow::applyGrayscale()
{
    runEffectNow(selectionRect, onRegion(GrayScaleBlt), onRows(GrayScaleBlt));
}

void MainWindow::applyBrightness()
{
    BrightnessOptionsDialog* dialog = optionDialogs_.brightness;
    dialog->onAccepted = [this] {
        const EffectOptions o = effectOptions(optionDialogs_);
        runEffectAfterOk(
            selectionRect,
            [&o](Canvas& c, const Selection& s) {
                const Region r = effectRegion(s, c);
                BrightBlt(c, r.left, r.top, r.right, r.bottom, !o.BrightDarker, o.BrightAmount);
                c.Refresh();
            },
            [&o](Canvas& c, int top, int count) {
                BrightBlt(c, 0, top, c.ScaleWidth(), top + count, !o.BrightDarker, o.BrightAmount);
            });
    };
    dialog->openForPicture(this);
}

void MainWindow::applyNegative()
{
    // Inverting twice gives every pixel back: the undo step inverts again and keeps no pixels.
    runNow([this] {
        const Selection s = selection();
        if (!stepTaken(history_.storeInverted(picture().Image(), editArea(selectionRect))))
            return false;
        NegaBlt(picture(), s);
        return true;
    });
}

void MainWindow::applyMosaic()
{
    MosaicOptionsDialog* dialog = optionDialogs_.mosaic;
    dialog->onAccepted = [this] {
        const EffectOptions o = effectOptions(optionDialogs_);
        // No events run while the tiles are drawn.
        runEffectAfterOk([&o](const Selection& s) { return MosaicArea(s, o.MosaicSize, o.MosaicStyle); },
                         [&o](Canvas& c, const Selection& s) { MosaicBlt(c, s, o.MosaicSize, o.MosaicStyle, false); });
    };
    dialog->openForPicture(this);
}

void MainWindow::applySepia()
{
    runEffectNow(selectionRect, onRegion(SepiaBlt), onRows(SepiaBlt));
}

void MainWindow::applyCobaltBlue()
{
    // Negative, sepia (shown at once), negative: one command, one snapshot.
    runEffectNow(
        selectionRect,
        [](Canvas& c, const Selection& s) {
            const Region r = effectRegion(s, c);
            CobaltBlt(c, s, r.left, r.top, r.width, r.height);
        },
        [](Canvas& c, int top, int count) {
            // Its three steps on the rows, without the screen update between them.
            const Selection rows = rowsSelection(c, top, count);
            NegaBlt(c, rows);
            SepiaBlt(c, 0, top, c.ScaleWidth(), count);
            NegaBlt(c, rows);
        });
}

} // namespace quirn
