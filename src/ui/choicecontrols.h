// choicecontrols.h — the controls of the formats' writer choices (a switch or a number each), made from the format table's rows and kept in step with an EncoderChoices value.
#pragma once

#include <QObject>
#include <QWidget>

#include <functional>
#include <vector>

#include "imagefiles/formattable.h"

namespace quirn {

// One control per writer choice a dialog shows: a QCheckBox for a switch, a QSpinBox with the
// choice's range for a number. Each is named after the choice's quirn.ini key ("webpLosslessBox").
// The dialogs place them and give them their captions; what a control holds, its range and its
// default come from the choice's description in the format's row.
class ChoiceControls {
public:
    struct Control {
        PictureFormat format; // whose writer takes the choice
        FormatOption option;
        QWidget* widget;
    };

    // Makes the control of `format`'s choice `option` under `parent`, showing the default.
    QWidget* add(PictureFormat format, const FormatOption& option, QWidget* parent);

    // Calls `changed` after any control's value changes, by the user or from code.
    void onChange(QObject* context, const std::function<void()>& changed) const;

    // The choices the controls hold, over `base` for any choice without a control.
    EncoderChoices read(EncoderChoices base = {}) const;
    // Shows `choices`, control by control in the order they were added; stops at the first number out
    // of its range (false), the controls before it having taken their values.
    bool show(const EncoderChoices& choices) const;
    // Whether every number of `choices` lies in the range its format's row gives.
    static bool accepts(const EncoderChoices& choices);

    const std::vector<Control>& controls() const { return controls_; }

private:
    std::vector<Control> controls_;
};

} // namespace quirn
