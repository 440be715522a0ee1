// application.h — creates every window of the picture tool once and wires them to each other.
#pragma once

#include <QStringList>

#include <memory>

#include "app/settings.h"
#include "effectoptions/effectoptionsdialogs.h"
#include "ui/services.h"

class QLockFile;

namespace quirn {

class BatchSettingsDialog;
class BatchWindow;
class BrightnessOptionsDialog;
class ConversionProgressDialog;
class DestinationFolderDialog;
class EdgeOptionsDialog;
class FolderImportDialog;
class MainWindow;
class MosaicOptionsDialog;
class SaveDialog;

// The windows live until the program ends. The main window and the batch window know nothing of each
// other: each asks for the other through a signal, and config.ini is read and written from here.
class Application {
public:
    explicit Application(Services services);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The program's start: the instance lock, the codec library, config.ini, the main window shown
    // and the picture the command line names, if any: quirn [--] [PATH]. False when the program must
    // end at once (another instance runs, or the codec library is missing; no window is shown).
    bool start(const QStringList& arguments = {});

    // What every window and dialog holds now, and the same handed back to them.
    Settings settings() const;
    void setSettings(const Settings& settings);

    Services& services() { return services_; }
    Prompts& prompts() { return *services_.prompts; }

    MainWindow* mainWindow() const { return mainWindow_.get(); }
    SaveDialog* saveDialog() const { return saveDialog_.get(); }
    BatchWindow* batchWindow() const { return batchWindow_.get(); }
    BatchSettingsDialog* batchSettingsDialog() const { return batchSettingsDialog_.get(); }
    DestinationFolderDialog* destinationFolderDialog() const { return destinationFolderDialog_.get(); }
    ConversionProgressDialog* conversionProgressDialog() const { return conversionProgressDialog_.get(); }
    FolderImportDialog* folderImportDialog() const { return folderImportDialog_.get(); }
    EdgeOptionsDialog* edgeOptionsDialog() const { return edgeOptionsDialog_.get(); }
    MosaicOptionsDialog* mosaicOptionsDialog() const { return mosaicOptionsDialog_.get(); }
    BrightnessOptionsDialog* brightnessOptionsDialog() const { return brightnessOptionsDialog_.get(); }
    EffectOptionsDialogs optionDialogs() const
    {
        return {edgeOptionsDialog_.get(), mosaicOptionsDialog_.get(), brightnessOptionsDialog_.get()};
    }

private:
    void wireWindows();
    // One running program per user and per program folder; false when another one holds the lock.
    bool takeInstanceLock();
    // The codec library must lie in the program folder; without it the user is told.
    bool loadCodecLibrary();

    Services services_;
    std::unique_ptr<QLockFile> instanceLock_;
    // Dialogs first, so the windows they serve are destroyed before them.
    std::unique_ptr<SaveDialog> saveDialog_;
    std::unique_ptr<DestinationFolderDialog> destinationFolderDialog_;
    std::unique_ptr<ConversionProgressDialog> conversionProgressDialog_;
    std::unique_ptr<FolderImportDialog> folderImportDialog_;
    std::unique_ptr<EdgeOptionsDialog> edgeOptionsDialog_;
    std::unique_ptr<MosaicOptionsDialog> mosaicOptionsDialog_;
    std::unique_ptr<BrightnessOptionsDialog> brightnessOptionsDialog_;
    std::unique_ptr<BatchSettingsDialog> batchSettingsDialog_;
    std::unique_ptr<BatchWindow> batchWindow_;
    std::unique_ptr<MainWindow> mainWindow_;
};

} // namespace quirn
