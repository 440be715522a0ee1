// forms.h — the one object that owns every window; the windows reach each other through it.
#pragma once

#include <memory>

#include "ui/services.h"

namespace quirn {

class Form1;
class Form2;
class Form3;
class Form4;
class Form5;
class Form6;
class Form7;
class Form8;
class Form9;
class Form10;

class Forms {
public:
    explicit Forms(Services services);
    ~Forms();
    Forms(const Forms&) = delete;
    Forms& operator=(const Forms&) = delete;

    Services& services() { return services_; }
    Prompts& prompts() { return *services_.prompts; }

    Form1* form1() const { return form1_.get(); }
    Form2* form2() const { return form2_.get(); }
    Form3* form3() const { return form3_.get(); }
    Form4* form4() const { return form4_.get(); }
    Form5* form5() const { return form5_.get(); }
    Form6* form6() const { return form6_.get(); }
    Form7* form7() const { return form7_.get(); }
    Form8* form8() const { return form8_.get(); }
    Form9* form9() const { return form9_.get(); }
    Form10* form10() const { return form10_.get(); }

private:
    Services services_;
    // Dialogs first, so the main window (which reads them at start-up) is destroyed before them.
    std::unique_ptr<Form2> form2_;
    std::unique_ptr<Form4> form4_;
    std::unique_ptr<Form5> form5_;
    std::unique_ptr<Form6> form6_;
    std::unique_ptr<Form7> form7_;
    std::unique_ptr<Form8> form8_;
    std::unique_ptr<Form9> form9_;
    std::unique_ptr<Form10> form10_;
    std::unique_ptr<Form3> form3_;
    std::unique_ptr<Form1> form1_;
};

} // namespace quirn
