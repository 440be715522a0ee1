// picturesource.cpp — opens the file once, tells its format, keeps the metadata once read.
#include "imagefiles/picturesource.h"

#include "platform/files.h"

namespace quirn {

PictureSource::PictureSource(const QString& path) : path_(path)
{
    if (openRegularFile(file_, path))
        format_ = formatOfContent(file_.peek(kFormatHeadBytes));
}

QFile& PictureSource::file()
{
    if (file_.isOpen())
        file_.seek(0);
    return file_;
}

const PictureMetadata& PictureSource::metadata()
{
    if (!metadata_)
        metadata_ = isOpen() ? readMetadataOf(file(), format_) : PictureMetadata{};
    return *metadata_;
}

} // namespace quirn
