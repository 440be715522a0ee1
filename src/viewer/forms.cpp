// forms.cpp — creates every window once; they live until the program ends.
#include "forms.h"

#include "batch/form3.h"
#include "batch/form4.h"
#include "batch/form5.h"
#include "batch/form6.h"
#include "batch/form7.h"
#include "viewer/form1.h"
#include "viewer/form10.h"
#include "viewer/form2.h"
#include "viewer/form8.h"
#include "viewer/form9.h"

namespace quirn {

Forms::Forms(Services services) : services_(std::move(services))
{
    form2_ = std::make_unique<Form2>(*this);
    form4_ = std::make_unique<Form4>(*this);
    form5_ = std::make_unique<Form5>(*this);
    form6_ = std::make_unique<Form6>(*this);
    form7_ = std::make_unique<Form7>(*this);
    form8_ = std::make_unique<Form8>(*this);
    form9_ = std::make_unique<Form9>(*this);
    form10_ = std::make_unique<Form10>(*this);
    form3_ = std::make_unique<Form3>(*this);
    form1_ = std::make_unique<Form1>(*this);
}

Forms::~Forms()
{
    form1_.reset();
    form3_.reset();
}

} // namespace quirn
