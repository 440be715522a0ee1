// batchsettingsdialog.cpp — The batch settings dialog: output formats, clash policy, filter, quality and destination.
#include "batch/batchsettingsdialog.h"

#include <QCloseEvent>
#include <QSignalBlocker>

#include <algorithm>
#include <iterator>
#include <utility>

#include "conversion/configfile.h"
#include "conversion/conversion.h"
#include "conversion/inifile.h"
#include "conversion/nametemplate.h"
#include "conversion/runplan.h"
#include "ui/windowstate.h"
#include "platform/files.h"
#include "effectoptions/brightnessoptionsdialog.h"
#include "effectoptions/optiondialog.h"
#include "effectoptions/edgeoptionsdialog.h"
#include "effectoptions/mosaicoptionsdialog.h"
#include "ui/services.h"
#include "ui/translation.h"

namespace quirn {

namespace {

// Bounds the quality slider's range, and both accepts and setQuality check against them, so a
// stored quality outside 1..100 makes setSettings refuse the whole settings value.
constexpr int kMinQuality = 1;
constexpr int kMaxQuality = 100;

// What a list shows for an item: a filter's caption, "再圧縮" in the interface's language, any other
// item (a format's name, a caption) as it is.
QString itemCaption(const QString& item)
{
    // A name is tried as a filter first, so a filter's caption wins over the recompress caption
    // and over the name itself.
    if (const std::optional<Filter> filter = filterNamed(item))
        return filterCaption(*filter);
    // The recompress target is stored under its fixed name and shown through tr, so config.ini
    // keeps the same text whatever the interface language.
    if (item == targetName(Target::Recompress))
        return BatchSettingsDialog::tr("再圧縮");
    return item;
}

QComboBox* makeList(QWidget* parent, const QStringList& items, const QRect& place)
{
    // Lists are not editable, so the current item is always one of the items added here;
    // selectText and the index handlers in connectControls rely on that.
    auto* combo = new QComboBox(parent);
    combo->setEditable(false);
    // Filter and target names are data (config.ini stores them): each item shows its caption and keeps
    // its name as the item's data, by which the settings select it.
    for (const QString& item : items)
        combo->addItem(itemCaption(item), item);
    // Every place is an absolute rectangle in the parent's coordinates; the dialog has a fixed
    // size and no layout moves anything.
    combo->setGeometry(place);
    return combo;
}

// The filters' names, in the effect table's order: the list's index is the Filter value.
QStringList filterNames()
{
    QStringList names;
    // setFilter selects by int(filter) and the filter list's handler casts the index back to
    // Filter, so both depend on this order.
    for (const FilterRow& row : filterTable())
        names << filterName(row.filter);
    return names;
}

QLabel* makeLabel(const QString& text, QWidget* parent, const QRect& place)
{
    // The parent owns the label through Qt's parent-child ownership, so callers keep only the
    // pointer and never delete it.
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    return label;
}

// Added to the dialog's fixed height, and every control made by createControls is moved down by
// it; a frame drawn at y 6 ends up at y 38, under the preset row.
constexpr int kPresetRowHeight = 32;

bool selectText(QComboBox* combo, const QString& text)
{
    // Matches the item's data, the stored name, not its shown caption, exactly and
    // case-sensitively. When no item matches, the selection stays as it was and false goes back to
    // setSettings, which then stops.
    const int index = combo->findData(text, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return false;
    combo->setCurrentIndex(index);
    return true;
}

} // namespace

// services_, picker_ and optionDialogs_ are kept as references, so the objects passed here must
// outlive the dialog.
BatchSettingsDialog::BatchSettingsDialog(Services& services, DestinationFolderDialog& picker,
                                         const EffectOptionsDialogs& optionDialogs, QWidget* parent)
    : QWidget(parent), services_(services), picker_(picker), optionDialogs_(optionDialogs)
{
    setWindowTitle(tr("一括変換設定"));
    // A tool window with only a title and a close box; closeEvent turns the close box into "閉じる".
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // 818 pixels for the designed controls plus the preset strip, 850 in all.
    setFixedSize(408, 818 + kPresetRowHeight);
    // Runs before the move loop, so every control it makes is shifted. Only direct children are
    // moved; the controls inside a frame move with their frame.
    createControls();
    // The preset row goes above the settings it fills.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->move(child->x(), child->y() + kPresetRowHeight);
    // Made after the shift so the preset row stays at the top. It must also follow createControls,
    // because refreshPresets calls updateControls, which touches nearly every control.
    createPresetRow();
    // Runs after the shift; it changes only x positions and widths, so the vertical placement
    // stays.
    if (installedInterfaceLanguage() == InterfaceLanguage::English)
        fitEnglishCaptions();
    // Connected before the designed state below is set, so the setters that follow emit into the
    // handlers and write settings_.
    connectControls();

    // Designed state: the default settings, the destination disabled, no options for "通常".
    overwriteButton_->setChecked(true);
    // valueChanged fires only when the value differs from the current one, so the label is also
    // set directly to cover a slider already at 80.
    qualitySlider_->setValue(80);
    qualityLabel_->setText(tr("画質：%1").arg(80));
    // Index 0 is the standard level, the middle button, not the leftmost one.
    pngModeButtons_[0]->setChecked(true);
    sameFolderButton_->setChecked(true);
    // Sets each control's enabled state from settings_ as the handlers have just written it.
    updateControls();
}

// The widgets are children of the dialog, so Qt deletes them; no member needs its own cleanup.
BatchSettingsDialog::~BatchSettingsDialog() = default;

// English captions are longer than the Japanese ones the places were drawn for, which stay as designed:
// the format lists grow to the left into their labels' spare room, and the PNG modes take the widths their
// captions need, each moved right where the one before it grew into its place.
void BatchSettingsDialog::fitEnglishCaptions()
{
    // Each format label paired with its list, so a list and its label are resized together.
    const std::pair<QLabel*, QComboBox*> rows[] = {{bmpLabel_, bmpTargetList_}, {jpegLabel_, jpegTargetList_},
                                                   {pngLabel_, pngTargetList_}, {otherLabel_, otherTargetList_}};
    int width = 0; // one width for the four, so they stay in line
    for (const auto& [label, list] : rows)
        width = std::max({width, list->width(), list->sizeHint().width()});
    for (const auto& [label, list] : rows) {
        // The right edge stays fixed: a list at x 80 and 92 wide that grows to 120 moves to x 52
        // and still ends at 172.
        list->setGeometry(list->x() + list->width() - width, list->y(), width, list->height());
        // The label now ends where its list begins; in the example above, a label at x 12 becomes
        // 40 wide.
        label->resize(list->x() - label->x(), label->height());
    }
    constexpr int kGap = 4;
    int nextFree = 0;
    // Visited in their left-to-right order on screen, speed at 56, standard at 172, ratio at 240,
    // not in level order.
    for (QRadioButton* mode : {pngModeButtons_[1], pngModeButtons_[0], pngModeButtons_[2]}) {
        // A button only grows; its designed width is the floor.
        mode->resize(std::max(mode->width(), mode->sizeHint().width()), mode->height());
        // A button moves only when the one before it reaches into its place. If speed grows to 140
        // wide, nextFree is 200, so standard moves from 172 to 200.
        if (mode->x() < nextFree)
            mode->move(nextFree, mode->y());
        nextFree = mode->x() + mode->width() + kGap;
    }
}

void BatchSettingsDialog::createControls()
{
    // Left column.
    existingFileFrame_ = new QGroupBox(tr("同じファイルがある場合"), this);
    existingFileFrame_->setGeometry(8, 6, 200, 88);
    overwriteButton_ = new QRadioButton(tr("上書き保存する"), existingFileFrame_);
    overwriteButton_->setGeometry(12, 22, 180, 20);
    renameButton_ = new QRadioButton(tr("名前を変えて保存する"), existingFileFrame_);
    renameButton_->setGeometry(12, 42, 180, 20);
    skipButton_ = new QRadioButton(tr("保存しない"), existingFileFrame_);
    skipButton_->setGeometry(12, 62, 180, 20);

    otherFrame_ = new QGroupBox(tr("その他"), this);
    otherFrame_->setGeometry(8, 98, 200, 66);
    deleteSourceBox_ = new QCheckBox(tr("元ファイルを削除する"), otherFrame_);
    deleteSourceBox_->setGeometry(12, 22, 184, 20);
    progressiveBox_ = new QCheckBox(tr("プログレッシブタイプ（JPEG）"), otherFrame_);
    progressiveBox_->setGeometry(12, 42, 184, 20);

    filterFrame_ = new QGroupBox(tr("フィルター"), this);
    filterFrame_->setGeometry(8, 168, 200, 56);
    // The list's index is the Filter value, because filterNames follows the effect table's order.
    filterList_ = makeList(filterFrame_, filterNames(), QRect(12, 22, 108, 24));
    optionsButton_ = new QPushButton(tr("オプション"), filterFrame_);
    optionsButton_->setGeometry(124, 21, 68, 26);

    // Right column.
    formatFrame_ = new QGroupBox(tr("保存形式"), this);
    formatFrame_->setGeometry(216, 6, 184, 134);
    bmpLabel_ = makeLabel(tr("BMP 　→"), formatFrame_, QRect(12, 25, 64, 20));
    // connectControls maps an index through targetsFor(group), so targetNames(group) must list the
    // targets in that same order.
    bmpTargetList_ = makeList(formatFrame_, targetNames(SourceGroup::Bmp), QRect(80, 22, 92, 24));
    jpegLabel_ = makeLabel(tr("JPEG　→"), formatFrame_, QRect(12, 53, 64, 20));
    jpegTargetList_ = makeList(formatFrame_, targetNames(SourceGroup::Jpeg), QRect(80, 50, 92, 24));
    pngLabel_ = makeLabel(tr("PNG 　→"), formatFrame_, QRect(12, 81, 64, 20));
    pngTargetList_ = makeList(formatFrame_, targetNames(SourceGroup::Png), QRect(80, 78, 92, 24));
    otherLabel_ = makeLabel(tr("その他→"), formatFrame_, QRect(12, 109, 64, 20));
    otherTargetList_ = makeList(formatFrame_, targetNames(SourceGroup::Other), QRect(80, 106, 92, 24));
    // Which sources "その他" routes, from the format table.
    QStringList others;
    for (const FormatRow& row : formatTable())
        if (row.group == SourceGroup::Other)
            others << row.name;
    // Parented to the dialog, not to the format frame, and placed just under it. Its 40 pixels
    // give room for two wrapped lines of format names.
    otherTypesLabel_ = makeLabel(tr("その他：%1").arg(others.join(QStringLiteral(" "))), this, QRect(220, 144, 180, 40));
    otherTypesLabel_->setWordWrap(true);
    otherTypesLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    defaultsButton_ = new QPushButton(tr("初期値"), this);
    defaultsButton_->setGeometry(216, 190, 88, 30);
    closeButton_ = new QPushButton(tr("閉じる"), this);
    closeButton_->setGeometry(312, 190, 88, 30);

    // Full width.
    compressionFrame_ = new QGroupBox(tr("圧縮品質"), this);
    compressionFrame_->setGeometry(8, 230, 392, 162);
    jpegRowLabel_ = makeLabel(QStringLiteral("JPEG"), compressionFrame_, QRect(12, 22, 40, 20));
    // A horizontal scroll bar serves as the quality slider; its valueChanged handler also rewrites
    // qualityLabel_.
    qualitySlider_ = new QScrollBar(Qt::Horizontal, compressionFrame_);
    qualitySlider_->setGeometry(56, 23, 236, 18);
    // The arrows step by 1 and a click in the trough steps by 10, always within 1..100.
    qualitySlider_->setRange(kMinQuality, kMaxQuality);
    qualitySlider_->setSingleStep(1);
    qualitySlider_->setPageStep(10);
    // Left empty here; the constructor and the slider's handler write its text.
    qualityLabel_ = makeLabel(QString(), compressionFrame_, QRect(302, 22, 82, 20));
    pngRowLabel_ = makeLabel(QStringLiteral("PNG"), compressionFrame_, QRect(12, 50, 40, 20));
    // The array index is the PNG level the settings store (0 standard, 1 speed, 2 ratio), not the
    // button's position on screen.
    pngModeButtons_[1] = new QRadioButton(tr("圧縮速度重視"), compressionFrame_);
    pngModeButtons_[1]->setGeometry(56, 50, 112, 20);
    pngModeButtons_[0] = new QRadioButton(tr("標準"), compressionFrame_);
    pngModeButtons_[0]->setGeometry(172, 50, 64, 20);
    pngModeButtons_[2] = new QRadioButton(tr("圧縮率重視"), compressionFrame_);
    pngModeButtons_[2]->setGeometry(240, 50, 112, 20);
    // A row for each format whose writer offers choices, under PNG's: its name, then its controls left to
    // right, a number followed by its caption. Captions and widths by the choice's key; a choice not
    // listed shows its option's name.
    const struct {
        // A choice's key, matched against FormatOption::key to pick its caption and widths.
        const char* key;
        const char* caption; // a switch's, or the label after a number
        int width;           // the control's
        int captionWidth;    // the label after a number
    } looks[] = {{"webpLossless", QT_TR_NOOP("可逆圧縮（オフならJPEGの画質）"), 320, 0},
                 {"avifSpeed", QT_TR_NOOP("速度 0〜9（画質はJPEGと同じ）"), 56, 268},
                 {"jxlLossless", QT_TR_NOOP("可逆圧縮"), 104, 0},
                 {"jxlEffort", QT_TR_NOOP("手間 1〜9"), 56, 140}};
    // Option rows start one 28-pixel step below the PNG row at 50.
    int y = 78;
    for (const FormatRow& row : formatTable()) {
        // Only formats whose writer offers choices get a row.
        if (row.options.empty())
            continue;
        // Names of up to four letters fit the 40 pixels JPEG's and PNG's labels have.
        const int labelWidth = row.name.size() <= 4 ? 40 : 60;
        // The object name comes from row.word, not from the shown name, so it does not depend on
        // the translation.
        makeLabel(row.name, compressionFrame_, QRect(12, y, labelWidth, 20))
            ->setObjectName(row.word + QStringLiteral("RowLabel"));
        // After a 40-pixel label this is 56, in line with the JPEG slider and the first PNG
        // button; after a 60-pixel label it is 76.
        int x = 12 + labelWidth + 4;
        for (const FormatOption& option : row.options) {
            // choices_ makes the control and keeps it for show and read; the control's type
            // decides which of the two layouts below it gets.
            QWidget* control = choices_.add(row.format, option, compressionFrame_);
            const auto* look = std::find_if(std::begin(looks), std::end(looks),
                                            [&option](const auto& l) { return option.key == QLatin1String(l.key); });
            const bool listed = look != std::end(looks);
            // An unlisted choice shows its option's flag as it stands, untranslated.
            const QString caption = listed ? tr(look->caption) : option.flag;
            // A switch carries its caption on the box itself; without a listed width it takes the
            // width its text needs.
            if (auto* box = qobject_cast<QCheckBox*>(control)) {
                box->setText(caption);
                const int width = listed ? look->width : box->sizeHint().width();
                box->setGeometry(x, y, width, 20);
                x += width + 4;
                continue;
            }
            // A number control defaults to 56 wide and sits 2 pixels higher and 24 tall, so it
            // lines up with the 20-pixel labels.
            const int width = listed ? look->width : 56;
            control->setGeometry(x, y - 2, width, 24);
            const int captionWidth = listed ? look->captionWidth : 140;
            makeLabel(caption, compressionFrame_, QRect(x + width + 6, y, captionWidth, 20))
                ->setObjectName(option.key + QStringLiteral("Label"));
            // For avifSpeed at x 56: the control covers 56 to 112, its label starts at 118 and is
            // 268 wide, and the next control would start at 390.
            x += width + 6 + captionWidth + 4;
        }
        // With the frame 162 tall, rows start at 78, 106 and 134; a fourth row at 162 would fall
        // below the frame's edge.
        y += 28;
    }

    destinationFrame_ = new QGroupBox(tr("保存先"), this);
    destinationFrame_->setGeometry(8, 396, 392, 82);
    sameFolderButton_ = new QRadioButton(tr("元ファイルと同じ場所に保存"), destinationFrame_);
    sameFolderButton_->setGeometry(12, 22, 192, 20);
    chosenFolderButton_ = new QRadioButton(tr("場所を指定して保存"), destinationFrame_);
    chosenFolderButton_->setGeometry(212, 22, 170, 20);
    // Enabled only while "場所を指定して保存" is on; see updateControls.
    destinationFolderEdit_ = new QLineEdit(destinationFrame_);
    destinationFolderEdit_->setGeometry(12, 48, 306, 24);
    browseButton_ = new QPushButton(tr("参照"), destinationFrame_);
    browseButton_->setGeometry(324, 47, 56, 26);

    resizeFrame_ = new QGroupBox(tr("サイズ変更"), this);
    resizeFrame_->setGeometry(8, 482, 392, 164);
    // Items are translated captions kept as their own data; the handler uses only the index, cast
    // to ResizeMode, so the order here is the enum's order.
    resizeModeList_ = makeList(resizeFrame_,
                              {tr("変更しない"), tr("長辺"), tr("幅"),
                               tr("高さ"), tr("枠内に収める"), tr("倍率")},
                              QRect(12, 22, 116, 24));
    // Every pixel field takes 1..kMaxResizePixels, the same range accepts and setResize check.
    auto pixelBox = [this](const QRect& place) {
        auto* box = new QSpinBox(resizeFrame_);
        box->setRange(1, kMaxResizePixels);
        box->setGeometry(place);
        return box;
    };
    resizeWidthBox_ = pixelBox(QRect(136, 22, 80, 24));
    resizeTimesLabel_ = makeLabel(QStringLiteral("×"), resizeFrame_, QRect(222, 25, 14, 20));
    resizeHeightBox_ = pixelBox(QRect(240, 22, 80, 24));
    resizePixelLabel_ = makeLabel(QStringLiteral("px"), resizeFrame_, QRect(326, 25, 24, 20));
    resizePercentBox_ = new QDoubleSpinBox(resizeFrame_);
    resizePercentBox_->setRange(kMinResizePercent, kMaxResizePercent);
    // The field rounds to three decimals; setResize keeps the exact percentage in settings_
    // regardless.
    resizePercentBox_->setDecimals(3);
    resizePercentBox_->setGeometry(136, 50, 80, 24);
    resizePercentLabel_ = makeLabel(QStringLiteral("%"), resizeFrame_, QRect(222, 53, 14, 20));
    shrinkOnlyBox_ = new QCheckBox(tr("縮小のみ"), resizeFrame_);
    shrinkOnlyBox_->setGeometry(12, 80, 116, 20);
    autoOrientBox_ = new QCheckBox(tr("向きを補正"), resizeFrame_);
    autoOrientBox_->setGeometry(136, 80, 180, 20);
    fillBox_ = new QCheckBox(tr("枠を埋める（はみ出しを切り取る）"), resizeFrame_);
    fillBox_->setGeometry(12, 108, 240, 20);
    fillBox_->setToolTip(tr("枠全体を覆うように拡大・縮小し、はみ出した部分を選んだ位置で切り取ります。"));
    // The index is the Anchor value; the handler clamps it to the size of kAnchorWords.
    anchorList_ = makeList(resizeFrame_,
                           {tr("中央"), tr("上"), tr("下"), tr("左"), tr("右"), tr("左上"), tr("右上"), tr("左下"), tr("右下")},
                           QRect(256, 106, 124, 24));
    anchorList_->setToolTip(tr("切り取ったあとに残す位置"));
    moreSizesLabel_ = makeLabel(tr("ほかのサイズ"), resizeFrame_, QRect(12, 139, 120, 20));
    moreSizesEdit_ = new QLineEdit(resizeFrame_);
    moreSizesEdit_->setGeometry(136, 136, 244, 24);
    moreSizesEdit_->setPlaceholderText(QStringLiteral("800,320"));
    // The main size counts as one of kMaxOutputSizes, so the tooltip names one fewer, the same
    // count parseResizeList is given.
    moreSizesEdit_->setToolTip(tr("ここに挙げたサイズでも保存します。カンマ区切りで、1600（長辺）、1600x（幅）、x1200（高さ）、"
                                  "1600x1200（枠）、50% のように書きます（最大 %1 個）。ファイル名の末尾に _800 などが付きます"
                                  "（出力ファイル名に {size} があればその書式のとおり）。")
                                   .arg(kMaxOutputSizes - 1));
    // Placed on the dialog, between the resize and output frames, not inside a frame.
    srgbBox_ = new QCheckBox(tr("sRGBに変換"), this);
    srgbBox_->setGeometry(20, 652, 380, 20);
    // Checked whenever the default colour mode converts, so the box starts in step with a default
    // settings value.
    srgbBox_->setChecked(BatchSettings{}.Colour != ColourMode::Keep);
    // What the output files must meet besides their format.
    outputFrame_ = new QGroupBox(tr("出力ファイル"), this);
    outputFrame_->setGeometry(8, 676, 392, 134);
    sizeLimitBox_ = new QCheckBox(tr("ファイルサイズの上限"), outputFrame_);
    sizeLimitBox_->setGeometry(12, 22, 180, 20);
    sizeLimitBox_->setToolTip(tr("JPEG、WebP、AVIF、JPEG XL を、上限に収まる最も高い画質で保存します。"
                                 "可逆圧縮で保存するファイルは変換できません。"));
    sizeLimitField_ = new QSpinBox(outputFrame_);
    // The field works in whole kilobytes: the upper bound is kMaxSizeLimit divided by 1024,
    // rounded down.
    sizeLimitField_->setRange(1, int(kMaxSizeLimit / 1024));
    sizeLimitField_->setSuffix(QStringLiteral(" KB"));
    sizeLimitField_->setGeometry(196, 20, 110, 24);
    keepDatesBox_ = new QCheckBox(tr("日時を保持"), outputFrame_);
    keepDatesBox_->setGeometry(12, 50, 180, 20);
    stripLocationBox_ = new QCheckBox(tr("位置情報を削除"), outputFrame_);
    stripLocationBox_->setGeometry(196, 50, 188, 20);
    stripLocationBox_->setToolTip(tr("quirn-convert --keep-metadata が引き継ぐ情報から GPS の位置を除きます。"
                                     "一括変換ウィンドウはメタデータを引き継がないため、位置情報は残りません。"));
    nameLabel_ = makeLabel(tr("出力ファイル名"), outputFrame_, QRect(12, 81, 96, 20));
    nameEdit_ = new QLineEdit(outputFrame_);
    nameEdit_->setGeometry(110, 78, 166, 24);
    nameEdit_->setPlaceholderText(QStringLiteral("{name}_{n:03}"));
    nameEdit_->setToolTip(tr("空欄なら元の名前のままです。{name} 元の名前、{n} または {n:03} 番号（3 桁）、"
                             "{date} または {date:%Y-%m-%d} 撮影日時（なければ更新日時）、{w} {h} 出力の幅と高さ、"
                             "{size} サイズ変更の指定。"));
    startLabel_ = makeLabel(tr("開始番号"), outputFrame_, QRect(282, 81, 56, 20));
    startBox_ = new QSpinBox(outputFrame_);
    // No arrow buttons, since the 46-pixel field leaves no room for them; it is enabled only when
    // a name template is set.
    startBox_->setRange(0, kMaxStartNumber);
    startBox_->setGeometry(338, 78, 46, 24);
    startBox_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // Empty until updateNameExample writes the example.
    nameExampleLabel_ = makeLabel(QString(), outputFrame_, QRect(12, 106, 372, 20));

    // Set before connectControls runs, so these setValue calls reach no handler and settings_
    // stays as it is.
    const BatchSettings defaults;
    sizeLimitField_->setValue(int(defaults.MaxSize.bytes / 1024));
    resizeWidthBox_->setValue(defaults.Resize.width);
    resizeHeightBox_->setValue(defaults.Resize.height);
    resizePercentBox_->setValue(defaults.Resize.percent);
    shrinkOnlyBox_->setChecked(defaults.Resize.shrinkOnly);
    autoOrientBox_->setChecked(defaults.AutoOrient);
    startBox_->setValue(defaults.StartNumber);

    // The object names are fixed strings, the same in every language, unlike the captions.
    existingFileFrame_->setObjectName(QStringLiteral("existingFileFrame"));
    overwriteButton_->setObjectName(QStringLiteral("Option1"));
    renameButton_->setObjectName(QStringLiteral("Option2"));
    skipButton_->setObjectName(QStringLiteral("Option3"));
    otherFrame_->setObjectName(QStringLiteral("otherFrame"));
    deleteSourceBox_->setObjectName(QStringLiteral("Check1"));
    progressiveBox_->setObjectName(QStringLiteral("Check2"));
    filterFrame_->setObjectName(QStringLiteral("filterFrame"));
    filterList_->setObjectName(QStringLiteral("Combo5"));
    optionsButton_->setObjectName(QStringLiteral("Command4"));
    formatFrame_->setObjectName(QStringLiteral("formatFrame"));
    bmpLabel_->setObjectName(QStringLiteral("Label1"));
    jpegLabel_->setObjectName(QStringLiteral("Label2"));
    pngLabel_->setObjectName(QStringLiteral("Label3"));
    otherLabel_->setObjectName(QStringLiteral("Label4"));
    bmpTargetList_->setObjectName(QStringLiteral("Combo1"));
    jpegTargetList_->setObjectName(QStringLiteral("Combo2"));
    pngTargetList_->setObjectName(QStringLiteral("Combo3"));
    otherTargetList_->setObjectName(QStringLiteral("Combo4"));
    defaultsButton_->setObjectName(QStringLiteral("Command3"));
    closeButton_->setObjectName(QStringLiteral("Command2"));
    compressionFrame_->setObjectName(QStringLiteral("compressionFrame"));
    jpegRowLabel_->setObjectName(QStringLiteral("jpegRowLabel"));
    qualitySlider_->setObjectName(QStringLiteral("HS1"));
    qualityLabel_->setObjectName(QStringLiteral("Label7"));
    pngRowLabel_->setObjectName(QStringLiteral("pngRowLabel"));
    destinationFrame_->setObjectName(QStringLiteral("destinationFrame"));
    sameFolderButton_->setObjectName(QStringLiteral("Option4"));
    chosenFolderButton_->setObjectName(QStringLiteral("Option5"));
    destinationFolderEdit_->setObjectName(QStringLiteral("Text1"));
    browseButton_->setObjectName(QStringLiteral("Command1"));
    otherTypesLabel_->setObjectName(QStringLiteral("otherTypesLabel"));
    resizeFrame_->setObjectName(QStringLiteral("resizeFrame"));
    resizeModeList_->setObjectName(QStringLiteral("resizeModeList"));
    resizeWidthBox_->setObjectName(QStringLiteral("resizeWidthBox"));
    resizeTimesLabel_->setObjectName(QStringLiteral("resizeTimesLabel"));
    resizeHeightBox_->setObjectName(QStringLiteral("resizeHeightBox"));
    resizePixelLabel_->setObjectName(QStringLiteral("resizePixelLabel"));
    resizePercentBox_->setObjectName(QStringLiteral("resizePercentBox"));
    resizePercentLabel_->setObjectName(QStringLiteral("resizePercentLabel"));
    shrinkOnlyBox_->setObjectName(QStringLiteral("shrinkOnlyBox"));
    autoOrientBox_->setObjectName(QStringLiteral("autoOrientBox"));
    fillBox_->setObjectName(QStringLiteral("fillBox"));
    anchorList_->setObjectName(QStringLiteral("anchorList"));
    moreSizesLabel_->setObjectName(QStringLiteral("moreSizesLabel"));
    moreSizesEdit_->setObjectName(QStringLiteral("moreSizesEdit"));
    srgbBox_->setObjectName(QStringLiteral("srgbBox"));
    outputFrame_->setObjectName(QStringLiteral("outputFrame"));
    sizeLimitBox_->setObjectName(QStringLiteral("sizeLimitBox"));
    sizeLimitField_->setObjectName(QStringLiteral("sizeLimitField"));
    keepDatesBox_->setObjectName(QStringLiteral("keepDatesBox"));
    stripLocationBox_->setObjectName(QStringLiteral("stripLocationBox"));
    nameLabel_->setObjectName(QStringLiteral("nameLabel"));
    nameEdit_->setObjectName(QStringLiteral("nameEdit"));
    startLabel_->setObjectName(QStringLiteral("startLabel"));
    startBox_->setObjectName(QStringLiteral("startBox"));
    nameExampleLabel_->setObjectName(QStringLiteral("nameExampleLabel"));
    // Named by level, the same index as pngModeButtons_.
    for (int level = 0; level < 3; ++level)
        pngModeButtons_[std::size_t(level)]->setObjectName(QStringLiteral("Option6(%1)").arg(level));
}

void BatchSettingsDialog::createPresetRow()
{
    presetLabel_ = makeLabel(tr("プリセット"), this, QRect(12, 10, 64, 20));
    presetList_ = new QComboBox(this);
    presetList_->setGeometry(78, 8, 130, 24);
    // Shown while the current index is -1, which refreshPresets sets when no preset is chosen or
    // the chosen name is gone.
    presetList_->setPlaceholderText(tr("（選択なし）"));
    savePresetButton_ = new QPushButton(tr("名前を付けて保存…"), this);
    savePresetButton_->setGeometry(212, 7, 120, 26);
    deletePresetButton_ = new QPushButton(tr("削除"), this);
    deletePresetButton_->setGeometry(336, 7, 64, 26);
    presetLabel_->setObjectName(QStringLiteral("presetLabel"));
    presetList_->setObjectName(QStringLiteral("presetList"));
    savePresetButton_->setObjectName(QStringLiteral("savePresetButton"));
    deletePresetButton_->setObjectName(QStringLiteral("deletePresetButton"));
    // textActivated fires only on the user's choice, so refreshPresets selecting an item never
    // loads a preset.
    connect(presetList_, &QComboBox::textActivated, this, &BatchSettingsDialog::choosePreset);
    connect(savePresetButton_, &QPushButton::clicked, this, &BatchSettingsDialog::savePresetAs);
    connect(deletePresetButton_, &QPushButton::clicked, this, &BatchSettingsDialog::deletePreset);
    // Fills the list from the extra settings file with nothing selected.
    refreshPresets({});
}

// Each control writes its setting into the value as it changes, then the dialog reacts.
void BatchSettingsDialog::connectControls()
{
    const std::pair<QRadioButton*, ExistingPolicy> policies[] = {{overwriteButton_, ExistingPolicy::Overwrite},
                                                                 {renameButton_, ExistingPolicy::Rename},
                                                                 {skipButton_, ExistingPolicy::Skip}};
    for (const auto& entry : policies) {
        const ExistingPolicy policy = entry.second; // a copy: clang 14 cannot capture a structured binding
        connect(entry.first, &QRadioButton::toggled, this, [this, policy](bool on) {
            // Turning one button on also turns the previous one off; only the toggle to on writes
            // the policy.
            if (on)
                settings_.OnExisting = policy;
        });
    }
    connect(deleteSourceBox_, &QCheckBox::toggled, this, [this](bool on) { settings_.DeleteSource = on; });
    connect(progressiveBox_, &QCheckBox::toggled, this, [this](bool on) { settings_.Progressive = on; });

    // A list holds the texts it was filled with, in their order: the index picks the setting.
    const std::pair<QComboBox*, SourceGroup> lists[] = {{bmpTargetList_, SourceGroup::Bmp},
                                                        {jpegTargetList_, SourceGroup::Jpeg},
                                                        {pngTargetList_, SourceGroup::Png},
                                                        {otherTargetList_, SourceGroup::Other}};
    for (const auto& entry : lists) {
        const SourceGroup group = entry.second;
        connect(entry.first, &QComboBox::currentIndexChanged, this, [this, group](int index) {
            const std::vector<Target>& targets = targetsFor(group);
            // A cleared list reports -1 and an index past the targets is ignored, so the setting
            // keeps its last valid target.
            if (index >= 0 && std::size_t(index) < targets.size())
                targetOf(settings_, group) = targets[std::size_t(index)];
        });
    }
    // read is given the current choices and its result replaces them whenever any choice control
    // changes.
    choices_.onChange(this, [this] { settings_.Choices = choices_.read(settings_.Choices); });
    connect(filterList_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index that names no filter, such as -1 from a cleared list, is stored as
        // Filter::None; updateControls then enables or disables the options button.
        settings_.Filter = isFilter(Filter(index)) ? Filter(index) : Filter::None;
        updateControls();
    });

