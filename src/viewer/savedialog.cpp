// savedialog.cpp — The save dialog: writes the main picture as BMP, JPEG or PNG.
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

#include <exception>
#include <utility>

#include "imagefiles/codeclibrary.h"
#include "imagefiles/picturefiles.h"
#include "platform/files.h"
#include "viewer/mainwindow.h"
#include "ui/services.h"
#include "ui/windowstate.h"

namespace quirn {

QString withSaveExtension(const QString& path, const QString& ext)
{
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
    setWindowTitle(QStringLiteral("保存"));
    setFixedSize(320, 190);
    createControls();
    connectControls();
}

void SaveDialog::createControls()
{
    formatGroup_ = new QGroupBox(QStringLiteral("保存形式"), this);
    formatGroup_->setGeometry(8, 6, 172, 106);
    auto formatButton = [this](const QString& caption, int y) {
        auto* button = new QRadioButton(caption, formatGroup_);
        button->setToolTip(caption);
        button->setGeometry(14, y, 140, 22);
        return button;
    };
    bmpButton_ = formatButton(QStringLiteral("BMP"), 24);
    jpegButton_ = formatButton(QStringLiteral("JPEG"), 50);
    pngButton_ = formatButton(QStringLiteral("PNG"), 76);
    bmpButton_->setChecked(true);

    saveButton_ = new QPushButton(QStringLiteral("保存"), this);
    saveButton_->setGeometry(196, 14, 112, 30);
    saveButton_->setDefault(true);
    cancelButton_ = new QPushButton(QStringLiteral("キャンセル"), this);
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
    lineShadow_ = line(120, QPalette::Dark);
    lineHighlight_ = line(121, QPalette::Light);

    optionsCaption_ = new QLabel(QStringLiteral("画質：80"), this);
    optionsCaption_->setGeometry(14, 132, 110, 22);
    optionsCaption_->setAutoFillBackground(false);
    progressiveBox_ = new QCheckBox(QStringLiteral("プログレッシブタイプ"), this);
    progressiveBox_->setGeometry(130, 132, 182, 22);

    qualitySlider_ = new QScrollBar(Qt::Horizontal, this);
    qualitySlider_->setGeometry(14, 160, 292, 18);
    qualitySlider_->setRange(SaveOptions::kMinQuality, SaveOptions::kMaxQuality);
    qualitySlider_->setSingleStep(1);
    qualitySlider_->setPageStep(10);
    qualitySlider_->setValue(80);

    // The PNG modes share the scroll bar's place; left to right: 速度重視 (1), 標準 (0), 圧縮率重視 (2).
    pngModeGroup_ = new QButtonGroup(this);
    const struct {
        int level;
        const char16_t* caption;
        QRect geometry;
    } modes[] = {{1, u"速度重視", QRect(14, 158, 96, 22)},
                 {0, u"標準", QRect(116, 158, 70, 22)},
                 {2, u"圧縮率重視", QRect(192, 158, 118, 22)}};
    for (const auto& mode : modes) {
        auto* button = new QRadioButton(QString::fromUtf16(mode.caption), this);
        button->setGeometry(mode.geometry);
        pngModeGroup_->addButton(button, mode.level);
        pngModeButtons_[std::size_t(mode.level)] = button;
    }
    pngModeButtons_[0]->setChecked(true);

    // The dialog opens on BMP, which has no options.
    for (QWidget* w : {static_cast<QWidget*>(optionsCaption_), static_cast<QWidget*>(progressiveBox_),
                       static_cast<QWidget*>(qualitySlider_)})
        w->hide();
    for (QRadioButton* b : pngModeButtons_)
        b->hide();
}

void SaveDialog::connectControls()
{
    // Handlers run on every selection, by the user or from code, as the settings file relies on.
    const std::pair<QRadioButton*, SaveFormat> formats[] = {
        {bmpButton_, SaveFormat::BMP}, {jpegButton_, SaveFormat::JPEG}, {pngButton_, SaveFormat::PNG}};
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
    else // no button selected: the format the writer would use
        options.Format = extension_ == QLatin1String(".jpg")   ? SaveFormat::JPEG
                         : extension_ == QLatin1String(".png") ? SaveFormat::PNG
                                                               : SaveFormat::BMP;
    options.Quality = qualitySlider_->value();
    options.Progressive = progressiveBox_->isChecked();
    options.PngLevel = pngLevel_;
    return options;
}

bool SaveDialog::setSaveOptions(const SaveOptions& options)
{
    if (options.Quality < qualitySlider_->minimum() || options.Quality > qualitySlider_->maximum()
        || options.PngLevel < 0 || options.PngLevel >= SaveOptions::kPngLevels)
        return false;
    setQuality(options.Quality);
    setProgressive(options.Progressive);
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

void SaveDialog::setFormatButton(SaveFormat format, bool selected)
{
    QRadioButton* button = format == SaveFormat::JPEG ? jpegButton_ : format == SaveFormat::PNG ? pngButton_ : bmpButton_;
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

void SaveDialog::showOptions(bool quality, bool pngModes)
{
    qualitySlider_->setVisible(quality);
    progressiveBox_->setVisible(quality);
    for (QRadioButton* b : pngModeButtons_)
        b->setVisible(pngModes);
}

QString SaveDialog::qualityCaption() const
{
    return QStringLiteral("画質：") + QString::number(qualitySlider_->value());
}

void SaveDialog::formatChosen(SaveFormat format)
{
    switch (format) {
    case SaveFormat::BMP:
        optionsCaption_->hide();
        showOptions(false, false);
        fileFilter_ = QStringLiteral("BitMap|*.bmp");
        extension_ = QStringLiteral(".bmp");
        break;
    case SaveFormat::JPEG:
        optionsCaption_->setText(qualityCaption());
        optionsCaption_->show();
        showOptions(true, false);
        fileFilter_ = QStringLiteral("JPEG|*.jpg");
        extension_ = QStringLiteral(".jpg");
        break;
    case SaveFormat::PNG:
        optionsCaption_->setText(QStringLiteral("圧縮方法"));
        optionsCaption_->show();
        showOptions(false, true);
        fileFilter_ = QStringLiteral("PNG|*.png");
        extension_ = QStringLiteral(".png");
        break;
    }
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
    request.title = QStringLiteral("画像の保存");
    request.filter = fileFilter_;
    request.initialPath = fileName_;
    const std::optional<FileDialogResult> chosen = services_.prompts->saveFile(this, request);
    if (!chosen || chosen->path.isEmpty())
        return;

    const QString name = withSaveExtension(chosen->path, extension_);
    fileName_ = name;
    if (fileExists(name)) {
        const Answer answer = services_.prompts->message(
            this, QStringLiteral("「") + name + QStringLiteral("」は既に存在します。上書きしますか？"), Icon::Question,
            Buttons::YesNo, QStringLiteral("確認"));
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

    bool written = false;
    try {
        if (MainWindow* main = mainWindow_) {
            Canvas& canvas = main->picture();
            const int width = canvas.ScaleWidth();
            const int height = canvas.ScaleHeight();
            if (extension_ == QLatin1String(".bmp"))
                written = SavePicture(canvas.Image(), path);
            else if (extension_ == QLatin1String(".jpg"))
                written = CodecLibrary::instance().DCSavetoJPEG(canvas, width, height, path, qualitySlider_->value(),
                                                                progressiveBox_->isChecked()) == 0;
            else if (extension_ == QLatin1String(".png"))
                written = CodecLibrary::instance().DCSavetoPNG(canvas, width, height, path, pngLevel_) == 0;
        }
    } catch (const std::exception&) {
        written = false; // out of memory while encoding: nothing was written
    }

    if (written) {
        closeDialog();
        QGuiApplication::restoreOverrideCursor();
        return true;
    }
    // Every writer goes through a temporary file, so an existing file at `path` is still the old one.
    QGuiApplication::restoreOverrideCursor();
    services_.prompts->message(this, QStringLiteral("「") + path + QStringLiteral("」を保存できませんでした。"),
                             Icon::Warning, Buttons::Ok, QStringLiteral("エラー"));
    return false;
}

} // namespace quirn
