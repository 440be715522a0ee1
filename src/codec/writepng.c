/* writepng.c — DCSavetoPNG: encodes a context area with libpng in one of three compression modes. */
#include "codec_internal.h"

#include <png.h>
#include <setjmp.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

/* How the pixels are laid out in the file. */
typedef enum { LAYOUT_RGB, LAYOUT_GRAY, LAYOUT_PALETTE } Layout;

typedef struct Picture {
    const QuirnDC *dc;
    int32_t width;
    int32_t height;
    Layout layout;
    int bit_depth;           /* 8, or 1/2/4/8 for a palette */
    png_color palette[256];
    int palette_size;
    uint8_t *packed;         /* gray or palette rows, `packed_stride` bytes apart */
    size_t packed_stride;
} Picture;

/* One way of compressing: the filters libpng may choose from per row and zlib's settings. */
typedef struct Settings {
    int filters;
    int level;
    int strategy;
    int mem_level;
} Settings;

typedef struct Encoder {
    jmp_buf jump;
    png_structp png;
    png_infop info;
    png_bytep *rows;
    CodecBuffer out;
} Encoder;

static void on_error(png_structp png, png_const_charp message)
{
    (void)message;
    Encoder *encoder = (Encoder *)png_get_error_ptr(png);
    longjmp(encoder->jump, 1);
}

static void on_warning(png_structp png, png_const_charp message)
{
    (void)png;
    (void)message;
}

static void on_write(png_structp png, png_bytep data, size_t length)
{
    Encoder *encoder = (Encoder *)png_get_io_ptr(png);
    if (!codec_buffer_append(&encoder->out, data, length))
        png_error(png, "out of memory");
}

static void on_flush(png_structp png)
{
    (void)png;
}

static int encode_steps(Encoder *encoder, const Picture *picture, const Settings *settings)
{
    if (setjmp(encoder->jump))
        return encoder->out.failed ? QUIRN_STATUS_NO_MEMORY : QUIRN_STATUS_WRITE_FAILED;
    png_structp png = encoder->png;
    png_infop info = encoder->info;
    png_set_write_fn(png, encoder, on_write, on_flush);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, settings->filters);
    png_set_compression_level(png, settings->level);
    png_set_compression_strategy(png, settings->strategy);
    png_set_compression_mem_level(png, settings->mem_level);
    png_set_compression_buffer_size(png, 1u << 16);

    const int color_type = picture->layout == LAYOUT_RGB    ? PNG_COLOR_TYPE_RGB
                           : picture->layout == LAYOUT_GRAY ? PNG_COLOR_TYPE_GRAY
                                                            : PNG_COLOR_TYPE_PALETTE;
    png_set_IHDR(png, info, (png_uint_32)picture->width, (png_uint_32)picture->height, picture->bit_depth, color_type,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (picture->layout == LAYOUT_PALETTE)
        png_set_PLTE(png, info, picture->palette, picture->palette_size);
    png_write_info(png, info);

    encoder->rows = (png_bytep *)malloc((size_t)picture->height * sizeof(png_bytep));
    if (!encoder->rows)
        return QUIRN_STATUS_NO_MEMORY;
    for (int32_t y = 0; y < picture->height; ++y)
        encoder->rows[y] = picture->layout == LAYOUT_RGB ? (png_bytep)codec_dc_row(picture->dc, y)
                                                         : picture->packed + (size_t)y * picture->packed_stride;
    if (picture->layout == LAYOUT_RGB) {
        /* The context's BGRX rows go in as they are: libpng swaps to RGB and drops the fourth byte. */
        png_set_bgr(png);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    }
    png_write_image(png, encoder->rows);
    png_write_end(png, NULL);
    return QUIRN_STATUS_OK;
}

/* Encodes the picture into `out` (which the caller frees). */
static int encode(const Picture *picture, const Settings *settings, CodecBuffer *out)
{
    Encoder encoder;
    memset(&encoder, 0, sizeof encoder);
    int status = QUIRN_STATUS_NO_MEMORY;
    encoder.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &encoder, on_error, on_warning);
    if (encoder.png)
        encoder.info = png_create_info_struct(encoder.png);
    if (encoder.info)
        status = encode_steps(&encoder, picture, settings);
    png_destroy_write_struct(encoder.png ? &encoder.png : NULL, encoder.info ? &encoder.info : NULL);
    free(encoder.rows);
    if (status == QUIRN_STATUS_OK)
        *out = encoder.out;
    else
        codec_buffer_free(&encoder.out);
    return status;
}

/* True when every pixel has red = green = blue. */
static int all_gray(const Picture *picture)
{
    for (int32_t y = 0; y < picture->height; ++y) {
        const uint8_t *p = codec_dc_row(picture->dc, y);
        for (int32_t x = 0; x < picture->width; ++x, p += 4)
            if (p[0] != p[1] || p[1] != p[2])
                return 0;
    }
    return 1;
}

/* Collects the distinct colours into the palette; false when there are more than 256. A small
 * open-addressing table keeps the lookup per pixel constant. */
static int collect_palette(Picture *picture, uint32_t *keys, uint8_t *indices)
{
    enum { SLOTS = 1024 };
    for (int i = 0; i < SLOTS; ++i)
        keys[i] = 0xFFFFFFFFu;
    picture->palette_size = 0;
    uint32_t last = 0xFFFFFFFFu;
    for (int32_t y = 0; y < picture->height; ++y) {
        const uint8_t *p = codec_dc_row(picture->dc, y);
        for (int32_t x = 0; x < picture->width; ++x, p += 4) {
            const uint32_t key = (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16);
            if (key == last)
                continue;
            last = key;
            uint32_t slot = (key * 2654435761u) >> 22;
            while (keys[slot] != 0xFFFFFFFFu && keys[slot] != key)
                slot = (slot + 1) & (SLOTS - 1);
            if (keys[slot] == key)
                continue;
            if (picture->palette_size == 256)
                return 0;
            keys[slot] = key;
            indices[slot] = (uint8_t)picture->palette_size;
            png_color *entry = &picture->palette[picture->palette_size++];
            entry->red = p[2];
            entry->green = p[1];
            entry->blue = p[0];
        }
    }
    return 1;
}

