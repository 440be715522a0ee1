/* pngrows_internal.h — the row reader's unfiltering, shared between its C files and its tests. */
#ifndef QUIRN_PNGROWS_INTERNAL_H
#define QUIRN_PNGROWS_INTERNAL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Undoes filter 1..4 on `row` (size bytes) in place; `prev` is the row above, already unfiltered
 * (zeros for the first row); bpp = bytes per complete pixel, at least 1. Filter 0 leaves the row. */
void png_rows_unfilter(int filter, uint8_t *row, const uint8_t *prev, size_t size, int bpp);

/* Unfilters rows 1..count of `block` in place: row 0 is the row above the first, already
 * unfiltered; each row is a filter byte and stride - 1 data bytes. False at a filter type above 4
 * (rows before it are done). */
int png_rows_unfilter_block(uint8_t *block, size_t count, size_t stride, int bpp);

#ifdef __cplusplus
}
#endif

#endif
