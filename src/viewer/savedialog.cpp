// savedialog.cpp — The save dialog: writes the main picture as BMP, JPEG or PNG.
#include "savedialog.h"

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

#include "imagefiles/codeclibrary.h"
#include "imagefiles/picturefiles.h"
#include "platform/files.h"
#include "viewer/mainwindow.h"
#include "ui/services.h"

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

    Frame1 = new QGroupBox(QStringLiteral("保存形式"), this);
    Frame1->setGeometry(8, 6, 172, 106);
    auto formatButton = [this](const QString& caption, int y) {
        auto* button = new QRadioButton(caption, Frame1);
        button->setToolTip(caption);
        button->setGeometry(14, y, 140, 22);
        return button;
    };
    Option1 = formatButton(QStringLiteral("BMP"), 24);
    Option2 = formatButton(QStringLiteral("JPEG"), 50);
    Option3 = formatButton(QStringLiteral("PNG"), 76);
    Option1->setChecked(true);

    Command1 = new QPushButton(QStringLiteral("保存"), this);
    Command1->setGeometry(196, 14, 112, 30);
    Command1->setDefault(true);
    Command2 = new QPushButton(QStringLiteral("キャンセル"), this);
    Command2->setGeometry(196, 52, 112, 30);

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

    Label2 = new QLabel(QStringLiteral("画質：80"), this);
    Label2->setGeometry(14, 132, 110, 22);
    Label2->setAutoFillBackground(false);
    Check1 = new QCheckBox(QStringLiteral("プログレッシブタイプ"), this);
    Check1->setGeometry(130, 132, 182, 22);

    HS1 = new QScrollBar(Qt::Horizontal, this);
    HS1->setGeometry(14, 160, 292, 18);
    HS1->setRange(1, 100);
    HS1->setSingleStep(1);
    HS1->setPageStep(10);
    HS1->setValue(80);

    // The PNG modes share the scroll bar's place; left to right: 速度重視 (1), 標準 (0), 圧縮率重視 (2).
    pngGroup_ = new QButtonGroup(this);
    const struct {
        int index;
        const char16_t* caption;
        QRect geometry;
    } modes[] = {{1, u"速度重視", QRect(14, 158, 96, 22)},
                 {0, u"標準", QRect(116, 158, 70, 22)},
                 {2, u"圧縮率重視", QRect(192, 158, 118, 22)}};
    for (const auto& mode : modes) {
        auto* button = new QRadioButton(QString::fromUtf16(mode.caption), this);
        button->setGeometry(mode.geometry);
        pngGroup_->addButton(button, mode.index);
        Option4[std::size_t(mode.index)] = button;
    }
    Option4[0]->setChecked(true);

    for (QWidget* w : {static_cast<QWidget*>(Label2), static_cast<QWidget*>(Check1), static_cast<QWidget*>(HS1)})
        w->hide();
    for (QRadioButton* b : Option4)
        b->hide();

    // Handlers run on every selection, by the user or from code, as the settings file relies on.
    connect(Option1, &QRadioButton::toggled, this, [this](bool on) { if (on) Option1_Click(); });
    connect(Option2, &QRadioButton::toggled, this, [this](bool on) { if (on) Option2_Click(); });
    connect(Option3, &QRadioButton::toggled, this, [this](bool on) { if (on) Option3_Click(); });
    for (int i = 0; i < 3; ++i)
        connect(Option4[std::size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) { if (on) Option4_Click(i); });
    connect(HS1, &QScrollBar::valueChanged, this, [this] { HS1_Change(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });

    Form_Load();
}

void SaveDialog::Form_Load()
{
    pngLevel_ = 0;
    saveFilter_ = QStringLiteral("BitMap|*.bmp");
    saveExt_ = QStringLiteral(".bmp");
}

