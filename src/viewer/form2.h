// form2.h — The save dialog: writes the main picture as BMP, JPEG or PNG.
#pragma once

#include <QWidget>

namespace quirn {

class Forms;

// The save dialog: writes the main picture as BMP, JPEG or PNG.
class Form2 : public QWidget {
    Q_OBJECT
public:
    explicit Form2(Forms& forms, QWidget* parent = nullptr);

private:
    Forms& forms_;
};

} // namespace quirn
