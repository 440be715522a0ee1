// effectoptionsdialogs.h — the three effect option dialogs together, and the parameters their controls hold.
#pragma once

#include "effects/effectoptions.h"

namespace quirn {

class BrightnessOptionsDialog;
class EdgeOptionsDialog;
class MosaicOptionsDialog;

// The option dialogs both windows open; one of each lives for the whole run, owned where the windows are wired.
struct EffectOptionsDialogs {
    EdgeOptionsDialog* edge = nullptr;
    MosaicOptionsDialog* mosaic = nullptr;
    BrightnessOptionsDialog* brightness = nullptr;
};

// The values the option dialogs hold now (their defaults until a user changed them). The dialogs are
// the only store of these values; the batch conversion reads them afresh for every file.
EffectOptions effectOptions(const EffectOptionsDialogs& dialogs);

} // namespace quirn
