// form6.h — The progress dialog of a conversion run.
#pragma once

#include <QWidget>

namespace quirn {

class Forms;

// The progress dialog of a conversion run.
class Form6 : public QWidget {
    Q_OBJECT
public:
    explicit Form6(Forms& forms, QWidget* parent = nullptr);

private:
    Forms& forms_;
};

} // namespace quirn
