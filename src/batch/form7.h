// form7.h — The folder import dialog.
#pragma once

#include <QWidget>

namespace quirn {

class Forms;

// The folder import dialog.
class Form7 : public QWidget {
    Q_OBJECT
public:
    explicit Form7(Forms& forms, QWidget* parent = nullptr);

private:
    Forms& forms_;
};

} // namespace quirn
