// effectoptionsdialogs.cpp — reads the effect parameters from the controls of the three option dialogs.
#include "effectoptionsdialogs.h"

#include <QScrollBar>

#include "viewer/form10.h"
#include "viewer/form8.h"
#include "viewer/form9.h"
#include "viewer/forms.h"

namespace quirn {

EffectOptions effectOptions(Forms& forms)
{
    EffectOptions options;
    const Form8& edge = *forms.form8();
    options.EdgeThreshold = edge.HS1->value();
    options.EdgeLineColor = edge.Label5(0)->BackColor();
    options.EdgeBackColor = edge.Label5(1)->BackColor();
    const Form9& mosaic = *forms.form9();
    options.MosaicSize = mosaic.HS1->value();
    options.MosaicStyle = mosaic.Label3->text().toShort();
    const Form10& bright = *forms.form10();
    options.BrightAmount = bright.HS1->value();
    options.BrightDarker = bright.Label2->text() == QLatin1String("1");
    return options;
}

} // namespace quirn
