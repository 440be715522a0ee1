/* writepng.c — the PNG writer in one of three compression modes (libpng; speed first on our own
 * chunk writer over the fast deflate), and DCSavetoPNG on top of it. */
#include "codec/codec_internal.h"
#include "codec/deflate.h"
#include "pngrows/rowdeflate.h"

#include <png.h>
#include <setjmp.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

/* How the pixels are laid out in the file. */
typedef enum { LAYOUT_RGB, LAYOUT_GRAY, LAYOUT_PALETTE } Layout;

/* One way of compressing: the filters libpng may choose from per row and zlib's settings. */
typedef struct Settings {
    int filters;
    int level;
    int strategy;
    int mem_level;
} Settings;

/* 0 standard: RGB, adaptive filters, zlib's default level 6.
 * 1 speed first: the smallest exact layout (gray or palette when the pixels allow, found in a
 *   first cheap pass), the Sub filter alone (none for a palette), written by our own encoder:
 *   libpng's row machinery and zlib cost several times the compression itself. Filtered RGB and
 *   gray rows go through our run-length deflate, a palette's rows through the fast general one
 *   (ISA-L level 3, or zlib level 1 without ISA-L), whose longer matches suit drawn pictures.
 * 2 ratio first: the smallest of the standard encoding and two level-9 encodings of the
 *   smallest exact layout (filtered and unfiltered for a palette, two zlib strategies
 *   otherwise), so it is never larger than standard. */
static const Settings standard = {PNG_ALL_FILTERS, 6, Z_DEFAULT_STRATEGY, 8};
static const Settings ratio_filtered = {PNG_ALL_FILTERS, 9, Z_FILTERED, 9};
static const Settings ratio_default = {PNG_ALL_FILTERS, 9, Z_DEFAULT_STRATEGY, 9};
static const Settings ratio_unfiltered = {PNG_FILTER_NONE, 9, Z_DEFAULT_STRATEGY, 9};

/* One encoding going into one temporary file. */
typedef struct Stream {
    jmp_buf jump;
    png_structp png;
    png_infop info;
    CodecFile *file;
    int live; /* started and not failed */
} Stream;

/* The speed-first encoding: chunks written here, IDAT data compressed as rows come. */
typedef struct FastStream {
    CodecFile *file;
    CodecDeflate *deflate;  /* a palette's rows */
    RowDeflate *runs;  /* Sub-filtered rows */
    uint8_t *row; /* the filter byte and one filtered row */
    size_t row_size;
} FastStream;

enum { SLOTS = 1024 };

/* Mode 1 keeps up to this many first rows while its first pass looks for the layout: a photo shows
 * itself as RGB (a colour pixel and more than 256 colours) within them, and is then encoded in that
 * same pass, so the caller need not decode the picture twice. */
enum { HOLD_ROWS = 16 };

typedef struct PngWriter {
    QuirnWriter base;
    int mode;
    /* The layout: found in the first pass of modes 1 and 2. */
    Layout layout;
    int bit_depth; /* 8, or 1/2/4/8 for a palette */
    png_color palette[256];
    int palette_size;
    int too_many_colours;
    int gray;
    uint32_t last_key;
    uint32_t keys[SLOTS]; /* open addressing: the lookup per pixel stays constant */
    uint8_t indices[SLOTS];
    uint8_t *packed; /* one gray or palette row */
    /* Mode 0 and mode 1 encode into stream 0; mode 2 the standard encoding into stream 0 and the
     * two candidates into streams 1 and 2. */
    Stream streams[3];
    int stream_count;
    FastStream fast; /* mode 1 */
    uint8_t *held;   /* mode 1: the first rows, until the layout is RGB or HOLD_ROWS are passed */
    int32_t held_rows;
    int holding;
    int one_pass; /* mode 1: settled on RGB in the first pass and encoding as rows come */
} PngWriter;

static void on_error(png_structp png, png_const_charp message)
{
    (void)message;
    Stream *stream = (Stream *)png_get_error_ptr(png);
    longjmp(stream->jump, 1);
}

