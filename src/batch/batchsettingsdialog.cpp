// batchsettingsdialog.cpp — The batch settings dialog: output formats, clash policy, filter, quality and destination.
#include "batch/batchsettingsdialog.h"

#include <QCloseEvent>

#include <algorithm>
#include <utility>

#include "conversion/configfile.h"
#include "ui/windowstate.h"
#include "platform/files.h"
#include "effectoptions/brightnessoptionsdialog.h"
#include "effectoptions/optiondialog.h"
#include "effectoptions/edgeoptionsdialog.h"
#include "effectoptions/mosaicoptionsdialog.h"
#include "ui/services.h"

namespace quirn {

namespace {

constexpr int kMinQuality = 1;
constexpr int kMaxQuality = 100;

QComboBox* makeList(QWidget* parent, const QStringList& items, const QRect& place)
{
    auto* combo = new QComboBox(parent);
    combo->setEditable(false);
    combo->addItems(items);
    combo->setGeometry(place);
    return combo;
}

QLabel* makeLabel(const QString& text, QWidget* parent, const QRect& place)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    return label;
}

bool selectText(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return false;
    combo->setCurrentIndex(index);
    return true;
}

} // namespace

BatchSettingsDialog::BatchSettingsDialog(Services& services, DestinationFolderDialog& picker,
                                         const EffectOptionsDialogs& optionDialogs, QWidget* parent)
    : QWidget(parent), services_(services), picker_(picker), optionDialogs_(optionDialogs)
{
    setWindowTitle(QStringLiteral("一括変換設定"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(408, 458);
    createControls();
    connectControls();

    // Designed state: the default settings, the destination disabled, no options for "通常".
    overwriteButton->setChecked(true);
    qualitySlider->setValue(80);
    qualityLabel->setText(QStringLiteral("画質：80"));
    pngModeButtons[0]->setChecked(true);
    sameFolderButton->setChecked(true);
    destinationFolderEdit->setEnabled(false);
    browseButton->setEnabled(false);
    optionsButton->setEnabled(false);
}

BatchSettingsDialog::~BatchSettingsDialog() = default;

void BatchSettingsDialog::createControls()
{
    // Left column.
    existingFileFrame = new QGroupBox(QStringLiteral("同じファイルがある場合"), this);
    existingFileFrame->setGeometry(8, 6, 200, 88);
    overwriteButton = new QRadioButton(QStringLiteral("上書き保存する"), existingFileFrame);
    overwriteButton->setGeometry(12, 22, 180, 20);
    renameButton = new QRadioButton(QStringLiteral("名前を変えて保存する"), existingFileFrame);
    renameButton->setGeometry(12, 42, 180, 20);
    skipButton = new QRadioButton(QStringLiteral("保存しない"), existingFileFrame);
    skipButton->setGeometry(12, 62, 180, 20);

    otherFrame = new QGroupBox(QStringLiteral("その他"), this);
    otherFrame->setGeometry(8, 98, 200, 66);
    deleteSourceBox = new QCheckBox(QStringLiteral("元ファイルを削除する"), otherFrame);
    deleteSourceBox->setGeometry(12, 22, 184, 20);
    progressiveBox = new QCheckBox(QStringLiteral("プログレッシブタイプ（JPEG）"), otherFrame);
    progressiveBox->setGeometry(12, 42, 184, 20);

    filterFrame = new QGroupBox(QStringLiteral("フィルター"), this);
    filterFrame->setGeometry(8, 168, 200, 56);
    filterList = makeList(filterFrame, filter::all(), QRect(12, 22, 108, 24));
    optionsButton = new QPushButton(QStringLiteral("オプション"), filterFrame);
    optionsButton->setGeometry(124, 21, 68, 26);

    // Right column.
    formatFrame = new QGroupBox(QStringLiteral("保存形式"), this);
    formatFrame->setGeometry(216, 6, 184, 134);
    bmpLabel = makeLabel(QStringLiteral("BMP 　→"), formatFrame, QRect(12, 25, 64, 20));
    bmpTargetList = makeList(formatFrame, targetNames(SourceGroup::Bmp), QRect(80, 22, 92, 24));
    jpegLabel = makeLabel(QStringLiteral("JPEG　→"), formatFrame, QRect(12, 53, 64, 20));
    jpegTargetList = makeList(formatFrame, targetNames(SourceGroup::Jpeg), QRect(80, 50, 92, 24));
    pngLabel = makeLabel(QStringLiteral("PNG 　→"), formatFrame, QRect(12, 81, 64, 20));
    pngTargetList = makeList(formatFrame, targetNames(SourceGroup::Png), QRect(80, 78, 92, 24));
    otherLabel = makeLabel(QStringLiteral("その他→"), formatFrame, QRect(12, 109, 64, 20));
    otherTargetList = makeList(formatFrame, targetNames(SourceGroup::Other), QRect(80, 106, 92, 24));
    // Which sources "その他" routes, from the format table.
    QStringList others;
    for (const FormatRow& row : formatTable())
        if (row.group == SourceGroup::Other)
            others << row.name;
    otherTypesLabel = makeLabel(QStringLiteral("その他：") + others.join(QStringLiteral(" ")), this, QRect(220, 144, 180, 40));
    otherTypesLabel->setWordWrap(true);
    otherTypesLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    defaultsButton = new QPushButton(QStringLiteral("初期値"), this);
    defaultsButton->setGeometry(216, 190, 88, 30);
    closeButton = new QPushButton(QStringLiteral("閉じる"), this);
    closeButton->setGeometry(312, 190, 88, 30);

    // Full width.
    compressionFrame = new QGroupBox(QStringLiteral("圧縮品質"), this);
    compressionFrame->setGeometry(8, 230, 392, 134);
    jpegRowLabel = makeLabel(QStringLiteral("JPEG"), compressionFrame, QRect(12, 22, 40, 20));
    qualitySlider = new QScrollBar(Qt::Horizontal, compressionFrame);
    qualitySlider->setGeometry(56, 23, 236, 18);
    qualitySlider->setRange(kMinQuality, kMaxQuality);
    qualitySlider->setSingleStep(1);
    qualitySlider->setPageStep(10);
    qualityLabel = makeLabel(QString(), compressionFrame, QRect(302, 22, 82, 20));
    pngRowLabel = makeLabel(QStringLiteral("PNG"), compressionFrame, QRect(12, 50, 40, 20));
    pngModeButtons[1] = new QRadioButton(QStringLiteral("圧縮速度重視"), compressionFrame);
    pngModeButtons[1]->setGeometry(56, 50, 112, 20);
    pngModeButtons[0] = new QRadioButton(QStringLiteral("標準"), compressionFrame);
    pngModeButtons[0]->setGeometry(172, 50, 64, 20);
    pngModeButtons[2] = new QRadioButton(QStringLiteral("圧縮率重視"), compressionFrame);
    pngModeButtons[2]->setGeometry(240, 50, 112, 20);
    webpRowLabel = makeLabel(QStringLiteral("WebP"), compressionFrame, QRect(12, 78, 40, 20));
    webpLosslessBox = new QCheckBox(QStringLiteral("可逆圧縮（オフならJPEGの画質）"), compressionFrame);
    webpLosslessBox->setGeometry(56, 78, 320, 20);
    avifRowLabel = makeLabel(QStringLiteral("AVIF"), compressionFrame, QRect(12, 106, 40, 20));
    avifSpeedBox = new QSpinBox(compressionFrame);
    avifSpeedBox->setGeometry(56, 104, 56, 24);
    avifSpeedBox->setRange(kMinAvifSpeed, kMaxAvifSpeed);
    avifSpeedBox->setValue(kDefaultAvifSpeed);
    avifSpeedLabel = makeLabel(QStringLiteral("速度 0〜9（画質はJPEGと同じ）"), compressionFrame, QRect(118, 106, 268, 20));

    destinationFrame = new QGroupBox(QStringLiteral("保存先"), this);
    destinationFrame->setGeometry(8, 368, 392, 82);
    sameFolderButton = new QRadioButton(QStringLiteral("元ファイルと同じ場所に保存"), destinationFrame);
    sameFolderButton->setGeometry(12, 22, 192, 20);
    chosenFolderButton = new QRadioButton(QStringLiteral("場所を指定して保存"), destinationFrame);
    chosenFolderButton->setGeometry(212, 22, 170, 20);
    destinationFolderEdit = new QLineEdit(destinationFrame);
    destinationFolderEdit->setGeometry(12, 48, 306, 24);
    browseButton = new QPushButton(QStringLiteral("参照"), destinationFrame);
    browseButton->setGeometry(324, 47, 56, 26);
}

// Each control writes its setting into the value as it changes, then the dialog reacts.
void BatchSettingsDialog::connectControls()
{
    const std::pair<QRadioButton*, ExistingPolicy> policies[] = {{overwriteButton, ExistingPolicy::Overwrite},
                                                                 {renameButton, ExistingPolicy::Rename},
                                                                 {skipButton, ExistingPolicy::Skip}};
    for (const auto& entry : policies) {
        const ExistingPolicy policy = entry.second; // a copy: clang 14 cannot capture a structured binding
        connect(entry.first, &QRadioButton::toggled, this, [this, policy](bool on) {
            if (on)
                settings_.OnExisting = policy;
        });
    }
    connect(deleteSourceBox, &QCheckBox::toggled, this, [this](bool on) { settings_.DeleteSource = on; });
    connect(progressiveBox, &QCheckBox::toggled, this, [this](bool on) { settings_.Progressive = on; });

    // A list holds the texts it was filled with, in their order: the index picks the setting.
    const std::pair<QComboBox*, SourceGroup> lists[] = {{bmpTargetList, SourceGroup::Bmp},
                                                        {jpegTargetList, SourceGroup::Jpeg},
                                                        {pngTargetList, SourceGroup::Png},
                                                        {otherTargetList, SourceGroup::Other}};
    for (const auto& entry : lists) {
        const SourceGroup group = entry.second;
        connect(entry.first, &QComboBox::currentIndexChanged, this, [this, group](int index) {
            const std::vector<Target>& targets = targetsFor(group);
            if (index >= 0 && std::size_t(index) < targets.size())
                targetOf(settings_, group) = targets[std::size_t(index)];
        });
    }
    connect(webpLosslessBox, &QCheckBox::toggled, this, [this](bool on) { settings_.WebpLossless = on; });
    connect(avifSpeedBox, &QSpinBox::valueChanged, this, [this](int speed) { settings_.AvifSpeed = speed; });
    connect(filterList, &QComboBox::currentIndexChanged, this, [this](int index) {
        settings_.Filter = filter::all().value(index);
        filterChanged();
    });

    connect(qualitySlider, &QScrollBar::valueChanged, this, [this](int value) {
        settings_.Quality = value;
        qualityLabel->setText(QStringLiteral("画質：") + QString::number(value));
    });
    for (int level = 0; level < 3; ++level)
        connect(pngModeButtons[std::size_t(level)], &QRadioButton::toggled, this, [this, level](bool on) {
            if (on)
                settings_.PngLevel = level;
        });

    connect(sameFolderButton, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            settings_.SameFolder = true;
            destinationFolderEdit->setEnabled(false);
            browseButton->setEnabled(false);
        }
    });
    connect(chosenFolderButton, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            settings_.SameFolder = false;
            destinationFolderEdit->setEnabled(true);
            browseButton->setEnabled(true);
        }
    });
    connect(destinationFolderEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { settings_.DestFolder = text; });

    connect(browseButton, &QPushButton::clicked, this, &BatchSettingsDialog::chooseDestination);
    connect(closeButton, &QPushButton::clicked, this, &BatchSettingsDialog::closeDialog);
    connect(defaultsButton, &QPushButton::clicked, this, &BatchSettingsDialog::restoreDefaults);
    connect(optionsButton, &QPushButton::clicked, this, &BatchSettingsDialog::openFilterOptions);
}

