// formattable.h — the picture formats Quirn knows, one row each: names, identifying bytes, readers and writer, filled in by each format's own file.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

#include "imagefiles/metadata.h"
#include "imagefiles/pictureformat.h"
#include "imagefiles/picturewriter.h"
#include "imagefiles/rowsource.h"

namespace quirn {

// The encoder that writes a format; None for formats that are only read.
enum class Writer { None, Bmp, Jpeg, Png, WebP, Avif, Jxl };

// Which of the batch settings' four lists decides what a source is written as.
enum class SourceGroup { Bmp, Jpeg, Png, Other };

// An entry of those lists: a format to write, or the source's own format encoded anew. New targets
// go at the end, after Recompress, so the values of the older ones stay.
enum class Target { Bmp, Jpeg, Png, WebP, Avif, Recompress, Jxl };

// A choice a format's writer offers besides the quality: a switch, or a number from minimum to maximum.
// quirn-convert's option and quirn.ini's key are made from it; its default is EncoderChoices'.
struct FormatOption {
    QString flag; // quirn-convert's option: "webp-lossless", "avif-speed"
    QString key;  // its key in quirn.ini, in [batch] and [save] alike: "webpLossless"
    QString help; // quirn-convert's help for it
    bool EncoderChoices::* onOff = nullptr;
    int EncoderChoices::* number = nullptr;
    int minimum = 0;
    int maximum = 0;
};

struct FormatRow {
    PictureFormat format;
    QString name;           // shown in lists and dialogs, and the word settings files store
    QString word;           // what quirn-convert's options call it: "jpeg", "jxl"
    QStringList extensions; // lower case with the dot; the first is the one outputs get
    QStringList mimeTypes;  // the desktop's names for it, the usual one first
    SourceGroup group;
    bool readable;
    Writer writer;
    // The target that writes this format (Recompress for none: a format without a writer is never a target).
    Target target;
    // Whether a file's first kFormatHeadBytes bytes (fewer when the file is shorter) are this format's.
    bool (*identifies)(const QByteArray& head) = nullptr;
    // The whole picture from the open file's start, as LoadPicture gives it; nullptr for PNG, which
    // the codec library draws onto a canvas instead.
    std::optional<QImage> (*loadWhole)(QFile& file) = nullptr;
    // The size of that picture from the open file's start, read from its header without decoding the
    // pixels; nullptr where Qt's reader tells it (JPEG, PNG and GIF).
    std::optional<QSize> (*readSize)(QFile& file) = nullptr;
    // Its rows a strip at a time from the open file's start, as readRows gives them; nullptr for a
    // format that is never streamed.
    RowRead (*readRows)(QFile& file, RowSink& sink, int stripRows) = nullptr;
    // Its EXIF block, ICC profile and orientation as stored, from the open file's start (readMetadataOf
    // then checks them); nullptr for a format that carries none.
    PictureMetadata (*readMetadata)(QFile& file) = nullptr;
    // Makes the format's writer; nullptr for formats that are only read.
    std::unique_ptr<PictureWriter> (*newWriter)() = nullptr;
    // The choices its writer offers besides the quality.
    std::vector<FormatOption> options = {};
    // Whether its writer takes the quality (1..100).
    bool quality = false;
    // The choice that makes that writer lossless, where it offers one (the quality is then unused).
    bool EncoderChoices::* lossless = nullptr;
};

// Whether the format's writer, with these choices, codes at the quality: the outputs a file-size
// limit can bring down by lowering it.
bool writesAtQuality(const FormatRow& row, const EncoderChoices& choices);

// Every format's choices, in table order.
std::vector<FormatOption> formatOptions();

// Every row, in the order dialogs list them.
const std::vector<FormatRow>& formatTable();
const FormatRow& formatRow(PictureFormat format);

// A new writer of the format `writer` names; nullptr for Writer::None.
std::unique_ptr<PictureWriter> newPictureWriter(Writer writer);
// The row of the format `writer` writes; nullptr for Writer::None.
const FormatRow* formatOfWriter(Writer writer);

// The row whose extension ends `path`, compared ignoring case; nullptr when the name has none of them.
const FormatRow* formatOfName(const QString& path);

// "*.bmp", "*.jpg", "*.jpeg", … for every readable format, for folder listings.
QStringList readableNamePatterns();

// Makes a row's writer.
template <class FormatWriter>
std::unique_ptr<PictureWriter> makeWriter()
{
    return std::make_unique<FormatWriter>();
}

} // namespace quirn
