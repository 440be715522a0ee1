// settings.h — everything the picture tool keeps between runs, as one value the application owns.
#pragma once

#include "conversion/batchsettings.h"
#include "effects/effectoptions.h"
#include "viewer/mainwindow.h"
#include "viewer/savedialog.h"

namespace quirn {

// The windows and dialogs each show a copy of their part; the application gathers the parts
// (Application::settings) and hands edited values back to them (Application::setSettings).
struct Settings {
    SaveOptions save;
    BatchSettings batch;
    RecentFiles recent;
    EffectOptions effects; // kept for the run only: config.ini has no lines for them
    MainWindow::ZoomMode zoomMode = MainWindow::ZoomMode::RealSize; // quirn.ini
    bool infoPanel = false;                                         // quirn.ini: 表示 > 情報 shown
};

} // namespace quirn
