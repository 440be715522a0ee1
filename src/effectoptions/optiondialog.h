// optiondialog.h — what the three effect option dialogs share: their two modes, OK, Cancel and closing.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <initializer_list>

#include "effects/effectoptions.h"
#include "platform/canvas.h"
#include "ui/services.h"

class QPushButton;
class QScrollBar;

namespace quirn {

// A bordered colour swatch that reports a left click. It only shows a colour; the dialog holds the value.
class ColorSwatch : public QLabel {
    Q_OBJECT
public:
    explicit ColorSwatch(QWidget* parent);

    void setColor(ColorValue color);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// Base of EdgeOptionsDialog, MosaicOptionsDialog and BrightnessOptionsDialog. The dialog is created
// once and afterwards only shown and hidden, so the values it holds stay between uses; a change takes
// effect at once, and neither Cancel nor closing takes it back. Whoever opens the dialog passes itself
// as the caller: the caller is disabled while the dialog is up and gets the focus back when it closes.
class OptionDialog : public QWidget {
    Q_OBJECT
public:
    // Picture mode (the main window's effect command): shows the dialog without waiting for it; OK
    // returns to the caller and then runs onAccepted.
    void openForPicture(QWidget* caller);
    // Batch mode (the batch settings): moves OK to its batch place, hides Cancel and shows the dialog
    // on top of every window; OK only returns to the caller. Closing puts the layout back.
    void openForBatch(QWidget* caller);

    // Run after OK in picture mode, once the dialog is hidden and its caller is enabled and shown
    // again, with the hourglass up; the main window applies the effect with the values the dialogs hold.
    std::function<void()> onAccepted;

    // Writes this dialog's part of `options` (the values it holds) and leaves the rest alone.
    virtual void writeTo(EffectOptions& options) const = 0;
    // Holds and shows this dialog's part of `options`. A value outside its control's range changes
    // nothing and gives false.
    virtual bool setEffectOptions(const EffectOptions& options) = 0;

    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr; // キャンセル

protected:
    // clientWidth: the dialog's fixed client width (its height follows the buttons, see addButtons);
    // okLeft / okBatchLeft: OK's left edge in each mode.
    OptionDialog(Services& services, const QString& caption, int clientWidth, int okLeft, int okBatchLeft);

    // Control builders at the given client position and size.
    QLabel* addLabel(const QString& text, const QRect& place);
    QScrollBar* addScrollBar(const QRect& place, int minimum, int maximum, int smallStep, int largeStep);
    // Adds OK and Cancel in the picture-mode layout (OK at okLeft). They are the lowest row of every
    // option dialog, so the dialog ends a margin below them.
    void addButtons(int top, QSize size, int cancelLeft);
    // Widens a label or option button whose caption is longer than its designed width, keeping its
    // place, so no caption is ever cut off.
    static void fitCaption(QWidget* control, int designedWidth);
    // Fits each option button of a row to its caption and moves a button right where the one before
    // it grew into its place, keeping the designed gap between them.
    static void fitRow(std::initializer_list<QWidget*> row);
    // Moves each control of a row right where the one before it reaches into its place, `gap` pixels
    // after it; a control that still fits where it was designed stays there. For captions that grew
    // with their text (English ones are longer than the Japanese the places were drawn for).
    static void keepApart(std::initializer_list<QWidget*> row, int gap = 0);
    // Moves OK and Cancel right, in both modes' places, where `control` beside them reaches into OK's place.
    void keepButtonsClearOf(QWidget* control);
    // Whether `value` lies within the scroll bar's range.
    static bool inRange(const QScrollBar* bar, int value);

    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    Services& services_;

private:
    enum class Mode { Picture, Batch };

    void takeCaller(QWidget* caller, Mode mode);
    void fitWidthToControls();
    void useBatchLayout();
    void usePictureLayout();
    void stayOnTop();
    void showAbove(QWidget* caller);
    void acceptValues();
    void returnToCaller();

    QPointer<QWidget> caller_;
    Mode mode_ = Mode::Picture;
    int okLeft_;
    int okBatchLeft_;
    bool placed_ = false;
};

} // namespace quirn
