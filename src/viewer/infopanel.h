// infopanel.h — the information panel beside the picture (表示 > 情報): the file's name, folder, size,
// format, pixel size and colour profile, and what its EXIF block tells a photographer.
#pragma once

#include <QDockWidget>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

#include "imagefiles/pictureformat.h"

class QGridLayout;
class QWidget;

namespace quirn {

struct PictureMetadata;

// One line of the panel: `key` names it for tests and tools ("exposureTime"), `label` and `value`
// are what it shows.
struct InfoField {
    QString key;
    QString label;
    QString value;
};

// What the panel is filled from: the file as the picture source opened it.
struct PictureFacts {
    QString path;
    qint64 bytes = -1;                    // the file's size; -1 unknown
    std::optional<PictureFormat> format;  // told by content
    std::optional<QSize> pixels;          // the picture as shown upright; none when it did not load
};

// The dock ("infoPanel"): fixed in width, on the window's right, without a close button of its own
// (表示 > 情報 shows and hides it). Its fields follow every picture the window opens.
class InfoPanel : public QDockWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 300;
    // The client area beside the panel is at least this high while it shows: its fields of a photo
    // fit without scrolling.
    static constexpr int kMinHeight = 560;

    explicit InfoPanel(QWidget* parent = nullptr);

    // The fields of a file, in the panel's order; a field the file lacks is not among them. Keys:
    // fileName, folder, fileSize, format, pixelSize, profile, dateTaken, camera, lens, exposureTime,
    // fNumber, iso, focalLength, flash, orientation, location.
    static std::vector<InfoField> fieldsFor(const PictureFacts& facts, const PictureMetadata& metadata);

    void showFields(const std::vector<InfoField>& fields);
    const std::vector<InfoField>& fields() const { return fields_; }
    // The value of the field `key` shown now; nullopt when the panel shows no such field.
    std::optional<QString> value(const QString& key) const;

private:
    QWidget* body_ = nullptr;
    QGridLayout* grid_ = nullptr;
    std::vector<InfoField> fields_;
};

} // namespace quirn
