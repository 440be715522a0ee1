/* pngrows.c — PNG chunks read and checked here, IDAT data inflated by ISA-L (zlib without it).
 *
 * What is refused, as a careful reader refuses it: a first chunk other than a 13-byte IHDR, header
 * values outside the format, a CRC error in a critical chunk, an unknown critical chunk, a chunk
 * type that is not four letters, a palette picture without a sound PLTE before its IDAT, image data
 * interrupted by another chunk or running short, a bad zlib header or stream, an Adler-32 that does
 * not match, a filter type above 4, and a file that ends before IEND. What is let pass, as libpng
 * lets it pass: damaged or misplaced ancillary chunks, duplicate PLTE, excess image data after the
 * last row, palette indices beyond the palette (drawn black). */
#include "pngrows/pngrows.h"
#include "pngrows/pngrows_internal.h"

#include <stdlib.h>
#include <string.h>

#include <zlib.h>
#if defined(QUIRN_HAVE_ISAL)
#  include <isa-l/crc.h>
#  include <isa-l/igzip_lib.h>
#endif

enum { INPUT_SIZE = 1 << 17 };
/* Rows inflated and unfiltered together: several rows let the Paeth filter run as interleaved
 * chains, and one inflate call per block costs less than one per row. */
enum { BLOCK_ROWS = 8 };

struct PngRows {
    PngRowsRead read;
    void *context;
    PngRowsInfo info;
    uint32_t bgrx_palette[256]; /* 0xFFRRGGBB, zero beyond the palette */
    int have_plte;

    uint8_t *input;
    size_t in_pos, in_end;
    int file_ended;

    /* The IDAT data being read: bytes left in the current chunk and its running CRC. */
    int in_idat;
    uint32_t idat_left;
    uint32_t idat_crc;
    /* A chunk header read while looking for more IDAT data, for png_rows_finish. */
    int pending;
    uint32_t pending_length;
    uint8_t pending_type[4];

    size_t row_bytes;
    int bpp;
    /* The row above the block, then up to BLOCK_ROWS rows, each with its filter byte. */
    uint8_t *buffer;
    uint32_t block_rows;  /* rows in the block */
    uint32_t block_given; /* of which handed out */
    uint32_t next_row;    /* the picture row handed out next */

    int stream_started;
    int stream_ended;
#if defined(QUIRN_HAVE_ISAL)
    uint8_t zlib_header[2];
    int zlib_header_bytes;
    struct inflate_state *inflate;
#else
    z_stream z;
#endif
};

