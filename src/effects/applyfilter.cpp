// applyfilter.cpp — the batch conversion's filter table: one display name, one effect.
#include "effects.h"

namespace quirn {

void applyFilter(const QString&, Canvas&, const EffectOptions&)
{
}

} // namespace quirn
