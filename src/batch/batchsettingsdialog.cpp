// batchsettingsdialog.cpp — The batch settings dialog: output formats, clash policy, filter, quality and destination.
#include "batchsettingsdialog.h"

#include <QCloseEvent>

#include "batch/windowstate.h"
#include "platform/files.h"
#include "effectoptions/brightnessoptionsdialog.h"
#include "effectoptions/optiondialog.h"
#include "effectoptions/edgeoptionsdialog.h"
#include "effectoptions/mosaicoptionsdialog.h"
#include "ui/services.h"

namespace quirn {

namespace {

QComboBox* makeList(QWidget* parent, const QStringList& items, const QRect& place)
{
    auto* combo = new QComboBox(parent);
    combo->setEditable(false);
    combo->addItems(items);
    combo->setGeometry(place);
    return combo;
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
    setFixedSize(408, 402);

    // Left column.
    Frame1 = new QGroupBox(QStringLiteral("同じファイルがある場合"), this);
    Frame1->setGeometry(8, 6, 200, 88);
    Option1 = new QRadioButton(QStringLiteral("上書き保存する"), Frame1);
    Option1->setGeometry(12, 22, 180, 20);
    Option2 = new QRadioButton(QStringLiteral("名前を変えて保存する"), Frame1);
    Option2->setGeometry(12, 42, 180, 20);
    Option3 = new QRadioButton(QStringLiteral("保存しない"), Frame1);
    Option3->setGeometry(12, 62, 180, 20);

    Frame2 = new QGroupBox(QStringLiteral("その他"), this);
    Frame2->setGeometry(8, 98, 200, 66);
    Check1 = new QCheckBox(QStringLiteral("元ファイルを削除する"), Frame2);
    Check1->setGeometry(12, 22, 184, 20);
    Check2 = new QCheckBox(QStringLiteral("プログレッシブタイプ（JPEG）"), Frame2);
    Check2->setGeometry(12, 42, 184, 20);

    Frame3 = new QGroupBox(QStringLiteral("フィルター"), this);
    Frame3->setGeometry(8, 168, 200, 56);
    Combo5 = makeList(Frame3, filter::all(), QRect(12, 22, 108, 24));
    Command4 = new QPushButton(QStringLiteral("オプション"), Frame3);
    Command4->setGeometry(124, 21, 68, 26);

    // Right column.
    Frame4 = new QGroupBox(QStringLiteral("保存形式"), this);
    Frame4->setGeometry(216, 6, 184, 134);
    Label1 = new QLabel(QStringLiteral("BMP 　→"), Frame4);
    Label1->setGeometry(12, 25, 64, 20);
    Combo1 = makeList(Frame4, batchformat::bmpTargets(), QRect(80, 22, 92, 24));
    Label2 = new QLabel(QStringLiteral("JPEG　→"), Frame4);
    Label2->setGeometry(12, 53, 64, 20);
    Combo2 = makeList(Frame4, batchformat::jpegTargets(), QRect(80, 50, 92, 24));
    Label3 = new QLabel(QStringLiteral("PNG 　→"), Frame4);
    Label3->setGeometry(12, 81, 64, 20);
    Combo3 = makeList(Frame4, batchformat::pngTargets(), QRect(80, 78, 92, 24));
    Label4 = new QLabel(QStringLiteral("その他→"), Frame4);
    Label4->setGeometry(12, 109, 64, 20);
    Combo4 = makeList(Frame4, batchformat::otherTargets(), QRect(80, 106, 92, 24));

    Command3 = new QPushButton(QStringLiteral("初期値"), this);
    Command3->setGeometry(216, 190, 88, 30);
    Command2 = new QPushButton(QStringLiteral("閉じる"), this);
    Command2->setGeometry(312, 190, 88, 30);

    // Full width.
    Frame5 = new QGroupBox(QStringLiteral("圧縮品質"), this);
    Frame5->setGeometry(8, 230, 392, 78);
    Label5 = new QLabel(QStringLiteral("JPEG"), Frame5);
    Label5->setGeometry(12, 22, 40, 20);
    HS1 = new QScrollBar(Qt::Horizontal, Frame5);
    HS1->setGeometry(56, 23, 236, 18);
    HS1->setRange(1, 100);
    HS1->setSingleStep(1);
    HS1->setPageStep(10);
    Label7 = new QLabel(Frame5);
    Label7->setGeometry(302, 22, 82, 20);
    Label6 = new QLabel(QStringLiteral("PNG"), Frame5);
    Label6->setGeometry(12, 50, 40, 20);
    Option6[1] = new QRadioButton(QStringLiteral("圧縮速度重視"), Frame5);
    Option6[1]->setGeometry(56, 50, 112, 20);
    Option6[0] = new QRadioButton(QStringLiteral("標準"), Frame5);
    Option6[0]->setGeometry(172, 50, 64, 20);
    Option6[2] = new QRadioButton(QStringLiteral("圧縮率重視"), Frame5);
    Option6[2]->setGeometry(240, 50, 112, 20);
    Label8 = new QLabel(QStringLiteral("0"), Frame5);
    Label8->hide();

    Frame6 = new QGroupBox(QStringLiteral("保存先"), this);
    Frame6->setGeometry(8, 312, 392, 82);
    Option4 = new QRadioButton(QStringLiteral("元ファイルと同じ場所に保存"), Frame6);
    Option4->setGeometry(12, 22, 192, 20);
    Option5 = new QRadioButton(QStringLiteral("場所を指定して保存"), Frame6);
    Option5->setGeometry(212, 22, 170, 20);
    Text1 = new QLineEdit(Frame6);
    Text1->setGeometry(12, 48, 306, 24);
    Command1 = new QPushButton(QStringLiteral("参照"), Frame6);
    Command1->setGeometry(324, 47, 56, 26);

    connect(Combo5, &QComboBox::currentIndexChanged, this, [this] { Combo5_Change(); });
    connect(HS1, &QScrollBar::valueChanged, this,
            [this](int value) { Label7->setText(QStringLiteral("画質：") + QString::number(value)); });
    for (int i = 0; i < 3; ++i)
        connect(Option6[std::size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                Label8->setText(QString::number(i));
        });
    connect(Option4, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            Text1->setEnabled(false);
            Command1->setEnabled(false);
        }
    });
    connect(Option5, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            Text1->setEnabled(true);
            Command1->setEnabled(true);
        }
    });
    connect(Command1, &QPushButton::clicked, this, &BatchSettingsDialog::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &BatchSettingsDialog::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &BatchSettingsDialog::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &BatchSettingsDialog::Command4_Click);

    // Designed state: every default, destination disabled, no options for "通常".
    Option1->setChecked(true);
    HS1->setValue(80);
    Label7->setText(QStringLiteral("画質：80"));
    Option6[0]->setChecked(true);
    Option4->setChecked(true);
    Text1->setEnabled(false);
    Command1->setEnabled(false);
    Command4->setEnabled(false);

}

