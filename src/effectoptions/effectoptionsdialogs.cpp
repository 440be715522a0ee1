// effectoptionsdialogs.cpp — reads the effect parameters from the controls of the three option dialogs.
#include "effectoptionsdialogs.h"

#include <QScrollBar>

#include "effectoptions/brightnessoptionsdialog.h"
#include "effectoptions/edgeoptionsdialog.h"
#include "effectoptions/mosaicoptionsdialog.h"

namespace quirn {

EffectOptions effectOptions(const EffectOptionsDialogs& dialogs)
{
    EffectOptions options;
    const EdgeOptionsDialog& edge = *dialogs.edge;
    options.EdgeThreshold = edge.HS1->value();
    options.EdgeLineColor = edge.Label5(0)->BackColor();
    options.EdgeBackColor = edge.Label5(1)->BackColor();
    const MosaicOptionsDialog& mosaic = *dialogs.mosaic;
    options.MosaicSize = mosaic.HS1->value();
    options.MosaicStyle = mosaic.Label3->text().toShort();
    const BrightnessOptionsDialog& bright = *dialogs.brightness;
    options.BrightAmount = bright.HS1->value();
    options.BrightDarker = bright.Label2->text() == QLatin1String("1");
    return options;
}

} // namespace quirn
