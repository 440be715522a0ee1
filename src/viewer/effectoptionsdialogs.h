// effectoptionsdialogs.h — reads the effect parameters from the controls of the three option dialogs.
#pragma once

#include "effects/effectoptions.h"

namespace quirn {

class Forms;

// The values the option dialogs hold now (their defaults until a user changed them). The dialogs are
// the only store of these values; the batch conversion reads them afresh for every file.
EffectOptions effectOptions(Forms& forms);

} // namespace quirn