BatchSettingsDialog::~BatchSettingsDialog() = default;

void BatchSettingsDialog::open()
{
    batch_->setEnabled(false);
    showTopmost(this, centred_, services_.availableArea());
}

BatchSettings BatchSettingsDialog::settings() const
{
    BatchSettings s;
    s.BmpTo = Combo1->currentText();
    s.JpegTo = Combo2->currentText();
    s.PngTo = Combo3->currentText();
    s.OtherTo = Combo4->currentText();
    s.OnExisting = Option2->isChecked() ? ExistingPolicy::Rename
                   : Option3->isChecked() ? ExistingPolicy::Skip
                                          : ExistingPolicy::Overwrite;
    s.DeleteSource = Check1->isChecked();
    s.Progressive = Check2->isChecked();
    s.Filter = Combo5->currentText();
    s.Quality = HS1->value();
    // The hidden label holds the PNG choice as decimal text; anything else reads as the standard mode.
    bool ok = false;
    const int level = Label8->text().toInt(&ok);
    s.PngLevel = ok && level >= 0 && level <= 2 ? level : 0;
    s.SameFolder = Option4->isChecked();
    s.DestFolder = Text1->text();
    return s;
}

void BatchSettingsDialog::setStartupDefaults(const QString& programFolder)
{
    selectText(Combo1, batchformat::Jpeg);
    selectText(Combo2, batchformat::Bmp);
    selectText(Combo3, batchformat::Bmp);
    selectText(Combo4, batchformat::Bmp);
    selectText(Combo5, filter::None);
    Text1->setText(inFolder(programFolder, QStringLiteral("savepic")));
}

