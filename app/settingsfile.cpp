// settingsfile.cpp — config.ini read into the settings value and written from it.
#include "app/settingsfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "app/application.h"
#include "batch/batchsettingsdialog.h"
#include "conversion/formats.h"
#include "platform/files.h"

namespace quirn {

StoredSettings storedSettings(const Settings& settings)
{
    StoredSettings v;
    const SaveOptions& save = settings.save;
    v.SaveFormat = {save.Format == PictureFormat::Bmp, save.Format == PictureFormat::Jpeg, save.Format == PictureFormat::Png};
    v.SaveQuality = save.Quality;
    v.SaveProgressive = save.Progressive;
    v.SavePngLevel = save.PngLevel;

    const BatchSettings& batch = settings.batch;
    v.OnExisting = {batch.OnExisting == ExistingPolicy::Overwrite, batch.OnExisting == ExistingPolicy::Rename,
                    batch.OnExisting == ExistingPolicy::Skip};
    // WebP, AVIF and JPEG XL choices are kept in the second file; these lines then hold the group's default.
    v.BmpTo = configTargetName(batch.BmpTo, SourceGroup::Bmp);
    v.JpegTo = configTargetName(batch.JpegTo, SourceGroup::Jpeg);
    v.PngTo = configTargetName(batch.PngTo, SourceGroup::Png);
    v.OtherTo = configTargetName(batch.OtherTo, SourceGroup::Other);
    v.DeleteSource = batch.DeleteSource;
    v.BatchQuality = batch.Quality;
    v.BatchProgressive = batch.Progressive;
    v.BatchPngLevel = batch.PngLevel;
    v.SameFolder = {batch.SameFolder, !batch.SameFolder};
    v.DestFolder = batch.DestFolder;
    v.Filter = filterName(batch.Filter);

    for (std::size_t e = 0; e < settings.recent.entries.size(); ++e) {
        v.RecentPath[e] = settings.recent.entries[e].path;
        v.RecentTitle[e] = settings.recent.entries[e].title;
    }
    return v;
}

int applyReading(Settings& settings, const ConfigReading& reading)
{
    const StoredSettings& v = reading.values;
    const int good = std::min(reading.goodLines, kConfigLines);
    // A value its dialog cannot show stops the reading as a bad line would: the lines before it stand.
    auto refused = [](int line) { return line - 1; };

    // The save options: the format of lines 1-3 takes effect with line 5, the PNG mode with line 6.
    if (good < 4)
        return good;
    SaveOptions& save = settings.save;
    if (v.SaveQuality < SaveOptions::kMinQuality || v.SaveQuality > SaveOptions::kMaxQuality)
        return refused(4);
    save.Quality = v.SaveQuality;
    if (good >= 5) {
        save.Progressive = v.SaveProgressive;
        // A "False" never empties a group: only the buttons marked "True" count, the last one wins.
        const PictureFormat formats[3] = {PictureFormat::Bmp, PictureFormat::Jpeg, PictureFormat::Png};
        for (int i = 0; i < 3; ++i)
            if (v.SaveFormat[std::size_t(i)])
                save.Format = formats[i];
    }
    if (good < 6)
        return good;
    if (v.SavePngLevel < 0 || v.SavePngLevel >= SaveOptions::kPngLevels)
        return refused(6);
    save.PngLevel = v.SavePngLevel;

    // The batch settings, lines 7-21, on top of what they were.
    if (good < 7)
        return good;
    const BatchSettings held = settings.batch;
    for (int line = 7; line <= std::min(good, 21); ++line) {
        if (!BatchSettingsDialog::accepts(batchSettingsFrom({v, line}, held))) {
            settings.batch = batchSettingsFrom({v, line - 1}, held);
            return refused(line);
        }
    }
    settings.batch = batchSettingsFrom(reading, held);

    // The recent files: a path is taken with its own line, so one whose title line is missing stays
    // (with its item hidden) and is written back; an item shows when its title is not empty.
    for (int e = 0; e < RecentFiles::kCount && good >= 22 + 2 * e; ++e)
        settings.recent.entries[std::size_t(e)] = {v.RecentPath[std::size_t(e)], v.RecentTitle[std::size_t(e)]};
    return good;
}

int readSettingsFile(Application& app)
{
    const QString path = settingsLocation(app.services().programFolder).readPath;
    Settings settings = app.settings();
    int applied = 0;
    QFile file;
    if (openRegularFile(file, path)) {
        // Lines that are not read keep the values held now: the defaults at start-up.
        applied = applyReading(settings, parseConfig(file.readAll(), storedSettings(settings)));
    }
    app.setSettings(settings);
    return applied;
}

bool writeSettingsFile(Application& app)
{
    const QString path = settingsLocation(app.services().programFolder).writePath;
    QDir().mkpath(QFileInfo(path).absolutePath()); // the user's configuration folder may be new
    return replaceFile(path, formatConfig(storedSettings(app.settings())));
}

} // namespace quirn
