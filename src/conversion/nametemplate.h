// nametemplate.h — output names from a template such as "{name}_{n:03}": checked once, expanded per entry.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSize>
#include <QString>

#include <optional>

#include "conversion/sizelist.h"
#include "effects/picturesize.h"

namespace quirn {

// What a template asks of each entry beyond its name and number.
struct NameTemplateCheck {
    QString error;          // empty when the template is good: why it is not, in a sentence's words
    bool needsDate = false; // {date}: the EXIF date taken or the file's modification time
    bool needsSize = false; // {w} or {h}: the output's size, from the source's header
    bool namesSize = false; // {size}: each size's outputs are told apart by the template itself
    bool ok() const { return error.isEmpty(); }
};

// A template names the output file without its extension. It is text with tokens in braces:
// {name} the source's (or title's) name without extension, {n} or {n:0W} the entry's number (W digits,
// zero-padded, W from 1 to 9), {date} or {date:FORMAT} (%Y %m %d %H %M %S, %% for %; {date} is
// %Y-%m-%d), {w} and {h} the output's width and height, {size} the resize label. A template with "/",
// "\", "..", a control character, an unknown token or an unmatched brace is refused, so a name never
// leaves the destination folder.
NameTemplateCheck checkNameTemplate(const QString& text);

// The values an entry gives the tokens.
struct NameFields {
    QString name;      // {name}
    qint64 number = 1; // {n}
    QDateTime date;    // {date}, local time
    QSize size;        // {w}, {h}
    QString sizeLabel; // {size}
};

// The template (which checkNameTemplate took) with its tokens replaced.
QString expandNameTemplate(const QString& text, const NameFields& fields);
// The same with {n}, {date}, {w} and {h} left out (a date's own text kept): what stays of the name
// whatever the entry's number and file (for shard clash names).
QString nameTemplateSkeleton(const QString& text, const NameFields& fields);


// The date taken an EXIF block gives (DateTimeOriginal, else DateTimeDigitized), as local time.
std::optional<QDateTime> exifDateTaken(const QByteArray& exif);

} // namespace quirn