bool BatchSettingsDialog::setBmpTo(const QString& text) { return selectText(Combo1, text); }
bool BatchSettingsDialog::setJpegTo(const QString& text) { return selectText(Combo2, text); }
bool BatchSettingsDialog::setPngTo(const QString& text) { return selectText(Combo3, text); }
bool BatchSettingsDialog::setOtherTo(const QString& text) { return selectText(Combo4, text); }
bool BatchSettingsDialog::setFilter(const QString& name) { return selectText(Combo5, name); }

void BatchSettingsDialog::setOnExisting(ExistingPolicy policy)
{
    switch (policy) {
    case ExistingPolicy::Overwrite: Option1->setChecked(true); break;
    case ExistingPolicy::Rename: Option2->setChecked(true); break;
    case ExistingPolicy::Skip: Option3->setChecked(true); break;
    }
}

void BatchSettingsDialog::setDeleteSource(bool on) { Check1->setChecked(on); }
void BatchSettingsDialog::setProgressive(bool on) { Check2->setChecked(on); }

bool BatchSettingsDialog::setQuality(int quality)
{
    if (quality < HS1->minimum() || quality > HS1->maximum())
        return false;
    HS1->setValue(quality);
    return true;
}

bool BatchSettingsDialog::setPngLevel(int level)
{
    if (level < 0 || level > 2)
        return false;
    Option6[std::size_t(level)]->setChecked(true);
    return true;
}

void BatchSettingsDialog::setSameFolder(bool same)
{
    (same ? Option4 : Option5)->setChecked(true);
}

void BatchSettingsDialog::setDestFolder(const QString& folder)
{
    Text1->setText(folder);
}

bool BatchSettingsDialog::apply(const BatchSettings& s)
{
    setOnExisting(s.OnExisting);
    if (!setBmpTo(s.BmpTo) || !setJpegTo(s.JpegTo) || !setPngTo(s.PngTo) || !setOtherTo(s.OtherTo))
        return false;
    setDeleteSource(s.DeleteSource);
    if (!setQuality(s.Quality))
        return false;
    setProgressive(s.Progressive);
    if (!setPngLevel(s.PngLevel))
        return false;
    setSameFolder(s.SameFolder);
    setDestFolder(s.DestFolder);
    return setFilter(s.Filter);
}

void BatchSettingsDialog::Combo5_Change()
{
    const QString name = Combo5->currentText();
    Command4->setEnabled(name == filter::Mosaic || name == filter::Edge || name == filter::Bright);
}

void BatchSettingsDialog::Command1_Click()
{
    setEnabled(false);
    const QString text = Text1->text();
    // A text naming no folder leaves the picker where it was last.
    if (!text.isEmpty() && folderExists(text))
        picker_.Dir1->setPath(text);
    picker_.open();
}

void BatchSettingsDialog::Command2_Click()
{
    const QString text = Text1->text();
    if (Option5->isChecked() && (text.isEmpty() || !folderExists(text))) {
        services_.prompts->message(this, QStringLiteral("フォルダ\"") + text + QStringLiteral("\"は存在しません。"),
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

void BatchSettingsDialog::Command3_Click()
{
    Option1->setChecked(true);
    Check1->setChecked(false);
    Check2->setChecked(false);
    HS1->setValue(80);
    Option6[0]->setChecked(true);
    Option4->setChecked(true);
    selectText(Combo1, batchformat::Jpeg);
    selectText(Combo2, batchformat::Bmp);
    selectText(Combo3, batchformat::Bmp);
    selectText(Combo4, batchformat::Bmp);
    selectText(Combo5, filter::None);
}

void BatchSettingsDialog::Command4_Click()
{
    const QString name = Combo5->currentText();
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
        Command2_Click();
}

DestinationFolderDialog* BatchSettingsDialog::picker() const
{
    return &picker_;
}

} // namespace quirn
