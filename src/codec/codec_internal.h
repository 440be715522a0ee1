/* codec_internal.h — helpers shared by the codec library's reader and writers. */
#ifndef QUIRN_CODEC_INTERNAL_H
#define QUIRN_CODEC_INTERNAL_H

#include <stddef.h>
#include <stdint.h>

#include "transg32.h"

/* True when the context describes usable BGRX pixels. */
int codec_dc_valid(const QuirnDC *dc);

/* First row of the context at row y. */
static inline const uint8_t *codec_dc_row(const QuirnDC *dc, int32_t y)
{
    return dc->bits + (ptrdiff_t)y * dc->bytes_per_line;
}

/* A growable memory buffer that encoders write into. `failed` is set when it could not grow. */
typedef struct CodecBuffer {
    uint8_t *data;
    size_t size;
    size_t capacity;
    int failed;
} CodecBuffer;

int codec_buffer_append(CodecBuffer *buffer, const void *bytes, size_t count);
void codec_buffer_free(CodecBuffer *buffer);

/* Writes `size` bytes to a new hidden file in the folder of `path` and renames it over `path`
 * once everything is on disk. On any failure the temporary file is removed and an existing file
 * at `path` is left as it was. Returns QUIRN_STATUS_OK or QUIRN_STATUS_WRITE_FAILED. */
int codec_replace_file(const char *path, const uint8_t *data, size_t size);

#endif
