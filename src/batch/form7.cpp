// form7.cpp — The folder import dialog.
#include "form7.h"

#include "viewer/forms.h"

namespace quirn {

Form7::Form7(Forms& forms, QWidget* parent) : QWidget(parent), forms_(forms)
{
}

} // namespace quirn
