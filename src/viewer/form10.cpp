// form10.cpp — The brightness option dialog.
#include "form10.h"

#include "viewer/forms.h"

namespace quirn {

Form10::Form10(Forms& forms, QWidget* parent) : QWidget(parent), forms_(forms)
{
}

} // namespace quirn
