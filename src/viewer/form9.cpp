// form9.cpp — The mosaic option dialog.
#include "form9.h"

#include "viewer/forms.h"

namespace quirn {

Form9::Form9(Forms& forms, QWidget* parent) : QWidget(parent), forms_(forms)
{
}

} // namespace quirn
