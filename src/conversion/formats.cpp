// formats.cpp — the batch lists and the routes they give.
#include "conversion/formats.h"

#include <algorithm>

namespace quirn {

const std::vector<Target>& targetsFor(SourceGroup group)
{
    using T = Target;
    static const std::vector<Target> bmp{T::Jpeg, T::Png, T::WebP, T::Avif, T::Jxl};
    static const std::vector<Target> jpeg{T::Bmp, T::Png, T::Recompress, T::WebP, T::Avif, T::Jxl};
    static const std::vector<Target> png{T::Bmp, T::Jpeg, T::Recompress, T::WebP, T::Avif, T::Jxl};
    static const std::vector<Target> other{T::Bmp, T::Jpeg, T::Png, T::WebP, T::Avif, T::Jxl};
    switch (group) {
    case SourceGroup::Bmp: return bmp;
    case SourceGroup::Jpeg: return jpeg;
    case SourceGroup::Png: return png;
    case SourceGroup::Other: break;
    }
    return other;
}

PictureFormat formatOfTarget(Target target, SourceGroup group)
{
    if (target == Target::Recompress)
        return group == SourceGroup::Jpeg ? PictureFormat::Jpeg : group == SourceGroup::Png ? PictureFormat::Png
                                                                                           : PictureFormat::Bmp;
    for (const FormatRow& row : formatTable())
        if (row.writer != Writer::None && row.target == target)
            return row.format;
    return PictureFormat::Bmp;
}

Route routeOf(SourceGroup group, Target target)
{
    const std::vector<Target>& offered = targetsFor(group);
    if (std::find(offered.begin(), offered.end(), target) == offered.end())
        return {};
    const FormatRow& row = formatRow(formatOfTarget(target, group));
    return {row.writer, row.extensions.first()};
}

} // namespace quirn
