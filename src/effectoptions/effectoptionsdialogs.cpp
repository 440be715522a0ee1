// effectoptionsdialogs.cpp — the effect options held by the three option dialogs, read and set together.
#include "effectoptions/effectoptionsdialogs.h"

#include "effectoptions/brightnessoptionsdialog.h"
#include "effectoptions/edgeoptionsdialog.h"
#include "effectoptions/mosaicoptionsdialog.h"

namespace quirn {

// An enum value outside the cases also falls through to nullptr.
OptionDialog* optionDialog(const EffectOptionsDialogs& dialogs, FilterDialog which)
{
    switch (which) {
    case FilterDialog::Edge:
        return dialogs.edge;
    case FilterDialog::Mosaic:
        return dialogs.mosaic;
    case FilterDialog::Brightness:
        return dialogs.brightness;
    case FilterDialog::None:
        break;
    }
    return nullptr;
}

// Starts from a default EffectOptions; each dialog writes only its own fields, so the order of the
// calls does not matter.
EffectOptions effectOptions(const EffectOptionsDialogs& dialogs)
{
    EffectOptions options;
    dialogs.edge->writeTo(options);
    dialogs.mosaic->writeTo(options);
    dialogs.brightness->writeTo(options);
    return options;
}

bool setEffectOptions(const EffectOptionsDialogs& dialogs, const EffectOptions& options)
{
    // Each call stands left of && so that a failing dialog does not stop the later ones from being
    // set.
    bool allSet = dialogs.edge->setEffectOptions(options);
    allSet = dialogs.mosaic->setEffectOptions(options) && allSet;
    allSet = dialogs.brightness->setEffectOptions(options) && allSet;
    return allSet;
}

} // namespace quirn