void BatchSettingsDialog::open()
{
    batch_->setEnabled(false);
    showTopmost(this, centred_, services_.availableArea());
}

bool BatchSettingsDialog::accepts(const BatchSettings& s)
{
    for (SourceGroup group : {SourceGroup::Bmp, SourceGroup::Jpeg, SourceGroup::Png, SourceGroup::Other}) {
        const std::vector<Target>& offered = targetsFor(group);
        if (std::find(offered.begin(), offered.end(), targetOf(s, group)) == offered.end())
            return false;
    }
    return s.AvifSpeed >= kMinAvifSpeed && s.AvifSpeed <= kMaxAvifSpeed && s.Quality >= kMinQuality && s.Quality <= kMaxQuality && s.PngLevel >= 0 && s.PngLevel <= 2
           && filter::all().contains(s.Filter);
}

bool BatchSettingsDialog::setSettings(const BatchSettings& s)
{
    setOnExisting(s.OnExisting);
    if (!setBmpTo(targetName(s.BmpTo)) || !setJpegTo(targetName(s.JpegTo)) || !setPngTo(targetName(s.PngTo))
        || !setOtherTo(targetName(s.OtherTo)))
        return false;
    setDeleteSource(s.DeleteSource);
    if (!setQuality(s.Quality))
        return false;
    setProgressive(s.Progressive);
    if (!setPngLevel(s.PngLevel))
        return false;
    webpLosslessBox->setChecked(s.WebpLossless);
    if (s.AvifSpeed < kMinAvifSpeed || s.AvifSpeed > kMaxAvifSpeed)
        return false;
    avifSpeedBox->setValue(s.AvifSpeed);
    setSameFolder(s.SameFolder);
    setDestFolder(s.DestFolder);
    return setFilter(s.Filter);
}

