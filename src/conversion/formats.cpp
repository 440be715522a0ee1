// formats.cpp — the batch lists and the routes they give.
#include "conversion/formats.h"

#include <algorithm>
#include <initializer_list>

namespace quirn {

namespace {

// A list as config.ini has always held it, then every newer format the table writes, in table order.
std::vector<Target> listStartingWith(std::initializer_list<Target> stored)
{
    std::vector<Target> list(stored);
    for (const FormatRow& row : formatTable()) {
        // Every stored prefix already holds the older targets it offers, so only the table's newer
        // written targets are appended, in table order, after the stored entries, keeping their
        // positions.
        const bool older = row.target == Target::Bmp || row.target == Target::Jpeg || row.target == Target::Png;
        if (row.writer != Writer::None && !older)
            list.push_back(row.target);
    }
    return list;
}

} // namespace

const std::vector<Target>& targetsFor(SourceGroup group)
{
    using T = Target;
    // Function-local statics are built once, on the first call, so the references handed out stay
    // valid for the rest of the run.
    static const std::vector<Target> bmp = listStartingWith({T::Jpeg, T::Png});
    static const std::vector<Target> jpeg = listStartingWith({T::Bmp, T::Png, T::Recompress});
    static const std::vector<Target> png = listStartingWith({T::Bmp, T::Jpeg, T::Recompress});
    static const std::vector<Target> other = listStartingWith({T::Bmp, T::Jpeg, T::Png});
    switch (group) {
    case SourceGroup::Bmp: return bmp;
    case SourceGroup::Jpeg: return jpeg;
    case SourceGroup::Png: return png;
    // Other leaves the switch to reach the return below, which also takes any value the switch
    // does not name.
    case SourceGroup::Other: break;
    }
    return other;
}

PictureFormat formatOfTarget(Target target, SourceGroup group)
{
    // Recompress writes the group's own format: Jpeg for Jpeg, Png for Png, and Bmp for any other
    // group.
    if (target == Target::Recompress)
        return group == SourceGroup::Jpeg ? PictureFormat::Jpeg : group == SourceGroup::Png ? PictureFormat::Png
                                                                                           : PictureFormat::Bmp;
    for (const FormatRow& row : formatTable())
        if (row.writer != Writer::None && row.target == target)
            return row.format;
    // A target that no written row carries falls back to Bmp; routeOf never gets here with such a
    // target, because it checks the list first.
    return PictureFormat::Bmp;
}

Route routeOf(SourceGroup group, Target target)
{
    const std::vector<Target>& offered = targetsFor(group);
    // A target that this group's list does not offer gives the default Route: Writer::None and an
    // empty extension.
    if (std::find(offered.begin(), offered.end(), target) == offered.end())
        return {};
    const FormatRow& row = formatRow(formatOfTarget(target, group));
    // The output extension is the first one in the row's list, so that list must not be empty for
    // a written format.
    return {row.writer, row.extensions.first()};
}

} // namespace quirn
