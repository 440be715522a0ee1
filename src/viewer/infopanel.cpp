// infopanel.cpp — the information panel: its fields from the file and its metadata, and their grid.
#include "viewer/infopanel.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollArea>

#include "imagefiles/exifinfo.h"
#include "imagefiles/formattable.h"
#include "imagefiles/metadata.h"

namespace quirn {

namespace {

// A path wraps after its separators and dots in a narrow panel: a zero-width space lets the line break there.
QString breakable(const QString& text)
{
    QString shown;
    for (QChar c : text) {
        shown += c;
        if (c == QLatin1Char('/') || c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-'))
            shown += QChar(0x200B);
    }
    return shown;
}

// A number keeps its unit on its line when the value wraps: "26 mm", "ISO 50", "北緯 35.6586°", "139.7454° E".
QString unbroken(const QString& text)
{
    static const QRegularExpression space(
        QStringLiteral("(?<=\\d) (?=mm|s\\b|バイト|bytes)|(?<=ISO|北緯|南緯|東経|西経) (?=\\d)|(?<=°) (?=[NSEW]\\b)"));
    QString shown = text;
    shown.replace(space, QStringLiteral("\u00A0"));
    // Japanese breaks between any two of its characters: a word joiner holds the pairs that name a coordinate.
    for (const QString& word : {QStringLiteral("北緯"), QStringLiteral("南緯"), QStringLiteral("東経"), QStringLiteral("西経")})
        shown.replace(word, word.left(1) + QChar(0x2060) + word.mid(1));
    return shown;
}

// "Apple iPhone 13", but "NIKON D850" where the model repeats the maker's first word.
QString cameraName(const QString& make, const QString& model)
{
    if (make.isEmpty() || model.isEmpty())
        return make + model;
    const QString brand = make.section(QLatin1Char(' '), 0, 0);
    if (model.startsWith(brand, Qt::CaseInsensitive))
        return model;
    return make + QLatin1Char(' ') + model;
}

// A value wrapped over as many lines as its width needs: the grid is told its height for the width it
// got, which a grid of word-wrapped labels in a scroll area otherwise leaves at the one-line guess.
class WrappedValue : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        const int needed = heightForWidth(width());
        if (needed > 0 && needed != minimumHeight())
            setMinimumHeight(needed);
    }
};

} // namespace

