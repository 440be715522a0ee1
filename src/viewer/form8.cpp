// form8.cpp — The edge extraction option dialog.
#include "form8.h"

#include "viewer/forms.h"

namespace quirn {

Form8::Form8(Forms& forms, QWidget* parent) : QWidget(parent), forms_(forms)
{
}

} // namespace quirn
