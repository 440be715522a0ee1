// form5.cpp — The version box.
#include "form5.h"

#include "viewer/forms.h"

namespace quirn {

Form5::Form5(Forms& forms, QWidget* parent) : QWidget(parent), forms_(forms)
{
}

} // namespace quirn
