// prompts.h — every message box and file/colour dialog goes through this one interface.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "platform/canvas.h"

class QWidget;

namespace quirn {

enum class Icon { None, Information, Warning, Error, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

// The program's title, shown on a message box that has none of its own.
inline const QString kProgramTitle = QStringLiteral("Quirn");

struct FileDialogRequest {
    QString title;
    QString filter;      // "name|*.a;*.b|name2|*.c" as the windows hand it over
    int filterIndex = 1; // 1-based, as the filter list counts
    QString initialPath; // folder or file the dialog starts at
};

struct FileDialogResult {
    QString path;        // full path, native separators
    int filterIndex = 1; // the filter chosen, 1-based
};

class Prompts {
public:
    virtual ~Prompts() = default;
    // A message box; `title` empty means the program's title.
    virtual Answer message(QWidget* parent, const QString& text, Icon icon, Buttons buttons, const QString& title = {}) = 0;
    // Open and save dialogs; nullopt when cancelled. The save dialog asks no overwrite question.
    virtual std::optional<FileDialogResult> openFile(QWidget* parent, const FileDialogRequest& request) = 0;
    virtual std::optional<QStringList> openFiles(QWidget* parent, const FileDialogRequest& request) = 0;
    virtual std::optional<FileDialogResult> saveFile(QWidget* parent, const FileDialogRequest& request) = 0;
    // Colour dialog; nullopt when cancelled.
    virtual std::optional<ColorValue> chooseColor(QWidget* parent, ColorValue initial) = 0;
    // A line of text asked for under `label`, starting as `initial`; nullopt when cancelled.
    virtual std::optional<QString> askText(QWidget* parent, const QString& label, const QString& initial,
                                           const QString& title = {}) = 0;
};

// Converts "name|*.a;*.b|…" into Qt's "name (*.a *.b);;…".
QString toQtFilter(const QString& filter);

// The real dialogs of the desktop.
class QtPrompts : public Prompts {
public:
    Answer message(QWidget* parent, const QString& text, Icon icon, Buttons buttons, const QString& title = {}) override;
    std::optional<FileDialogResult> openFile(QWidget* parent, const FileDialogRequest& request) override;
    std::optional<QStringList> openFiles(QWidget* parent, const FileDialogRequest& request) override;
    std::optional<FileDialogResult> saveFile(QWidget* parent, const FileDialogRequest& request) override;
    std::optional<ColorValue> chooseColor(QWidget* parent, ColorValue initial) override;
    std::optional<QString> askText(QWidget* parent, const QString& label, const QString& initial,
                                   const QString& title = {}) override;
};

} // namespace quirn
