/* writejpeg.c — the JPEG writer (libjpeg-turbo, baseline or progressive) and DCSavetoJPEG on top of it. */
#include "codec/codec_internal.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>
#include <jerror.h>

/* JPEG's largest side. */
#define JPEG_MAX_SIDE 65500

/* The writer's state. base comes first so that the QuirnWriter pointer handed to write_rows,
   finish, metadata and destroy can be cast back to a JpegWriter. jump is the return point that
   each entry into libjpeg sets with setjmp before calling in. */
typedef struct JpegWriter {
    QuirnWriter base;
    struct jpeg_error_mgr errors;
    struct jpeg_destination_mgr destination;
    struct jpeg_compress_struct cinfo;
    jmp_buf jump;
} JpegWriter;

/* This replaces libjpeg's default error exit, which would end the process. Control jumps back to
   the setjmp of whichever of start, write_rows, finish or metadata is running, and that function
   returns failure's status. */
static void on_error(j_common_ptr cinfo)
{
    JpegWriter *writer = (JpegWriter *)cinfo->client_data;
    longjmp(writer->jump, 1);
}

/* Warnings and trace messages are dropped, so nothing is printed. */
static void on_message(j_common_ptr cinfo)
{
    (void)cinfo;
}

/* libjpeg fills the temporary file's own buffer, which goes to the disk each time it is full. */
static void on_init_destination(j_compress_ptr cinfo)
{
    JpegWriter *writer = (JpegWriter *)cinfo->client_data;
    CodecFile *file = &writer->base.files[0];
    /* Output continues after whatever the file buffer already holds; with used at 0, libjpeg gets
       the whole CODEC_FILE_BUFFER. */
    writer->destination.next_output_byte = file->buffer + file->used;
    writer->destination.free_in_buffer = CODEC_FILE_BUFFER - file->used;
}

static boolean on_empty_output_buffer(j_compress_ptr cinfo)
{
    JpegWriter *writer = (JpegWriter *)cinfo->client_data;
    CodecFile *file = &writer->base.files[0];
    /* libjpeg calls this only when free_in_buffer has reached zero, so the whole buffer is full
       and used must say so before the flush. A failed flush raises JERR_FILE_WRITE, which failure
       reports as QUIRN_STATUS_WRITE_FAILED. */
    file->used = CODEC_FILE_BUFFER;
    if (!codec_file_flush(file))
        ERREXIT(cinfo, JERR_FILE_WRITE);
    writer->destination.next_output_byte = file->buffer;
    writer->destination.free_in_buffer = CODEC_FILE_BUFFER;
    return TRUE;
}

static void on_term_destination(j_compress_ptr cinfo)
{
    JpegWriter *writer = (JpegWriter *)cinfo->client_data;
    /* This records how much of the last, partly filled buffer holds data. For example, 100 bytes
       still free means CODEC_FILE_BUFFER - 100 bytes are used. */
    writer->base.files[0].used = CODEC_FILE_BUFFER - writer->destination.free_in_buffer;
}

/* The status for an error libjpeg reported. */
static int failure(const JpegWriter *writer)
{
    /* A failed file write comes first. Otherwise only an out-of-memory message code gets its own
       status, and every other libjpeg error counts as a write failure. */
    if (writer->base.files[0].failed)
        return QUIRN_STATUS_WRITE_FAILED;
    return writer->errors.msg_code == JERR_OUT_OF_MEMORY ? QUIRN_STATUS_NO_MEMORY : QUIRN_STATUS_WRITE_FAILED;
}

static int start(JpegWriter *writer, int quality, int progressive, int optimise)
{
    /* Any libjpeg error in the calls below lands here, and WriterOpenJPEG then discards the
       writer. */
    if (setjmp(writer->jump))
        return failure(writer);
    struct jpeg_compress_struct *cinfo = &writer->cinfo;
    jpeg_create_compress(cinfo);
    cinfo->client_data = writer;
    cinfo->dest = &writer->destination;
    cinfo->image_width = (JDIMENSION)writer->base.width;
    cinfo->image_height = (JDIMENSION)writer->base.height;
    /* libjpeg reads B, G and R from each four-byte pixel and skips the fourth, so the context's
       BGRX rows go in without conversion. */
    cinfo->input_components = 4;
    cinfo->in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(cinfo);
    /* TRUE limits the quantisation tables to baseline-compatible values. */
    jpeg_set_quality(cinfo, quality, TRUE);
    /* At high qualities the colour keeps full resolution (4:4:4); below, chroma is halved both
     * ways (4:2:0), which costs little visibly and saves much. */
    if (quality >= 90)
        for (int i = 0; i < cinfo->num_components; ++i)
            cinfo->comp_info[i].h_samp_factor = cinfo->comp_info[i].v_samp_factor = 1;
    /* Optimised tables need every coefficient of the picture before the first byte of the scan;
     * the standard tables let a baseline file be written as the rows come. A progressive file
     * always keeps the coefficients and always gets optimised tables from libjpeg. */
    cinfo->optimize_coding = optimise ? TRUE : FALSE;
    if (progressive)
        jpeg_simple_progression(cinfo);
    /* After this call, the markers written by metadata land before the frame. */
    jpeg_start_compress(cinfo, TRUE);
    return QUIRN_STATUS_OK;
}

