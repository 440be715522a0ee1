// form3.cpp — The batch window: the list of files to convert, with a preview.
#include "form3.h"

#include "viewer/forms.h"

namespace quirn {

Form3::Form3(Forms& forms, QWidget* parent) : QWidget(parent), forms_(forms)
{
}

} // namespace quirn
