// batchcontrols.h — the batch window's controls and menu items, found by their object names, for the batch tests.
#pragma once

#include <QAction>
#include <QFrame>
#include <QPushButton>

#include "batch/batchwindow.h"
#include "ui/canvasview.h"

namespace quirn::test {

// Looks up a control of the batch window by object name and type, searching all its descendants. A
// missing name, or a match that is not a T, stops the whole test run with qFatal instead of
// returning null, so a renamed control is reported by its class and name rather than crashing
// later.
template <typename T>
T* batchControl(const BatchWindow& w, const char* objectName)
{
    T* child = w.findChild<T*>(QLatin1String(objectName));
    if (!child)
        qFatal("the batch window has no %s named \"%s\"", T::staticMetaObject.className(), objectName);
    return child;
}
// The object names are the only link between these helpers and the window. Renaming a control
// there needs the same change here, or every test that uses it stops at the lookup.
inline QPushButton* convertButton(const BatchWindow& w) { return batchControl<QPushButton>(w, "Command1"); }
inline QPushButton* addFileButton(const BatchWindow& w) { return batchControl<QPushButton>(w, "Command2"); }
inline QPushButton* removeButton(const BatchWindow& w) { return batchControl<QPushButton>(w, "Command3"); }
inline QPushButton* addFolderButton(const BatchWindow& w) { return batchControl<QPushButton>(w, "Command4"); }
inline QPushButton* clearListButton(const BatchWindow& w) { return batchControl<QPushButton>(w, "Command5"); }
inline QPushButton* importFolderButton(const BatchWindow& w) { return batchControl<QPushButton>(w, "Command6"); }
inline QFrame* previewFrame(const BatchWindow& w) { return batchControl<QFrame>(w, "previewFrame"); }
inline CanvasView* preview(const BatchWindow& w) { return batchControl<CanvasView>(w, "Picture1"); }
inline FileListBox* fileList(const BatchWindow& w) { return batchControl<FileListBox>(w, "List1"); }
// Menu items are found the same way, because findChild matches any QObject descendant of the
// window, not only widgets.
inline QAction* openListAction(const BatchWindow& w) { return batchControl<QAction>(w, "oplist"); }
inline QAction* saveListAction(const BatchWindow& w) { return batchControl<QAction>(w, "svlist"); }
inline QAction* settingsAction(const BatchWindow& w) { return batchControl<QAction>(w, "opt"); }
inline QAction* closeAction(const BatchWindow& w) { return batchControl<QAction>(w, "clos"); }
inline QAction* versionAction(const BatchWindow& w) { return batchControl<QAction>(w, "vs"); }

} // namespace quirn::test
