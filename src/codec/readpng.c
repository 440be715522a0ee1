/* readpng.c — DCReadPNG: decodes a whole PNG file (opaque 8-bit files on the fast row reader, the
 * rest with libpng), then composes it onto the context. */
#if !defined(_WIN32)
#  define _POSIX_C_SOURCE 200809L
#endif

#include "codec/codec_internal.h"
#include "pngrows/pngrows.h"

#include <png.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if !defined(_WIN32)
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#else
#  include <io.h>
#  define close _close
#endif

/* Everything the decoder allocates lives here, in the caller's frame, so that it can be released
 * whatever point libpng jumps back from. */
typedef struct Decoder {
    jmp_buf jump;
    FILE *file;
    png_structp png;
    png_infop info;
    uint8_t *pixels;   /* width x height BGRA, 8 bits per channel */
    png_bytep *rows;
    uint32_t width;
    uint32_t height;
    int has_alpha;
    int too_large;     /* libpng refused the header for exceeding our limits */
} Decoder;

static void on_error(png_structp png, png_const_charp message)
{
    (void)message;
    Decoder *decoder = (Decoder *)png_get_error_ptr(png);
    longjmp(decoder->jump, 1);
}

static void on_warning(png_structp png, png_const_charp message)
{
    Decoder *decoder = (Decoder *)png_get_error_ptr(png);
    if (message && strstr(message, "exceeds user limit"))
        decoder->too_large = 1;
}

/* Opens a regular file for reading; anything else (a folder, a pipe, a device) is refused without
 * blocking. */
static FILE *open_regular_file(const char *path)
{
#if defined(_WIN32)
    return fopen(path, "rb");
#else
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return NULL;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return NULL;
    }
    FILE *file = fdopen(fd, "rb");
    if (!file)
        close(fd);
    return file;
#endif
}

/* Decodes the whole picture into decoder->pixels. Returns a status; libpng's errors come back
 * through the jump as QUIRN_STATUS_CORRUPT (or TOO_LARGE when the header broke our limits). */
static int decode(Decoder *decoder)
{
    if (setjmp(decoder->jump))
        return decoder->too_large ? QUIRN_STATUS_TOO_LARGE : QUIRN_STATUS_CORRUPT;

    png_structp png = decoder->png;
    png_infop info = decoder->info;
    png_init_io(png, decoder->file);
    png_set_sig_bytes(png, 8);
    png_set_user_limits(png, QUIRN_MAX_SIDE, QUIRN_MAX_SIDE);
    /* Only the chunks that define the pixels are read; text, profiles and the like are skipped
     * unread (their CRC is still checked), so no ancillary chunk can make us allocate. */
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, NULL, -1);
    png_set_chunk_malloc_max(png, 1u << 20);

    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bit_depth = 0, color_type = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bit_depth, &color_type, &interlace, NULL, NULL);
    if (width == 0 || height == 0 || width > QUIRN_MAX_SIDE || height > QUIRN_MAX_SIDE
        || (long long)width * height > QUIRN_MAX_PIXELS)
        return QUIRN_STATUS_TOO_LARGE;

    /* Every format becomes 8-bit BGRA: palettes and low gray depths expanded, tRNS turned into
     * alpha, 16-bit samples scaled with rounding, gray copied into the three colour channels. */
    const int has_trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    decoder->has_alpha = has_trns || (color_type & PNG_COLOR_MASK_ALPHA) != 0;
    if (color_type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (has_trns)
        png_set_tRNS_to_alpha(png);
    if (bit_depth == 16)
        png_set_scale_16(png);
    if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != (size_t)width * 4)
        return QUIRN_STATUS_CORRUPT;

    decoder->pixels = (uint8_t *)malloc((size_t)width * height * 4);
    decoder->rows = (png_bytep *)malloc((size_t)height * sizeof(png_bytep));
    if (!decoder->pixels || !decoder->rows)
        return QUIRN_STATUS_NO_MEMORY;
    for (png_uint_32 y = 0; y < height; ++y)
        decoder->rows[y] = decoder->pixels + (size_t)y * width * 4;
    png_read_image(png, decoder->rows);
    /* The rest of the file up to IEND must be sound too: a truncated file is refused. */
    png_read_end(png, NULL);
    decoder->width = width;
    decoder->height = height;
    return QUIRN_STATUS_OK;
}

static size_t read_file(void *context, uint8_t *buffer, size_t size)
{
    return fread(buffer, 1, size, (FILE *)context);
}

/* The fast reader takes the opaque files of 8 bits or fewer per sample that are not interlaced (most
 * photos and screenshots). It returns 0 when it decoded the whole file soundly, else -1: anything
 * it does not take or finds fault with goes to libpng from the start, which settles it as before. */
