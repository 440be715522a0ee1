/* pngrows.h — a PNG file's rows top to bottom, inflated and unfiltered at memory speed, refused at
 * the first damage (CRC, zlib stream, Adler-32, truncation, chunk order). */
#ifndef QUIRN_PNGROWS_H
#define QUIRN_PNGROWS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Fills up to `size` bytes of `buffer` from the file; fewer means the file ended (or failed). */
typedef size_t (*PngRowsRead)(void *context, uint8_t *buffer, size_t size);

enum {
    PNG_ROWS_OK = 0,
    PNG_ROWS_CORRUPT,   /* damaged, truncated or not a PNG this reader understands */
    PNG_ROWS_TOO_LARGE, /* a side over 65535 */
    PNG_ROWS_NO_MEMORY,
};

/* What the chunks before the image data say. */
typedef struct PngRowsInfo {
    uint32_t width;
    uint32_t height;
    int bit_depth;
    int colour_type; /* 0 gray, 2 RGB, 3 palette, 4 gray + alpha, 6 RGBA */
    int interlace;
    int has_trns;     /* a tRNS chunk came before the image data */
    int palette_size; /* entries in PLTE (for colour type 3), at most 1 << bit_depth */
} PngRowsInfo;

typedef struct PngRows PngRows;

/* A reader for the file behind `read`, whose 8 signature bytes the caller has already read and
 * checked. NULL when memory runs out. */
PngRows *png_rows_new(PngRowsRead read, void *context);
void png_rows_free(PngRows *rows);

/* Reads the chunks up to the image data. Allocates only after the header's sizes were checked. */
int png_rows_start(PngRows *rows, PngRowsInfo *info);

/* True for the layouts png_rows_next_bgrx gives: not interlaced, 8 bits or fewer, gray, RGB or
 * palette. (Transparency is not applied: the caller decides what to do with has_trns.) */
int png_rows_gives_bgrx(const PngRowsInfo *info);

/* The next row as width pixels of blue, green, red, 0xFF: gray of 1, 2 or 4 bits scaled to 8 bits,
 * palette indices beyond the palette black. */
int png_rows_next_bgrx(PngRows *rows, uint8_t *out);

/* After the last row: the end of the zlib stream (Adler-32 included) and the chunks up to IEND. */
int png_rows_finish(PngRows *rows);

#ifdef __cplusplus
}
#endif

#endif