static void on_warning(png_structp png, png_const_charp message)
{
    (void)png;
    (void)message;
}

static void on_write(png_structp png, png_bytep data, size_t length)
{
    Stream *stream = (Stream *)png_get_io_ptr(png);
    if (!codec_file_write(stream->file, data, length))
        png_error(png, "write failed");
}

static void on_flush(png_structp png)
{
    (void)png;
}

static void stream_free(Stream *stream)
{
    if (stream->png)
        png_destroy_write_struct(&stream->png, stream->info ? &stream->info : NULL);
    stream->png = NULL;
    stream->info = NULL;
    stream->live = 0;
}

/* The iCCP chunk's profile name. */
#define ICC_NAME "ICC Profile"

/* Whether the file gets the ICC profile: one for its pixels' colour space (see the contract). */
static int icc_goes_in(const PngWriter *writer)
{
    return writer->base.icc_length
           && codec_icc_fits(writer->base.icc, writer->base.icc_length, writer->layout == LAYOUT_GRAY);
}

static int stream_headers(Stream *stream, const PngWriter *writer, const Settings *settings)
{
    if (setjmp(stream->jump))
        return QUIRN_STATUS_WRITE_FAILED;
    png_structp png = stream->png;
    png_infop info = stream->info;
    png_set_write_fn(png, stream, on_write, on_flush);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, settings->filters);
    png_set_compression_level(png, settings->level);
    png_set_compression_strategy(png, settings->strategy);
    png_set_compression_mem_level(png, settings->mem_level);
    png_set_compression_buffer_size(png, 1u << 16);

    const int color_type = writer->layout == LAYOUT_RGB    ? PNG_COLOR_TYPE_RGB
                           : writer->layout == LAYOUT_GRAY ? PNG_COLOR_TYPE_GRAY
                                                           : PNG_COLOR_TYPE_PALETTE;
    png_set_IHDR(png, info, (png_uint_32)writer->base.width, (png_uint_32)writer->base.height, writer->bit_depth,
                 color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (writer->layout == LAYOUT_PALETTE)
        png_set_PLTE(png, info, writer->palette, writer->palette_size);
    const QuirnWriter *base = &writer->base;
    if (icc_goes_in(writer)) {
        /* codec_icc_fits made libpng's own checks; its warnings must not fail the file. */
        png_set_benign_errors(png, 1);
        png_set_iCCP(png, info, ICC_NAME, PNG_COMPRESSION_TYPE_BASE, base->icc, base->icc_length);
    }
    if (base->exif_length)
        png_set_eXIf_1(png, info, base->exif_length, base->exif);
    png_write_info(png, info);
    if (writer->layout == LAYOUT_RGB) {
        /* The context's BGRX rows go in as they are: libpng swaps to RGB and drops the fourth byte. */
        png_set_bgr(png);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    }
    return QUIRN_STATUS_OK;
}

/* Starts an encoding in the writer's layout into `file`. */
static int stream_start(Stream *stream, const PngWriter *writer, const Settings *settings, CodecFile *file)
{
    stream->file = file;
    stream->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, stream, on_error, on_warning);
    if (stream->png)
        stream->info = png_create_info_struct(stream->png);
    if (!stream->info) {
        stream_free(stream);
        return QUIRN_STATUS_NO_MEMORY;
    }
    const int status = stream_headers(stream, writer, settings);
    if (status != QUIRN_STATUS_OK) {
        stream_free(stream);
        return status;
    }
    stream->live = 1;
    return QUIRN_STATUS_OK;
}

static int stream_row(Stream *stream, const uint8_t *row)
{
    if (setjmp(stream->jump))
        return QUIRN_STATUS_WRITE_FAILED;
    png_write_row(stream->png, row);
    return QUIRN_STATUS_OK;
}

static int stream_trailer(Stream *stream)
{
    if (setjmp(stream->jump))
        return QUIRN_STATUS_WRITE_FAILED;
    png_write_end(stream->png, NULL);
    return QUIRN_STATUS_OK;
}

