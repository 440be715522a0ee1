// formats.h — the picture formats Quirn knows: one row each, with its names, extensions, routing group and writer.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "imagefiles/pictureformat.h"
#include "imagefiles/picturewriter.h"

namespace quirn {

// The encoder that writes a format; None for formats that are only read.
enum class Writer { None, Bmp, Jpeg, Png, WebP, Avif, Jxl };

// Which of the batch settings' four lists decides what a source is written as.
enum class SourceGroup { Bmp, Jpeg, Png, Other };

// An entry of those lists: a format to write, or the source's own format encoded anew. New targets
// go at the end, after Recompress, so the values of the older ones stay.
enum class Target { Bmp, Jpeg, Png, WebP, Avif, Recompress, Jxl };

struct FormatRow {
    PictureFormat format;
    QString name;           // shown in lists and dialogs, and the word settings files store
    QStringList extensions; // lower case with the dot; the first is the one outputs get
    QStringList mimeTypes;  // the desktop's names for it, the usual one first
    SourceGroup group;
    bool readable;
    Writer writer;
    // The target that writes this format (Recompress for none: a format without a writer is never a target).
    Target target;
    // Makes the format's writer; nullptr for formats that are only read.
    std::unique_ptr<PictureWriter> (*newWriter)() = nullptr;
};

// Every row, in the order dialogs list them.
const std::vector<FormatRow>& formatTable();
const FormatRow& formatRow(PictureFormat format);

// A new writer of the format `writer` names; nullptr for Writer::None.
std::unique_ptr<PictureWriter> newPictureWriter(Writer writer);

// The row whose extension ends `path`, compared ignoring case; nullptr when the name has none of them.
const FormatRow* formatOfName(const QString& path);

// "*.bmp", "*.jpg", "*.jpeg", … for every readable format, for folder listings.
QStringList readableNamePatterns();

// The targets each list offers, in list order. Older lists come first, so their positions stay.
const std::vector<Target>& targetsFor(SourceGroup group);

// The writer and output extension of a target for a source of `group`; None when the list does not
// offer it (a BMP is never written as BMP, a GIF never in its own format).
struct Route {
    Writer writer = Writer::None;
    QString extension; // ".jpg", ".png", ".bmp", ".webp", ".avif", ".jxl"
};
Route routeOf(SourceGroup group, Target target);

// The format a target writes (for Recompress, the group's own format).
PictureFormat formatOfTarget(Target target, SourceGroup group);

} // namespace quirn
