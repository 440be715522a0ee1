/* unfilter.c — PNG's row filters undone: scalar for any pixel size, SSE2 for 3-byte pixels (RGB),
 * where the serial dependency runs per pixel, not per byte, and Paeth two rows at a time. */
#include "pngrows/pngrows_internal.h"

#include <stdlib.h>
#include <string.h>

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif

static inline uint8_t paeth(uint8_t a, uint8_t b, uint8_t c)
{
    const int p = (int)a + b - c;
    const int pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

static void unfilter_scalar(int filter, uint8_t *row, const uint8_t *prev, size_t size, size_t bpp)
{
    size_t i;
    switch (filter) {
    case 1:
        for (i = bpp; i < size; ++i)
            row[i] = (uint8_t)(row[i] + row[i - bpp]);
        break;
    case 2:
        for (i = 0; i < size; ++i)
            row[i] = (uint8_t)(row[i] + prev[i]);
        break;
    case 3:
        for (i = 0; i < bpp && i < size; ++i)
            row[i] = (uint8_t)(row[i] + (prev[i] >> 1));
        for (; i < size; ++i)
            row[i] = (uint8_t)(row[i] + ((row[i - bpp] + prev[i]) >> 1));
        break;
    case 4:
        for (i = 0; i < bpp && i < size; ++i)
            row[i] = (uint8_t)(row[i] + prev[i]);
        for (; i < size; ++i)
            row[i] = (uint8_t)(row[i] + paeth(row[i - bpp], prev[i], prev[i - bpp]));
        break;
    default:
        break;
    }
}

#if defined(__SSE2__)

/* Three bytes in the low lanes, the rest zero; never touches memory past the pixel. */
static inline __m128i load3(const uint8_t *p)
{
    uint32_t v = 0;
    memcpy(&v, p, 3);
    return _mm_cvtsi32_si128((int)v);
}

/* Four bytes, for a pixel with another after it in the row: one plain load, no stack round trip.
 * The fourth byte is the next pixel's and is dropped on the way out. */
static inline __m128i load4(const uint8_t *p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return _mm_cvtsi32_si128((int)v);
}

static inline __m128i load_pixel(const uint8_t *p, size_t i, size_t pixels)
{
    return i + 1 < pixels ? load4(p) : load3(p);
}

static inline void store3(uint8_t *p, __m128i v)
{
    const uint32_t x = (uint32_t)_mm_cvtsi128_si32(v);
    memcpy(p, &x, 3);
}

static inline __m128i abs16(__m128i x)
{
    return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x));
}

/* One Paeth pixel in 16-bit lanes: x + the nearest of a (left), b (above), c (above-left); the
 * same ties as the scalar code: a, then b, then c. */
static inline __m128i paeth_step(__m128i a, __m128i b, __m128i c, __m128i x)
{
    /* p = a + b - c; pa = |p - a| = |b - c|, pb = |a - c|, pc = |a + b - 2c|. */
    const __m128i da = _mm_sub_epi16(b, c), db = _mm_sub_epi16(a, c);
    const __m128i pa = abs16(da), pb = abs16(db), pc = abs16(_mm_add_epi16(da, db));
    const __m128i smallest = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
    const __m128i take_a = _mm_cmpeq_epi16(smallest, pa);
    const __m128i take_b = _mm_andnot_si128(take_a, _mm_cmpeq_epi16(smallest, pb));
    const __m128i take_c = _mm_andnot_si128(_mm_or_si128(take_a, take_b), _mm_set1_epi16(-1));
    const __m128i predictor = _mm_or_si128(_mm_or_si128(_mm_and_si128(take_a, a), _mm_and_si128(take_b, b)),
                                           _mm_and_si128(take_c, c));
    return _mm_and_si128(_mm_add_epi16(x, predictor), _mm_set1_epi16(0xFF));
}