void SaveDialog::openFromMainWindow()
{
    if (MainWindow* main = mainWindow_)
        main->setEnabled(false);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (!placed_) {
        // Centred on the screen the first time; later openings keep where the user left it.
        const QRect area = services_.availableArea ? services_.availableArea() : QRect();
        if (area.isValid())
            move(area.center() - QPoint(width() / 2, height() / 2));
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
    Command2_Click();
}

SaveOptions SaveDialog::saveOptions() const
{
    SaveOptions options;
    if (Option1->isChecked())
        options.Format = SaveFormat::BMP;
    else if (Option2->isChecked())
        options.Format = SaveFormat::JPEG;
    else if (Option3->isChecked())
        options.Format = SaveFormat::PNG;
    else // no button selected: the format the writer would use
        options.Format = saveExt_ == QLatin1String(".jpg")   ? SaveFormat::JPEG
                         : saveExt_ == QLatin1String(".png") ? SaveFormat::PNG
                                                             : SaveFormat::BMP;
    options.Quality = HS1->value();
    options.Progressive = Check1->isChecked();
    options.PngLevel = pngLevel_;
    return options;
}

bool SaveDialog::setSaveOptions(const SaveOptions& options)
{
    if (options.Quality < HS1->minimum() || options.Quality > HS1->maximum() || options.PngLevel < 0
        || options.PngLevel > 2)
        return false;
    setQuality(options.Quality);
    setProgressive(options.Progressive);
    setFormatButton(options.Format, true);
    selectPngLevel(options.PngLevel);
    return true;
}

bool SaveDialog::setQuality(int value)
{
    if (value < HS1->minimum() || value > HS1->maximum())
        return false;
    HS1->setValue(value);
    return true;
}

void SaveDialog::setProgressive(bool on)
{
    Check1->setChecked(on);
}

void SaveDialog::setFormatButton(SaveFormat format, bool selected)
{
    QRadioButton* button = format == SaveFormat::JPEG ? Option2 : format == SaveFormat::PNG ? Option3 : Option1;
    if (selected) {
        // Selecting the button already selected runs its handler too, so a quality set meanwhile
        // cannot leave its caption over the PNG options.
        if (!button->isChecked())
            button->setChecked(true);
        else if (format == SaveFormat::JPEG)
            Option2_Click();
        else if (format == SaveFormat::PNG)
            Option3_Click();
        else
            Option1_Click();
        return;
    }
    if (!button->isChecked())
        return;
    // An exclusive button cannot be unchecked directly; the group is left with none selected.
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(true);
}

bool SaveDialog::selectPngLevel(int index)
{
    if (index < 0 || index > 2)
        return false;
    if (Option4[std::size_t(index)]->isChecked())
        Option4_Click(index);
    else
        Option4[std::size_t(index)]->setChecked(true);
    return true;
}

void SaveDialog::showOptions(bool quality, bool pngModes)
{
    HS1->setVisible(quality);
    Check1->setVisible(quality);
    for (QRadioButton* b : Option4)
        b->setVisible(pngModes);
}

QString SaveDialog::qualityCaption() const
{
    return QStringLiteral("画質：") + QString::number(HS1->value());
}

void SaveDialog::Option1_Click()
{
    Label2->hide();
    showOptions(false, false);
    saveFilter_ = QStringLiteral("BitMap|*.bmp");
    saveExt_ = QStringLiteral(".bmp");
}

void SaveDialog::Option2_Click()
{
    Label2->setText(qualityCaption());
    Label2->show();
    showOptions(true, false);
    saveFilter_ = QStringLiteral("JPEG|*.jpg");
    saveExt_ = QStringLiteral(".jpg");
}

void SaveDialog::Option3_Click()
{
    Label2->setText(QStringLiteral("圧縮方法"));
    Label2->show();
    showOptions(false, true);
    saveFilter_ = QStringLiteral("PNG|*.png");
    saveExt_ = QStringLiteral(".png");
}

void SaveDialog::Option4_Click(int index)
{
    pngLevel_ = index;
}

void SaveDialog::HS1_Change()
{
    Label2->setText(qualityCaption());
}

void SaveDialog::Command1_Click()
{
    FileDialogRequest request;
    request.title = QStringLiteral("画像の保存");
    request.filter = saveFilter_;
    request.initialPath = fileName_;
    const std::optional<FileDialogResult> chosen = services_.prompts->saveFile(this, request);
    if (!chosen || chosen->path.isEmpty())
        return;

    const QString name = withSaveExtension(chosen->path, saveExt_);
    fileName_ = name;
    if (fileExists(name)) {
        const Answer answer = services_.prompts->message(
            this, QStringLiteral("「") + name + QStringLiteral("」は既に存在します。上書きしますか？"), Icon::Question,
            Buttons::YesNo, QStringLiteral("確認"));
        if (answer != Answer::Yes)
            return;
    }
    svp(name);
}

void SaveDialog::Command2_Click()
{
    closeDialog();
}

bool SaveDialog::svp(const QString& fnam)
{
    // The hourglass shows before a long write.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::processEvents();

    bool written = false;
    try {
        MainWindow* main = mainWindow_;
        if (main && main->Picture1) {
            Canvas& canvas = main->Picture1->canvas();
            const int width = canvas.ScaleWidth();
            const int height = canvas.ScaleHeight();
            if (saveExt_ == QLatin1String(".bmp"))
                written = SavePicture(canvas.Image(), fnam);
            else if (saveExt_ == QLatin1String(".jpg"))
                written = CodecLibrary::instance().DCSavetoJPEG(canvas, width, height, fnam, HS1->value(),
                                                                Check1->isChecked()) == 0;
            else if (saveExt_ == QLatin1String(".png"))
                written = CodecLibrary::instance().DCSavetoPNG(canvas, width, height, fnam, pngLevel_) == 0;
        }
    } catch (const std::exception&) {
        written = false; // out of memory while encoding: nothing was written
    }

    if (written) {
        closeDialog();
        QGuiApplication::restoreOverrideCursor();
        return true;
    }
    // Every writer goes through a temporary file, so an existing file at fnam is still the old one.
    QGuiApplication::restoreOverrideCursor();
    services_.prompts->message(this, QStringLiteral("「") + fnam + QStringLiteral("」を保存できませんでした。"),
                             Icon::Warning, Buttons::Ok, QStringLiteral("エラー"));
    return false;
}

} // namespace quirn
