// savedialog.cpp — The save dialog: writes the main picture in any format the format table has a writer for.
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

#include <algorithm>
#include <exception>
#include <iterator>
#include <utility>

#include "conversion/formats.h"
#include "imagefiles/jpegturn.h"
#include "imagefiles/picturewriter.h"
#include "platform/files.h"
#include "viewer/mainwindow.h"
#include "ui/services.h"
#include "ui/windowstate.h"

namespace quirn {

std::vector<PictureFormat> saveFormats()
{
    std::vector<PictureFormat> formats;
    for (const FormatRow& row : formatTable())
        if (row.writer != Writer::None)
            formats.push_back(row.format);
    return formats;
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
    int y = 24;
    for (const PictureFormat format : saveFormats()) {
        formatButtons_.emplace_back(format, formatButton(formatRow(format).name, y));
        y += 26;
    }
    formatButtons_.front().second->setChecked(true);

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
    optionsCaption_->setObjectName(QStringLiteral("optionsCaption"));
    optionsCaption_->setAutoFillBackground(false);
    progressiveBox_ = new QCheckBox(tr("プログレッシブタイプ"), this);
    progressiveBox_->setGeometry(130, 210, 182, 22);
    // The writers' own choices, side by side where JPEG shows progressive: captions and widths by the
    // choice's key; a choice not listed shows its option's name.
    const struct {
        const char* key;
        const char* caption; // a switch's
        const char* prefix;  // a number's
        const char* toolTip;
        int width;
    } looks[] = {{"webpLossless", QT_TR_NOOP("可逆圧縮"), nullptr, nullptr, 182},
                 {"avifSpeed", nullptr, QT_TR_NOOP("速度 "), QT_TR_NOOP("0 は遅く小さく、9 は速く大きく"), 100},
                 {"jxlLossless", QT_TR_NOOP("可逆圧縮"), nullptr, nullptr, 84},
                 {"jxlEffort", nullptr, QT_TR_NOOP("手間 "), QT_TR_NOOP("1 は速く大きく、9 は遅く小さく"), 92}};
    for (const FormatRow& row : formatTable()) {
        int x = 130;
        for (const FormatOption& option : row.options) {
            QWidget* control = choices_.add(row.format, option, this);
            const auto* look = std::find_if(std::begin(looks), std::end(looks),
                                            [&option](const auto& l) { return option.key == QLatin1String(l.key); });
            const bool listed = look != std::end(looks);
            if (auto* box = qobject_cast<QCheckBox*>(control))
                box->setText(listed && look->caption ? tr(look->caption) : option.flag);
            else if (auto* box = qobject_cast<QSpinBox*>(control))
                box->setPrefix(listed && look->prefix ? tr(look->prefix) : option.flag + QLatin1Char(' '));
            if (listed && look->toolTip)
                control->setToolTip(tr(look->toolTip));
            const int width = listed ? look->width : control->sizeHint().width();
            if (option.onOff)
                control->setGeometry(x, 210, width, 22);
            else
                control->setGeometry(x, 209, width, 24);
            x += width + 2;
        }
    }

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

    losslessLabel_ = new QLabel(tr("劣化なしで保存（回転と反転だけのため）"), this);
    losslessLabel_->setObjectName(QStringLiteral("losslessLabel"));
    losslessLabel_->setGeometry(14, 210, 292, 22);
    losslessLabel_->hide();

    // The dialog opens on BMP, which has no options.
    for (QWidget* w : {static_cast<QWidget*>(optionsCaption_), static_cast<QWidget*>(progressiveBox_),
                       static_cast<QWidget*>(qualitySlider_)})
        w->hide();
    for (const ChoiceControls::Control& control : choices_.controls())
        control.widget->hide();
    for (QRadioButton* b : pngModeButtons_)
        b->hide();
}

void SaveDialog::connectControls()
{
    // Handlers run on every selection, by the user or from code, as the settings file relies on.
    for (const auto& entry : formatButtons_) {
        const PictureFormat format = entry.first; // a copy: clang 14 cannot capture a structured binding
        connect(entry.second, &QRadioButton::toggled, this, [this, format](bool on) {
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
    // Whether a JPEG save can move the opened file's blocks, as the picture stands now.
    jpegTurn_ = mainWindow_ ? mainWindow_->jpegTurnSinceOpened() : std::nullopt;
    turnKeepsEveryPixel_ = jpegTurn_ && jpegTurnKeepsEveryPixel(jpegTurn_->jpeg, jpegTurn_->orientation);
    showOptions(writtenFormat_);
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
    options.Format = writtenFormat_; // with no button selected, the format the writer would use
    for (const auto& [format, button] : formatButtons_)
        if (button->isChecked())
            options.Format = format;
    options.Quality = qualitySlider_->value();
    options.Progressive = progressiveBox_->isChecked();
    options.Choices = choices_.read();
    options.PngLevel = pngLevel_;
    return options;
}

bool SaveDialog::setSaveOptions(const SaveOptions& options)
{
    if (options.Quality < qualitySlider_->minimum() || options.Quality > qualitySlider_->maximum()
        || options.PngLevel < 0 || options.PngLevel >= SaveOptions::kPngLevels || !ChoiceControls::accepts(options.Choices)
        || !buttonOf(options.Format))
        return false;
    setQuality(options.Quality);
    setProgressive(options.Progressive);
    choices_.show(options.Choices);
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

QRadioButton* SaveDialog::buttonOf(PictureFormat format) const
{
    for (const auto& [buttonFormat, button] : formatButtons_)
        if (buttonFormat == format)
            return button;
    return nullptr;
}

void SaveDialog::setFormatButton(PictureFormat format, bool selected)
{
    QRadioButton* button = buttonOf(format);
    if (!button) // a format without a writer has no button
        return;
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

// Each format shows its own options under the caption: those whose writer takes the quality show it, with
// their switches beside the caption, PNG its modes.
void SaveDialog::showOptions(PictureFormat format)
{
    // A JPEG whose blocks are moved takes no quality: the label says so in the options' place.
    const bool lossless = format == PictureFormat::Jpeg && jpegTurn_ && turnKeepsEveryPixel_;
    losslessLabel_->setVisible(lossless);
    optionsCaption_->setVisible(!lossless && (formatRow(format).quality || format == PictureFormat::Png));
    qualitySlider_->setVisible(!lossless && formatRow(format).quality);
    progressiveBox_->setVisible(!lossless && format == PictureFormat::Jpeg);
    for (const ChoiceControls::Control& control : choices_.controls())
        control.widget->setVisible(control.format == format);
    for (QRadioButton* b : pngModeButtons_)
        b->setVisible(format == PictureFormat::Png);
}

QString SaveDialog::qualityCaption() const
{
    return tr("画質：%1").arg(qualitySlider_->value());
}

void SaveDialog::formatChosen(PictureFormat format)
{
    writtenFormat_ = format;
    const FormatRow& row = formatRow(format);
    if (row.quality)
        optionsCaption_->setText(qualityCaption());
    else if (format == PictureFormat::Png)
        optionsCaption_->setText(tr("圧縮方法"));
    // The file dialog's filter calls BMP by its long name.
    const QString filterName = format == PictureFormat::Bmp ? QStringLiteral("BitMap") : row.name;
    extension_ = row.extensions.front();
    fileFilter_ = filterName + QStringLiteral("|*") + extension_;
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

    // A JPEG turned or mirrored since it was opened keeps its coded blocks; one not whole in blocks
    // where the turn moves them loses its edge blocks only when the user agrees.
    std::optional<TurnedJpeg> turned;
    if (writtenFormat_ == PictureFormat::Jpeg && jpegTurn_) {
        PartialBlocks partial = PartialBlocks::Refuse;
        if (!turnKeepsEveryPixel_) {
            QGuiApplication::restoreOverrideCursor();
            const Answer answer = services_.prompts->message(
                this,
                tr("画像の幅か高さがJPEGのブロック（8または16ピクセル）の倍数でないため、このままでは劣化なしで回転できません。\n"
                   "端の数ピクセルを切り取って劣化なしで保存しますか？\n"
                   "「いいえ」では画質 %1 で圧縮し直して保存します。")
                    .arg(qualitySlider_->value()),
                Icon::Question, Buttons::YesNoCancel, tr("確認"));
            if (answer == Answer::Cancel)
                return false;
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            partial = answer == Answer::Yes ? PartialBlocks::Trim : partial;
        }
        if (turnKeepsEveryPixel_ || partial == PartialBlocks::Trim)
            turned = turnJpegLosslessly(jpegTurn_->jpeg, jpegTurn_->orientation, partial);
    }

    WriteStatus status = WriteStatus::failed(WriteCode::WriteFailed);
    try {
        if (turned) {
            status = writeFileBytes(path, turned->bytes.constData(), turned->bytes.size());
        } else if (MainWindow* main = mainWindow_) {
            WriteOptions options;
            options.quality = qualitySlider_->value();
            options.progressive = progressiveBox_->isChecked();
            options.optimiseJpeg = true; // one picture at a time: the smallest file is worth its memory
            options.pngMode = pngLevel_;
            static_cast<EncoderChoices&>(options) = choices_.read();
            const std::unique_ptr<PictureWriter> writer = newPictureWriter(formatRow(writtenFormat_).writer);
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
