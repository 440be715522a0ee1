// extrasettingsfile.cpp — quirn.ini read into the settings value and written from it.
#include "app/extrasettingsfile.h"

#include "app/application.h"
#include "batch/batchsettingsdialog.h"
#include "conversion/formats.h"
#include "viewer/mainwindow.h"

namespace quirn {

namespace {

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

// [viewer] infoPanel=true|false: whether the information panel (表示 > 情報) shows.
const QString kInfoPanelKey = QStringLiteral("infoPanel");

bool infoPanelFrom(const IniDocument& ini, bool base)
{
    const QString shown = ini.value(kViewerSection, kInfoPanelKey).value_or(QString()).trimmed().toLower();
    if (shown == QLatin1String("true"))
        return true;
    if (shown == QLatin1String("false"))
        return false;
    return base;
}

void storeInfoPanel(IniDocument& ini, bool shown)
{
    // Hidden is the default: the key is written once the panel was shown.
    if (!shown && !ini.value(kViewerSection, kInfoPanelKey))
        return;
    ini.setValue(kViewerSection, kInfoPanelKey, shown ? QStringLiteral("true") : QStringLiteral("false"));
}

// [save] format=WebP|AVIF|JPEG XL, the format's name (absent for the formats config.ini holds) and the writers' choices
// (webpLossless, avifSpeed, jxlLossless, jxlEffort): the save dialog's choices that config.ini's lines
// have no room for.
const QString kSaveSection = QStringLiteral("save");

// config.ini's lines hold the first three formats; the others are named here.
bool inConfigFile(PictureFormat format)
{
    return format == PictureFormat::Bmp || format == PictureFormat::Jpeg || format == PictureFormat::Png;
}

void readSaveOptions(const IniDocument& ini, SaveOptions& save)
{
    if (const std::optional<QString> format = ini.value(kSaveSection, QStringLiteral("format")))
        for (const PictureFormat button : saveFormats())
            if (!inConfigFile(button) && *format == formatRow(button).name)
                save.Format = button;
    save.Choices = encoderChoicesFrom(ini, kSaveSection, save.Choices);
}

void storeSaveOptions(IniDocument& ini, const SaveOptions& save)
{
    if (!inConfigFile(save.Format))
        ini.setValue(kSaveSection, QStringLiteral("format"), formatRow(save.Format).name);
    else
        ini.removeValue(kSaveSection, QStringLiteral("format"));
    storeEncoderChoices(ini, kSaveSection, save.Choices);
}

} // namespace

void readExtraSettingsFile(Application& app)
{
    const IniDocument ini = readIniFile(extraSettingsLocation(app.services().programFolder).readPath);
    Settings settings = app.settings();
    const BatchSettings read = batchSettingsFrom(ini, settings.batch);
    if (BatchSettingsDialog::accepts(read))
        settings.batch = read;
    readSaveOptions(ini, settings.save);
    settings.zoomMode = zoomModeFrom(ini, settings.zoomMode);
    settings.infoPanel = infoPanelFrom(ini, settings.infoPanel);
    app.setSettings(settings);
}

bool writeExtraSettingsFile(Application& app)
{
    const SettingsLocation place = extraSettingsLocation(app.services().programFolder);
    IniDocument ini = readIniFile(place.readPath);
    const QByteArray before = ini.toBytes();
    const Settings settings = app.settings();
    storeBatchSettings(ini, settings.batch);
    storeSaveOptions(ini, settings.save);
    storeZoomMode(ini, settings.zoomMode);
    storeInfoPanel(ini, settings.infoPanel);
    if (ini.toBytes() == before)
        return true; // nothing of ours changed (and no file is made for the defaults)
    return writeIniFile(place.writePath, ini);
}

} // namespace quirn
