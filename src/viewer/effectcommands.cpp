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

using Effect = std::function<void(Canvas&, const Selection&, const Region&)>;

// An effect that runs straight from its menu item. Revert is offered first and the hourglass stays up
// until the effect is done. Pending events run once, so the menu is gone and the window repainted
// before the snapshot and the effect start. When the snapshot cannot be stored (the user has been
// told), nothing changes: the picture stays as it is and revert keeps its previous state.
void runDirect(MainWindow& form, const Effect& effect)
{
    const bool revWasEnabled = form.rev->isEnabled();
    form.rev->setEnabled(true);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::processEvents();
    if (form.pushSnapshot()) {
        Canvas& canvas = form.Picture1->canvas();
        const Selection selection = form.currentSelection();
        effect(canvas, selection, effectRegion(selection, canvas));
    } else {
        form.rev->setEnabled(revWasEnabled);
    }
    QGuiApplication::restoreOverrideCursor();
}

// An effect behind an option dialog. The dialog's OK hides it, gives the main window back and puts up
// the hourglass before this runs (and takes the hourglass down after); revert is offered last, and
// only when the effect was applied.
void runAccepted(MainWindow& form, const Effect& effect)
{
    QCoreApplication::processEvents();
    if (!form.pushSnapshot())
        return;
    Canvas& canvas = form.Picture1->canvas();
    const Selection selection = form.currentSelection();
    effect(canvas, selection, effectRegion(selection, canvas));
    form.rev->setEnabled(true);
}

} // namespace

void MainWindow::ti2_Click()
{
    EdgeOptionsDialog* dialog = optionDialogs_.edge;
    dialog->onAccepted = [this] {
        show(); // once more, so the picture is surely up before the edges are drawn
        const EffectOptions o = effectOptions(optionDialogs_);
        runAccepted(*this, [&o](Canvas& c, const Selection& s, const Region&) {
            EdgeDraw(c, s, o.EdgeLineColor, o.EdgeBackColor, o.EdgeThreshold);
        });
    };
    dialog->openForPicture(this);
}

void MainWindow::embos_Click()
{
    runDirect(*this, [](Canvas& c, const Selection&, const Region& r) { EmbossDraw(c, r.left, r.top, r.width, r.height); });
}

void MainWindow::grs_Click()
{
    runDirect(*this, [](Canvas& c, const Selection&, const Region& r) {
        GrayScaleBlt(c, r.left, r.top, r.width, r.height);
        c.Refresh();
    });
}

void MainWindow::kido_Click()
{
    BrightnessOptionsDialog* dialog = optionDialogs_.brightness;
    dialog->onAccepted = [this] {
        const EffectOptions o = effectOptions(optionDialogs_);
        runAccepted(*this, [&o](Canvas& c, const Selection&, const Region& r) {
            BrightBlt(c, r.left, r.top, r.right, r.bottom, !o.BrightDarker, o.BrightAmount);
            c.Refresh();
        });
    };
    dialog->openForPicture(this);
}

void MainWindow::hant_Click()
{
    runDirect(*this, [](Canvas& c, const Selection& s, const Region&) { NegaBlt(c, s); });
}

void MainWindow::moza_Click()
{
    MosaicOptionsDialog* dialog = optionDialogs_.mosaic;
    dialog->onAccepted = [this] {
        const EffectOptions o = effectOptions(optionDialogs_);
        // No events run while the tiles are drawn.
        runAccepted(*this, [&o](Canvas& c, const Selection& s, const Region&) {
            MosaicBlt(c, s, o.MosaicSize, o.MosaicStyle, false);
        });
    };
    dialog->openForPicture(this);
}

void MainWindow::sepia_Click()
{
    runDirect(*this, [](Canvas& c, const Selection&, const Region& r) {
        SepiaBlt(c, r.left, r.top, r.width, r.height);
        c.Refresh();
    });
}

void MainWindow::cova_Click()
{
    // Negative, sepia (shown at once), negative: one command, one snapshot.
    runDirect(*this, [](Canvas& c, const Selection& s, const Region& r) { CobaltBlt(c, s, r.left, r.top, r.width, r.height); });
}

} // namespace quirn