static uint32_t crc_update(uint32_t crc, const uint8_t *data, size_t size)
{
#if defined(QUIRN_HAVE_ISAL)
    return crc32_gzip_refl(crc, data, size);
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

static uint32_t get32(const uint8_t *p)
{
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

/* At least `need` (<= INPUT_SIZE) bytes waiting in the input; false when the file ends first. */
static int fill(PngRows *rows, size_t need)
{
    if (rows->in_end - rows->in_pos >= need)
        return 1;
    if (rows->in_pos > 0) {
        memmove(rows->input, rows->input + rows->in_pos, rows->in_end - rows->in_pos);
        rows->in_end -= rows->in_pos;
        rows->in_pos = 0;
    }
    while (rows->in_end < need && !rows->file_ended) {
        const size_t got = rows->read(rows->context, rows->input + rows->in_end, INPUT_SIZE - rows->in_end);
        if (got == 0)
            rows->file_ended = 1;
        rows->in_end += got;
    }
    return rows->in_end - rows->in_pos >= need;
}

static int take(PngRows *rows, uint8_t *out, size_t size)
{
    if (!fill(rows, size))
        return 0;
    memcpy(out, rows->input + rows->in_pos, size);
    rows->in_pos += size;
    return 1;
}

/* Consumes `size` bytes; with `crc` non-NULL, runs them through the CRC. */
static int skip(PngRows *rows, uint32_t size, uint32_t *crc)
{
    while (size > 0) {
        if (rows->in_pos == rows->in_end && !fill(rows, 1))
            return 0;
        size_t slice = rows->in_end - rows->in_pos;
        if (slice > size)
            slice = size;
        if (crc)
            *crc = crc_update(*crc, rows->input + rows->in_pos, slice);
        rows->in_pos += slice;
        size -= (uint32_t)slice;
    }
    return 1;
}

static int is_letter(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

static int critical(const uint8_t *type)
{
    return (type[0] & 0x20) == 0;
}

/* The next chunk's length and type; refuses a length over 2^31 - 1 and a type that is not four
 * letters. */
static int chunk_header(PngRows *rows, uint32_t *length, uint8_t *type)
{
    if (rows->pending) {
        rows->pending = 0;
        *length = rows->pending_length;
        memcpy(type, rows->pending_type, 4);
        return PNG_ROWS_OK;
    }
    uint8_t head[8];
    if (!take(rows, head, 8))
        return PNG_ROWS_CORRUPT;
    *length = get32(head);
    memcpy(type, head + 4, 4);
    if (*length > 0x7FFFFFFFu || !is_letter(type[0]) || !is_letter(type[1]) || !is_letter(type[2])
        || !is_letter(type[3]))
        return PNG_ROWS_CORRUPT;
    return PNG_ROWS_OK;
}

/* Reads the 4 CRC bytes and compares them with `crc`. */
static int check_crc(PngRows *rows, uint32_t crc)
{
    uint8_t stored[4];
    return take(rows, stored, 4) && get32(stored) == crc ? PNG_ROWS_OK : PNG_ROWS_CORRUPT;
}

/* A whole chunk's data and CRC consumed; a critical chunk's CRC must match. */
static int skip_chunk(PngRows *rows, uint32_t length, const uint8_t *type)
{
    if (!critical(type))
        return skip(rows, length, NULL) && skip(rows, 4, NULL) ? PNG_ROWS_OK : PNG_ROWS_CORRUPT;
    uint32_t crc = crc_update(0, type, 4);
    if (!skip(rows, length, &crc))
        return PNG_ROWS_CORRUPT;
    return check_crc(rows, crc);
}

static int is_type(const uint8_t *type, const char *name)
{
    return memcmp(type, name, 4) == 0;
}

PngRows *png_rows_new(PngRowsRead read, void *context)
{
    PngRows *rows = (PngRows *)calloc(1, sizeof(PngRows));
    if (!rows)
        return NULL;
    rows->input = (uint8_t *)malloc(INPUT_SIZE);
    if (!rows->input) {
        free(rows);
        return NULL;
    }
    rows->read = read;
    rows->context = context;
    return rows;
}

void png_rows_free(PngRows *rows)
{
    if (!rows)
        return;
#if defined(QUIRN_HAVE_ISAL)
    free(rows->inflate);
#else
    if (rows->stream_started)
        inflateEnd(&rows->z);
#endif
    free(rows->buffer);
    free(rows->input);
    free(rows);
}

static int valid_depth(int colour, int depth)
{
    switch (colour) {
    case 0:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
        return depth == 8 || depth == 16;
    default:
        return 0;
    }
}

static int read_header(PngRows *rows)
{
    uint32_t length;
    uint8_t type[4];
    if (chunk_header(rows, &length, type) != PNG_ROWS_OK || !is_type(type, "IHDR") || length != 13)
        return PNG_ROWS_CORRUPT;
    uint8_t data[13];
    if (!take(rows, data, 13))
        return PNG_ROWS_CORRUPT;
    if (check_crc(rows, crc_update(crc_update(0, type, 4), data, 13)) != PNG_ROWS_OK)
        return PNG_ROWS_CORRUPT;
    PngRowsInfo *info = &rows->info;
    info->width = get32(data);
    info->height = get32(data + 4);
    info->bit_depth = data[8];
    info->colour_type = data[9];
    info->interlace = data[12];
    if (info->width == 0 || info->height == 0 || info->width > 0x7FFFFFFFu || info->height > 0x7FFFFFFFu)
        return PNG_ROWS_CORRUPT;
    /* Past our limit whatever else the header says, as libpng's user limits report it. */
    if (info->width > 65535 || info->height > 65535)
        return PNG_ROWS_TOO_LARGE;
    if (!valid_depth(info->colour_type, info->bit_depth) || data[10] != 0 || data[11] != 0 || data[12] > 1)
        return PNG_ROWS_CORRUPT;
    return PNG_ROWS_OK;
}

static int read_palette(PngRows *rows, uint32_t length, const uint8_t *type)
{
    /* A second PLTE, or one in a gray picture, is ignored once its CRC is checked. */
    if (rows->info.colour_type != 3 || rows->have_plte)
        return skip_chunk(rows, length, type);
    if (length == 0 || length > 768 || length % 3 != 0)
        return PNG_ROWS_CORRUPT;
    uint8_t entries[768];
    if (!take(rows, entries, length))
        return PNG_ROWS_CORRUPT;
    if (check_crc(rows, crc_update(crc_update(0, type, 4), entries, length)) != PNG_ROWS_OK)
        return PNG_ROWS_CORRUPT;
    int count = (int)(length / 3);
    if (count > 1 << rows->info.bit_depth)
        count = 1 << rows->info.bit_depth; /* entries no index can reach */
    for (int i = 0; i < count; ++i)
        rows->bgrx_palette[i] = 0xFF000000u | ((uint32_t)entries[i * 3] << 16) | ((uint32_t)entries[i * 3 + 1] << 8)
                                | entries[i * 3 + 2];
    rows->info.palette_size = count;
    rows->have_plte = 1;
    return PNG_ROWS_OK;
}

int png_rows_start(PngRows *rows, PngRowsInfo *info)
{
    int status = read_header(rows);
    if (status != PNG_ROWS_OK)
        return status;
    for (;;) {
        uint32_t length;
        uint8_t type[4];
        if (chunk_header(rows, &length, type) != PNG_ROWS_OK)
            return PNG_ROWS_CORRUPT;
        if (is_type(type, "IDAT")) {
            if (rows->info.colour_type == 3 && !rows->have_plte)
                return PNG_ROWS_CORRUPT;
            rows->in_idat = 1;
            rows->idat_left = length;
            rows->idat_crc = crc_update(0, type, 4);
            break;
        }
        if (is_type(type, "PLTE"))
            status = read_palette(rows, length, type);
        else if (critical(type)) /* IHDR again, IEND before the data, or one we do not know */
            status = PNG_ROWS_CORRUPT;
        else {
            if (is_type(type, "tRNS"))
                rows->info.has_trns = 1;
            status = skip_chunk(rows, length, type);
        }
        if (status != PNG_ROWS_OK)
            return status;
    }

    const PngRowsInfo *header = &rows->info;
    const int channels = header->colour_type == 2 ? 3 : header->colour_type == 4 ? 2 : header->colour_type == 6 ? 4 : 1;
    const size_t bits = (size_t)channels * (size_t)header->bit_depth;
    rows->row_bytes = ((size_t)header->width * bits + 7) / 8; /* width <= 65535: no overflow */
    rows->bpp = bits < 8 ? 1 : (int)(bits / 8);
    rows->buffer = (uint8_t *)calloc(BLOCK_ROWS + 1, rows->row_bytes + 1);
    if (!rows->buffer)
        return PNG_ROWS_NO_MEMORY;
#if defined(QUIRN_HAVE_ISAL)
    rows->inflate = (struct inflate_state *)malloc(sizeof(struct inflate_state));
    if (!rows->inflate)
        return PNG_ROWS_NO_MEMORY;
#endif
    *info = rows->info;
    return PNG_ROWS_OK;
}

int png_rows_gives_bgrx(const PngRowsInfo *info)
{
    return info->interlace == 0 && info->bit_depth <= 8
           && (info->colour_type == 0 || info->colour_type == 2 || info->colour_type == 3);
}

/* Makes IDAT bytes available: finishes a used-up chunk (its CRC) and opens the next IDAT. False
 * when the image data ends here (another chunk follows: kept for png_rows_finish) or is damaged. */
static int idat_input(PngRows *rows, int *status)
{
    *status = PNG_ROWS_OK;
    while (rows->idat_left == 0) {
        if (!rows->in_idat)
            return 0;
        rows->in_idat = 0;
        if ((*status = check_crc(rows, rows->idat_crc)) != PNG_ROWS_OK)
            return 0;
        uint32_t length;
        uint8_t type[4];
        if ((*status = chunk_header(rows, &length, type)) != PNG_ROWS_OK)
            return 0;
        if (!is_type(type, "IDAT")) {
            rows->pending = 1;
            rows->pending_length = length;
            memcpy(rows->pending_type, type, 4);
            return 0;
        }
        rows->in_idat = 1;
        rows->idat_left = length;
        rows->idat_crc = crc_update(0, type, 4);
    }
    if (rows->in_pos == rows->in_end && !fill(rows, 1)) {
        *status = PNG_ROWS_CORRUPT;
        return 0;
    }
    return 1;
}

/* Bytes [in_pos, in_pos + used) of the current IDAT went to the inflater. */
static void consumed(PngRows *rows, size_t used)
{
    rows->idat_crc = crc_update(rows->idat_crc, rows->input + rows->in_pos, used);
    rows->in_pos += used;
    rows->idat_left -= (uint32_t)used;
}

/* Inflates into out[0..size); `*made` = bytes produced. Stops early only at the stream's end
 * (rows->stream_ended) or on damage. */
static int inflate_some(PngRows *rows, uint8_t *out, size_t size, size_t *made)
{
    *made = 0;
    int stalls = 0;
    while (*made < size && !rows->stream_ended) {
        /* The inflater reads ahead: when the IDAT data has run out it may still hold rows. */
        int status;
        const int have_input = idat_input(rows, &status);
        if (status != PNG_ROWS_OK)
            return status;
        size_t available = 0;
        if (have_input) {
            available = rows->in_end - rows->in_pos;
            if (available > rows->idat_left)
                available = rows->idat_left;
        }
#if defined(QUIRN_HAVE_ISAL)
        if (rows->zlib_header_bytes < 2) {
            if (!have_input)
                return PNG_ROWS_CORRUPT;
            rows->zlib_header[rows->zlib_header_bytes++] = rows->input[rows->in_pos];
            consumed(rows, 1);
            if (rows->zlib_header_bytes < 2)
                continue;
            const unsigned cmf = rows->zlib_header[0], flg = rows->zlib_header[1];
            /* Deflate, a window of at most 32 KiB, a sound check value, no preset dictionary. */
            if ((cmf & 15) != 8 || (cmf >> 4) > 7 || (cmf * 256 + flg) % 31 != 0 || (flg & 0x20) != 0)
                return PNG_ROWS_CORRUPT;
            isal_inflate_init(rows->inflate);
            rows->inflate->crc_flag = ISAL_ZLIB_NO_HDR_VER;
            /* Distances beyond the window the header declares are damage, as zlib finds them. */
            rows->inflate->hist_bits = (cmf >> 4) + 8;
            rows->stream_started = 1;
            continue;
        }
        struct inflate_state *z = rows->inflate;
        z->next_in = rows->input + rows->in_pos;
        z->avail_in = (uint32_t)available;
        z->next_out = out + *made;
        z->avail_out = (uint32_t)(size - *made);
        const int result = isal_inflate(z);
        const size_t used = available >= z->avail_in ? available - z->avail_in : 0;
        const size_t produced = (size - *made) - z->avail_out;
        if (result < 0)
            return PNG_ROWS_CORRUPT;
        if (z->block_state == ISAL_BLOCK_FINISH)
            rows->stream_ended = 1;
        else if (result == ISAL_NEED_DICT)
            return PNG_ROWS_CORRUPT;
#else
        if (!rows->stream_started) {
            if (!have_input)
                return PNG_ROWS_CORRUPT;
            /* Window size from the stream's own header, as libpng asks zlib for it. */
            if (inflateInit2(&rows->z, 0) != Z_OK)
                return PNG_ROWS_NO_MEMORY;
            rows->stream_started = 1;
        }
        z_stream *z = &rows->z;
        z->next_in = rows->input + rows->in_pos;
        z->avail_in = (uInt)available;
        z->next_out = out + *made;
        z->avail_out = (uInt)(size - *made);
        const int result = inflate(z, Z_NO_FLUSH);
        const size_t used = available - z->avail_in;
        const size_t produced = (size - *made) - z->avail_out;
        if (result == Z_STREAM_END)
            rows->stream_ended = 1;
        else if (result != Z_OK && result != Z_BUF_ERROR)
            return PNG_ROWS_CORRUPT;
#endif
        consumed(rows, used);
        *made += produced;
        if (!have_input && produced == 0 && !rows->stream_ended)
            return PNG_ROWS_CORRUPT; /* the image data ends short */
        /* Input and room given, yet nothing moved: never loop on it. */
        stalls = used == 0 && produced == 0 && !rows->stream_ended ? stalls + 1 : 0;
        if (stalls > 2)
            return PNG_ROWS_CORRUPT;
    }
    return PNG_ROWS_OK;
}

/* Gray of 1, 2 or 4 bits scaled to 8 bits, as 0xFFVVVVVV. */
static void gray_low_to_bgrx(const uint8_t *in, uint32_t *out, uint32_t width, int depth)
{
    const unsigned scale = depth == 1 ? 255 : depth == 2 ? 85 : 17;
    const unsigned mask = (1u << depth) - 1;
    for (uint32_t x = 0; x < width; ++x) {
        const size_t bit = (size_t)x * (size_t)depth;
        const unsigned v = ((in[bit / 8] >> (8 - depth - bit % 8)) & mask) * scale;
        out[x] = 0xFF000000u | (v << 16) | (v << 8) | v;
    }
}

static void palette_to_bgrx(const uint8_t *in, uint32_t *out, uint32_t width, int depth, const uint32_t *palette)
{
    if (depth == 8) {
        for (uint32_t x = 0; x < width; ++x)
            out[x] = palette[in[x]];
        return;
    }
    const unsigned mask = (1u << depth) - 1;
    for (uint32_t x = 0; x < width; ++x) {
        const size_t bit = (size_t)x * (size_t)depth;
        out[x] = palette[(in[bit / 8] >> (8 - depth - bit % 8)) & mask];
    }
}

/* Inflates and unfilters the next block of rows; the last row of the block before becomes the
 * row above. */
static int next_block(PngRows *rows)
{
    const size_t stride = rows->row_bytes + 1;
    if (rows->block_rows > 0)
        memcpy(rows->buffer, rows->buffer + rows->block_rows * stride, stride);
    uint32_t count = rows->info.height - rows->next_row;
    if (count > BLOCK_ROWS)
        count = BLOCK_ROWS;
    size_t made = 0;
    const int status = inflate_some(rows, rows->buffer + stride, count * stride, &made);
    if (status != PNG_ROWS_OK)
        return status;
    if (made != count * stride)
        return PNG_ROWS_CORRUPT; /* the stream ended before the picture */
    if (!png_rows_unfilter_block(rows->buffer, count, stride, rows->bpp))
        return PNG_ROWS_CORRUPT; /* a filter type above 4 */
    rows->block_rows = count;
    rows->block_given = 0;
    return PNG_ROWS_OK;
}

int png_rows_next_bgrx(PngRows *rows, uint8_t *out_bytes)
{
    const PngRowsInfo *info = &rows->info;
    if (!png_rows_gives_bgrx(info) || !rows->buffer || rows->next_row >= info->height)
        return PNG_ROWS_CORRUPT;
    if (rows->block_given == rows->block_rows) {
        const int status = next_block(rows);
        if (status != PNG_ROWS_OK)
            return status;
    }
    const uint8_t *row = rows->buffer + (size_t)(rows->block_given + 1) * (rows->row_bytes + 1) + 1;
    uint32_t *out = (uint32_t *)(void *)out_bytes; /* the caller's rows are 4-byte aligned scanlines */
    const uint32_t width = info->width;
    if (info->colour_type == 2) {
        for (uint32_t x = 0; x < width; ++x, row += 3)
            out[x] = 0xFF000000u | ((uint32_t)row[0] << 16) | ((uint32_t)row[1] << 8) | row[2];
    } else if (info->colour_type == 3) {
        palette_to_bgrx(row, out, width, info->bit_depth, rows->bgrx_palette);
    } else if (info->bit_depth == 8) {
        for (uint32_t x = 0; x < width; ++x)
            out[x] = 0xFF000000u | ((uint32_t)row[x] * 0x010101u);
    } else {
        gray_low_to_bgrx(row, out, width, info->bit_depth);
    }
    ++rows->block_given;
    ++rows->next_row;
    return PNG_ROWS_OK;
}

int png_rows_finish(PngRows *rows)
{
    if (!rows->buffer || rows->next_row != rows->info.height)
        return PNG_ROWS_CORRUPT;
    /* Data beyond the last row is let pass; the stream must still end soundly. */
    while (!rows->stream_ended) {
        size_t made = 0;
        const int status = inflate_some(rows, rows->buffer, rows->row_bytes + 1, &made);
        if (status != PNG_ROWS_OK)
            return status;
    }
    if (rows->in_idat) {
        if (!skip(rows, rows->idat_left, &rows->idat_crc) || check_crc(rows, rows->idat_crc) != PNG_ROWS_OK)
            return PNG_ROWS_CORRUPT;
        rows->in_idat = 0;
        rows->idat_left = 0;
    }
    for (;;) {
        uint32_t length;
        uint8_t type[4];
        if (chunk_header(rows, &length, type) != PNG_ROWS_OK)
            return PNG_ROWS_CORRUPT;
        if (is_type(type, "IHDR") || (critical(type) && !is_type(type, "IDAT") && !is_type(type, "PLTE")
                                      && !is_type(type, "IEND")))
            return PNG_ROWS_CORRUPT;
        if (skip_chunk(rows, length, type) != PNG_ROWS_OK)
            return PNG_ROWS_CORRUPT;
        if (is_type(type, "IEND"))
            return PNG_ROWS_OK;
    }
}