    connect(qualitySlider_, &QScrollBar::valueChanged, this, [this](int value) {
        // The stored quality follows the slider, which cannot leave 1..100.
        settings_.Quality = value;
        qualityLabel_->setText(tr("画質：%1").arg(value));
    });
    for (int level = 0; level < 3; ++level)
        connect(pngModeButtons_[std::size_t(level)], &QRadioButton::toggled, this, [this, level](bool on) {
            if (on)
                settings_.PngLevel = level;
        });

    connect(sameFolderButton_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            // Both radio handlers act only on the button turning on, so each switch writes
            // SameFolder once and refreshes the destination controls once.
            settings_.SameFolder = true;
            updateControls();
        }
    });
    connect(chosenFolderButton_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            settings_.SameFolder = false;
            updateControls();
        }
    });
    // Stored as typed, without checks; closeDialog refuses a chosen folder that does not exist.
    connect(destinationFolderEdit_, &QLineEdit::textChanged, this,
            [this](const QString& text) { settings_.DestFolder = text; });

    connect(resizeModeList_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // A cleared list (-1) reads as the first mode rather than an invalid one.
        settings_.Resize.mode = ResizeMode(std::max(index, 0));
        updateControls();
    });
    connect(resizeWidthBox_, &QSpinBox::valueChanged, this, [this](int value) { settings_.Resize.width = value; });
    connect(resizeHeightBox_, &QSpinBox::valueChanged, this, [this](int value) { settings_.Resize.height = value; });
    connect(resizePercentBox_, &QDoubleSpinBox::valueChanged, this,
            [this](double value) { settings_.Resize.percent = value; });
    connect(shrinkOnlyBox_, &QCheckBox::toggled, this, [this](bool on) { settings_.Resize.shrinkOnly = on; });
    connect(autoOrientBox_, &QCheckBox::toggled, this, [this](bool on) { settings_.AutoOrient = on; });
    connect(fillBox_, &QCheckBox::toggled, this, [this](bool on) {
        settings_.Resize.fill = on;
        updateControls();
    });
    connect(anchorList_, &QComboBox::currentIndexChanged, this,
            [this](int index) { settings_.Resize.anchor = Anchor(std::clamp(index, 0, int(kAnchorWords.size()) - 1)); });
    // The field's text holds the sizes once it reads as a list of them; until then the last list read stays,
    // and the dialog will not close.
    connect(moreSizesEdit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Blank or white-space text means no further sizes; otherwise the text must parse as at
        // most kMaxOutputSizes - 1 sizes, or the result is empty and unreadable.
        std::optional<std::vector<ResizeSettings>> sizes =
            text.trimmed().isEmpty() ? std::vector<ResizeSettings>{} : parseResizeList(text, kMaxOutputSizes - 1);
        // Only a readable text replaces MoreSizes; the flag lets closeDialog refuse while the text
        // does not read.
        moreSizesRead_ = sizes.has_value();
        if (sizes)
            settings_.MoreSizes = std::move(*sizes);
        updateNameExample();
    });
    // Checked is any mode that converts (quirn.ini may say srgb); unchecked keeps the pixels as stored.
    connect(srgbBox_, &QCheckBox::toggled, this, [this](bool on) {
        // Unchecking stores Keep. Checking from Keep stores Auto. Checking while the mode already
        // converts, as srgb from quirn.ini does, keeps that mode.
        settings_.Colour = !on ? ColourMode::Keep : settings_.Colour == ColourMode::Keep ? ColourMode::Auto : settings_.Colour;
    });
    connect(sizeLimitBox_, &QCheckBox::toggled, this, [this](bool on) {
        settings_.MaxSize.on = on;
        updateControls();
    });
    connect(keepDatesBox_, &QCheckBox::toggled, this, [this](bool on) { settings_.KeepDates = on; });
    connect(stripLocationBox_, &QCheckBox::toggled, this, [this](bool on) { settings_.StripLocation = on; });
    // Widened before multiplying, so large kilobyte counts do not overflow int when turned into
    // bytes.
    connect(sizeLimitField_, &QSpinBox::valueChanged, this, [this](int kilobytes) { settings_.MaxSize.bytes = qint64(kilobytes) * 1024; });

    connect(nameEdit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        settings_.NameTemplate = text;
        // updateControls enables the start number only while a template is set, and then refreshes
        // the example.
        updateControls();
    });
    connect(startBox_, &QSpinBox::valueChanged, this, [this](int value) {
        settings_.StartNumber = value;
        updateNameExample();
    });
    // What the example shows follows the size and the formats too.
    for (QSpinBox* box : {resizeWidthBox_, resizeHeightBox_})
        connect(box, &QSpinBox::valueChanged, this, [this] { updateNameExample(); });
    connect(resizePercentBox_, &QDoubleSpinBox::valueChanged, this, [this] { updateNameExample(); });
    for (QComboBox* list : {bmpTargetList_, jpegTargetList_, pngTargetList_, otherTargetList_, anchorList_})
        connect(list, &QComboBox::currentIndexChanged, this, [this] { updateNameExample(); });
    for (QCheckBox* box : {shrinkOnlyBox_, autoOrientBox_, fillBox_})
        connect(box, &QCheckBox::toggled, this, [this] { updateNameExample(); });
    connect(sameFolderButton_, &QRadioButton::toggled, this, [this] { updateNameExample(); });

    connect(browseButton_, &QPushButton::clicked, this, &BatchSettingsDialog::chooseDestination);
    connect(closeButton_, &QPushButton::clicked, this, &BatchSettingsDialog::closeDialog);
    connect(defaultsButton_, &QPushButton::clicked, this, &BatchSettingsDialog::restoreDefaults);
    connect(optionsButton_, &QPushButton::clicked, this, &BatchSettingsDialog::openFilterOptions);
}

