// batchfixture.h — a fresh set of windows on a temporary program folder, plus picture files to list.
#pragma once

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "batch/batchwindow.h"
#include "batchcontrols.h"
#include "settingscontrols.h"
#include "batch/batchsettingsdialog.h"
#include "batch/folderimportdialog.h"
#include "platform/files.h"
#include "pictures.h"
#include "testenv.h"
#include "viewer/mainwindow.h"
#include "app/application.h"

namespace quirn::test {

struct BatchFixture {
    ProgramFolder program;
    QTemporaryDir files;
    QStringList opened; // paths handed to the shell
    std::unique_ptr<Application> forms;

    BatchFixture()
    {
        Services s = program.services();
        s.shellOpen = [this](const QString& path) {
            opened << path;
            return true;
        };
        forms = std::make_unique<Application>(std::move(s));
    }

    BatchWindow& batch() { return *forms->batchWindow(); }
    BatchSettingsDialog& settings() { return *forms->batchSettingsDialog(); }
    FolderImportDialog& folderDialog() { return *forms->folderImportDialog(); }
    ScriptedPrompts& prompts() { return program.prompts; }

    // A native path in the files folder (sub-folders created on the way).
    QString path(const QString& relative) const
    {
        const QString full = files.filePath(relative);
        QDir().mkpath(QFileInfo(full).absolutePath());
        return QDir::toNativeSeparators(full);
    }
    QString folder(const QString& relative) const
    {
        const QString full = files.filePath(relative);
        QDir().mkpath(full);
        return QDir::toNativeSeparators(full);
    }
    // A real picture file; `format` as Qt names it ("BMP", "PNG", "JPG").
    QString picture(const QString& relative, const char* format = "BMP", QImage image = patternImage(8, 6))
    {
        const QString p = path(relative);
        if (QByteArray(format) == "GIF")
            return textFile(relative, tinyGif());
        if (!writeImage(image, p, format))
            qWarning("could not write %s", qPrintable(p));
        return p;
    }
    // A 1 x 1 GIF, one white pixel.
    static QByteArray tinyGif() { return test::gifBytes(test::indexedPicture(1, 1, {qRgb(255, 255, 255)}, {0})); }
    QString textFile(const QString& relative, const QByteArray& bytes)
    {
        const QString p = path(relative);
        QFile f(p);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return p;
    }

    // n entries of the same existing picture, added the way a drop adds them.
    void fill(int n)
    {
        const QString p = picture(QStringLiteral("fill.bmp"));
        batch().addDropped(QStringList(n, p));
    }

    QStringList listed()
    {
        QStringList out;
        for (int i = 0; i < batch().entryCount(); ++i)
            out << batch().entryPath(i);
        return out;
    }

    // Shows the batch window (as the main window's batch command does).
    void showBatch()
    {
        forms->mainWindow()->hide();
        batch().show();
        QVERIFY(QTest::qWaitForWindowExposed(&batch()));
    }

    void press(int row, Qt::MouseButton button = Qt::LeftButton)
    {
        QListWidget* list = fileList(batch());
        const QRect r = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), button, {}, r.center());
    }
};

// Every entry still carries its own file name as its title.
inline bool titlesPaired(BatchWindow& batch)
{
    for (int i = 0; i < batch.entryCount(); ++i)
        if (batch.entryTitle(i) != fileTitle(batch.entryPath(i)))
            return false;
    return true;
}

inline const QString kLimitMessage = QStringLiteral("500個以上は登録できません。");

} // namespace quirn::test
