/* rowdeflate.h — a fast zlib stream for filtered picture rows: literals and runs of one byte. */
#ifndef QUIRN_ROWDEFLATE_H
#define QUIRN_ROWDEFLATE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Receives the compressed bytes in pieces of up to ROW_DEFLATE_PIECE bytes; returns 0 to fail. */
typedef int (*RowDeflateSink)(void *context, const uint8_t *data, size_t size);

#define ROW_DEFLATE_PIECE 65536

typedef struct RowDeflate RowDeflate;

/* NULL when memory runs out. The stream's bytes depend on the input alone, not on the machine or on
 * how the input is split between calls. */
RowDeflate *row_deflate_new(RowDeflateSink sink, void *context);
/* Compresses `size` bytes; `end` != 0 finishes the stream (zlib trailer included) and hands out
 * every byte left. Returns 0 once the sink has failed. */
int row_deflate_write(RowDeflate *stream, const uint8_t *data, size_t size, int end);
void row_deflate_free(RowDeflate *stream);

#ifdef __cplusplus
}
#endif

#endif
