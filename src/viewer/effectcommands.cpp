// effectcommands.cpp — the main window's effect commands: the undo step, then the effect on the selection or picture.
#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>

#include "effects/filtertable.h"
#include "effectoptions/effectoptionsdialogs.h"
#include "effectoptions/optiondialog.h"
#include "viewer/mainwindow.h"

namespace quirn {

QRect MainWindow::editArea(const FilterRow& effect, const EffectOptions& options) const
{
    const Selection s = selection();
    const QRect whole(0, 0, pictureView_->canvas().ScaleWidth(), pictureView_->canvas().ScaleHeight());
    return s.shown ? effect.writes(s, options).intersected(whole) : whole;
}

bool MainWindow::snapshotAndApply(const FilterRow& effect, const EffectOptions& options)
{
    if (effect.runs && !effect.runs(options))
        return false; // it would change nothing: nothing to undo
    const Selection s = selection();
    if (effect.selfInverse) {
        // Applying it again gives every pixel back: the undo step does that and keeps no pixels.
        if (!stepTaken(history_.storeInverted(picture().constImage(), editArea(effect, options))))
            return false;
        effect.apply(picture(), s, options);
        return true;
    }
    if (!effect.onRows || s.shown) {
        if (!pushSnapshot(editArea(effect, options)))
            return false;
        effect.apply(picture(), s, options);
        return true;
    }
    Canvas& c = picture();
    if (!stepTaken(history_.storeWholeWhileEditing(
            c, [&](int top, int count) { effect.onRows(c, top, count, options); }, allocateForSnapshot_)))
        return false;
    c.Refresh();
    return true;
}

// An effect that runs straight from its menu item. Revert is offered first and the hourglass stays up
// until the effect is done. Pending events run once, so the menu is gone and the window repainted
// before the snapshot and the effect start. When nothing was done (the snapshot could not be stored,
// the user told, or the effect would not run), the picture stays as it is and revert keeps its
// previous state.
void MainWindow::runEffectNow(const FilterRow& effect, const EffectOptions& options)
{
    runNow([&] { return snapshotAndApply(effect, options); });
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
void MainWindow::runEffectAfterOk(const FilterRow& effect, const EffectOptions& options)
{
    QCoreApplication::processEvents();
    if (snapshotAndApply(effect, options)) {
        editedSinceOpen_ = true;
        updateActions();
    }
}

void MainWindow::applyEffect(Filter filter)
{
    const FilterRow& effect = filterRow(filter);
    OptionDialog* dialog = optionDialog(optionDialogs_, effect.dialog);
    if (!dialog) {
        runEffectNow(effect, effectOptions(optionDialogs_));
        return;
    }
    dialog->onAccepted = [this, &effect] {
        show(); // once more, so the picture is surely up before the effect is drawn
        runEffectAfterOk(effect, effectOptions(optionDialogs_));
    };
    dialog->openForPicture(this);
}

} // namespace quirn
