// forms.cpp — creates every window once; they live until the program ends.
#include "forms.h"

#include "batch/batchwindow.h"
#include "batch/batchsettingsdialog.h"
#include "batch/destinationfolderdialog.h"
#include "batch/conversionprogressdialog.h"
#include "batch/folderimportdialog.h"
#include "viewer/mainwindow.h"
#include "viewer/brightnessoptionsdialog.h"
#include "viewer/savedialog.h"
#include "viewer/edgeoptionsdialog.h"
#include "viewer/mosaicoptionsdialog.h"

namespace quirn {

// Each window is handed this object and keeps it by reference. The dialogs come first and the
// batch window and main window last, so every dialog already exists while those two are built.
Forms::Forms(Services services) : services_(std::move(services))
{
    saveDialog_ = std::make_unique<SaveDialog>(*this);
    batchSettingsDialog_ = std::make_unique<BatchSettingsDialog>(*this);
    destinationFolderDialog_ = std::make_unique<DestinationFolderDialog>(*this);
    conversionProgressDialog_ = std::make_unique<ConversionProgressDialog>(*this);
    folderImportDialog_ = std::make_unique<FolderImportDialog>(*this);
    edgeOptionsDialog_ = std::make_unique<EdgeOptionsDialog>(*this);
    mosaicOptionsDialog_ = std::make_unique<MosaicOptionsDialog>(*this);
    brightnessOptionsDialog_ = std::make_unique<BrightnessOptionsDialog>(*this);
    batchWindow_ = std::make_unique<BatchWindow>(*this);
    mainWindow_ = std::make_unique<MainWindow>(*this);
}

// The main window goes first, then the batch window, while every dialog is still alive. The
// dialogs then fall in the reverse of their declaration order, and services_ goes after them.
Forms::~Forms()
{
    mainWindow_.reset();
    batchWindow_.reset();
}

} // namespace quirn
