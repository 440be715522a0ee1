// av1decoder.h — registers Quirn's AV1 decoder with libheif.
#pragma once

namespace quirn {

// Makes libheif decode AVIF pictures with dav1d on one thread and without frame threading, which
// holds several times less memory than libheif's own choice; the pixels are dav1d's either way.
// Called once, after heif_init().
void registerAv1Decoder();

} // namespace quirn
