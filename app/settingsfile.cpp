// settingsfile.cpp — reads config.ini into the dialogs' controls and writes it back.
#include "settingsfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

#include "app/application.h"
#include "batch/batchsettingsdialog.h"
#include "platform/files.h"
#include "viewer/mainwindow.h"
#include "viewer/savedialog.h"

namespace quirn {

namespace {

// Index of the selected button of a PNG mode group: 0, else 1, else 2.
int selectedIndex(const std::array<QRadioButton*, 3>& buttons)
{
    if (buttons[0]->isChecked())
        return 0;
    if (buttons[1]->isChecked())
        return 1;
    return 2;
}

} // namespace

StoredSettings collectSettings(Application& app)
{
    StoredSettings v;
    const SaveOptions save = app.saveDialog()->saveOptions();
    v.SaveFormat = {save.Format == SaveFormat::BMP, save.Format == SaveFormat::JPEG, save.Format == SaveFormat::PNG};
    v.SaveQuality = save.Quality;
    v.SaveProgressive = save.Progressive;
    v.SavePngLevel = save.PngLevel;

    const BatchSettings batch = app.batchSettingsDialog()->settings();
    v.OnExisting = {batch.OnExisting == ExistingPolicy::Overwrite, batch.OnExisting == ExistingPolicy::Rename,
                    batch.OnExisting == ExistingPolicy::Skip};
    v.BmpTo = batch.BmpTo;
    v.JpegTo = batch.JpegTo;
    v.PngTo = batch.PngTo;
    v.OtherTo = batch.OtherTo;
    v.DeleteSource = batch.DeleteSource;
    v.BatchQuality = batch.Quality;
    v.BatchProgressive = batch.Progressive;
    v.BatchPngLevel = batch.PngLevel;
    v.SameFolder = {batch.SameFolder, !batch.SameFolder};
    v.DestFolder = batch.DestFolder;
    v.Filter = batch.Filter;

    const RecentFiles& recent = app.mainWindow()->recentFiles();
    for (std::size_t e = 0; e < recent.entries.size(); ++e) {
        v.RecentPath[e] = recent.entries[e].path;
        v.RecentTitle[e] = recent.entries[e].title;
    }
    return v;
}

int applySettings(Application& app, const ConfigReading& reading)
{
    const StoredSettings& v = reading.values;
    const int good = std::min(reading.goodLines, kConfigLines);
    MainWindow* main = app.mainWindow();
    SaveDialog* save = app.saveDialog();
    BatchSettingsDialog* batch = app.batchSettingsDialog();
    // A control refusing a value stops the reading as a bad line would: the lines before it stand.
    auto refused = [](int line) { return line - 1; };

    // The save dialog: the format of lines 1-3 takes effect with line 5, the PNG mode with line 6;
    // setting the options runs the dialog's handlers, so captions, visible options, filter and
    // extension follow.
    if (good < 4)
        return good;
    SaveOptions options = save->saveOptions();
    options.Quality = v.SaveQuality;
    if (options.Quality < SaveOptions::kMinQuality || options.Quality > SaveOptions::kMaxQuality)
        return refused(4);
    if (good >= 5) {
        options.Progressive = v.SaveProgressive;
        // A "False" never empties a group: only the buttons marked "True" count, the last one wins.
        const SaveFormat formats[3] = {SaveFormat::BMP, SaveFormat::JPEG, SaveFormat::PNG};
        for (int i = 0; i < 3; ++i)
            if (v.SaveFormat[std::size_t(i)])
                options.Format = formats[i];
    }
    const bool levelRefused = good >= 6 && (v.SavePngLevel < 0 || v.SavePngLevel >= SaveOptions::kPngLevels);
    if (good >= 6 && !levelRefused)
        options.PngLevel = v.SavePngLevel;
    save->setSaveOptions(options);
    if (good < 6)
        return good;
    if (levelRefused)
        return refused(6);

    // The batch settings dialog takes lines 7-21 as one value on top of what it holds. A value it
    // cannot show stops the reading there as a bad line would: the lines before it stand.
    if (good < 7)
        return good;
    const BatchSettings held = batch->settings();
    for (int line = 7; line <= std::min(good, 21); ++line) {
        if (!BatchSettingsDialog::accepts(batchSettingsFrom({v, line}, held))) {
            batch->setSettings(batchSettingsFrom({v, line - 1}, held));
            return refused(line);
        }
    }
    batch->setSettings(batchSettingsFrom(reading, held));

    // The recent files: a path is taken with its own line, so one whose title line is missing stays
    // (with its item hidden) and is written back; an item shows when its title is not empty.
    RecentFiles recent = main->recentFiles();
    for (int e = 0; e < RecentFiles::kCount && good >= 22 + 2 * e; ++e)
        recent.entries[std::size_t(e)] = {v.RecentPath[std::size_t(e)], v.RecentTitle[std::size_t(e)]};
    main->setRecentFiles(recent);
    return good;
}

int readSettingsFile(Application& app)
{
    QFile file;
    if (!openRegularFile(file, settingsLocation(app.services().programFolder).readPath))
        return 0;
    const QByteArray bytes = file.readAll();
    // Lines that are not read keep what the controls hold now: the defaults at start-up.
    return applySettings(app, parseConfig(bytes, collectSettings(app)));
}

bool writeSettingsFile(Application& app)
{
    const QString path = settingsLocation(app.services().programFolder).writePath;
    QDir().mkpath(QFileInfo(path).absolutePath()); // the user's configuration folder may be new
    return replaceFile(path, formatConfig(collectSettings(app)));
}

} // namespace quirn