static int decode_fast(Decoder *decoder)
{
    PngRows *rows = png_rows_new(read_file, decoder->file);
    if (!rows)
        return -1;
    PngRowsInfo info;
    int ok = png_rows_start(rows, &info) == PNG_ROWS_OK && png_rows_gives_bgrx(&info) && !info.has_trns
             && (long long)info.width * info.height <= QUIRN_MAX_PIXELS;
    if (ok) {
        decoder->pixels = (uint8_t *)malloc((size_t)info.width * info.height * 4);
        decoder->rows = (png_bytep *)malloc((size_t)info.height * sizeof(png_bytep));
        ok = decoder->pixels && decoder->rows;
    }
    for (uint32_t y = 0; ok && y < info.height; ++y) {
        decoder->rows[y] = decoder->pixels + (size_t)y * info.width * 4;
        ok = png_rows_next_bgrx(rows, decoder->rows[y]) == PNG_ROWS_OK;
    }
    ok = ok && png_rows_finish(rows) == PNG_ROWS_OK;
    png_rows_free(rows);
    if (!ok) {
        free(decoder->rows);
        free(decoder->pixels);
        decoder->rows = NULL;
        decoder->pixels = NULL;
        return -1;
    }
    decoder->width = info.width;
    decoder->height = info.height;
    decoder->has_alpha = 0;
    return 0;
}

/* Draws the decoded picture at the context's top-left, clipped; alpha composes over the context:
 * out = round((source * a + below * (255 - a)) / 255). */
static void draw(const Decoder *decoder, const QuirnDC *dc)
{
    const uint32_t columns = decoder->width < (uint32_t)dc->width ? decoder->width : (uint32_t)dc->width;
    const uint32_t lines = decoder->height < (uint32_t)dc->height ? decoder->height : (uint32_t)dc->height;
    for (uint32_t y = 0; y < lines; ++y) {
        const uint8_t *source = decoder->rows[y];
        uint8_t *target = dc->bits + (ptrdiff_t)y * dc->bytes_per_line;
        if (!decoder->has_alpha) {
            memcpy(target, source, (size_t)columns * 4); /* the filler byte is already 0xFF */
            continue;
        }
        for (uint32_t x = 0; x < columns; ++x, source += 4, target += 4) {
            const unsigned a = source[3];
            if (a == 255) {
                target[0] = source[0];
                target[1] = source[1];
                target[2] = source[2];
            } else if (a != 0) {
                const unsigned rest = 255 - a;
                target[0] = (uint8_t)((source[0] * a + target[0] * rest + 127) / 255);
                target[1] = (uint8_t)((source[1] * a + target[1] * rest + 127) / 255);
                target[2] = (uint8_t)((source[2] * a + target[2] * rest + 127) / 255);
            }
            target[3] = 0xFF;
        }
    }
}

/* Decodes the open `file` from its start and draws it; closes the file. */
static int16_t read_and_draw(FILE *file, const QuirnDC *dc)
{
    Decoder decoder;
    memset(&decoder, 0, sizeof decoder);
    decoder.file = file;

    int status = QUIRN_STATUS_NOT_PNG;
    png_byte signature[8] = {0};
    const int is_png = fread(signature, 1, 8, decoder.file) == 8 && png_sig_cmp(signature, 0, 8) == 0;
    if (is_png && decode_fast(&decoder) == 0) {
        status = QUIRN_STATUS_OK;
    } else if (is_png && fseek(decoder.file, 8, SEEK_SET) == 0) {
        clearerr(decoder.file);
        decoder.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decoder, on_error, on_warning);
        decoder.info = decoder.png ? png_create_info_struct(decoder.png) : NULL;
        status = decoder.info ? decode(&decoder) : QUIRN_STATUS_NO_MEMORY;
        png_destroy_read_struct(decoder.png ? &decoder.png : NULL, decoder.info ? &decoder.info : NULL, NULL);
    }
    fclose(decoder.file);
    if (status == QUIRN_STATUS_OK)
        draw(&decoder, dc);
    free(decoder.rows);
    free(decoder.pixels);
    return (int16_t)status;
}

TRANSG32_API int16_t DCReadPNG(const char *path, const QuirnDC *dc)
{
    if (!path || !codec_dc_valid(dc))
        return QUIRN_STATUS_BAD_ARGUMENT;
    FILE *file = open_regular_file(path);
    if (!file)
        return QUIRN_STATUS_OPEN_FAILED;
    return read_and_draw(file, dc);
}

TRANSG32_API int16_t DCReadPNGFromHandle(int handle, const QuirnDC *dc)
{
    if (handle < 0 || !codec_dc_valid(dc))
        return QUIRN_STATUS_BAD_ARGUMENT;
    /* A second handle on the same open file, so closing ours leaves the caller's open. */
#if defined(_WIN32)
    const int own = _dup(handle);
    FILE *file = own >= 0 ? _fdopen(own, "rb") : NULL;
#else
    const int own = fcntl(handle, F_DUPFD_CLOEXEC, 0);
    FILE *file = own >= 0 ? fdopen(own, "rb") : NULL;
#endif
    if (!file) {
        if (own >= 0)
            close(own);
        return QUIRN_STATUS_OPEN_FAILED;
    }
    if (fseek(file, 0, SEEK_SET) != 0) {
        fclose(file);
        return QUIRN_STATUS_OPEN_FAILED;
    }
    return read_and_draw(file, dc);
}
