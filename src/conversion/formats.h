// formats.h — the batch lists over the format table: which targets each source group offers, and where each one leads.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "imagefiles/formattable.h"

namespace quirn {

// The targets each list offers, in list order: the entries config.ini has always held first, so their
// positions stay, then every newer format the table writes.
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
