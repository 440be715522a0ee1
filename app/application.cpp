// application.cpp — creates every window once and connects the requests each one makes of the others.
#include "app/application.h"

#include <QCryptographicHash>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include "app/extrasettingsfile.h"
#include "app/settingsfile.h"
#include "batch/batchsettingsdialog.h"
#include "batch/batchwindow.h"
#include "batch/conversionprogressdialog.h"
#include "batch/destinationfolderdialog.h"
#include "batch/folderimportdialog.h"
#include "conversion/configfile.h"
#include "conversion/inifile.h"
#include "effectoptions/brightnessoptionsdialog.h"
#include "effectoptions/edgeoptionsdialog.h"
#include "effectoptions/effectoptionsdialogs.h"
#include "effectoptions/mosaicoptionsdialog.h"
#include "imagefiles/codeclibrary.h"
#include "platform/files.h"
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
    // A second start ends silently.
    if (!takeInstanceLock())
        return false;
    if (!loadCodecLibrary())
        return false;
    batchSettingsDialog_->setStartupDefaults(services_.programFolder);
    if (fileExists(settingsLocation(services_.programFolder).readPath)
        || fileExists(extraSettingsLocation(services_.programFolder).readPath)) {
        readSettingsFile(*this);
        readExtraSettingsFile(*this);
    }
    mainWindow_->showAtStart();
    // As a drop does: a name that is not an existing file opens nothing, and no entry joins the recent list.
    const QString path = pathArgument(arguments);
    if (!path.isEmpty() && QFileInfo(path).isFile())
        mainWindow_->openPicture(QFileInfo(path).absoluteFilePath());
    return true;
}

bool Application::takeInstanceLock()
{
    // One lock per user and per program folder. It lies in the user's runtime folder (its cache
    // folder where there is none), never in the shared temporary folder, so another user of the
    // same installed copy is never kept out, nor blocked by a lock that user left behind.
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Without a session's runtime folder Qt would make one up, and say so on every start.
    const bool hasRuntimeFolder = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
#else
    const bool hasRuntimeFolder = true;
#endif
    QString lockFolder = hasRuntimeFolder ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : QString();
    if (lockFolder.isEmpty())
        lockFolder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    QDir().mkpath(lockFolder);
    const QString folder = QDir::cleanPath(QFileInfo(services_.programFolder).absoluteFilePath());
    const QByteArray key = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    auto lock = std::make_unique<QLockFile>(QDir(lockFolder).filePath(QStringLiteral("quirn-%1.lock").arg(QString::fromLatin1(key))));
    // Never stale by age (the program may run for days); a lock whose process no longer runs is
    // taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        // Only a lock held by a running instance keeps this one out; a folder where no lock can be
        // made would otherwise stop the program silently at every start.
        return lock->error() != QLockFile::LockFailedError;
    }
    instanceLock_ = std::move(lock);
    return true;
}

bool Application::loadCodecLibrary()
{
    const QString folder = services_.programFolder;
    if (!fileExists(folder + pathSep(folder) + CodecLibrary::fileName())) {
        services_.prompts->message(mainWindow_.get(),
                                   QCoreApplication::translate("quirn::Application", "必要なファイル「%1」が見つかりませんでした。")
                                       .arg(CodecLibrary::fileName()),
                                   Icon::Error, Buttons::Ok, QCoreApplication::translate("quirn::Application", "エラー"));
        instanceLock_.reset();
        return false;
    }
    // A copy of another interface version is refused as a missing one is.
    if (!CodecLibrary::instance().load(folder) && CodecLibrary::instance().wrongVersion()) {
        services_.prompts->message(mainWindow_.get(),
                                   QCoreApplication::translate("quirn::Application", "「%1」はこのバージョンのものではありません。")
                                       .arg(CodecLibrary::fileName()),
                                   Icon::Error, Buttons::Ok, QCoreApplication::translate("quirn::Application", "エラー"));
        instanceLock_.reset();
        return false;
    }
    return true;
}

Settings Application::settings() const
{
    return {saveDialog_->saveOptions(), batchSettingsDialog_->settings(), mainWindow_->recentFiles(),
            effectOptions(optionDialogs()), mainWindow_->zoomMode(), mainWindow_->isInfoPanelShown()};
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
    if (settings.infoPanel != mainWindow_->isInfoPanelShown())
        mainWindow_->setInfoPanelShown(settings.infoPanel);
}

void Application::wireWindows()
{
    MainWindow* main = mainWindow_.get();
    BatchWindow* batch = batchWindow_.get();
    saveDialog_->setMainWindow(main);
    destinationFolderDialog_->setSettingsDialog(batchSettingsDialog_.get());
    folderImportDialog_->setBatchWindow(batch);
    batchSettingsDialog_->setBatchWindow(batch);

    // Answered before the signal returns, so the program ends only once config.ini and quirn.ini are written.
    QObject::connect(main, &MainWindow::settingsWriteRequested, main, [this] {
        // A folder that cannot be written keeps the previous file; the program ends all the same.
        writeSettingsFile(*this);
        writeExtraSettingsFile(*this);
    });
    QObject::connect(main, &MainWindow::batchWindowRequested, batch, [batch] { batch->show(); });
    QObject::connect(batch, &BatchWindow::mainWindowRequested, main, [main] { main->show(); });
}

} // namespace quirn
