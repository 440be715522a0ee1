// form8.h — The edge extraction option dialog.
#pragma once

#include <QWidget>

namespace quirn {

class Forms;

// The edge extraction option dialog.
class Form8 : public QWidget {
    Q_OBJECT
public:
    explicit Form8(Forms& forms, QWidget* parent = nullptr);

private:
    Forms& forms_;
};

} // namespace quirn
