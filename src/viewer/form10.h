// form10.h — The brightness option dialog.
#pragma once

#include <QWidget>

namespace quirn {

class Forms;

// The brightness option dialog.
class Form10 : public QWidget {
    Q_OBJECT
public:
    explicit Form10(Forms& forms, QWidget* parent = nullptr);

private:
    Forms& forms_;
};

} // namespace quirn