void BatchSettingsDialog::setStartupDefaults(const QString& programFolder)
{
    BatchSettings s = settings_;
    const BatchSettings defaults;
    s.BmpTo = defaults.BmpTo;
    s.JpegTo = defaults.JpegTo;
    s.PngTo = defaults.PngTo;
    s.OtherTo = defaults.OtherTo;
    s.Filter = filter::None;
    s.DestFolder = inFolder(programFolder, QStringLiteral("savepic"));
    setSettings(s);
}

bool BatchSettingsDialog::setBmpTo(const QString& text) { return selectText(bmpTargetList, text); }
bool BatchSettingsDialog::setJpegTo(const QString& text) { return selectText(jpegTargetList, text); }
bool BatchSettingsDialog::setPngTo(const QString& text) { return selectText(pngTargetList, text); }
bool BatchSettingsDialog::setOtherTo(const QString& text) { return selectText(otherTargetList, text); }
bool BatchSettingsDialog::setFilter(const QString& name) { return selectText(filterList, name); }

void BatchSettingsDialog::setOnExisting(ExistingPolicy policy)
{
    switch (policy) {
    case ExistingPolicy::Overwrite: overwriteButton->setChecked(true); break;
    case ExistingPolicy::Rename: renameButton->setChecked(true); break;
    case ExistingPolicy::Skip: skipButton->setChecked(true); break;
    }
}

