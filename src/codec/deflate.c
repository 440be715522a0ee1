/* deflate.c — the fast zlib stream behind PNG speed-first writing: ISA-L level 3, or zlib level 1. */
#include "codec/deflate.h"

#include <stdlib.h>

#include <zlib.h>
#if defined(QUIRN_HAVE_ISAL)
#  include <isa-l/crc.h>
#  include <isa-l/igzip_lib.h>
#endif

struct CodecDeflate {
    CodecDeflateSink sink;
    void *context;
    int failed;
    uint8_t out[CODEC_DEFLATE_PIECE];
#if defined(QUIRN_HAVE_ISAL)
    struct isal_zstream z;
    uint8_t *level_buf;
#else
    z_stream z;
#endif
};

/* Hands a full output buffer (or the last bytes) to the sink and makes the whole buffer free again. */
static int drain(CodecDeflate *stream, size_t used)
{
    if (used > 0 && !stream->sink(stream->context, stream->out, used))
        stream->failed = 1;
    return !stream->failed;
}

uint32_t codec_crc32(uint32_t crc, const uint8_t *data, size_t size)
{
#if defined(QUIRN_HAVE_ISAL)
    /* Same polynomial and conditioning as zlib's crc32(); folds with carry-less multiplies. */
    while (size > 0) {
        const size_t slice = size > (1u << 30) ? (1u << 30) : size;
        crc = crc32_gzip_refl(crc, data, slice);
        data += slice;
        size -= slice;
    }
    return crc;
#else
    while (size > 0) {
        const size_t slice = size > (1u << 30) ? (1u << 30) : size;
        crc = (uint32_t)crc32(crc, data, (uInt)slice);
        data += slice;
        size -= slice;
    }
    return crc;
#endif
}

#if defined(QUIRN_HAVE_ISAL)

CodecDeflate *codec_deflate_new_fast(CodecDeflateSink sink, void *context)
{
    CodecDeflate *stream = (CodecDeflate *)calloc(1, sizeof(CodecDeflate));
    if (!stream)
        return NULL;
    /* Level 3, not 1 or 2: those levels gave different (equally valid) bytes for the same rows from
     * one process to the next, and a conversion must give the same file every time. Level 3 is
     * as fast here on photos and slightly smaller. The default token buffer lets it build its
     * Huffman tables over more data: smaller files. */
    stream->level_buf = (uint8_t *)malloc(ISAL_DEF_LVL3_DEFAULT);
    if (!stream->level_buf) {
        free(stream);
        return NULL;
    }
    stream->sink = sink;
    stream->context = context;
    isal_deflate_init(&stream->z);
    stream->z.level = 3;
    stream->z.level_buf = stream->level_buf;
    stream->z.level_buf_size = ISAL_DEF_LVL3_DEFAULT;
    stream->z.gzip_flag = IGZIP_ZLIB;
    stream->z.flush = NO_FLUSH;
    stream->z.next_out = stream->out;
    stream->z.avail_out = CODEC_DEFLATE_PIECE;
    return stream;
}

int codec_deflate_write(CodecDeflate *stream, const uint8_t *data, size_t size, int end)
{
    if (stream->failed)
        return 0;
    struct isal_zstream *z = &stream->z;
    z->end_of_stream = end ? 1 : 0;
    /* avail_in is 32 bits wide: large inputs go in slices. */
    do {
        const size_t slice = size > (1u << 30) ? (1u << 30) : size;
        z->next_in = (uint8_t *)data;
        z->avail_in = (uint32_t)slice;
        z->end_of_stream = end && slice == size;
        for (;;) {
            if (isal_deflate(z) != COMP_OK) {
                stream->failed = 1;
                return 0;
            }
            if (z->avail_out == 0) {
                if (!drain(stream, CODEC_DEFLATE_PIECE))
                    return 0;
                z->next_out = stream->out;
                z->avail_out = CODEC_DEFLATE_PIECE;
                continue;
            }
            if (z->avail_in == 0 && (!z->end_of_stream || z->internal_state.state == ZSTATE_END))
                break;
        }
        data += slice;
        size -= slice;
    } while (size > 0);
    if (end) {
        if (!drain(stream, CODEC_DEFLATE_PIECE - z->avail_out))
            return 0;
        z->next_out = stream->out;
        z->avail_out = CODEC_DEFLATE_PIECE;
    }
    return 1;
}

void codec_deflate_free(CodecDeflate *stream)
{
    if (!stream)
        return;
    free(stream->level_buf);
    free(stream);
}

#else

CodecDeflate *codec_deflate_new_fast(CodecDeflateSink sink, void *context)
{
    CodecDeflate *stream = (CodecDeflate *)calloc(1, sizeof(CodecDeflate));
    if (!stream)
        return NULL;
    stream->sink = sink;
    stream->context = context;
    if (deflateInit2(&stream->z, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        free(stream);
        return NULL;
    }
    stream->z.next_out = stream->out;
    stream->z.avail_out = CODEC_DEFLATE_PIECE;
    return stream;
}

int codec_deflate_write(CodecDeflate *stream, const uint8_t *data, size_t size, int end)
{
    if (stream->failed)
        return 0;
    z_stream *z = &stream->z;
    do {
        const size_t slice = size > (1u << 30) ? (1u << 30) : size;
        const int flush = end && slice == size ? Z_FINISH : Z_NO_FLUSH;
        z->next_in = (Bytef *)data;
        z->avail_in = (uInt)slice;
        for (;;) {
            const int status = deflate(z, flush);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
                stream->failed = 1;
                return 0;
            }
            if (z->avail_out == 0) {
                if (!drain(stream, CODEC_DEFLATE_PIECE))
                    return 0;
                z->next_out = stream->out;
                z->avail_out = CODEC_DEFLATE_PIECE;
                continue;
            }
            if (flush == Z_FINISH ? status == Z_STREAM_END : z->avail_in == 0)
                break;
        }
        data += slice;
        size -= slice;
    } while (size > 0);
    if (end) {
        if (!drain(stream, CODEC_DEFLATE_PIECE - z->avail_out))
            return 0;
        z->next_out = stream->out;
        z->avail_out = CODEC_DEFLATE_PIECE;
    }
    return 1;
}

void codec_deflate_free(CodecDeflate *stream)
{
    if (!stream)
        return;
    deflateEnd(&stream->z);
    free(stream);
}

#endif
