// form1.h — The main window: shows one picture at real size and runs the effects on it.
#pragma once

#include <QMainWindow>

#include "platform/canvasview.h"

namespace quirn {

class Forms;

// The main window: shows one picture at real size and runs the effects on it.
class Form1 : public QMainWindow {
    Q_OBJECT
public:
    explicit Form1(Forms& forms, QWidget* parent = nullptr);

    // The start-up steps; false when the program must end at once (the window is not shown).
    bool Form_Load();

    // The main canvas showing the picture at real size.
    CanvasView* Picture1 = nullptr;

private:
    Forms& forms_;
};

} // namespace quirn
