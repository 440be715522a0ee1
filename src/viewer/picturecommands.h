// picturecommands.h — the main window's commands on its picture: the effects, turns, mirrors and resize, each with its undo step.
#pragma once

#include <QObject>
#include <QRect>
#include <QWidget>

#include <functional>
#include <vector>

#include "effectoptions/effectoptionsdialogs.h"
#include "effects/filtertable.h"
#include "effects/picturesize.h"
#include "platform/canvas.h"
#include "viewer/edithistory.h"
#include "viewer/pictureselection.h"

namespace quirn {

// Every edit takes its undo step first and is made only when the step could be stored; the history
// never holds a step for an edit that did not happen. The window shows the picture (`canvas`) and
// lays it out again when pictureResized() is emitted; it tells the user when memoryShort() is.
class PictureCommands : public QObject {
    Q_OBJECT
public:
    // The option dialogs open over `window`, which they serve.
    PictureCommands(QWidget& window, Canvas& canvas, const PictureSelection& selection,
                    const EffectOptionsDialogs& optionDialogs);

    EditHistory& history() { return history_; }
    const EditHistory& history() const { return history_; }
    // An edit changed the picture since it was opened (revert offered).
    bool editedSinceOpen() const { return editedSinceOpen_; }
    // The orientation the picture was turned to since it was opened (1: as opened), while its only
    // edits since then are turns and mirrors; 0 after any other edit.
    int turnSinceOpened() const { return turnSinceOpened_; }

    // Where new memory for a snapshot comes from; a null image (or std::bad_alloc) means there is
    // none. A whole-picture snapshot taking the spare buffer an undo left needs none.
    void setAllocator(EditHistory::Allocator allocate) { allocate_ = std::move(allocate); }

    // Takes one snapshot before an edit, of `area` (canvas pixels, clipped to the picture). False
    // when it could not be stored: the user has been told, the history is unchanged, so the caller
    // must not apply its effect.
    bool pushSnapshot(const QRect& area);
    // An edit of the whole picture as a command makes one: its undo step, `draw`, revert offered.
    // False (the user told) when the step could not be stored; `draw` has not run then.
    bool editPicture(const std::function<void(Canvas&)>& draw);

    void undo();
    void clearHistory();
    // The picture as opened: no undo step, no revert offered.
    void startAfresh();

    // Takes the effect's undo step, then runs it on the selection; an effect with an option dialog
    // once the dialog's OK is pressed.
    void applyEffect(Filter filter);
    // The whole picture turned to an orientation (a quarter turn) or mirrored across `axis`.
    void turn(int orientation);
    void mirror(Qt::Orientation axis);
    // The whole picture resized as `settings` say. False when the size stays or the memory cannot
    // be had (the user is told; nothing changed).
    bool resize(const ResizeSettings& settings);

signals:
    // The undo history or the revert offer changed; the menu follows.
    void changed();
    // The picture's size changed; the window lays it out again.
    void pictureResized();
    // An edit could not be made for want of memory; handled before emit returns (the user told).
    void memoryShort();

private:
    // An effect's two ways of running: straight from the menu (hourglass, pending events, revert
    // offered first) or after an option dialog's OK (revert offered once the effect ran).
    void runEffectNow(const FilterRow& effect, const EffectOptions& options);
    void runEffectAfterOk(const FilterRow& effect, const EffectOptions& options);
    // A menu command's step and edit, with revert offered first and the hourglass up until it is done;
    // revert keeps its previous state when `stepAndEdit` did nothing.
    void runNow(const std::function<bool()>& stepAndEdit);
    // A whole-picture command: runNow, then the window laid out again when the size changed.
    void runPictureEdit(const std::function<bool()>& stepAndEdit);
    // The undo step and the effect: the step keeps what the effect writes on a shown selection
    // (nothing for a self-inverse effect); a per-pixel effect on the whole picture runs strip by strip
    // together with its step (EditHistory::storeWholeWhileEditing). False when nothing was done: the
    // effect would not run (no step taken) or the step cannot be stored (the user told).
    bool snapshotAndApply(const FilterRow& effect, const EffectOptions& options);
    // After the history was asked for a step: false, the user told, when it could not be stored;
    // else undo offered and, after a whole-picture step, a new spare buffer for the next one asked
    // for when the event loop next runs.
    bool stepTaken(bool stored);
    // A step was stored for an edit: what undo gives back is kept, and the picture counts as edited
    // beyond a turn until the command says it was one (turnedBy).
    void stepStored();
    void turnedBy(int orientation);
    // The pixels an effect may change now: what it writes on the shown selection, clipped to the
    // picture, or the whole picture when no selection is shown.
    QRect editArea(const FilterRow& effect, const EffectOptions& options) const;

    QWidget& window_;
    Canvas& canvas_;
    const PictureSelection& selection_;
    EffectOptionsDialogs optionDialogs_;
    EditHistory history_;
    bool editedSinceOpen_ = false;
    int turnSinceOpened_ = 1;
    // turnSinceOpened() before each step of the history, oldest first, for undo to give back.
    std::vector<int> turnBeforeStep_;
    EditHistory::Allocator allocate_ = EditHistory::newMemory;
};

} // namespace quirn
