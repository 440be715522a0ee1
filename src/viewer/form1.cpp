// form1.cpp — The main window: shows one picture at real size and runs the effects on it.
#include "form1.h"

#include "viewer/forms.h"

namespace quirn {

Form1::Form1(Forms& forms, QWidget* parent) : QMainWindow(parent), forms_(forms)
{
    setWindowTitle(QStringLiteral("Quirn"));
    Picture1 = new CanvasView(this, RGB(128, 128, 128));
    setCentralWidget(Picture1);
}

bool Form1::Form_Load()
{
    show();
    return true;
}

} // namespace quirn
