// form6.cpp — The progress dialog of a conversion run.
#include "form6.h"

#include "viewer/forms.h"

namespace quirn {

Form6::Form6(Forms& forms, QWidget* parent) : QWidget(parent), forms_(forms)
{
}

} // namespace quirn
