// mainwindowsession.h — one started main window on a temporary program folder, for the window tests.
#pragma once

#include <QFile>
#include <QImage>
#include <QMouseEvent>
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

struct MainWindowSession {
    explicit MainWindowSession(bool withCodec = true, QSize screen = QSize(1920, 1080)) : env(withCodec)
    {
        quietOffscreenWarnings();
        env.screen = QRect(QPoint(0, 0), screen);
        forms = std::make_unique<Application>(env.services());
        form = forms->mainWindow();
        form->endProgram = [this] { ++ended; };
    }

    bool start() { return form->Form_Load(); }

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
        form->op->trigger();
    }

    // What an effect does to the history: one snapshot, revert offered, then a change.
    bool edit(ColorValue colour)
    {
        if (!form->pushSnapshot())
            return false;
        form->rev->setEnabled(true);
        form->Picture1->canvas().LineBF(0, 0, 5, 5, colour);
        return true;
    }

    const QImage& image() const { return form->Picture1->canvas().Image(); }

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

// True when the codec library in this build decodes PNG files (call after start()). It is still a stand-in that
// refuses every PNG until the codec lands; the PNG cases skip until then.
inline bool codecDecodesPng(const QString& folder)
{
    const QString path = folder + QStringLiteral("/probe.png");
    writeImage(patternImage(2, 2), path, "PNG");
    Canvas canvas(2, 2);
    const bool ok = CodecLibrary::instance().DCReadPNG(path, canvas) == 0;
    QFile::remove(path);
    return ok;
}

} // namespace quirn::test