void BatchSettingsDialog::open()
{
    // quirn-convert users and other copies of the program may have changed the presets meanwhile.
    refreshPresets(presetList_->currentText());
    // batch_ is not set in the constructor; it must point at the batch window before open or
    // closeDialog run. That window stays disabled until closeDialog turns it back on.
    batch_->setEnabled(false);
    // centred_ and the available screen area are passed to place the dialog on screen.
    showTopmost(this, centred_, services_.availableArea());
}

// Checks a whole settings value against every rule the setters enforce, plus the further-size
// round trip. Because setSettings stops at the first refusal and keeps what it has already set,
// choosePreset calls this first, so a bad preset changes nothing.
bool BatchSettingsDialog::accepts(const BatchSettings& s)
{
    for (SourceGroup group : {SourceGroup::Bmp, SourceGroup::Jpeg, SourceGroup::Png, SourceGroup::Other}) {
        const std::vector<Target>& offered = targetsFor(group);
        // Each group's target must be one its list offers; for example, a recompress target is
        // refused for a group whose list lacks it.
        if (std::find(offered.begin(), offered.end(), targetOf(s, group)) == offered.end())
            return false;
    }
    // The name template may be empty; otherwise it must pass checkNameTemplate, the same test
    // closeDialog and setNameTemplate use.
    return ChoiceControls::accepts(s.Choices) && s.Quality >= kMinQuality
           && s.Quality <= kMaxQuality && s.PngLevel >= 0 && s.PngLevel <= 2 && isFilter(s.Filter)
           && s.Resize.width >= 1 && s.Resize.width <= kMaxResizePixels && s.Resize.height >= 1
           && s.Resize.height <= kMaxResizePixels && s.Resize.percent >= kMinResizePercent
           && s.Resize.percent <= kMaxResizePercent && int(s.Resize.anchor) >= 0
           && int(s.Resize.anchor) < int(kAnchorWords.size()) && showsMoreSizes(s.MoreSizes)
           && (s.NameTemplate.isEmpty() || checkNameTemplate(s.NameTemplate).ok()) && s.StartNumber >= 0
           && s.StartNumber <= kMaxStartNumber && s.MaxSize.bytes >= 1 && s.MaxSize.bytes <= kMaxSizeLimit;
}

