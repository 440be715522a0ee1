// form4.cpp — The batch settings dialog.
#include "form4.h"

#include "viewer/forms.h"

namespace quirn {

Form4::Form4(Forms& forms, QWidget* parent) : QWidget(parent), forms_(forms)
{
}

} // namespace quirn