/* Writes the end of the file and frees the encoder; the bytes stay in the file's buffer. */
static int stream_end(Stream *stream)
{
    const int status = stream_trailer(stream);
    const int live = status == QUIRN_STATUS_OK;
    stream_free(stream);
    stream->live = live;
    return status;
}

static uint32_t key_of(const uint8_t *p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16);
}

static uint32_t slot_of(uint32_t key)
{
    return (key * 2654435761u) >> 22;
}

/* Adds the row's new colours to the palette in the order first seen, and notes whether every
 * pixel is gray. */
static void analyse_row(PngWriter *writer, const uint8_t *p)
{
    for (int32_t x = 0; x < writer->base.width; ++x, p += 4) {
        if (writer->gray && (p[0] != p[1] || p[1] != p[2]))
            writer->gray = 0;
        if (writer->too_many_colours)
            continue;
        const uint32_t key = key_of(p);
        if (key == writer->last_key)
            continue;
        writer->last_key = key;
        uint32_t slot = slot_of(key);
        while (writer->keys[slot] != 0xFFFFFFFFu && writer->keys[slot] != key)
            slot = (slot + 1) & (SLOTS - 1);
        if (writer->keys[slot] == key)
            continue;
        if (writer->palette_size == 256) {
            writer->too_many_colours = 1;
            continue;
        }
        writer->keys[slot] = key;
        writer->indices[slot] = (uint8_t)writer->palette_size;
        png_color *entry = &writer->palette[writer->palette_size++];
        entry->red = p[2];
        entry->green = p[1];
        entry->blue = p[0];
    }
}

/* Picks the smallest exact layout: a palette of 1, 2 or 4 bits for up to 16 colours, 8-bit gray
 * when all pixels are gray, an 8-bit palette for up to 256 colours, else RGB. */
static int choose_layout(PngWriter *writer)
{
    const int few_colours = !writer->too_many_colours;
    if (few_colours && writer->palette_size <= 16) {
        writer->layout = LAYOUT_PALETTE;
        writer->bit_depth = writer->palette_size <= 2 ? 1 : writer->palette_size <= 4 ? 2 : 4;
    } else if (writer->gray && !codec_icc_fits(writer->base.icc, writer->base.icc_length, 0)) {
        /* A colour profile would not fit gray samples: such a picture keeps it as a palette. */
        writer->layout = LAYOUT_GRAY;
    } else if (few_colours) {
        writer->layout = LAYOUT_PALETTE;
    }
    if (writer->layout == LAYOUT_RGB)
        return QUIRN_STATUS_OK;
    writer->packed = (uint8_t *)malloc(((size_t)writer->base.width * (size_t)writer->bit_depth + 7) / 8);
    return writer->packed ? QUIRN_STATUS_OK : QUIRN_STATUS_NO_MEMORY;
}

/* The row in the chosen layout: the context's own row for RGB, else packed gray or indices. */
static const uint8_t *layout_row(PngWriter *writer, const uint8_t *p)
{
    if (writer->layout == LAYOUT_RGB)
        return p;
    uint8_t *row = writer->packed;
    const int32_t width = writer->base.width;
    if (writer->layout == LAYOUT_GRAY) {
        for (int32_t x = 0; x < width; ++x, p += 4)
            row[x] = p[0];
        return row;
    }
    const int depth = writer->bit_depth;
    memset(row, 0, ((size_t)width * (size_t)depth + 7) / 8);
    for (int32_t x = 0; x < width; ++x, p += 4) {
        const uint32_t key = key_of(p);
        uint32_t slot = slot_of(key);
        while (writer->keys[slot] != key)
            slot = (slot + 1) & (SLOTS - 1);
        const size_t bit = (size_t)x * (size_t)depth;
        row[bit / 8] |= (uint8_t)(writer->indices[slot] << (8 - depth - bit % 8));
    }
    return row;
}

