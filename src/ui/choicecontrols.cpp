// choicecontrols.cpp — the controls of the formats' writer choices, made from the format table's rows.
#include "ui/choicecontrols.h"

#include <QCheckBox>
#include <QSpinBox>

namespace quirn {

// The control starts from a default-built EncoderChoices, so it shows the choice's default, read
// through the row's member pointer. A row whose onOff pointer is set becomes a check box. Any
// other row is taken as a number: a spin box limited to the row's minimum and maximum.
QWidget* ChoiceControls::add(PictureFormat format, const FormatOption& option, QWidget* parent)
{
    const EncoderChoices defaults;
    QWidget* widget = nullptr;
    if (option.onOff) {
        auto* box = new QCheckBox(parent);
        box->setChecked(defaults.*option.onOff);
        widget = box;
    } else {
        auto* box = new QSpinBox(parent);
        box->setRange(option.minimum, option.maximum);
        box->setValue(defaults.*option.number);
        widget = box;
    }
    // For example, the key "webpLossless" names the control "webpLosslessBox".
    widget->setObjectName(option.key + QStringLiteral("Box"));
    controls_.push_back({format, option, widget});
    return widget;
}

// Only the controls added so far are connected, so this belongs after the last add. Calling it
// twice connects twice, and `changed` then runs twice per change. Each connection lasts until
// `context` or the widget is destroyed.
void ChoiceControls::onChange(QObject* context, const std::function<void()>& changed) const
{
    for (const Control& control : controls_) {
        if (auto* box = qobject_cast<QCheckBox*>(control.widget))
            QObject::connect(box, &QCheckBox::toggled, context, changed);
        else if (auto* box = qobject_cast<QSpinBox*>(control.widget))
            QObject::connect(box, &QSpinBox::valueChanged, context, changed);
    }
}

// `base` is a copy, and each control overwrites only its own member. The static casts depend on
// add having made a check box exactly for the onOff rows.
EncoderChoices ChoiceControls::read(EncoderChoices base) const
{
    for (const Control& control : controls_) {
        if (control.option.onOff)
            base.*control.option.onOff = static_cast<const QCheckBox*>(control.widget)->isChecked();
        else
            base.*control.option.number = static_cast<const QSpinBox*>(control.widget)->value();
    }
    return base;
}

// Check boxes always take their value. A number is checked against the row's range before
// setValue. QSpinBox would otherwise clamp it quietly: with a range of 0 to 100, the value 120
// would show as 100 instead of returning false.
bool ChoiceControls::show(const EncoderChoices& choices) const
{
    for (const Control& control : controls_) {
        const FormatOption& option = control.option;
        if (option.onOff) {
            static_cast<QCheckBox*>(control.widget)->setChecked(choices.*option.onOff);
            continue;
        }
        const int value = choices.*option.number;
        if (value < option.minimum || value > option.maximum)
            return false;
        static_cast<QSpinBox*>(control.widget)->setValue(value);
    }
    return true;
}

// Checks every number row of the format table, not only the rows given a control here; switches
// have no range to check.
bool ChoiceControls::accepts(const EncoderChoices& choices)
{
    for (const FormatOption& option : formatOptions())
        if (option.number && (choices.*option.number < option.minimum || choices.*option.number > option.maximum))
            return false;
    return true;
}

} // namespace quirn
