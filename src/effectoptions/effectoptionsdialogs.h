// effectoptionsdialogs.h — the three effect option dialogs together, and the effect options they hold.
#pragma once

#include "effects/effectoptions.h"
#include "effects/filtertable.h"

namespace quirn {

class BrightnessOptionsDialog;
class EdgeOptionsDialog;
class MosaicOptionsDialog;
class OptionDialog;

// The option dialogs both windows open; one of each lives for the whole run, owned where the windows are wired.
struct EffectOptionsDialogs {
    EdgeOptionsDialog* edge = nullptr;
    MosaicOptionsDialog* mosaic = nullptr;
    BrightnessOptionsDialog* brightness = nullptr;
};

// The dialog that holds an effect's options; null for FilterDialog::None.
OptionDialog* optionDialog(const EffectOptionsDialogs& dialogs, FilterDialog which);

// The values the option dialogs hold now (the default options until a user changed them). The dialogs
// are the only store of these values; the batch conversion reads them afresh for every file.
EffectOptions effectOptions(const EffectOptionsDialogs& dialogs);

// Gives every dialog its part of `options` to hold and show. A value outside its control's range
// leaves that dialog unchanged and gives false.
bool setEffectOptions(const EffectOptionsDialogs& dialogs, const EffectOptions& options);

} // namespace quirn