static int write_rows(QuirnWriter *base, const QuirnDC *rows, int32_t pass, int32_t first_row)
{
    (void)pass;
    (void)first_row;
    JpegWriter *writer = (JpegWriter *)base;
    if (setjmp(writer->jump))
        return failure(writer);
    int32_t done = 0;
    while (done < rows->height) {
        /* Rows go to libjpeg in batches of up to 16 pointers; for example, 40 rows go as 16, 16
           and 8. */
        JSAMPROW pointers[16];
        JDIMENSION count = 0;
        while (count < 16 && done + (int32_t)count < rows->height) {
            pointers[count] = (JSAMPROW)codec_dc_row(rows, done + (int32_t)count);
            ++count;
        }
        const JDIMENSION taken = jpeg_write_scanlines(&writer->cinfo, pointers, count);
        /* A zero count means libjpeg accepted nothing, and the loop would otherwise never end. */
        if (taken == 0)
            return QUIRN_STATUS_WRITE_FAILED;
        done += (int32_t)taken;
    }
    return QUIRN_STATUS_OK;
}

static int finish(QuirnWriter *base, int *keep)
{
    JpegWriter *writer = (JpegWriter *)base;
    *keep = 0;
    if (setjmp(writer->jump))
        return failure(writer);
    jpeg_finish_compress(&writer->cinfo);
    return QUIRN_STATUS_OK;
}

/* The markers go right after the ones jpeg_start_compress wrote, before the frame. */
static int metadata(QuirnWriter *base)
{
    JpegWriter *writer = (JpegWriter *)base;
    if (setjmp(writer->jump))
        return failure(writer);
    if (base->exif_length) {
        /* One APP1 marker: "Exif\0\0" and the TIFF structure (QUIRN_MAX_EXIF keeps it within 65533). */
        static const uint8_t header[6] = {'E', 'x', 'i', 'f', 0, 0};
        /* The marker length is the 6-byte header plus the EXIF bytes, and exactly that many
           jpeg_write_m_byte calls must follow. */
        jpeg_write_m_header(&writer->cinfo, JPEG_APP0 + 1, 6 + base->exif_length);
        for (int i = 0; i < 6; ++i)
            jpeg_write_m_byte(&writer->cinfo, header[i]);
        for (uint32_t i = 0; i < base->exif_length; ++i)
            jpeg_write_m_byte(&writer->cinfo, base->exif[i]);
    }
    /* A profile that codec_icc_fits rejects is left out without an error. */
    if (base->icc_length && codec_icc_fits(base->icc, base->icc_length, 0))
        jpeg_write_icc_profile(&writer->cinfo, base->icc, base->icc_length);
    return QUIRN_STATUS_OK;
}

static void destroy(QuirnWriter *base)
{
    jpeg_destroy_compress(&((JpegWriter *)base)->cinfo);
}

static const CodecWriterOps jpeg_ops = {write_rows, finish, metadata, destroy};

TRANSG32_API int32_t WriterOpenJPEG(const char *path, int32_t width, int32_t height, uint8_t quality,
                                    int32_t progressive, int32_t optimise, QuirnWriter **result)
{
    /* Clearing the result first leaves the caller's pointer NULL on every failure path. */
    if (result)
        *result = NULL;
    if (!result || !path || width < 1 || height < 1)
        return QUIRN_STATUS_BAD_ARGUMENT;
    /* The product is computed in 64 bits, so width * height cannot overflow before it is compared
       with the pixel limit. */
    if (width > JPEG_MAX_SIDE || height > JPEG_MAX_SIDE || (long long)width * height > QUIRN_MAX_PIXELS)
        return QUIRN_STATUS_TOO_LARGE;
    /* Quality is clamped to 1..100: 0 becomes 1 and 255 becomes 100. */
    const int q = quality < 1 ? 1 : quality > 100 ? 100 : quality;

    JpegWriter *writer = (JpegWriter *)calloc(1, sizeof(JpegWriter));
    if (!writer)
        return QUIRN_STATUS_NO_MEMORY;
    /* The writer is set up for one pass and one output file. */
    int status = codec_writer_init(&writer->base, &jpeg_ops, path, width, height, 1, 1);
    if (status != QUIRN_STATUS_OK) {
        /* Before init has succeeded, a plain free is enough; after it, WriterDiscard is used
           instead. */
        free(writer);
        return status;
    }
    /* cinfo.err must be set before jpeg_create_compress runs in start, since that call uses it. */
    writer->cinfo.err = jpeg_std_error(&writer->errors);
    writer->errors.error_exit = on_error;
    writer->errors.output_message = on_message;
    writer->cinfo.client_data = writer;
    writer->destination.init_destination = on_init_destination;
    writer->destination.empty_output_buffer = on_empty_output_buffer;
    writer->destination.term_destination = on_term_destination;
    status = start(writer, q, progressive != 0, optimise != 0);
    if (status != QUIRN_STATUS_OK) {
        WriterDiscard(&writer->base);
        return status;
    }
    *result = &writer->base;
    return QUIRN_STATUS_OK;
}

TRANSG32_API int32_t DCSavetoJPEG(const QuirnDC *dc, int32_t width, int32_t height, const char *path, uint8_t quality,
                                  int32_t progressive)
{
    /* width and height may be smaller than the context, in which case only its top-left area is
       saved. */
    if (!codec_dc_valid(dc) || !path || width < 1 || height < 1 || width > dc->width || height > dc->height)
        return QUIRN_STATUS_BAD_ARGUMENT;
    QuirnWriter *writer = NULL;
    /* Optimised Huffman tables are always requested here. */
    int status = WriterOpenJPEG(path, width, height, quality, progressive, 1, &writer);
    if (status != QUIRN_STATUS_OK)
        return status;
    /* The area keeps the context's bits and bytes_per_line, so it covers the same rows clipped to
       width columns. */
    const QuirnDC area = {dc->bits, width, height, dc->bytes_per_line, QUIRN_DC_BGRX32};
    status = WriterWriteRows(writer, &area);
    if (status != QUIRN_STATUS_OK) {
        WriterDiscard(writer);
        return status;
    }
    return WriterCommit(writer, NULL);
}
