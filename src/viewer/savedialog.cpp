// savedialog.cpp — The save dialog: writes the main picture as BMP, JPEG, PNG, WebP, AVIF or JPEG XL.
#include "viewer/savedialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>

#include <exception>
#include <utility>

#include "conversion/formats.h"
#include "imagefiles/picturewriter.h"
#include "platform/files.h"
#include "viewer/mainwindow.h"
#include "ui/services.h"
#include "ui/windowstate.h"

namespace quirn {

namespace {

// The format table's writer for a format button.
Writer writerFor(SaveFormat format)
{
    return formatRow(pictureFormatOf(format)).writer;
}

} // namespace

PictureFormat pictureFormatOf(SaveFormat format)
{
    switch (format) {
    case SaveFormat::JPEG: return PictureFormat::Jpeg;
    case SaveFormat::PNG: return PictureFormat::Png;
    case SaveFormat::WebP: return PictureFormat::WebP;
    case SaveFormat::AVIF: return PictureFormat::Avif;
    case SaveFormat::JXL: return PictureFormat::Jxl;
    case SaveFormat::BMP: break;
    }
    return PictureFormat::Bmp;
}

QString withSaveExtension(const QString& path, const QString& ext)
{
    // Longer picture extensions (".jpeg", ".webp", ".tiff"): one of the chosen format stays, another is
    // replaced. Four-character ones keep the rule below.
    const FormatRow* given = formatOfName(path);
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (given && path.size() - dot != 4)
        return given == formatOfName(ext) ? path : path.left(dot) + ext;
    const qsizetype n = path.size();
    if (n < 4 || path[n - 4] != QLatin1Char('.'))
        return path + ext;
    if (path.right(4) != ext)
        return path.left(n - 4) + ext;
    return path;
}

SaveDialog::SaveDialog(Services& services, QWidget* parent) : QWidget(parent), services_(services)
{
    // A fixed tool window with a close box only.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(tr("保存"));
    setFixedSize(320, 268);
    createControls();
    connectControls();
}

void SaveDialog::createControls()
{
    formatGroup_ = new QGroupBox(tr("保存形式"), this);
    formatGroup_->setGeometry(8, 6, 172, 184);
    auto formatButton = [this](const QString& caption, int y) {
        auto* button = new QRadioButton(caption, formatGroup_);
        button->setToolTip(caption);
        button->setGeometry(14, y, 140, 22);
        return button;
    };
    bmpButton_ = formatButton(QStringLiteral("BMP"), 24);
    jpegButton_ = formatButton(QStringLiteral("JPEG"), 50);
    pngButton_ = formatButton(QStringLiteral("PNG"), 76);
    webpButton_ = formatButton(QStringLiteral("WebP"), 102);
    avifButton_ = formatButton(QStringLiteral("AVIF"), 128);
    jxlButton_ = formatButton(QStringLiteral("JPEG XL"), 154);
    bmpButton_->setChecked(true);

    saveButton_ = new QPushButton(tr("保存"), this);
    saveButton_->setGeometry(196, 14, 112, 30);
    saveButton_->setDefault(true);
    cancelButton_ = new QPushButton(tr("キャンセル"), this);
    cancelButton_->setGeometry(196, 52, 112, 30);

    // The separator: a shadow line over a highlight line.
    auto line = [this](int y, QPalette::ColorRole role) {
        auto* frame = new QFrame(this);
        frame->setGeometry(8, y, 304, 1);
        QPalette pal = frame->palette();
        pal.setColor(QPalette::Window, palette().color(role));
        frame->setPalette(pal);
        frame->setAutoFillBackground(true);
        return frame;
    };
    lineShadow_ = line(198, QPalette::Dark);
    lineHighlight_ = line(199, QPalette::Light);

    optionsCaption_ = new QLabel(tr("画質：%1").arg(80), this);
    optionsCaption_->setGeometry(14, 210, 110, 22);
    optionsCaption_->setAutoFillBackground(false);
    progressiveBox_ = new QCheckBox(tr("プログレッシブタイプ"), this);
    progressiveBox_->setGeometry(130, 210, 182, 22);
    webpLosslessBox_ = new QCheckBox(tr("可逆圧縮"), this);
    webpLosslessBox_->setGeometry(130, 210, 182, 22);
    webpLosslessBox_->setObjectName(QStringLiteral("webpLosslessBox"));
    avifSpeedBox_ = new QSpinBox(this);
    avifSpeedBox_->setGeometry(130, 209, 100, 24);
    avifSpeedBox_->setObjectName(QStringLiteral("avifSpeedBox"));
    avifSpeedBox_->setPrefix(tr("速度 "));
    avifSpeedBox_->setRange(kMinAvifSpeed, kMaxAvifSpeed);
    avifSpeedBox_->setValue(kDefaultAvifSpeed);
    avifSpeedBox_->setToolTip(tr("0 は遅く小さく、9 は速く大きく"));
    jxlLosslessBox_ = new QCheckBox(tr("可逆圧縮"), this);
    jxlLosslessBox_->setGeometry(130, 210, 84, 22);
    jxlLosslessBox_->setObjectName(QStringLiteral("jxlLosslessBox"));
    jxlEffortBox_ = new QSpinBox(this);
    jxlEffortBox_->setGeometry(216, 209, 92, 24);
    jxlEffortBox_->setObjectName(QStringLiteral("jxlEffortBox"));
    jxlEffortBox_->setPrefix(tr("手間 "));
    jxlEffortBox_->setRange(kMinJxlEffort, kMaxJxlEffort);
    jxlEffortBox_->setValue(kDefaultJxlEffort);
    jxlEffortBox_->setToolTip(tr("1 は速く大きく、9 は遅く小さく"));

    qualitySlider_ = new QScrollBar(Qt::Horizontal, this);
    qualitySlider_->setGeometry(14, 238, 292, 18);
    qualitySlider_->setRange(SaveOptions::kMinQuality, SaveOptions::kMaxQuality);
    qualitySlider_->setSingleStep(1);
    qualitySlider_->setPageStep(10);
    qualitySlider_->setValue(80);

    // The PNG modes share the scroll bar's place; left to right: 速度重視 (1), 標準 (0), 圧縮率重視 (2).
    pngModeGroup_ = new QButtonGroup(this);
    const struct {
        int level;
        const char* caption;
        QRect geometry;
    } modes[] = {{1, QT_TR_NOOP("速度重視"), QRect(14, 236, 96, 22)},
                 {0, QT_TR_NOOP("標準"), QRect(116, 236, 70, 22)},
                 {2, QT_TR_NOOP("圧縮率重視"), QRect(192, 236, 118, 22)}};
    for (const auto& mode : modes) {
        auto* button = new QRadioButton(tr(mode.caption), this);
        button->setGeometry(mode.geometry);
        pngModeGroup_->addButton(button, mode.level);
        pngModeButtons_[std::size_t(mode.level)] = button;
    }
    pngModeButtons_[0]->setChecked(true);

    // The dialog opens on BMP, which has no options.
    for (QWidget* w : {static_cast<QWidget*>(optionsCaption_), static_cast<QWidget*>(progressiveBox_),
                       static_cast<QWidget*>(qualitySlider_), static_cast<QWidget*>(webpLosslessBox_),
                       static_cast<QWidget*>(avifSpeedBox_), static_cast<QWidget*>(jxlLosslessBox_),
                       static_cast<QWidget*>(jxlEffortBox_)})
        w->hide();
    for (QRadioButton* b : pngModeButtons_)
        b->hide();
}

void SaveDialog::connectControls()
{
    // Handlers run on every selection, by the user or from code, as the settings file relies on.
    const std::pair<QRadioButton*, SaveFormat> formats[] = {
        {bmpButton_, SaveFormat::BMP}, {jpegButton_, SaveFormat::JPEG}, {pngButton_, SaveFormat::PNG},
        {webpButton_, SaveFormat::WebP}, {avifButton_, SaveFormat::AVIF}, {jxlButton_, SaveFormat::JXL}};
    for (const auto& entry : formats) {
        const SaveFormat format = entry.second; // a copy: clang 14 cannot capture a structured binding
        connect(entry.first, &QRadioButton::toggled, this, [this, format](bool on) {
            if (on)
                formatChosen(format);
        });
    }
    for (int level = 0; level < SaveOptions::kPngLevels; ++level)
        connect(pngModeButtons_[std::size_t(level)], &QRadioButton::toggled, this, [this, level](bool on) {
            if (on)
                pngModeChosen(level);
        });
    connect(qualitySlider_, &QScrollBar::valueChanged, this, [this] { qualityChanged(); });
    connect(saveButton_, &QPushButton::clicked, this, [this] { chooseNameAndSave(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancel(); });
}

void SaveDialog::openFromMainWindow()
{
    if (MainWindow* main = mainWindow_)
        main->setEnabled(false);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (!placed_) {
        // Centred on the screen the first time; later openings keep where the user left it.
        centreOnScreen(this, services_);
        placed_ = true;
    }
    show();
    activateWindow();
}

void SaveDialog::closeDialog()
{
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    hide();
    if (MainWindow* main = mainWindow_) {
        main->setEnabled(true);
        main->show();
    }
}

void SaveDialog::closeEvent(QCloseEvent* event)
{
    // The close box never unloads the dialog: it acts as "キャンセル".
    event->ignore();
    cancel();
}

SaveOptions SaveDialog::saveOptions() const
{
    SaveOptions options;
    if (bmpButton_->isChecked())
        options.Format = SaveFormat::BMP;
    else if (jpegButton_->isChecked())
        options.Format = SaveFormat::JPEG;
    else if (pngButton_->isChecked())
        options.Format = SaveFormat::PNG;
    else if (webpButton_->isChecked())
        options.Format = SaveFormat::WebP;
    else if (avifButton_->isChecked())
        options.Format = SaveFormat::AVIF;
    else if (jxlButton_->isChecked())
        options.Format = SaveFormat::JXL;
    else // no button selected: the format the writer would use
        options.Format = writtenFormat_;
    options.Quality = qualitySlider_->value();
    options.Progressive = progressiveBox_->isChecked();
    options.Choices.webpLossless = webpLosslessBox_->isChecked();
    options.Choices.avifSpeed = avifSpeedBox_->value();
    options.Choices.jxlLossless = jxlLosslessBox_->isChecked();
    options.Choices.jxlEffort = jxlEffortBox_->value();
    options.PngLevel = pngLevel_;
    return options;
}

bool SaveDialog::setSaveOptions(const SaveOptions& options)
{
    if (options.Quality < qualitySlider_->minimum() || options.Quality > qualitySlider_->maximum()
        || options.PngLevel < 0 || options.PngLevel >= SaveOptions::kPngLevels || options.Choices.avifSpeed < kMinAvifSpeed
        || options.Choices.avifSpeed > kMaxAvifSpeed || options.Choices.jxlEffort < kMinJxlEffort || options.Choices.jxlEffort > kMaxJxlEffort)
        return false;
    setQuality(options.Quality);
    setProgressive(options.Progressive);
    setWebpLossless(options.Choices.webpLossless);
    setAvifSpeed(options.Choices.avifSpeed);
    setJxlLossless(options.Choices.jxlLossless);
    setJxlEffort(options.Choices.jxlEffort);
    setFormatButton(options.Format, true);
    selectPngLevel(options.PngLevel);
    return true;
}

bool SaveDialog::setQuality(int value)
{
    if (value < qualitySlider_->minimum() || value > qualitySlider_->maximum())
        return false;
    qualitySlider_->setValue(value);
    return true;
}

void SaveDialog::setProgressive(bool on)
{
    progressiveBox_->setChecked(on);
}

void SaveDialog::setWebpLossless(bool on)
{
    webpLosslessBox_->setChecked(on);
}

bool SaveDialog::setAvifSpeed(int speed)
{
    if (speed < kMinAvifSpeed || speed > kMaxAvifSpeed)
        return false;
    avifSpeedBox_->setValue(speed);
    return true;
}

void SaveDialog::setJxlLossless(bool on)
{
    jxlLosslessBox_->setChecked(on);
}

bool SaveDialog::setJxlEffort(int effort)
{
    if (effort < kMinJxlEffort || effort > kMaxJxlEffort)
        return false;
    jxlEffortBox_->setValue(effort);
    return true;
}

void SaveDialog::setFormatButton(SaveFormat format, bool selected)
{
    QRadioButton* button = format == SaveFormat::JPEG   ? jpegButton_
                           : format == SaveFormat::PNG  ? pngButton_
                           : format == SaveFormat::WebP ? webpButton_
                           : format == SaveFormat::AVIF ? avifButton_
                           : format == SaveFormat::JXL  ? jxlButton_
                                                        : bmpButton_;
    if (selected) {
        // Selecting the button already selected runs its handler too, so a quality set meanwhile
        // cannot leave its caption over the PNG options.
        if (!button->isChecked())
            button->setChecked(true);
        else
            formatChosen(format);
        return;
    }
    if (!button->isChecked())
        return;
    // An exclusive button cannot be unchecked directly; the group is left with none selected.
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(true);
}

bool SaveDialog::selectPngLevel(int level)
{
    if (level < 0 || level >= SaveOptions::kPngLevels)
        return false;
    QRadioButton* button = pngModeButtons_[std::size_t(level)];
    if (button->isChecked())
        pngModeChosen(level);
    else
        button->setChecked(true);
    return true;
}

// Each format shows its own options under the caption: JPEG, WebP, AVIF and JPEG XL the quality with
// their switches beside the caption, PNG its modes.
void SaveDialog::showOptions(SaveFormat format)
{
    const bool quality = format == SaveFormat::JPEG || format == SaveFormat::WebP || format == SaveFormat::AVIF
                         || format == SaveFormat::JXL;
    qualitySlider_->setVisible(quality);
    progressiveBox_->setVisible(format == SaveFormat::JPEG);
    webpLosslessBox_->setVisible(format == SaveFormat::WebP);
    avifSpeedBox_->setVisible(format == SaveFormat::AVIF);
    jxlLosslessBox_->setVisible(format == SaveFormat::JXL);
    jxlEffortBox_->setVisible(format == SaveFormat::JXL);
    for (QRadioButton* b : pngModeButtons_)
        b->setVisible(format == SaveFormat::PNG);
}

QString SaveDialog::qualityCaption() const
{
    return tr("画質：%1").arg(qualitySlider_->value());
}

void SaveDialog::formatChosen(SaveFormat format)
{
    writtenFormat_ = format;
    switch (format) {
    case SaveFormat::BMP:
        optionsCaption_->hide();
        fileFilter_ = QStringLiteral("BitMap|*.bmp");
        extension_ = QStringLiteral(".bmp");
        break;
    case SaveFormat::JPEG:
        optionsCaption_->setText(qualityCaption());
        optionsCaption_->show();
        fileFilter_ = QStringLiteral("JPEG|*.jpg");
        extension_ = QStringLiteral(".jpg");
        break;
    case SaveFormat::PNG:
        optionsCaption_->setText(tr("圧縮方法"));
        optionsCaption_->show();
        fileFilter_ = QStringLiteral("PNG|*.png");
        extension_ = QStringLiteral(".png");
        break;
    case SaveFormat::WebP:
        optionsCaption_->setText(qualityCaption());
        optionsCaption_->show();
        fileFilter_ = QStringLiteral("WebP|*.webp");
        extension_ = QStringLiteral(".webp");
        break;
    case SaveFormat::AVIF:
        optionsCaption_->setText(qualityCaption());
        optionsCaption_->show();
        fileFilter_ = QStringLiteral("AVIF|*.avif");
        extension_ = QStringLiteral(".avif");
        break;
    case SaveFormat::JXL:
        optionsCaption_->setText(qualityCaption());
        optionsCaption_->show();
        fileFilter_ = QStringLiteral("JPEG XL|*.jxl");
        extension_ = QStringLiteral(".jxl");
        break;
    }
    showOptions(format);
}

void SaveDialog::pngModeChosen(int level)
{
    pngLevel_ = level;
}

void SaveDialog::qualityChanged()
{
    optionsCaption_->setText(qualityCaption());
}

void SaveDialog::chooseNameAndSave()
{
    FileDialogRequest request;
    request.title = tr("画像の保存");
    request.filter = fileFilter_;
    request.initialPath = fileName_;
    const std::optional<FileDialogResult> chosen = services_.prompts->saveFile(this, request);
    if (!chosen || chosen->path.isEmpty())
        return;

    const QString name = withSaveExtension(chosen->path, extension_);
    fileName_ = name;
    if (fileExists(name)) {
        const Answer answer = services_.prompts->message(
            this, tr("「%1」は既に存在します。上書きしますか？").arg(name), Icon::Question, Buttons::YesNo, tr("確認"));
        if (answer != Answer::Yes)
            return;
    }
    saveTo(name);
}

void SaveDialog::cancel()
{
    closeDialog();
}

bool SaveDialog::saveTo(const QString& path)
{
    // The hourglass shows before a long write.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::processEvents();

    WriteStatus status = WriteStatus::failed(WriteCode::WriteFailed);
    try {
        if (MainWindow* main = mainWindow_) {
            WriteOptions options;
            options.quality = qualitySlider_->value();
            options.progressive = progressiveBox_->isChecked();
            options.optimiseJpeg = true; // one picture at a time: the smallest file is worth its memory
            options.pngMode = pngLevel_;
            options.webpLossless = webpLosslessBox_->isChecked();
            options.avifSpeed = avifSpeedBox_->value();
            options.jxlLossless = jxlLosslessBox_->isChecked();
            options.jxlEffort = jxlEffortBox_->value();
            const std::unique_ptr<PictureWriter> writer = newPictureWriter(writerFor(writtenFormat_));
            status = writeWholePicture(*writer, main->picture().constImage(), path, options);
        }
    } catch (const std::exception&) {
        status = WriteStatus::failed(WriteCode::NoMemory); // out of memory while encoding: nothing was written
    }
    const bool written = status.ok();

    if (written) {
        closeDialog();
        QGuiApplication::restoreOverrideCursor();
        return true;
    }
    // Every writer goes through a temporary file, so an existing file at `path` is still the old one.
    QGuiApplication::restoreOverrideCursor();
    // The reason, where the writer knows one ("disk full", "permission denied", "too large (W × H)").
    const QString why = writeStatusText(status);
    services_.prompts->message(this,
                               why.isEmpty() ? tr("「%1」を保存できませんでした。").arg(path)
                                             : tr("「%1」を保存できませんでした（%2）。").arg(path, why),
                               Icon::Warning, Buttons::Ok, tr("エラー"));
    return false;
}

} // namespace quirn
