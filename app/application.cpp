// application.cpp — creates every window once and connects the requests each one makes of the others.
#include "app/application.h"

#include <QFileInfo>

#include "app/extrasettingsfile.h"
#include "app/settingsfile.h"
#include "batch/batchsettingsdialog.h"
#include "batch/batchwindow.h"
#include "batch/conversionprogressdialog.h"
#include "batch/destinationfolderdialog.h"
#include "batch/folderimportdialog.h"
#include "effectoptions/brightnessoptionsdialog.h"
#include "effectoptions/edgeoptionsdialog.h"
#include "effectoptions/effectoptionsdialogs.h"
#include "effectoptions/mosaicoptionsdialog.h"
#include "viewer/mainwindow.h"
#include "viewer/savedialog.h"

namespace quirn {

Application::Application(Services services) : services_(std::move(services))
{
    saveDialog_ = std::make_unique<SaveDialog>(services_);
    destinationFolderDialog_ = std::make_unique<DestinationFolderDialog>(services_);
    conversionProgressDialog_ = std::make_unique<ConversionProgressDialog>(services_);
    folderImportDialog_ = std::make_unique<FolderImportDialog>(services_);
    edgeOptionsDialog_ = std::make_unique<EdgeOptionsDialog>(services_);
    mosaicOptionsDialog_ = std::make_unique<MosaicOptionsDialog>(services_);
    brightnessOptionsDialog_ = std::make_unique<BrightnessOptionsDialog>(services_);
    const EffectOptionsDialogs optionDialogs = this->optionDialogs();
    batchSettingsDialog_ = std::make_unique<BatchSettingsDialog>(services_, *destinationFolderDialog_, optionDialogs);
    batchWindow_ = std::make_unique<BatchWindow>(services_, *batchSettingsDialog_, *folderImportDialog_,
                                                 *conversionProgressDialog_, optionDialogs);
    mainWindow_ = std::make_unique<MainWindow>(services_, *saveDialog_, optionDialogs);
    wireWindows();
}

Application::~Application()
{
    mainWindow_.reset();
    batchWindow_.reset();
}

namespace {

// The picture a command line names: the first argument that is not an option, or the one after "--".
QString pathArgument(const QStringList& arguments)
{
    bool optionsEnded = false;
    for (const QString& argument : arguments) {
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')))
            return argument;
    }
    return {};
}

} // namespace

bool Application::start(const QStringList& arguments)
{
    if (!mainWindow_->start())
        return false;
    // As a drop does: a name that is not an existing file opens nothing, and no entry joins the recent list.
    const QString path = pathArgument(arguments);
    if (!path.isEmpty() && QFileInfo(path).isFile())
        mainWindow_->openPicture(QFileInfo(path).absoluteFilePath());
    return true;
}

Settings Application::settings() const
{
    return {saveDialog_->saveOptions(), batchSettingsDialog_->settings(), mainWindow_->recentFiles(),
            effectOptions(optionDialogs()), mainWindow_->zoomMode()};
}

void Application::setSettings(const Settings& settings)
{
    // Only a part that changed is handed back, so a dialog's handlers run for a real change alone.
    if (!(settings.save == saveDialog_->saveOptions()))
        saveDialog_->setSaveOptions(settings.save);
    if (!(settings.batch == batchSettingsDialog_->settings()))
        batchSettingsDialog_->setSettings(settings.batch);
    if (!(settings.recent == mainWindow_->recentFiles()))
        mainWindow_->setRecentFiles(settings.recent);
    if (!(settings.effects == effectOptions(optionDialogs())))
        setEffectOptions(optionDialogs(), settings.effects);
    if (settings.zoomMode != mainWindow_->zoomMode())
        mainWindow_->setZoomMode(settings.zoomMode);
}

void Application::wireWindows()
{
    MainWindow* main = mainWindow_.get();
    BatchWindow* batch = batchWindow_.get();
    saveDialog_->setMainWindow(main);
    destinationFolderDialog_->setSettingsDialog(batchSettingsDialog_.get());
    folderImportDialog_->setBatchWindow(batch);
    batchSettingsDialog_->setBatchWindow(batch);

    // Each request is answered before the signal returns, so the start-up and unload steps keep their order.
    QObject::connect(main, &MainWindow::batchDefaultsRequested, main,
                     [this] { batchSettingsDialog_->setStartupDefaults(services_.programFolder); });
    QObject::connect(main, &MainWindow::settingsReadRequested, main, [this] {
        readSettingsFile(*this);
        readExtraSettingsFile(*this);
    });
    QObject::connect(main, &MainWindow::settingsWriteRequested, main, [this] {
        // A folder that cannot be written keeps the previous file; the program ends all the same.
        writeSettingsFile(*this);
        writeExtraSettingsFile(*this);
    });
    QObject::connect(main, &MainWindow::batchWindowRequested, batch, [batch] { batch->show(); });
    QObject::connect(batch, &BatchWindow::mainWindowRequested, main, [main] { main->show(); });
}

} // namespace quirn
