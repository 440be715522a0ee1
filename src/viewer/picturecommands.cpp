// picturecommands.cpp — the main window's edits: the undo step first, then the effect, turn, mirror or resize.
#include "viewer/picturecommands.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#include "effectoptions/optiondialog.h"
#include "effects/orientation.h"
#include "effects/resample.h"

namespace quirn {

PictureCommands::PictureCommands(QWidget& window, Canvas& canvas, const PictureSelection& selection,
                                 const EffectOptionsDialogs& optionDialogs)
    : QObject(&window), window_(window), canvas_(canvas), selection_(selection), optionDialogs_(optionDialogs)
{
}

// ---- History ------------------------------------------------------------------------------------

bool PictureCommands::pushSnapshot(const QRect& area)
{
    return stepTaken(history_.store(canvas_.constImage(), area, allocate_));
}

bool PictureCommands::stepTaken(bool stored)
{
    if (!stored) {
        emit memoryShort();
        return false;
    }
    stepStored();
    if (history_.step(history_.size() - 1).whole) {
        // A new spare for the next whole step, once the edit is on the screen, not while the user
        // waits for it.
        QTimer::singleShot(0, this, [this] {
            if (!history_.empty())
                history_.prepareSpare(canvas_.constImage().size(), allocate_);
        });
    }
    emit changed();
    return true;
}

bool PictureCommands::editPicture(const std::function<void(Canvas&)>& draw)
{
    if (!pushSnapshot(canvas_.constImage().rect()))
        return false;
    draw(canvas_);
    editedSinceOpen_ = true;
    emit changed();
    return true;
}

void PictureCommands::stepStored()
{
    turnBeforeStep_.push_back(turnSinceOpened_);
    turnSinceOpened_ = 0;
}

void PictureCommands::turnedBy(int orientation)
{
    const int before = turnBeforeStep_.empty() ? 0 : turnBeforeStep_.back();
    turnSinceOpened_ = before == 0 ? 0 : combinedOrientation(before, orientation);
}

void PictureCommands::clearHistory()
{
    history_.clear();
    turnBeforeStep_.clear();
    emit changed();
}

void PictureCommands::startAfresh()
{
    editedSinceOpen_ = false;
    turnSinceOpened_ = 1;
    clearHistory();
}

void PictureCommands::undo()
{
    if (history_.empty())
        return;
    const QSize before = canvas_.constImage().size();
    history_.undo(canvas_);
    if (!turnBeforeStep_.empty()) {
        turnSinceOpened_ = turnBeforeStep_.back();
        turnBeforeStep_.pop_back();
    } else {
        turnSinceOpened_ = history_.empty() ? 1 : 0;
    }
    if (canvas_.constImage().size() != before)
        emit pictureResized();
    if (history_.empty())
        editedSinceOpen_ = false; // back at the picture as opened
    emit changed();
}

// ---- Effects ------------------------------------------------------------------------------------

QRect PictureCommands::editArea(const FilterRow& effect, const EffectOptions& options) const
{
    const Selection s = selection_.selection();
    const QRect whole(0, 0, canvas_.ScaleWidth(), canvas_.ScaleHeight());
    return s.shown ? effect.writes(s, options).intersected(whole) : whole;
}

bool PictureCommands::snapshotAndApply(const FilterRow& effect, const EffectOptions& options)
{
    if (effect.runs && !effect.runs(options))
        return false; // it would change nothing: nothing to undo
    const Selection s = selection_.selection();
    if (effect.selfInverse) {
        // Applying it again gives every pixel back: the undo step does that and keeps no pixels.
        if (!stepTaken(history_.storeInverted(canvas_.constImage(), editArea(effect, options))))
            return false;
        effect.apply(canvas_, s, options);
        return true;
    }
    if (!effect.onRows || s.shown) {
        if (!pushSnapshot(editArea(effect, options)))
            return false;
        effect.apply(canvas_, s, options);
        return true;
    }
    if (!stepTaken(history_.storeWholeWhileEditing(
            canvas_, [&](int top, int count) { effect.onRows(canvas_, top, count, options); }, allocate_)))
        return false;
    canvas_.Refresh();
    return true;
}

// An effect that runs straight from its menu item. Revert is offered first and the hourglass stays up
// until the effect is done. Pending events run once, so the menu is gone and the window repainted
// before the snapshot and the effect start. When nothing was done (the snapshot could not be stored,
// the user told, or the effect would not run), the picture stays as it is and revert keeps its
// previous state.
void PictureCommands::runEffectNow(const FilterRow& effect, const EffectOptions& options)
{
    runNow([&] { return snapshotAndApply(effect, options); });
}

void PictureCommands::runNow(const std::function<bool()>& stepAndEdit)
{
    const bool editedBefore = editedSinceOpen_;
    editedSinceOpen_ = true;
    emit changed();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::processEvents();
    if (!stepAndEdit()) {
        editedSinceOpen_ = editedBefore;
        emit changed();
    }
    QGuiApplication::restoreOverrideCursor();
}

// An effect behind an option dialog. The dialog's OK hides it, gives the main window back and puts up
// the hourglass before this runs (and takes the hourglass down after); revert is offered last, and
// only when the effect was applied.
void PictureCommands::runEffectAfterOk(const FilterRow& effect, const EffectOptions& options)
{
    QCoreApplication::processEvents();
    if (snapshotAndApply(effect, options)) {
        editedSinceOpen_ = true;
        emit changed();
    }
}

void PictureCommands::applyEffect(Filter filter)
{
    const FilterRow& effect = filterRow(filter);
    OptionDialog* dialog = optionDialog(optionDialogs_, effect.dialog);
    if (!dialog) {
        runEffectNow(effect, effectOptions(optionDialogs_));
        return;
    }
    dialog->onAccepted = [this, &effect] {
        window_.show(); // once more, so the picture is surely up before the effect is drawn
        runEffectAfterOk(effect, effectOptions(optionDialogs_));
    };
    dialog->openForPicture(&window_);
}

// ---- Turns, mirrors and resize -------------------------------------------------------------------

void PictureCommands::runPictureEdit(const std::function<bool()>& stepAndEdit)
{
    const QSize before = canvas_.constImage().size();
    runNow(stepAndEdit);
    if (canvas_.constImage().size() != before)
        emit pictureResized();
}

void PictureCommands::turn(int orientation)
{
    runPictureEdit([this, orientation] {
        const QSize size = orientationSwapsSides(orientation) ? canvas_.constImage().size().transposed()
                                                              : canvas_.constImage().size();
        if (!stepTaken(history_.storeReplaced(
                canvas_, size, [orientation](const QImage& from, QImage& into) { orientInto(from, orientation, into); },
                allocate_)))
            return false;
        turnedBy(orientation);
        return true;
    });
}

void PictureCommands::mirror(Qt::Orientation axis)
{
    runPictureEdit([this, axis] {
        // A mirror is its own undo: the step keeps no pixels.
        if (!stepTaken(history_.storeMirrored(canvas_.constImage(), axis)))
            return false;
        turnedBy(mirrorOrientation(axis));
        mirrorInPlace(canvas_.image(), axis);
        canvas_.Refresh();
        return true;
    });
}

bool PictureCommands::resize(const ResizeSettings& settings)
{
    const QSize to = resizedSize(canvas_.constImage().size(), settings);
    if (to == canvas_.constImage().size())
        return false;
    QImage resized = resampled(canvas_.constImage(), to.width(), to.height());
    if (resized.isNull() || !history_.storeReplaced(canvas_.constImage())) {
        emit memoryShort();
        return false;
    }
    stepStored();
    // The step holds the picture's memory; the canvas takes the resized picture's. A background
    // picture kept for redrawing goes first, as it no longer fits.
    if (!canvas_.Picture().isNull())
        canvas_.setPicture(QImage());
    canvas_.swapImage(resized);
    canvas_.Refresh();
    editedSinceOpen_ = true;
    emit changed();
    emit pictureResized();
    return true;
}

} // namespace quirn
