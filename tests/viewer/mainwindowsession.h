// mainwindowsession.h — one started main window on a temporary program folder, for the window tests.
#pragma once

#include <QAction>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "imagefiles/codeclibrary.h"
#include "testenv.h"
#include "viewer/mainwindow.h"
#include "app/application.h"

namespace quirn::test {

// The offscreen platform warns each time a fixed-size window's size hints change or a dialog is
// raised; it cannot do either, and there is nothing to see.
inline void quietOffscreenWarnings()
{
    static QtMessageHandler previous = nullptr;
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (text.contains(QLatin1String("does not support propagateSizeHints"))
            || text.contains(QLatin1String("does not support raise()")))
            return;
        if (previous)
            previous(type, context, text);
    });
}

// The main window's controls and menu items, found by the object names they have always had.
template <typename T>
T* childNamed(const QObject* window, const char* objectName)
{
    T* child = window->findChild<T*>(QLatin1String(objectName));
    if (!child)
        qFatal("the main window has no %s named \"%s\"", T::staticMetaObject.className(), objectName);
    return child;
}
inline CanvasView* pictureView(const MainWindow* f) { return childNamed<CanvasView>(f, "Picture1"); }
inline RectShape* selectionFrame(const MainWindow* f) { return childNamed<RectShape>(f, "Shape1"); }
inline QLabel* scrollCorner(const MainWindow* f) { return childNamed<QLabel>(f, "Label1"); }
inline QScrollBar* horizontalScrollBar(const MainWindow* f) { return childNamed<QScrollBar>(f, "HS1"); }
inline QScrollBar* verticalScrollBar(const MainWindow* f) { return childNamed<QScrollBar>(f, "VS1"); }
inline QPushButton* snapshotButton(const MainWindow* f) { return childNamed<QPushButton>(f, "Command1"); }
inline QTimer* selectionBlinkTimer(const MainWindow* f) { return childNamed<QTimer>(f, "mTim"); }
inline QMenu* fileMenu(const MainWindow* f) { return childNamed<QMenu>(f, "fl"); }
inline QMenu* recentMenu(const MainWindow* f) { return childNamed<QMenu>(f, "sai"); }
inline QMenu* effectMenu(const MainWindow* f) { return childNamed<QMenu>(f, "picb"); }
inline QAction* openAction(const MainWindow* f) { return childNamed<QAction>(f, "op"); }
inline QAction* saveAction(const MainWindow* f) { return childNamed<QAction>(f, "sv"); }
inline QAction* clearRecentAction(const MainWindow* f) { return childNamed<QAction>(f, "syoki"); }
inline QAction* exitAction(const MainWindow* f) { return childNamed<QAction>(f, "ed"); }
inline QAction* undoAction(const MainWindow* f) { return childNamed<QAction>(f, "undo"); }
inline QAction* revertAction(const MainWindow* f) { return childNamed<QAction>(f, "rev"); }
inline QAction* clearSelectionAction(const MainWindow* f) { return childNamed<QAction>(f, "clr"); }
inline QAction* edgeAction(const MainWindow* f) { return childNamed<QAction>(f, "ti2"); }
inline QAction* embossAction(const MainWindow* f) { return childNamed<QAction>(f, "embos"); }
inline QAction* grayscaleAction(const MainWindow* f) { return childNamed<QAction>(f, "grs"); }
inline QAction* brightnessAction(const MainWindow* f) { return childNamed<QAction>(f, "kido"); }
inline QAction* negativeAction(const MainWindow* f) { return childNamed<QAction>(f, "hant"); }
inline QAction* mosaicAction(const MainWindow* f) { return childNamed<QAction>(f, "moza"); }
inline QAction* sepiaAction(const MainWindow* f) { return childNamed<QAction>(f, "sepia"); }
inline QAction* cobaltBlueAction(const MainWindow* f) { return childNamed<QAction>(f, "cova"); }
inline QAction* batchAction(const MainWindow* f) { return childNamed<QAction>(f, "multi"); }
inline QAction* versionAction(const MainWindow* f) { return childNamed<QAction>(f, "vs"); }
// The item of recent entry 0..4 ("saip1" … "saip5").
inline QAction* recentAction(const MainWindow* f, int entry)
{
    return childNamed<QAction>(f, QStringLiteral("saip%1").arg(entry + 1).toLatin1().constData());
}

struct MainWindowSession {
    explicit MainWindowSession(bool withCodec = true, QSize screen = QSize(1920, 1080)) : env(withCodec)
    {
        quietOffscreenWarnings();
        env.screen = QRect(QPoint(0, 0), screen);
        forms = std::make_unique<Application>(env.services());
        form = forms->mainWindow();
        form->setProgramEnd([this] { ++ended; });
    }

    bool start() { return forms->start(); }
    // The program's start with its command line (without the program's own name).
    bool start(const QStringList& arguments) { return forms->start(arguments); }

    // Writes the pattern picture of the given size into the program folder and returns its path.
    QString picture(const QString& name, int width, int height, const char* format = "BMP")
    {
        const QString path = env.path(name);
        writeImage(patternImage(width, height), path, format);
        return path;
    }

    // File → 開く with the open dialog answering `path`.
    void open(const QString& path)
    {
        env.prompts.answerFile(path);
        openAction(form)->trigger();
    }

    // What an effect does to the history: one snapshot, revert offered, then a change.
    bool edit(ColorValue colour)
    {
        return form->editPicture([colour](Canvas& c) { c.fillBox(0, 0, 5, 5, colour); });
    }

    const QImage& image() const { return form->picture().constImage(); }

    ProgramFolder env;
    std::unique_ptr<Application> forms;
    MainWindow* form = nullptr;
    int ended = 0;
};

// Sends a mouse event to the canvas as the pointer would (positions in canvas pixels).
inline void sendMouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
                      QPoint pos)
{
    QMouseEvent event(type, QPointF(pos), target->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace quirn::test