void BatchSettingsDialog::setDeleteSource(bool on) { deleteSourceBox->setChecked(on); }
void BatchSettingsDialog::setProgressive(bool on) { progressiveBox->setChecked(on); }

bool BatchSettingsDialog::setQuality(int quality)
{
    if (quality < kMinQuality || quality > kMaxQuality)
        return false;
    qualitySlider->setValue(quality);
    return true;
}

bool BatchSettingsDialog::setPngLevel(int level)
{
    if (level < 0 || level > 2)
        return false;
    pngModeButtons[std::size_t(level)]->setChecked(true);
    return true;
}

void BatchSettingsDialog::setSameFolder(bool same)
{
    (same ? sameFolderButton : chosenFolderButton)->setChecked(true);
}

void BatchSettingsDialog::setDestFolder(const QString& folder)
{
    destinationFolderEdit->setText(folder);
}

void BatchSettingsDialog::filterChanged()
{
    const QString& name = settings_.Filter;
    optionsButton->setEnabled(name == filter::Mosaic || name == filter::Edge || name == filter::Bright);
}

void BatchSettingsDialog::chooseDestination()
{
    setEnabled(false);
    const QString folder = settings_.DestFolder;
    // A text naming no folder leaves the picker where it was last.
    if (!folder.isEmpty() && folderExists(folder))
        picker_.folderTree->setPath(folder);
    picker_.open();
}

void BatchSettingsDialog::closeDialog()
{
    const QString folder = settings_.DestFolder;
    if (!settings_.SameFolder && (folder.isEmpty() || !folderExists(folder))) {
        services_.prompts->message(this, QStringLiteral("フォルダ\"") + folder + QStringLiteral("\"は存在しません。"),
                                   Icon::Warning, Buttons::Ok, QStringLiteral("エラー"));
        return;
    }
    hide();
    setTopmost(this, false);
    QWidget* batch = batch_;
    batch->setEnabled(true);
    batch->show();
    batch->activateWindow();
}

void BatchSettingsDialog::restoreDefaults()
{
    BatchSettings defaults;
    defaults.DestFolder = settings_.DestFolder;
    setSettings(defaults);
}

void BatchSettingsDialog::openFilterOptions()
{
    const QString& name = settings_.Filter;
    if (name == filter::Mosaic)
        openOptionDialog(optionDialogs_.mosaic);
    else if (name == filter::Edge)
        openOptionDialog(optionDialogs_.edge);
    else if (name == filter::Bright)
        openOptionDialog(optionDialogs_.brightness);
}

// The option dialog takes its batch layout (OK moved, Cancel hidden, topmost) and disables this
// dialog; closing it brings this dialog back.
void BatchSettingsDialog::openOptionDialog(OptionDialog* dialog)
{
    if (dialog)
        dialog->openForBatch(this);
}

void BatchSettingsDialog::returnFromDialog()
{
    setEnabled(true);
    show();
    raise();
    activateWindow();
}

void BatchSettingsDialog::closeEvent(QCloseEvent* event)
{
    // The dialog lives for the whole run: its close box runs "閉じる".
    event->ignore();
    if (isVisible() && isEnabled())
        closeDialog();
}

DestinationFolderDialog* BatchSettingsDialog::picker() const
{
    return &picker_;
}

} // namespace quirn