InfoPanel::InfoPanel(QWidget* parent) : QDockWidget(tr("情報"), parent)
{
    setObjectName(QStringLiteral("infoPanel"));
    setFeatures(QDockWidget::NoDockWidgetFeatures);
    setAllowedAreas(Qt::RightDockWidgetArea);
    setFixedWidth(kWidth);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("infoScroll"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    body_ = new QWidget(scroll);
    body_->setObjectName(QStringLiteral("infoBody"));
    grid_ = new QGridLayout(body_);
    grid_->setColumnStretch(1, 1);
    grid_->setHorizontalSpacing(10);
    grid_->setAlignment(Qt::AlignTop);
    scroll->setWidget(body_);
    setWidget(scroll);
}

std::vector<InfoField> InfoPanel::fieldsFor(const PictureFacts& facts, const PictureMetadata& metadata)
{
    std::vector<InfoField> fields;
    auto add = [&](const char* key, const QString& label, const QString& value) {
        if (!value.isEmpty())
            fields.push_back({QString::fromLatin1(key), label, value});
    };
    const QFileInfo file(facts.path);
    add("fileName", tr("ファイル名"), file.fileName());
    add("folder", tr("フォルダー"), QDir::toNativeSeparators(file.absolutePath()));
    if (facts.bytes >= 0)
        add("fileSize", tr("ファイルサイズ"), tr("%1 バイト").arg(QLocale(QLocale::English).toString(facts.bytes)));
    if (facts.format)
        add("format", tr("形式"), formatRow(*facts.format).name);
    if (facts.pixels)
        add("pixelSize", tr("ピクセル数"), QStringLiteral("%1 × %2").arg(facts.pixels->width()).arg(facts.pixels->height()));
    add("profile", tr("カラープロファイル"), iccDescription(metadata.icc));

    const ExifInfo exif = readExifInfo(metadata.exifAsStored);
    add("dateTaken", tr("撮影日時"), formatExifDate(exif.dateTaken));
    add("camera", tr("カメラ"), cameraName(exif.make, exif.model));
    add("lens", tr("レンズ"), exif.lens);
    if (exif.exposureTime)
        add("exposureTime", tr("露出時間"), formatExposureTime(*exif.exposureTime));
    if (exif.fNumber)
        add("fNumber", tr("F値"), formatFNumber(*exif.fNumber));
    if (exif.iso)
        add("iso", tr("ISO感度"), QStringLiteral("ISO %1").arg(*exif.iso));
    if (exif.focalLength) {
        const QString mm = formatFocalLength(*exif.focalLength);
        add("focalLength", tr("焦点距離"),
            exif.focalLength35 ? tr("%1（35mm判換算 %2 mm）").arg(mm).arg(*exif.focalLength35) : mm);
    } else if (exif.focalLength35) {
        add("focalLength", tr("焦点距離"), tr("35mm判換算 %1 mm").arg(*exif.focalLength35));
    }
    if (exif.flash) {
        // Bit 0: fired; bit 5: the camera has no flash.
        const std::uint32_t flash = *exif.flash;
        add("flash", tr("フラッシュ"), (flash & 0x01) ? tr("発光") : (flash & 0x20) ? tr("フラッシュなし") : tr("発光せず"));
    }
    // A TIFF page's own Orientation stands where the file has no EXIF block.
    const std::optional<int> orientation =
        exif.orientation ? exif.orientation : metadata.orientation != 1 ? std::optional<int>(metadata.orientation) : std::nullopt;
    if (orientation) {
        const QString names[] = {tr("標準"),
                                 tr("左右反転"),
                                 tr("180° 回転"),
                                 tr("上下反転"),
                                 tr("左右反転して反時計回りに 90° 回転"),
                                 tr("時計回りに 90° 回転"),
                                 tr("左右反転して時計回りに 90° 回転"),
                                 tr("反時計回りに 90° 回転")};
        add("orientation", tr("向き"), names[*orientation - 1]);
    }
    if (exif.latitude && exif.longitude) {
        const QString latitude = (*exif.latitude < 0 ? tr("南緯 %1°") : tr("北緯 %1°")).arg(formatDegrees(*exif.latitude));
        const QString longitude = (*exif.longitude < 0 ? tr("西経 %1°") : tr("東経 %1°")).arg(formatDegrees(*exif.longitude));
        add("location", tr("撮影場所"), tr("%1、%2").arg(latitude, longitude));
    }
    return fields;
}

void InfoPanel::showFields(const std::vector<InfoField>& fields)
{
    fields_ = fields;
    while (QLayoutItem* item = grid_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int row = 0;
    for (const InfoField& field : fields) {
        auto* label = new QLabel(field.label, body_);
        label->setObjectName(field.key + QStringLiteral("Label"));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QPalette dim = label->palette();
        dim.setColor(QPalette::WindowText, dim.color(QPalette::PlaceholderText));
        label->setPalette(dim);
        const bool path = field.key == QLatin1String("fileName") || field.key == QLatin1String("folder");
        auto* value = new WrappedValue(path ? breakable(field.value) : unbroken(field.value), body_);
        value->setObjectName(field.key);
        value->setWordWrap(true);
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        value->setToolTip(field.value);
        grid_->addWidget(label, row, 0);
        grid_->addWidget(value, row, 1);
        ++row;
    }
}

std::optional<QString> InfoPanel::value(const QString& key) const
{
    for (const InfoField& field : fields_)
        if (field.key == key)
            return field.value;
    return std::nullopt;
}

} // namespace quirn