// Sets each control in turn and lets the connected handlers write settings_. It returns false at
// the first value a control cannot show, with the controls before it already changed.
bool BatchSettingsDialog::setSettings(const BatchSettings& s)
{
    setOnExisting(s.OnExisting);
    // targetName gives the stored name that selectText looks for in each list's item data.
    if (!setBmpTo(targetName(s.BmpTo)) || !setJpegTo(targetName(s.JpegTo)) || !setPngTo(targetName(s.PngTo))
        || !setOtherTo(targetName(s.OtherTo)))
        return false;
    setDeleteSource(s.DeleteSource);
    if (!setQuality(s.Quality))
        return false;
    setProgressive(s.Progressive);
    if (!setPngLevel(s.PngLevel))
        return false;
    if (!choices_.show(s.Choices))
        return false;
    setSameFolder(s.SameFolder);
    setDestFolder(s.DestFolder);
    if (!setFilter(s.Filter))
        return false;
    setAutoOrient(s.AutoOrient);
    // If the box was unchecked, turning it on runs the srgb handler, which writes Auto over Keep;
    // the next line then puts the given mode back.
    srgbBox_->setChecked(s.Colour != ColourMode::Keep);
    settings_.Colour = s.Colour; // srgb, which the box shows as checked, stays srgb
    setKeepDates(s.KeepDates);
    setStripLocation(s.StripLocation);
    // Resize first, so the example that setMoreSizes and setNameTemplate refresh is built from the
    // final size; evaluation stops at the first refusal.
    return setResize(s.Resize) && setMoreSizes(s.MoreSizes) && setMaxSize(s.MaxSize)
           && setNameTemplate(s.NameTemplate, s.StartNumber);
}

