// effectoptionsdialogs.cpp — reads the effect parameters from the controls of the three option dialogs.
#include "effectoptionsdialogs.h"

#include <QScrollBar>

#include "viewer/brightnessoptionsdialog.h"
#include "viewer/edgeoptionsdialog.h"
#include "viewer/mosaicoptionsdialog.h"
#include "viewer/forms.h"

namespace quirn {

EffectOptions effectOptions(Forms& forms)
{
    EffectOptions options;
    // The dialogs are dereferenced directly, so Forms must return each of them.
    const EdgeOptionsDialog& edge = *forms.edgeOptionsDialog();
    options.EdgeThreshold = edge.HS1->value();
    // The colours are the labels' backgrounds: index 0 is the line colour, index 1 the back
    // colour.
    options.EdgeLineColor = edge.Label5(0)->BackColor();
    options.EdgeBackColor = edge.Label5(1)->BackColor();
    const MosaicOptionsDialog& mosaic = *forms.mosaicOptionsDialog();
    options.MosaicSize = mosaic.HS1->value();
    // The style is kept as label text; toShort gives 0 for text that is not a number.
    options.MosaicStyle = mosaic.Label3->text().toShort();
    const BrightnessOptionsDialog& bright = *forms.brightnessOptionsDialog();
    options.BrightAmount = bright.HS1->value();
    // Darker holds only for the exact text "1"; any other text means brighter.
    options.BrightDarker = bright.Label2->text() == QLatin1String("1");
    return options;
}

} // namespace quirn
