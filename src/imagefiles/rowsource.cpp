// rowsource.cpp — a picture's rows a strip at a time, from the reader its format's row names.
#include "imagefiles/rowsource.h"

#include "imagefiles/formattable.h"
#include "imagefiles/picturesource.h"

namespace quirn {

RowRead readRows(PictureSource& source, RowSink& sink, int stripRows)
{
    if (!source.format())
        return RowRead::NotThisWay;
    const FormatRow& row = formatRow(*source.format());
    return row.readRows ? row.readRows(source.file(), sink, stripRows) : RowRead::NotThisWay;
}

RowRead readRows(const QString& path, RowSink& sink, int stripRows)
{
    PictureSource source(path);
    return readRows(source, sink, stripRows);
}

} // namespace quirn