// Keeps the current settings, resets the four format targets and the filter, and points the
// destination at a "savepic" folder inside programFolder. The result of setSettings is not
// checked.
void BatchSettingsDialog::setStartupDefaults(const QString& programFolder)
{
    BatchSettings s = settings_;
    const BatchSettings defaults;
    s.BmpTo = defaults.BmpTo;
    s.JpegTo = defaults.JpegTo;
    s.PngTo = defaults.PngTo;
    s.OtherTo = defaults.OtherTo;
    s.Filter = Filter::None;
    s.DestFolder = inFolder(programFolder, QStringLiteral("savepic"));
    setSettings(s);
}

bool BatchSettingsDialog::setBmpTo(const QString& text) { return selectText(bmpTargetList_, text); }
bool BatchSettingsDialog::setJpegTo(const QString& text) { return selectText(jpegTargetList_, text); }
bool BatchSettingsDialog::setPngTo(const QString& text) { return selectText(pngTargetList_, text); }
bool BatchSettingsDialog::setOtherTo(const QString& text) { return selectText(otherTargetList_, text); }
bool BatchSettingsDialog::setFilter(Filter filter)
{
    // The value also serves as the list's index, so only a valid filter may be used.
    if (!isFilter(filter))
        return false;
    filterList_->setCurrentIndex(int(filter));
    return true;
}

