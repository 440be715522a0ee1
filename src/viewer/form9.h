// form9.h — The mosaic option dialog.
#pragma once

#include <QWidget>

namespace quirn {

class Forms;

// The mosaic option dialog.
class Form9 : public QWidget {
    Q_OBJECT
public:
    explicit Form9(Forms& forms, QWidget* parent = nullptr);

private:
    Forms& forms_;
};

} // namespace quirn
