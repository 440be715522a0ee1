// prompts.cpp — the desktop's message boxes and file and colour dialogs behind Prompts.
#include "ui/prompts.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include <memory>

namespace quirn {

// Takes the string in name and pattern pairs, and a trailing name without patterns is dropped. For
// example, "Pictures|*.png;*.bmp|All|*.*" gives "Pictures (*.png *.bmp);;All (*.*)". An empty
// string splits into a single part, so the result is empty.
QString toQtFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        entries << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return entries.join(QStringLiteral(";;"));
}

Answer QtPrompts::message(QWidget* parent, const QString& text, Icon icon, Buttons buttons, const QString& title)
{
    QMessageBox box(parent);
    const QString shownTitle = title.isEmpty() ? kProgramTitle : title;
    box.setWindowTitle(shownTitle);
    // A screen reader announces a box by its accessible name. Given here rather than taken from the
    // window title, which a window system may leave out on a box shown over another window.
    box.setAccessibleName(shownTitle);
    box.setText(text);
    switch (icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Error: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    switch (buttons) {
    case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case Buttons::YesNoCancel: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    }
    // The box is kept above other windows, so it is not hidden behind the window that raised it.
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    // This catches a box closed without one of the handled buttons. It answers Ok for an Ok box,
    // Cancel for Ok/Cancel, and No for both Yes/No kinds. A case label's position after default
    // does not change which case matches.
    default: return buttons == Buttons::Ok ? Answer::Ok : (buttons == Buttons::OkCancel ? Answer::Cancel : Answer::No);
    case QMessageBox::Ok: return Answer::Ok;
    }
}

// The caller owns the returned dialog. Empty entries are skipped, so an empty filter string sets
// no name filters.
static QFileDialog* makeDialog(QWidget* parent, const FileDialogRequest& request, QFileDialog::AcceptMode mode)
{
    auto* dialog = new QFileDialog(parent, request.title, request.initialPath);
    dialog->setAcceptMode(mode);
    const QStringList filters = toQtFilter(request.filter).split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    dialog->setNameFilters(filters);
    // The index counts from 1. An index outside 1 to the number of filters leaves Qt's own choice.
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        dialog->selectNameFilter(filters[request.filterIndex - 1]);
    // A starting file is preselected by its name alone; a folder path is only where the dialog
    // opens.
    QFileInfo initial(request.initialPath);
    if (!request.initialPath.isEmpty() && !initial.isDir())
        dialog->selectFile(initial.fileName());
    // This keeps the interface's promise that saving asks no overwrite question.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    return dialog;
}

std::optional<FileDialogResult> QtPrompts::openFile(QWidget* parent, const FileDialogRequest& request)
{
    // The unique_ptr deletes the dialog as soon as this function returns, even though it has a
    // parent.
    std::unique_ptr<QFileDialog> dialog(makeDialog(parent, request, QFileDialog::AcceptOpen));
    dialog->setFileMode(QFileDialog::ExistingFile);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    // indexOf gives -1 when the chosen filter is not among the list, which becomes 0 here;
    // otherwise the 1-based position.
    return FileDialogResult{QDir::toNativeSeparators(dialog->selectedFiles().first()),
                            int(dialog->nameFilters().indexOf(dialog->selectedNameFilter())) + 1};
}

std::optional<QStringList> QtPrompts::openFiles(QWidget* parent, const FileDialogRequest& request)
{
    std::unique_ptr<QFileDialog> dialog(makeDialog(parent, request, QFileDialog::AcceptOpen));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    QStringList paths;
    for (const QString& p : dialog->selectedFiles())
        paths << QDir::toNativeSeparators(p);
    return paths;
}

std::optional<FileDialogResult> QtPrompts::saveFile(QWidget* parent, const FileDialogRequest& request)
{
    std::unique_ptr<QFileDialog> dialog(makeDialog(parent, request, QFileDialog::AcceptSave));
    dialog->setFileMode(QFileDialog::AnyFile);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    return FileDialogResult{QDir::toNativeSeparators(dialog->selectedFiles().first()),
                            int(dialog->nameFilters().indexOf(dialog->selectedNameFilter())) + 1};
}

std::optional<ColorValue> QtPrompts::chooseColor(QWidget* parent, ColorValue initial)
{
    // QColorDialog returns an invalid colour when cancelled, which is the only case that gives
    // nullopt.
    const QColor chosen = QColorDialog::getColor(QColor::fromRgb(toPixel(initial)), parent);
    if (!chosen.isValid())
        return std::nullopt;
    return RGB(chosen.red(), chosen.green(), chosen.blue());
}

std::optional<QString> QtPrompts::askText(QWidget* parent, const QString& label, const QString& initial,
                                          const QString& title)
{
    bool ok = false;
    // Only `ok` tells a cancel apart: an accepted empty line comes back as an empty string, not
    // nullopt.
    const QString text = QInputDialog::getText(parent, title.isEmpty() ? kProgramTitle : title, label,
                                               QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

} // namespace quirn
