// form3.h — The batch window: the list of files to convert, with a preview.
#pragma once

#include <QWidget>

namespace quirn {

class Forms;

// The batch window: the list of files to convert, with a preview.
class Form3 : public QWidget {
    Q_OBJECT
public:
    explicit Form3(Forms& forms, QWidget* parent = nullptr);

private:
    Forms& forms_;
};

} // namespace quirn