static void unfilter_rgb_sse2(int filter, uint8_t *row, const uint8_t *prev, size_t size)
{
    const __m128i zero = _mm_setzero_si128();
    const size_t pixels = size / 3;
    __m128i a = zero; /* the pixel to the left, unfiltered */
    size_t i = 0;
    if (filter == 1) {
        for (; i < pixels; ++i) {
            a = _mm_add_epi8(a, load_pixel(row + i * 3, i, pixels));
            store3(row + i * 3, a);
        }
    } else if (filter == 3) {
        /* 16-bit lanes: (a + b) >> 1 must not lose the carry. */
        const __m128i low = _mm_set1_epi16(0xFF);
        for (; i < pixels; ++i) {
            const __m128i b = _mm_unpacklo_epi8(load_pixel(prev + i * 3, i, pixels), zero);
            const __m128i x = _mm_unpacklo_epi8(load_pixel(row + i * 3, i, pixels), zero);
            a = _mm_and_si128(_mm_add_epi16(x, _mm_srli_epi16(_mm_add_epi16(a, b), 1)), low);
            store3(row + i * 3, _mm_packus_epi16(a, a));
        }
    } else if (filter == 4) {
        __m128i c = zero; /* the pixel above-left */
        for (; i < pixels; ++i) {
            const __m128i b = _mm_unpacklo_epi8(load_pixel(prev + i * 3, i, pixels), zero);
            const __m128i x = _mm_unpacklo_epi8(load_pixel(row + i * 3, i, pixels), zero);
            a = paeth_step(a, b, c, x);
            store3(row + i * 3, _mm_packus_epi16(a, a));
            c = b;
        }
    }
}

/* Two Paeth rows of 3-byte pixels in one register, the lower row a pixel behind: the low half holds
 * the upper row's pixel i, the high half the lower row's pixel i - 1, whose above and above-left
 * are the upper row's outputs of the two steps before. One chain of dependent steps does the work
 * of two rows. */
static void paeth_rgb_rows2(uint8_t *upper, uint8_t *lower, const uint8_t *prev, size_t pixels)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i low_half = _mm_set_epi32(0, 0, -1, -1);
    __m128i a = zero, c = zero;
    for (size_t i = 0; i <= pixels; ++i) {
        const __m128i above = i < pixels ? load_pixel(prev + i * 3, i, pixels) : zero;
        const __m128i x_upper = i < pixels ? load_pixel(upper + i * 3, i, pixels) : zero;
        const __m128i x_lower = i > 0 ? load_pixel(lower + (i - 1) * 3, i - 1, pixels) : zero;
        const __m128i b = _mm_unpacklo_epi64(_mm_unpacklo_epi8(above, zero), a);
        const __m128i x = _mm_unpacklo_epi64(_mm_unpacklo_epi8(x_upper, zero), _mm_unpacklo_epi8(x_lower, zero));
        __m128i out = paeth_step(a, b, c, x);
        if (i == 0)
            out = _mm_and_si128(out, low_half); /* the lower row has no pixel -1: its left starts at 0 */
        const __m128i packed = _mm_packus_epi16(out, out);
        if (i < pixels)
            store3(upper + i * 3, packed);
        if (i > 0)
            store3(lower + (i - 1) * 3, _mm_srli_si128(packed, 4));
        a = out;
        c = b;
    }
}

#endif

int png_rows_unfilter_block(uint8_t *block, size_t count, size_t stride, int bpp)
{
    const size_t size = stride - 1;
    size_t y = 1;
    while (y <= count) {
        uint8_t *row = block + y * stride;
#if defined(__SSE2__)
        if (bpp == 3 && size % 3 == 0 && y + 1 <= count && row[0] == 4 && row[stride] == 4) {
            paeth_rgb_rows2(row + 1, row + stride + 1, row - stride + 1, size / 3);
            y += 2;
            continue;
        }
#endif
        if (row[0] > 4)
            return 0;
        png_rows_unfilter(row[0], row + 1, row - stride + 1, size, bpp);
        ++y;
    }
    return 1;
}

void png_rows_unfilter(int filter, uint8_t *row, const uint8_t *prev, size_t size, int bpp)
{
#if defined(__SSE2__)
    if (bpp == 3 && size % 3 == 0 && filter != 2 && filter != 0) {
        unfilter_rgb_sse2(filter, row, prev, size);
        return;
    }
#endif
    unfilter_scalar(filter, row, prev, size, (size_t)bpp);
}
