// forms.h — the one object that owns every window; the windows reach each other through it.
#pragma once

#include <memory>

#include "ui/services.h"

namespace quirn {

class MainWindow;
class SaveDialog;
class BatchWindow;
class BatchSettingsDialog;
class DestinationFolderDialog;
class ConversionProgressDialog;
class FolderImportDialog;
class EdgeOptionsDialog;
class MosaicOptionsDialog;
class BrightnessOptionsDialog;

// Owns each window for the program's life. The windows keep a reference to it, so it is neither
// copied nor assigned.
class Forms {
public:
    explicit Forms(Services services);
    ~Forms();
    Forms(const Forms&) = delete;
    Forms& operator=(const Forms&) = delete;

    // prompts() dereferences services_.prompts without a check, so the Services given to the
    // constructor must carry one.
    Services& services() { return services_; }
    Prompts& prompts() { return *services_.prompts; }

    // Non-owning pointers to the one instance of each window made in the constructor, valid until
    // the destructor. While the constructor runs, an accessor whose window is not made yet returns
    // null.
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

private:
    // Declared before every window, so it is built before them and destroyed after them.
    Services services_;
    // Dialogs first, so the main window (which reads them at start-up) is destroyed before them.
    std::unique_ptr<SaveDialog> saveDialog_;
    std::unique_ptr<BatchSettingsDialog> batchSettingsDialog_;
    std::unique_ptr<DestinationFolderDialog> destinationFolderDialog_;
    std::unique_ptr<ConversionProgressDialog> conversionProgressDialog_;
    std::unique_ptr<FolderImportDialog> folderImportDialog_;
    std::unique_ptr<EdgeOptionsDialog> edgeOptionsDialog_;
    std::unique_ptr<MosaicOptionsDialog> mosaicOptionsDialog_;
    std::unique_ptr<BrightnessOptionsDialog> brightnessOptionsDialog_;
    std::unique_ptr<BatchWindow> batchWindow_;
    // The last member is made last in the constructor. It would also be the first destroyed even
    // without the explicit reset in the destructor.
    std::unique_ptr<MainWindow> mainWindow_;
};

} // namespace quirn
