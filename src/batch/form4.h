// form4.h — The batch settings dialog.
#pragma once

#include <QWidget>

namespace quirn {

class Forms;

// The batch settings dialog.
class Form4 : public QWidget {
    Q_OBJECT
public:
    explicit Form4(Forms& forms, QWidget* parent = nullptr);

private:
    Forms& forms_;
};

} // namespace quirn