void BatchSettingsDialog::setOnExisting(ExistingPolicy policy)
{
    // Each case checks one button, and the radio group turns the others off; the toggled handler
    // writes the policy.
    switch (policy) {
    case ExistingPolicy::Overwrite: overwriteButton_->setChecked(true); break;
    case ExistingPolicy::Rename: renameButton_->setChecked(true); break;
    case ExistingPolicy::Skip: skipButton_->setChecked(true); break;
    }
}

void BatchSettingsDialog::setDeleteSource(bool on) { deleteSourceBox_->setChecked(on); }
void BatchSettingsDialog::setProgressive(bool on) { progressiveBox_->setChecked(on); }

bool BatchSettingsDialog::setQuality(int quality)
{
    // Refused instead of clamped, so a preset holding 0 or 101 fails as a whole.
    if (quality < kMinQuality || quality > kMaxQuality)
        return false;
    qualitySlider_->setValue(quality);
    return true;
}

bool BatchSettingsDialog::setPngLevel(int level)
{
    if (level < 0 || level > 2)
        return false;
    // Checks the button at that level; its toggled handler stores the level.
    pngModeButtons_[std::size_t(level)]->setChecked(true);
    return true;
}

void BatchSettingsDialog::setSameFolder(bool same)
{
    (same ? sameFolderButton_ : chosenFolderButton_)->setChecked(true);
}

