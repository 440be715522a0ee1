// extrasettingsfile.cpp — quirn.ini read into the settings value and written from it.
#include "app/extrasettingsfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/application.h"
#include "batch/batchsettingsdialog.h"
#include "platform/files.h"

namespace quirn {

namespace {

// Nobody writes a settings file this large; a larger one is not read.
constexpr qint64 kMaxIniBytes = 1 << 20;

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
    app.setSettings(settings);
}

bool writeExtraSettingsFile(Application& app)
{
    const SettingsLocation place = extraSettingsLocation(app.services().programFolder);
    IniDocument ini = readIniFile(place.readPath);
    const QByteArray before = ini.toBytes();
    storeBatchSettings(ini, app.settings().batch);
    if (ini.toBytes() == before)
        return true; // nothing of ours changed (and no file is made for the defaults)
    QDir().mkpath(QFileInfo(place.writePath).absolutePath());
    return replaceFile(place.writePath, ini.toBytes());
}

} // namespace quirn
