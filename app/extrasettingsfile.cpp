// extrasettingsfile.cpp — quirn.ini read into the settings value and written from it.
#include "app/extrasettingsfile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "app/application.h"
#include "conversion/configfile.h"
#include "platform/files.h"

namespace quirn {

namespace {

const QString kZoomKey = QStringLiteral("viewer/zoom");
const QString kFit = QStringLiteral("fit");
const QString kReal = QStringLiteral("real");

} // namespace

QString extraSettingsPath(const QString& programFolder, bool forWriting)
{
    const SettingsLocation location = settingsLocation(programFolder);
    const QString config = forWriting ? location.writePath : location.readPath;
    return QFileInfo(config).dir().filePath(QStringLiteral("quirn.ini"));
}

void readExtraSettingsFile(Application& app)
{
    const QString path = extraSettingsPath(app.services().programFolder, false);
    if (!fileExists(path))
        return;
    QSettings file(path, QSettings::IniFormat);
    Settings settings = app.settings();
    const QString zoom = file.value(kZoomKey).toString().trimmed().toLower();
    if (zoom == kFit)
        settings.zoomMode = MainWindow::ZoomMode::Fit;
    else if (zoom == kReal)
        settings.zoomMode = MainWindow::ZoomMode::RealSize;
    app.setSettings(settings);
}

bool writeExtraSettingsFile(Application& app)
{
    const QString path = extraSettingsPath(app.services().programFolder, true);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSettings writes the whole file anew through a temporary one, keeping the keys it read.
    QSettings file(path, QSettings::IniFormat);
    file.setValue(kZoomKey, app.settings().zoomMode == MainWindow::ZoomMode::Fit ? kFit : kReal);
    file.sync();
    return file.status() == QSettings::NoError;
}

} // namespace quirn