void BatchSettingsDialog::setDestFolder(const QString& folder)
{
    // The text handler stores the folder as typed; nothing checks it here.
    destinationFolderEdit_->setText(folder);
}

bool BatchSettingsDialog::setResize(const ResizeSettings& r)
{
    // Every field is checked before any control changes, so a refused resize leaves the dialog
    // untouched.
    if (r.width < 1 || r.width > kMaxResizePixels || r.height < 1 || r.height > kMaxResizePixels
        || r.percent < kMinResizePercent || r.percent > kMaxResizePercent || int(r.anchor) < 0
        || int(r.anchor) >= int(kAnchorWords.size()))
        return false;
    resizeWidthBox_->setValue(r.width);
    resizeHeightBox_->setValue(r.height);
    resizePercentBox_->setValue(r.percent);
    shrinkOnlyBox_->setChecked(r.shrinkOnly);
    // The fill box and the anchor are set before the mode, so the mode's change runs
    // updateControls with the final fill and anchor.
    fillBox_->setChecked(r.fill);
    anchorList_->setCurrentIndex(int(r.anchor));
    resizeModeList_->setCurrentIndex(int(r.mode));
    // It also covers controls whose value did not change and so emitted nothing.
    settings_.Resize = r; // the percentage as given, not as the field rounds it for showing
    return true;
}

bool BatchSettingsDialog::showsMoreSizes(const std::vector<ResizeSettings>& sizes)
{
    // No further sizes is always showable.
    if (sizes.empty())
        return true;
    // The list must read back from its own text into the same text; for instance, a list longer
    // than kMaxOutputSizes - 1 fails to parse and is refused.
    const std::optional<std::vector<ResizeSettings>> read = parseResizeList(resizeListText(sizes), kMaxOutputSizes - 1);
    return read && resizeListText(*read) == resizeListText(sizes);
}

bool BatchSettingsDialog::setMoreSizes(const std::vector<ResizeSettings>& sizes)
{
    if (!showsMoreSizes(sizes))
        return false;
    // The text handler parses the new text and sets moreSizesRead_; settings_ then takes the given
    // list itself.
    moreSizesEdit_->setText(resizeListText(sizes));
    settings_.MoreSizes = sizes;
    return true;
}

void BatchSettingsDialog::setAutoOrient(bool on) { autoOrientBox_->setChecked(on); }
void BatchSettingsDialog::setKeepDates(bool on) { keepDatesBox_->setChecked(on); }
void BatchSettingsDialog::setStripLocation(bool on) { stripLocationBox_->setChecked(on); }

bool BatchSettingsDialog::setMaxSize(const SizeLimit& limit)
{
    if (limit.bytes < 1 || limit.bytes > kMaxSizeLimit)
        return false;
    // A limit below 1024 bytes shows as 1 KB, and other sizes are rounded down: 500 bytes shows 1
    // KB, 1536 shows 1 KB.
    sizeLimitField_->setValue(int(std::max<qint64>(1, limit.bytes / 1024)));
    sizeLimitBox_->setChecked(limit.on);
    settings_.MaxSize = limit; // a size in bytes as given, not as the field shows it in KB
    return true;
}

bool BatchSettingsDialog::setNameTemplate(const QString& text, int start)
{
    // An empty template means keeping the original names, so only a non-empty one must pass the
    // check.
    if ((!text.isEmpty() && !checkNameTemplate(text).ok()) || start < 0 || start > kMaxStartNumber)
        return false;
    // The start number goes first, so when the text handler runs updateControls, the example
    // already uses the new start.
    startBox_->setValue(start);
    nameEdit_->setText(text);
    return true;
}

void BatchSettingsDialog::setFirstEntry(const std::optional<ConversionEntry>& entry)
{
    // No entry means the list is empty; the example then says so instead of showing a name.
    firstEntry_ = entry;
    updateNameExample();
}

void BatchSettingsDialog::updateNameExample()
{
    const QString& text = settings_.NameTemplate;
    const NameTemplateCheck check = checkNameTemplate(text);
    // A template that fails the check shows an error in place of an example, with no names built.
    if (!text.isEmpty() && !check.ok()) {
        nameExampleLabel_->setText(tr("使えない書式です（/ .. 制御文字 不明な{ }は使えません）"));
        return;
    }
    if (!firstEntry_) {
        // With no first entry, an empty template shows nothing, since the original names stay.
        nameExampleLabel_->setText(text.isEmpty() ? QString() : tr("例：（一覧が空です）"));
        return;
    }
    // Every size's name, as the run names them; what does not fit the line is elided.
    const QStringList planned = text.isEmpty() ? QStringList() : plannedNamesFor(*firstEntry_, settings_.StartNumber, settings_);
    // Every name gets the extension of the format the first entry's route leads to.
    const QString extension = routeFor(firstEntry_->path, settings_).extension;
    QStringList names;
    for (const QString& base : outputBaseNames(firstEntry_->path, firstEntry_->title, settings_, planned))
        names << fileTitle(base) + extension;
    const QString example = tr("例：%1").arg(names.join(tr("、")));
    // The label shows only what fits its width, ending in an ellipsis; the tooltip holds the full
    // text.
    nameExampleLabel_->setText(nameExampleLabel_->fontMetrics().elidedText(example, Qt::ElideRight, nameExampleLabel_->width()));
    nameExampleLabel_->setToolTip(example);
}

// Every control that comes and goes does so here: the destination with "場所を指定して保存", the
// options with a filter that has an option dialog, the size fields the resize mode reads, filling a
// box (枠内に収める only) and its anchor.
void BatchSettingsDialog::updateControls()
{
    destinationFolderEdit_->setEnabled(!settings_.SameFolder);
    browseButton_->setEnabled(!settings_.SameFolder);
    // The options button needs a filter whose row names an option dialog; openFilterOptions relies
    // on that.
    optionsButton_->setEnabled(filterRow(settings_.Filter).dialog != FilterDialog::None);
    const ResizeMode mode = settings_.Resize.mode;
    // The width field is read by the long-side, width and box modes; the height field only by the
    // height and box modes.
    resizeWidthBox_->setEnabled(mode == ResizeMode::LongSide || mode == ResizeMode::Width || mode == ResizeMode::Box);
    resizeHeightBox_->setEnabled(mode == ResizeMode::Height || mode == ResizeMode::Box);
    resizePercentBox_->setEnabled(mode == ResizeMode::Percent);
    shrinkOnlyBox_->setEnabled(mode != ResizeMode::None);
    moreSizesLabel_->setEnabled(mode != ResizeMode::None);
    moreSizesEdit_->setEnabled(mode != ResizeMode::None);
    fillBox_->setEnabled(mode == ResizeMode::Box);
    // The anchor matters only when a box is filled, as fillsBox decides from the resize settings.
    anchorList_->setEnabled(fillsBox(settings_.Resize));
    sizeLimitField_->setEnabled(settings_.MaxSize.on);
    startBox_->setEnabled(!settings_.NameTemplate.isEmpty());
    // An empty preset list is disabled; the delete button needs a selected preset.
    presetList_->setEnabled(presetList_->count() > 0);
    deletePresetButton_->setEnabled(presetList_->currentIndex() >= 0);
    updateNameExample();
}

