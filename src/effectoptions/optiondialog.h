// optiondialog.h — what the three effect option dialogs share: their two modes, OK, Cancel and closing.
#pragma once

#include <QLabel>
#include <QWidget>

#include <functional>
#include <initializer_list>

#include "platform/canvas.h"
#include "ui/services.h"

class QPushButton;
class QScrollBar;

namespace quirn {

// A bordered colour swatch that reports a left click; its back colour is the value it holds.
class ColorSwatch : public QLabel {
    Q_OBJECT
public:
    explicit ColorSwatch(QWidget* parent, ColorValue backColor);

    ColorValue BackColor() const { return backColor_; }
    void setBackColor(ColorValue colour);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ColorValue backColor_;
};

// Base of EdgeOptionsDialog, MosaicOptionsDialog and BrightnessOptionsDialog. The dialog is created once and afterwards only shown and hidden,
// so its controls keep the values between uses. In viewer mode the main window is disabled while it
// is up and OK hands over to the main window; in batch mode (the batch settings dialog is visible)
// it only collects values. The two windows that open it are given once, where the windows are wired.
class OptionDialog : public QWidget {
    Q_OBJECT
public:
    // The windows that open this dialog: the main window (viewer mode) and the batch settings dialog.
    void setCallers(QWidget* mainWindow, QWidget* batchSettings);

    // Viewer mode: disables the main window and shows the dialog without waiting for it.
    void openFromMainWindow();
    // Batch mode: disables the batch settings dialog, moves OK to its batch place, hides Cancel and
    // shows the dialog on top of every window. Closing puts the layout back.
    void showForBatch();

    // Run after OK in viewer mode, once the dialog is hidden and the main window is enabled and
    // shown again, with the hourglass up; the main window applies the effect with the values that
    // effectOptions() reads.
    std::function<void()> onAccepted;

    QScrollBar* HS1 = nullptr;
    QPushButton* Command1 = nullptr; // OK
    QPushButton* Command2 = nullptr; // キャンセル

protected:
    // clientWidth: the dialog's fixed client width (its height follows the buttons, see addButtons);
    // okLeft / okBatchLeft: OK's left edge in each mode.
    OptionDialog(Services& services, const QString& caption, int clientWidth, int okLeft, int okBatchLeft);

    // Control builders at the given client position and size.
    QLabel* addLabel(const QString& text, const QRect& place);
    QScrollBar* addScrollBar(const QRect& place, int minimum, int maximum, int smallStep, int largeStep, int value);
    // Adds OK and Cancel in the viewer-mode layout (OK at okLeft). They are the lowest row of every
    // option dialog, so the dialog ends a margin below them.
    void addButtons(int top, QSize size, int cancelLeft);
    // Widens a label or option button whose caption is longer than its designed width, keeping its
    // place, so no caption is ever cut off.
    static void fitCaption(QWidget* control, int designedWidth);
    // Fits each option button of a row to its caption and moves a button right where the one before
    // it grew into its place, keeping the designed gap between them.
    static void fitRow(std::initializer_list<QWidget*> row);

    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    Services& services_;

private:
    // Batch mode is recognised by the batch settings dialog being on screen.
    bool batchSettingsShown() const;
    void showDialog(QWidget* caller);
    void Command1_Click();
    void closeDialog();

    QWidget* mainWindow_ = nullptr;
    QWidget* batchSettings_ = nullptr;
    int okLeft_;
    int okBatchLeft_;
    bool shownBefore_ = false;
};

} // namespace quirn
