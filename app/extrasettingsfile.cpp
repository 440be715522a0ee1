// extrasettingsfile.cpp — quirn.ini read into the settings value and written from it.
#include "app/extrasettingsfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/application.h"
#include "batch/batchsettingsdialog.h"
#include "viewer/mainwindow.h"
#include "platform/files.h"

namespace quirn {

namespace {

// Nobody writes a settings file this large; a larger one is not read.
constexpr qint64 kMaxIniBytes = 1 << 20;

// [viewer] zoom=fit|real: how the main window shows a picture it opens.
const QString kViewerSection = QStringLiteral("viewer");
const QString kZoomKey = QStringLiteral("zoom");
const QString kFit = QStringLiteral("fit");
const QString kReal = QStringLiteral("real");

MainWindow::ZoomMode zoomModeFrom(const IniDocument& ini, MainWindow::ZoomMode base)
{
    const QString zoom = ini.value(kViewerSection, kZoomKey).value_or(QString()).trimmed().toLower();
    if (zoom == kFit)
        return MainWindow::ZoomMode::Fit;
    if (zoom == kReal)
        return MainWindow::ZoomMode::RealSize;
    return base;
}

void storeZoomMode(IniDocument& ini, MainWindow::ZoomMode mode)
{
    // Real size is the default: the key is written once it was chosen away from it.
    if (mode == MainWindow::ZoomMode::RealSize && !ini.value(kViewerSection, kZoomKey))
        return;
    ini.setValue(kViewerSection, kZoomKey, mode == MainWindow::ZoomMode::Fit ? kFit : kReal);
}

} // namespace

IniDocument readIniFile(const QString& path)
{
    QFile file;
    if (!openRegularFile(file, path) || file.size() > kMaxIniBytes)
        return {};
    return IniDocument::parse(file.readAll());
}

void readExtraSettingsFile(Application& app)
{
    const IniDocument ini = readIniFile(extraSettingsLocation(app.services().programFolder).readPath);
    Settings settings = app.settings();
    const BatchSettings read = batchSettingsFrom(ini, settings.batch);
    if (BatchSettingsDialog::accepts(read))
        settings.batch = read;
    settings.zoomMode = zoomModeFrom(ini, settings.zoomMode);
    app.setSettings(settings);
}

bool writeExtraSettingsFile(Application& app)
{
    const SettingsLocation place = extraSettingsLocation(app.services().programFolder);
    IniDocument ini = readIniFile(place.readPath);
    const QByteArray before = ini.toBytes();
    const Settings settings = app.settings();
    storeBatchSettings(ini, settings.batch);
    storeZoomMode(ini, settings.zoomMode);
    if (ini.toBytes() == before)
        return true; // nothing of ours changed (and no file is made for the defaults)
    QDir().mkpath(QFileInfo(place.writePath).absolutePath());
    return replaceFile(place.writePath, ini.toBytes());
}

} // namespace quirn
