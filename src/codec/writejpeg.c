/* writejpeg.c — DCSavetoJPEG: encodes a context area with libjpeg-turbo, baseline or progressive. */
#include "codec_internal.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>

/* JPEG's largest side. */
#define JPEG_MAX_SIDE 65500

typedef struct Encoder {
    struct jpeg_error_mgr errors;
    jmp_buf jump;
    struct jpeg_compress_struct cinfo;
    unsigned char *data;
    unsigned long size;
} Encoder;

static void on_error(j_common_ptr cinfo)
{
    Encoder *encoder = (Encoder *)cinfo->err;
    longjmp(encoder->jump, 1);
}

static void on_message(j_common_ptr cinfo)
{
    (void)cinfo;
}

static int encode(Encoder *encoder, const QuirnDC *dc, int32_t width, int32_t height, int quality, int progressive)
{
    if (setjmp(encoder->jump))
        return QUIRN_STATUS_WRITE_FAILED;
    struct jpeg_compress_struct *cinfo = &encoder->cinfo;
    jpeg_create_compress(cinfo);
    jpeg_mem_dest(cinfo, &encoder->data, &encoder->size);
    cinfo->image_width = (JDIMENSION)width;
    cinfo->image_height = (JDIMENSION)height;
    cinfo->input_components = 4;
    cinfo->in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    /* At high qualities the colour keeps full resolution (4:4:4); below, chroma is halved both
     * ways (4:2:0), which costs little visibly and saves much. */
    if (quality >= 90)
        for (int i = 0; i < cinfo->num_components; ++i)
            cinfo->comp_info[i].h_samp_factor = cinfo->comp_info[i].v_samp_factor = 1;
    cinfo->optimize_coding = TRUE;
    if (progressive)
        jpeg_simple_progression(cinfo);
    jpeg_start_compress(cinfo, TRUE);
    while (cinfo->next_scanline < cinfo->image_height) {
        JSAMPROW rows[16];
        JDIMENSION count = 0;
        while (count < 16 && cinfo->next_scanline + count < cinfo->image_height) {
            rows[count] = (JSAMPROW)codec_dc_row(dc, (int32_t)(cinfo->next_scanline + count));
            ++count;
        }
        jpeg_write_scanlines(cinfo, rows, count);
    }
    jpeg_finish_compress(cinfo);
    return QUIRN_STATUS_OK;
}

TRANSG32_API int32_t DCSavetoJPEG(const QuirnDC *dc, int32_t width, int32_t height, const char *path, uint8_t quality,
                                  int32_t progressive)
{
    if (!codec_dc_valid(dc) || !path || width < 1 || height < 1 || width > dc->width || height > dc->height)
        return QUIRN_STATUS_BAD_ARGUMENT;
    if (width > JPEG_MAX_SIDE || height > JPEG_MAX_SIDE || (long long)width * height > QUIRN_MAX_PIXELS)
        return QUIRN_STATUS_TOO_LARGE;
    const int q = quality < 1 ? 1 : quality > 100 ? 100 : quality;

    Encoder *encoder = (Encoder *)calloc(1, sizeof(Encoder));
    if (!encoder)
        return QUIRN_STATUS_NO_MEMORY;
    encoder->cinfo.err = jpeg_std_error(&encoder->errors);
    encoder->errors.error_exit = on_error;
    encoder->errors.output_message = on_message;
    int status = encode(encoder, dc, width, height, q, progressive != 0);
    jpeg_destroy_compress(&encoder->cinfo);
    if (status == QUIRN_STATUS_OK)
        status = codec_replace_file(path, encoder->data, encoder->size);
    free(encoder->data);
    free(encoder);
    return status;
}