QString BatchSettingsDialog::extraSettingsPath() const
{
    // Presets are read from readPath, while saving and deleting write to writePath.
    return extraSettingsLocation(services_.programFolder).readPath;
}

void BatchSettingsDialog::refreshPresets(const QString& chosen)
{
    // Blocks the list's signals while it is cleared and refilled, so no handler sees the
    // intermediate states.
    const QSignalBlocker quiet(presetList_);
    presetList_->clear();
    presetList_->addItems(presetNames(readIniFile(extraSettingsPath())));
    // findText gives -1 for a name not in the file, which leaves nothing selected and shows the
    // placeholder.
    presetList_->setCurrentIndex(presetList_->findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive));
    // Refreshes the enabled state of the preset list and the delete button after the list changes.
    updateControls();
}

void BatchSettingsDialog::choosePreset(const QString& name)
{
    // Settings of a later version, or edited by hand beyond what the controls show, are refused as a whole.
    const std::optional<BatchSettings> preset = presetFrom(readIniFile(extraSettingsPath()), name, settings_);
    if (!preset || !accepts(*preset)) {
        services_.prompts->message(this, tr("プリセット\"%1\"を読み込めません。").arg(name), Icon::Warning,
                                   Buttons::Ok, tr("エラー"));
        // The selection is cleared, so the list no longer names a preset that was not applied.
        refreshPresets({});
        return;
    }
    setSettings(*preset);
    // Re-reads the file and keeps the loaded preset selected.
    refreshPresets(name);
}

void BatchSettingsDialog::savePresetAs()
{
    // The current preset's name is offered as a starting point; an empty optional means the user
    // cancelled.
    const std::optional<QString> name =
        services_.prompts->askText(this, tr("プリセットの名前："), presetList_->currentText(), tr("プリセットの保存"));
    if (!name)
        return;
    if (!isPresetName(*name)) {
        services_.prompts->message(this, tr("プリセットの名前を入力してください（改行などの制御文字は使えません）。"),
                                   Icon::Warning, Buttons::Ok, tr("エラー"));
        return;
    }
    const QString path = extraSettingsPath();
    // Read again just before writing, so presets saved elsewhere since the last refresh are kept.
    IniDocument ini = readIniFile(path);
    // An existing name is replaced only after the user answers Yes.
    if (presetNames(ini).contains(*name)
        && services_.prompts->message(this, tr("プリセット\"%1\"は既にあります。上書きしますか？").arg(*name),
                                      Icon::Question, Buttons::YesNo, tr("プリセットの保存"))
               != Answer::Yes)
        return;
    storePreset(ini, *name, settings_);
    // On failure the list stays as it was, since refreshPresets runs only after a successful
    // write.
    if (!writeIniFile(extraSettingsLocation(services_.programFolder).writePath, ini)) {
        services_.prompts->message(this, tr("プリセットを保存できませんでした。"), Icon::Error, Buttons::Ok, tr("エラー"));
        return;
    }
    refreshPresets(*name);
}

void BatchSettingsDialog::deletePreset()
{
    const QString name = presetList_->currentText();
    // With no preset selected this returns before asking anything; otherwise it needs a Yes.
    if (presetList_->currentIndex() < 0
        || services_.prompts->message(this, tr("プリセット\"%1\"を削除しますか？").arg(name), Icon::Question,
                                      Buttons::YesNo, tr("プリセットの削除"))
               != Answer::Yes)
        return;
    // Read again before removing, so other presets written meanwhile survive.
    IniDocument ini = readIniFile(extraSettingsPath());
    removePreset(ini, name);
    if (!writeIniFile(extraSettingsLocation(services_.programFolder).writePath, ini)) {
        services_.prompts->message(this, tr("プリセットを削除できませんでした。"), Icon::Error, Buttons::Ok, tr("エラー"));
        return;
    }
    refreshPresets({});
}

void BatchSettingsDialog::chooseDestination()
{
    // Disabled while the picker is open; returnFromDialog enables it again.
    setEnabled(false);
    const QString folder = settings_.DestFolder;
    // A text naming no folder leaves the picker where it was last.
    if (!folder.isEmpty() && folderExists(folder))
        picker_.folderTree->setPath(folder);
    // The picker opens on the typed folder only if that folder exists.
    picker_.open();
}

void BatchSettingsDialog::closeDialog()
{
    const QString folder = settings_.DestFolder;
    // Checked only when saving to a chosen folder; an empty text counts as missing.
    if (!settings_.SameFolder && (folder.isEmpty() || !folderExists(folder))) {
        services_.prompts->message(this, tr("フォルダ\"%1\"は存在しません。").arg(folder),
                                   Icon::Warning, Buttons::Ok, tr("エラー"));
        return;
    }
    // Read while resizing is on: each further size needs a name of its own, so none may be the first size.
    if (settings_.Resize.mode != ResizeMode::None && (!moreSizesRead_ || sizesRepeat(settings_))) {
        services_.prompts->message(this,
                                   tr("ほかのサイズ\"%1\"は使えません。1600、1600x、x1200、1600x1200、50% のようなサイズを"
                                      "カンマで区切って %2 個まで書きます。同じサイズは一度だけ書けます。")
                                       .arg(moreSizesEdit_->text())
                                       .arg(kMaxOutputSizes - 1),
                                   Icon::Warning, Buttons::Ok, tr("エラー"));
        return;
    }
    // The template is checked again here, since the text field accepts any text as it is typed.
    if (!settings_.NameTemplate.isEmpty() && !checkNameTemplate(settings_.NameTemplate).ok()) {
        services_.prompts->message(this, tr("出力ファイル名の書式\"%1\"は使えません。").arg(settings_.NameTemplate),
                                   Icon::Warning, Buttons::Ok, tr("エラー"));
        return;
    }
    // Hidden and no longer topmost, then the batch window is enabled again and brought to the
    // front.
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
    // Everything returns to the defaults except the destination folder, which keeps its text.
    defaults.DestFolder = settings_.DestFolder;
    setSettings(defaults);
}

void BatchSettingsDialog::openFilterOptions()
{
    // optionDialog may give null for a filter without a dialog, and openOptionDialog then does
    // nothing.
    openOptionDialog(optionDialog(optionDialogs_, filterRow(settings_.Filter).dialog));
}

// The option dialog takes its batch layout (OK moved, Cancel hidden, topmost) and disables this
// dialog; closing it brings this dialog back.
void BatchSettingsDialog::openOptionDialog(OptionDialog* dialog)
{
    // A null dialog is ignored.
    if (dialog)
        dialog->openForBatch(this);
}

void BatchSettingsDialog::returnFromDialog()
{
    // Undoes the disabling done while a child dialog was open, then brings this dialog to the
    // front.
    setEnabled(true);
    show();
    raise();
    activateWindow();
}

void BatchSettingsDialog::closeEvent(QCloseEvent* event)
{
    // The dialog lives for the whole run: its close box runs "閉じる".
    event->ignore();
    // While a child dialog has this one disabled, or while it is hidden, the close box does
    // nothing.
    if (isVisible() && isEnabled())
        closeDialog();
}

DestinationFolderDialog* BatchSettingsDialog::picker() const
{
    // The address of the picker the dialog was built with; it stays valid as long as that picker
    // lives.
    return &picker_;
}

} // namespace quirn