/* Picks the smallest exact layout: a palette of 1, 2 or 4 bits for up to 16 colours, 8-bit gray
 * when all pixels are gray, an 8-bit palette for up to 256 colours, else RGB. */
static int reduce(Picture *picture)
{
    uint32_t keys[1024];
    uint8_t indices[1024];
    const int few_colours = collect_palette(picture, keys, indices);
    if (few_colours && picture->palette_size <= 16)
        picture->bit_depth = picture->palette_size <= 2 ? 1 : picture->palette_size <= 4 ? 2 : 4;
    else if (all_gray(picture))
        picture->layout = LAYOUT_GRAY;
    else if (few_colours)
        picture->bit_depth = 8;
    else
        return QUIRN_STATUS_OK;
    if (picture->layout != LAYOUT_GRAY)
        picture->layout = LAYOUT_PALETTE;

    picture->packed_stride = ((size_t)picture->width * picture->bit_depth + 7) / 8;
    picture->packed = (uint8_t *)calloc((size_t)picture->height, picture->packed_stride);
    if (!picture->packed)
        return QUIRN_STATUS_NO_MEMORY;
    const int depth = picture->bit_depth;
    for (int32_t y = 0; y < picture->height; ++y) {
        const uint8_t *p = codec_dc_row(picture->dc, y);
        uint8_t *row = picture->packed + (size_t)y * picture->packed_stride;
        if (picture->layout == LAYOUT_GRAY) {
            for (int32_t x = 0; x < picture->width; ++x, p += 4)
                row[x] = p[0];
            continue;
        }
        for (int32_t x = 0; x < picture->width; ++x, p += 4) {
            const uint32_t key = (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16);
            uint32_t slot = (key * 2654435761u) >> 22;
            while (keys[slot] != key)
                slot = (slot + 1) & 1023;
            const size_t bit = (size_t)x * depth;
            row[bit / 8] |= (uint8_t)(indices[slot] << (8 - depth - bit % 8));
        }
    }
    return QUIRN_STATUS_OK;
}

TRANSG32_API int32_t DCSavetoPNG(const QuirnDC *dc, int32_t width, int32_t height, const char *path, uint8_t mode)
{
    if (!codec_dc_valid(dc) || !path || width < 1 || height < 1 || width > dc->width || height > dc->height)
        return QUIRN_STATUS_BAD_ARGUMENT;
    if ((long long)width * height > QUIRN_MAX_PIXELS)
        return QUIRN_STATUS_TOO_LARGE;

    Picture picture;
    memset(&picture, 0, sizeof picture);
    picture.dc = dc;
    picture.width = width;
    picture.height = height;
    picture.layout = LAYOUT_RGB;
    picture.bit_depth = 8;

    /* 0 standard: RGB, adaptive filters, zlib's default level 6.
     * 1 speed first: the smallest exact layout (gray or palette when the pixels allow, found in
     *   one cheap pass), the Sub filter alone (none for a palette) and zlib level 1.
     * 2 ratio first: the smallest of the standard encoding and two level-9 encodings of the
     *   smallest exact layout (filtered and unfiltered for a palette, two zlib strategies
     *   otherwise), so it is never larger than standard. */
    static const Settings standard = {PNG_ALL_FILTERS, 6, Z_DEFAULT_STRATEGY, 8};
    static const Settings speed = {PNG_FILTER_SUB, 1, Z_DEFAULT_STRATEGY, 8};
    static const Settings speed_palette = {PNG_FILTER_NONE, 1, Z_DEFAULT_STRATEGY, 8};
    static const Settings ratio_filtered = {PNG_ALL_FILTERS, 9, Z_FILTERED, 9};
    static const Settings ratio_default = {PNG_ALL_FILTERS, 9, Z_DEFAULT_STRATEGY, 9};
    static const Settings ratio_unfiltered = {PNG_FILTER_NONE, 9, Z_DEFAULT_STRATEGY, 9};

    CodecBuffer best = {0};
    int status;
    if (mode == 1) {
        status = reduce(&picture);
        if (status == QUIRN_STATUS_OK)
            status = encode(&picture, picture.layout == LAYOUT_PALETTE ? &speed_palette : &speed, &best);
    } else {
        status = encode(&picture, &standard, &best);
        if (status == QUIRN_STATUS_OK && mode == 2)
            status = reduce(&picture);
    }
    if (status == QUIRN_STATUS_OK && mode == 2) {
        const int palette = picture.layout == LAYOUT_PALETTE;
        const Settings *candidates[2] = {palette ? &ratio_unfiltered : &ratio_filtered,
                                         palette ? &ratio_filtered : &ratio_default};
        /* A candidate that fails (memory) just drops out: the standard encoding is in hand. */
        for (int i = 0; i < 2; ++i) {
            CodecBuffer other = {0};
            if (encode(&picture, candidates[i], &other) == QUIRN_STATUS_OK && other.size < best.size) {
                codec_buffer_free(&best);
                best = other;
            } else {
                codec_buffer_free(&other);
            }
        }
    }
    free(picture.packed);
    if (status == QUIRN_STATUS_OK)
        status = codec_replace_file(path, best.data, best.size);
    codec_buffer_free(&best);
    return status;
}
