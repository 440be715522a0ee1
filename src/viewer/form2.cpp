// form2.cpp — The save dialog: writes the main picture as BMP, JPEG or PNG.
#include "form2.h"

#include "viewer/forms.h"

namespace quirn {

Form2::Form2(Forms& forms, QWidget* parent) : QWidget(parent), forms_(forms)
{
}

} // namespace quirn
