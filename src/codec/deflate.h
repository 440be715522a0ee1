/* deflate.h — a zlib stream compressed as data comes, on ISA-L where the build has it, else on zlib. */
#ifndef QUIRN_CODEC_DEFLATE_H
#define QUIRN_CODEC_DEFLATE_H

#include <stddef.h>
#include <stdint.h>

/* Receives the compressed bytes in pieces of up to CODEC_DEFLATE_PIECE bytes; returns 0 to fail. */
typedef int (*CodecDeflateSink)(void *context, const uint8_t *data, size_t size);

#define CODEC_DEFLATE_PIECE 65536

typedef struct CodecDeflate CodecDeflate;

/* A fast stream that still finds repeats at any distance and gives the same bytes on every run
 * (ISA-L level 3, zlib level 1): the speed-first writer's palette rows. NULL when memory runs out. */
CodecDeflate *codec_deflate_new_fast(CodecDeflateSink sink, void *context);
/* Compresses `size` bytes; `end` != 0 finishes the stream (zlib trailer included) and hands out
 * every byte left. Returns 0 once the sink or the compressor has failed. */
int codec_deflate_write(CodecDeflate *stream, const uint8_t *data, size_t size, int end);
void codec_deflate_free(CodecDeflate *stream);

/* The CRC-32 of PNG chunks and zlib's crc32(), continued from `crc` (0 to start). */
uint32_t codec_crc32(uint32_t crc, const uint8_t *data, size_t size);

#endif
