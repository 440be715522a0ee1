// form5.h — The version box.
#pragma once

#include <QWidget>

namespace quirn {

class Forms;

// The version box.
class Form5 : public QWidget {
    Q_OBJECT
public:
    explicit Form5(Forms& forms, QWidget* parent = nullptr);

private:
    Forms& forms_;
};

} // namespace quirn