static void put32(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

/* One chunk: length, type, data, CRC of type and data. */
static int write_chunk(CodecFile *file, const char *type, const uint8_t *data, size_t size)
{
    uint8_t head[8];
    put32(head, (uint32_t)size);
    memcpy(head + 4, type, 4);
    uint32_t crc = codec_crc32(0, head + 4, 4);
    crc = codec_crc32(crc, data, size);
    uint8_t tail[4];
    put32(tail, crc);
    return codec_file_write(file, head, 8) && (size == 0 || codec_file_write(file, data, size))
           && codec_file_write(file, tail, 4);
}

static int write_idat(void *context, const uint8_t *data, size_t size)
{
    return write_chunk(((FastStream *)context)->file, "IDAT", data, size);
}

static void fast_free(FastStream *fast)
{
    codec_deflate_free(fast->deflate);
    fast->deflate = NULL;
    row_deflate_free(fast->runs);
    fast->runs = NULL;
    free(fast->row);
    fast->row = NULL;
}

/* An iCCP chunk: the profile's name, compression method 0 and the zlib-compressed profile. */
static int write_iccp(CodecFile *file, const uint8_t *icc, uint32_t length)
{
    const size_t name = sizeof ICC_NAME; /* with its terminating zero */
    uLongf packed = compressBound(length);
    uint8_t *data = (uint8_t *)malloc(name + 1 + packed);
    if (!data)
        return QUIRN_STATUS_NO_MEMORY;
    memcpy(data, ICC_NAME, name);
    data[name] = 0;
    const int compressed = compress2(data + name + 1, &packed, icc, length, Z_DEFAULT_COMPRESSION) == Z_OK;
    const int ok = compressed && write_chunk(file, "iCCP", data, name + 1 + packed);
    free(data);
    return !compressed ? QUIRN_STATUS_NO_MEMORY : ok ? QUIRN_STATUS_OK : QUIRN_STATUS_WRITE_FAILED;
}

/* Signature, IHDR, iCCP, PLTE and eXIf, and the compressor for the rows. */
static int fast_start(PngWriter *writer, CodecFile *file)
{
    FastStream *fast = &writer->fast;
    fast->file = file;
    const size_t width = (size_t)writer->base.width;
    fast->row_size = 1 + (writer->layout == LAYOUT_RGB ? width * 3 : (width * (size_t)writer->bit_depth + 7) / 8);
    fast->row = (uint8_t *)malloc(fast->row_size);
    if (fast->row && writer->layout == LAYOUT_PALETTE)
        fast->deflate = codec_deflate_new_fast(write_idat, fast);
    else if (fast->row)
        fast->runs = row_deflate_new(write_idat, fast);
    if (!fast->deflate && !fast->runs) {
        fast_free(fast);
        return QUIRN_STATUS_NO_MEMORY;
    }
    static const uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    uint8_t header[13];
    put32(header, (uint32_t)writer->base.width);
    put32(header + 4, (uint32_t)writer->base.height);
    header[8] = (uint8_t)writer->bit_depth;
    header[9] = writer->layout == LAYOUT_RGB ? 2 : writer->layout == LAYOUT_GRAY ? 0 : 3;
    header[10] = header[11] = header[12] = 0; /* deflate, adaptive filtering, not interlaced */
    int ok = codec_file_write(file, signature, 8) && write_chunk(file, "IHDR", header, 13);
    if (ok && icc_goes_in(writer)) {
        const int status = write_iccp(file, writer->base.icc, writer->base.icc_length);
        if (status != QUIRN_STATUS_OK) {
            fast_free(fast);
            return status;
        }
    }
    if (ok && writer->layout == LAYOUT_PALETTE) {
        uint8_t entries[256 * 3];
        for (int i = 0; i < writer->palette_size; ++i) {
            entries[i * 3] = writer->palette[i].red;
            entries[i * 3 + 1] = writer->palette[i].green;
            entries[i * 3 + 2] = writer->palette[i].blue;
        }
        ok = write_chunk(file, "PLTE", entries, (size_t)writer->palette_size * 3);
    }
    if (ok && writer->base.exif_length)
        ok = write_chunk(file, "eXIf", writer->base.exif, writer->base.exif_length);
    if (!ok) {
        fast_free(fast);
        return QUIRN_STATUS_WRITE_FAILED;
    }
    return QUIRN_STATUS_OK;
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#  include <immintrin.h>
#  define HAVE_SUB_RGB_SSSE3 1
/* The Sub-filtered RGB bytes of pixels 0..n-1 of a BGRX row, four pixels at a time: each pixel less
 * the one to its left, then B and R swapped and X dropped by one shuffle. Returns n, a multiple of
 * four; every store writes 16 bytes of which the last 4 are the next pixels' to overwrite, so it
 * stops at least two pixels short of the row's end. */
__attribute__((target("ssse3"))) static int32_t sub_rgb_ssse3(const uint8_t *p, uint8_t *q, int32_t width)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    __m128i previous = _mm_setzero_si128(); /* its last pixel is the left of the next four */
    int32_t x = 0;
    for (; x + 6 <= width; x += 4) {
        const __m128i pixels = _mm_loadu_si128((const __m128i *)(p + (size_t)x * 4));
        const __m128i left = _mm_alignr_epi8(pixels, previous, 12);
        _mm_storeu_si128((__m128i *)(q + (size_t)x * 3), _mm_shuffle_epi8(_mm_sub_epi8(pixels, left), order));
        previous = pixels;
    }
    return x;
}
#endif

/* Filters one row (Sub for RGB and gray, none for a palette) and compresses it; the last row also
 * ends the stream and the file. */
static int fast_row(PngWriter *writer, const uint8_t *p, int end)
{
    FastStream *fast = &writer->fast;
    uint8_t *out = fast->row;
    const int32_t width = writer->base.width;
    if (writer->layout == LAYOUT_RGB) {
        out[0] = 1;
        uint8_t r = 0, g = 0, b = 0;
        uint8_t *q = out + 1;
        int32_t x = 0;
#if defined(HAVE_SUB_RGB_SSSE3)
        if (__builtin_cpu_supports("ssse3") && width >= 6) {
            x = sub_rgb_ssse3(p, q, width);
            p += (size_t)x * 4;
            q += (size_t)x * 3;
            r = p[-2];
            g = p[-3];
            b = p[-4];
        }
#endif
        for (; x < width; ++x, p += 4, q += 3) {
            q[0] = (uint8_t)(p[2] - r);
            q[1] = (uint8_t)(p[1] - g);
            q[2] = (uint8_t)(p[0] - b);
            r = p[2];
            g = p[1];
            b = p[0];
        }
    } else if (writer->layout == LAYOUT_GRAY) {
        out[0] = 1;
        uint8_t left = 0;
        for (int32_t x = 0; x < width; ++x, p += 4) {
            out[1 + x] = (uint8_t)(p[0] - left);
            left = p[0];
        }
    } else {
        out[0] = 0;
        memcpy(out + 1, layout_row(writer, p), fast->row_size - 1);
    }
    if (fast->runs ? !row_deflate_write(fast->runs, out, fast->row_size, end)
                   : !codec_deflate_write(fast->deflate, out, fast->row_size, end))
        return QUIRN_STATUS_WRITE_FAILED;
    if (end) {
        fast_free(fast);
        if (!write_chunk(fast->file, "IEND", NULL, 0))
            return QUIRN_STATUS_WRITE_FAILED;
    }
    return QUIRN_STATUS_OK;
}

/* Keeps a first-pass row of mode 1; past HOLD_ROWS (or without memory for them) it stops keeping
 * rows and the writer takes two passes. */
static void hold_row(PngWriter *writer, const uint8_t *p)
{
    const size_t row_size = (size_t)writer->base.width * 4;
    if (!writer->held && writer->held_rows == 0)
        writer->held = (uint8_t *)malloc(row_size * HOLD_ROWS);
    if (!writer->held || writer->held_rows == HOLD_ROWS) {
        free(writer->held);
        writer->held = NULL;
        writer->holding = 0;
        return;
    }
    memcpy(writer->held + (size_t)writer->held_rows++ * row_size, p, row_size);
}

/* Mode 1 found a colour pixel and more than 256 colours among the kept rows: the layout can only be
 * RGB, so the encoding starts now with the kept rows. */
static int settle_rgb(PngWriter *writer, int end)
{
    writer->layout = LAYOUT_RGB;
    writer->bit_depth = 8;
    int status = fast_start(writer, &writer->base.files[0]);
    const size_t row_size = (size_t)writer->base.width * 4;
    for (int32_t i = 0; i < writer->held_rows && status == QUIRN_STATUS_OK; ++i)
        status = fast_row(writer, writer->held + (size_t)i * row_size, end && i + 1 == writer->held_rows);
    free(writer->held);
    writer->held = NULL;
    writer->holding = 0;
    writer->one_pass = 1;
    return status;
}

/* After the analysis: the encodings of the second pass. */
static int start_second_pass(PngWriter *writer)
{
    int status = choose_layout(writer);
    if (status != QUIRN_STATUS_OK)
        return status;
    if (writer->mode == 1)
        return fast_start(writer, &writer->base.files[0]);
    /* A candidate that fails just drops out: the standard encoding is in hand. */
    const int palette = writer->layout == LAYOUT_PALETTE;
    const Settings *candidates[2] = {palette ? &ratio_unfiltered : &ratio_filtered,
                                     palette ? &ratio_filtered : &ratio_default};
    for (int i = 1; i <= 2; ++i)
        if (stream_start(&writer->streams[i], writer, candidates[i - 1], &writer->base.files[i]) != QUIRN_STATUS_OK)
            codec_file_discard(&writer->base.files[i]);
    return QUIRN_STATUS_OK;
}

/* Gives a row to every live encoding; a failing standard or speed encoding fails the writer, a
 * failing candidate is dropped and its file removed. */
static int encode_row(PngWriter *writer, int first, int last, const uint8_t *row, int end)
{
    for (int i = first; i <= last; ++i) {
        Stream *stream = &writer->streams[i];
        if (!stream->live)
            continue;
        int status = stream_row(stream, row);
        if (status == QUIRN_STATUS_OK && end)
            status = stream_end(stream);
        if (status != QUIRN_STATUS_OK) {
            stream_free(stream);
            if (i == 0)
                return status;
            codec_file_discard(&writer->base.files[i]);
        }
    }
    return QUIRN_STATUS_OK;
}

static int write_rows(QuirnWriter *base, const QuirnDC *rows, int32_t pass, int32_t first_row)
{
    PngWriter *writer = (PngWriter *)base;
    const int analyse = writer->mode != 0 && pass == 0;
    /* Modes 0 and 2 encode the standard way from the first row on, with the metadata given before
     * it; mode 1 only once the first pass has found the layout. */
    if (writer->mode != 1 && pass == 0 && first_row == 0) {
        const int status = stream_start(&writer->streams[0], writer, &standard, &base->files[0]);
        if (status != QUIRN_STATUS_OK)
            return status;
    }
    for (int32_t y = 0; y < rows->height; ++y) {
        const uint8_t *p = codec_dc_row(rows, y);
        const int end = first_row + y + 1 == base->height;
        if (writer->mode == 1 && pass == 0) {
            int status = QUIRN_STATUS_OK;
            if (writer->one_pass) {
                status = fast_row(writer, p, end);
            } else {
                analyse_row(writer, p);
                if (writer->holding)
                    hold_row(writer, p);
                if (writer->holding && writer->too_many_colours && !writer->gray)
                    status = settle_rgb(writer, end);
                else if (end)
                    status = start_second_pass(writer);
            }
            if (status != QUIRN_STATUS_OK)
                return status;
            if (end && writer->one_pass)
                base->passes = 1; /* the file is complete: no second pass */
            continue;
        }
        if (analyse)
            analyse_row(writer, p);
        int status = QUIRN_STATUS_OK;
        if (pass == 0 && writer->mode != 1)
            status = encode_row(writer, 0, 0, p, end); /* standard */
        else if (pass == 1 && writer->mode == 1)
            status = fast_row(writer, p, end);
        else if (pass == 1)
            status = encode_row(writer, 1, 2, layout_row(writer, p), end);
        if (status == QUIRN_STATUS_OK && analyse && end)
            status = start_second_pass(writer);
        if (status != QUIRN_STATUS_OK)
            return status;
    }
    return QUIRN_STATUS_OK;
}

static int finish(QuirnWriter *base, int *keep)
{
    PngWriter *writer = (PngWriter *)base;
    *keep = 0;
    /* Ties go to the standard encoding, then to the earlier candidate. */
    for (int i = 1; i < writer->stream_count; ++i)
        if (writer->streams[i].live && codec_file_size(&base->files[i]) < codec_file_size(&base->files[*keep]))
            *keep = i;
    return QUIRN_STATUS_OK;
}

static void destroy(QuirnWriter *base)
{
    PngWriter *writer = (PngWriter *)base;
    for (int i = 0; i < writer->stream_count; ++i)
        stream_free(&writer->streams[i]);
    fast_free(&writer->fast);
    free(writer->packed);
    free(writer->held);
}

static const CodecWriterOps png_ops = {write_rows, finish, NULL, destroy};

TRANSG32_API int32_t WriterOpenPNG(const char *path, int32_t width, int32_t height, uint8_t mode, QuirnWriter **result)
{
    if (result)
        *result = NULL;
    if (!result || !path || width < 1 || height < 1)
        return QUIRN_STATUS_BAD_ARGUMENT;
    if (width > QUIRN_MAX_SIDE || height > QUIRN_MAX_SIDE || (long long)width * height > QUIRN_MAX_PIXELS)
        return QUIRN_STATUS_TOO_LARGE;
    const int m = mode == 1 || mode == 2 ? mode : 0;

    PngWriter *writer = (PngWriter *)calloc(1, sizeof(PngWriter));
    if (!writer)
        return QUIRN_STATUS_NO_MEMORY;
    const int files = m == 2 ? 3 : 1;
    int status = codec_writer_init(&writer->base, &png_ops, path, width, height, m == 0 ? 1 : 2, files);
    if (status != QUIRN_STATUS_OK) {
        free(writer);
        return status;
    }
    writer->mode = m;
    writer->stream_count = files;
    writer->layout = LAYOUT_RGB;
    writer->bit_depth = 8;
    writer->gray = 1;
    writer->last_key = 0xFFFFFFFFu;
    writer->holding = m == 1;
    for (int i = 0; i < SLOTS; ++i)
        writer->keys[i] = 0xFFFFFFFFu;
    *result = &writer->base;
    return QUIRN_STATUS_OK;
}

TRANSG32_API int32_t DCSavetoPNG(const QuirnDC *dc, int32_t width, int32_t height, const char *path, uint8_t mode)
{
    if (!codec_dc_valid(dc) || !path || width < 1 || height < 1 || width > dc->width || height > dc->height)
        return QUIRN_STATUS_BAD_ARGUMENT;
    QuirnWriter *writer = NULL;
    int status = WriterOpenPNG(path, width, height, mode, &writer);
    if (status != QUIRN_STATUS_OK)
        return status;
    const QuirnDC area = {dc->bits, width, height, dc->bytes_per_line, QUIRN_DC_BGRX32};
    for (int32_t pass = 0; pass < WriterPasses(writer) && status == QUIRN_STATUS_OK; ++pass)
        status = WriterWriteRows(writer, &area);
    if (status != QUIRN_STATUS_OK) {
        WriterDiscard(writer);
        return status;
    }
    return WriterCommit(writer, NULL);
}
