/* writer.c — the incremental file writer's common part: passes and rows, commit and discard. */
#include "codec/codec_internal.h"

#include <stdlib.h>
#include <string.h>

/* Stores the format operations and geometry, copies the path and opens file_count files at that
   same path. The status, pass, next_row, exif and icc fields are not set here, so their starting
   values come from however the caller allocated the writer. If any open fails, the files already
   opened are discarded, the path copy is freed and that status is returned. */
int codec_writer_init(QuirnWriter *writer, const CodecWriterOps *ops, const char *path, int32_t width,
                      int32_t height, int32_t passes, int file_count)
{
    writer->ops = ops;
    writer->width = width;
    writer->height = height;
    writer->passes = passes;
    /* file_count stays 0 until every file is open, so a failed init leaves nothing counted for
       WriterDiscard's file loop. */
    writer->file_count = 0;
    for (int i = 0; i < CODEC_WRITER_FILES; ++i)
        writer->files[i].fd = -1;
    writer->path = (char *)malloc(strlen(path) + 1);
    if (!writer->path)
        return QUIRN_STATUS_NO_MEMORY;
    strcpy(writer->path, path);
    /* Every slot is opened at the same target path; which one becomes the output is decided later
       by the format's finish through the keep index in WriterCommit. */
    for (int i = 0; i < file_count; ++i) {
        const int status = codec_file_open(&writer->files[i], path);
        if (status != QUIRN_STATUS_OK) {
            for (int j = 0; j < i; ++j)
                codec_file_discard(&writer->files[j]);
            free(writer->path);
            writer->path = NULL;
            return status;
        }
    }
    writer->file_count = file_count;
    return QUIRN_STATUS_OK;
}

/* Reads a big-endian 32-bit value, as ICC headers store them; for example, bytes 00 00 01 F0 give
   496. */
static uint32_t big32(const uint8_t *p)
{
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

/* The header checks libpng makes before it writes an iCCP chunk, made here for every format so that
 * a profile goes into all files or none. */
int codec_icc_fits(const uint8_t *icc, uint32_t length, int gray)
{
    /* A profile needs at least the 128-byte header plus the 4-byte tag count, a length that is a
       multiple of 4, a declared size (first word) equal to the buffer's length, and the profile
       signature at offset 36. */
    if (!icc || length < 132 || length % 4 != 0 || big32(icc) != length || memcmp(icc + 36, "acsp", 4) != 0)
        return 0;
    /* The colour space at offset 16 must match the output: GRAY for one-channel output, RGB
       otherwise. */
    if (memcmp(icc + 16, gray ? "GRAY" : "RGB ", 4) != 0)
        return 0;
    /* The device class at offset 12 may not be an abstract or device-link profile. */
    if (memcmp(icc + 12, "abst", 4) == 0 || memcmp(icc + 12, "link", 4) == 0)
        return 0;
    /* The connection space at offset 20 must be XYZ or Lab. */
    if (memcmp(icc + 20, "XYZ ", 4) != 0 && memcmp(icc + 20, "Lab ", 4) != 0)
        return 0;
    if (big32(icc + 64) >= 0xFFFFu) /* rendering intent */
        return 0;
    /* Dividing the bytes after the tag count by the 12-byte entry size avoids computing tags * 12;
       for example, length 144 allows (144 - 132) / 12 = 1 tag. */
    const uint32_t tags = big32(icc + 128);
    if (tags > (length - 132) / 12)
        return 0;
    for (uint32_t i = 0; i < tags; ++i) {
        const uint8_t *tag = icc + 132 + (size_t)i * 12;
        /* Offset plus size is summed in 64 bits so two large 32-bit values cannot wrap around
           below length; a tag may end exactly at length. */
        const uint64_t end = (uint64_t)big32(tag + 4) + big32(tag + 8);
        if (end > length)
            return 0;
    }
    return 1;
}

/* Returns NULL when allocation fails; callers here only call it with a nonzero length. */
static uint8_t *copy_of(const uint8_t *data, uint32_t length)
{
    uint8_t *copy = (uint8_t *)malloc(length);
    if (copy)
        memcpy(copy, data, length);
    return copy;
}

/* A format reports a failed file write as QUIRN_STATUS_WRITE_FAILED; the file knows why. */
static int with_reason(const QuirnWriter *writer, int status)
{
    /* Maps a generic write failure to the first file that recorded an error; if no file has one,
       WRITE_FAILED is returned unchanged, and every other status passes straight through. */
    if (status != QUIRN_STATUS_WRITE_FAILED)
        return status;
    for (int i = 0; i < writer->file_count; ++i)
        if (writer->files[i].error)
            return codec_write_status(writer->files[i].error);
    return status;
}

/* Allowed once, before any rows are written. Argument errors return without touching the writer's
   status, so the writer stays usable. A failed copy or a failed format hook becomes the sticky
   status that every later call returns. The copies belong to the writer and are freed in
   WriterDiscard. */
TRANSG32_API int32_t WriterSetMetadata(QuirnWriter *writer, const uint8_t *exif, uint32_t exifLength,
                                       const uint8_t *icc, uint32_t iccLength)
{
    if (!writer)
        return QUIRN_STATUS_BAD_ARGUMENT;
    if (writer->status != QUIRN_STATUS_OK)
        return writer->status;
    if (writer->metadata_given || writer->pass != 0 || writer->next_row != 0 || exifLength > QUIRN_MAX_EXIF
        || iccLength > QUIRN_MAX_ICC || (!exif && exifLength) || (!icc && iccLength))
        return QUIRN_STATUS_BAD_ARGUMENT;
    /* Set before copying, so even a call that then runs out of memory counts as the one metadata
       call. */
    writer->metadata_given = 1;
    if (exifLength) {
        writer->exif = copy_of(exif, exifLength);
        /* The length is kept only alongside a buffer that really exists, so a failed copy never
           leaves a length without data. */
        writer->exif_length = writer->exif ? exifLength : 0;
    }
    if (iccLength) {
        writer->icc = copy_of(icc, iccLength);
        writer->icc_length = writer->icc ? iccLength : 0;
    }
    int status = QUIRN_STATUS_OK;
    /* The format's metadata hook is optional and runs only when both copies succeeded. */
    if ((exifLength && !writer->exif) || (iccLength && !writer->icc))
        status = QUIRN_STATUS_NO_MEMORY;
    else if (writer->ops->metadata)
        status = with_reason(writer, writer->ops->metadata(writer));
    writer->status = status;
    return status;
}

TRANSG32_API int32_t WriterPasses(const QuirnWriter *writer)
{
    /* Reports 0 for a null writer instead of failing. */
    return writer ? writer->passes : 0;
}

/* Rows arrive pass by pass, each pass top to bottom, in batches that must not run past the
   picture's bottom. For example, with height 10, pass 0 and next_row 6, a 4-row batch gives
   next_row 10, which moves on to pass 1 with next_row 0; a 5-row batch is refused. */
TRANSG32_API int32_t WriterWriteRows(QuirnWriter *writer, const QuirnDC *rows)
{
    if (!writer)
        return QUIRN_STATUS_BAD_ARGUMENT;
    if (writer->status != QUIRN_STATUS_OK)
        return writer->status;
    /* Wrong rows are refused before anything is taken, so the writer stays usable. */
    if (!codec_dc_valid(rows) || rows->width != writer->width || writer->pass >= writer->passes
        || rows->height > writer->height - writer->next_row)
        return QUIRN_STATUS_BAD_ARGUMENT;
    /* The format is told which pass the rows belong to and which row they start at. */
    const int status = with_reason(writer, writer->ops->write_rows(writer, rows, writer->pass, writer->next_row));
    /* A failed write is sticky: every later call returns this status. */
    if (status != QUIRN_STATUS_OK) {
        writer->status = status;
        return status;
    }
    writer->next_row += rows->height;
    if (writer->next_row == writer->height) {
        ++writer->pass;
        writer->next_row = 0;
    }
    return QUIRN_STATUS_OK;
}

/* Always destroys the writer, whether or not the commit succeeds, so the caller must not use the
   pointer afterwards. A null path commits to the path given at init. keep starts at 0, so a format
   whose finish leaves it alone commits the first file. */
TRANSG32_API int32_t WriterCommit(QuirnWriter *writer, const char *path)
{
    if (!writer)
        return QUIRN_STATUS_BAD_ARGUMENT;
    int status = writer->status;
    if (status == QUIRN_STATUS_OK && writer->pass < writer->passes)
        status = QUIRN_STATUS_BAD_ARGUMENT; /* not every row of every pass was given */
    int keep = 0;
    if (status == QUIRN_STATUS_OK)
        status = with_reason(writer, writer->ops->finish(writer, &keep));
    if (status == QUIRN_STATUS_OK)
        status = codec_file_commit(&writer->files[keep], path ? path : writer->path);
    /* Every file slot, the committed one included, then goes through codec_file_discard, and the
       writer itself is freed. */
    WriterDiscard(writer);
    return status;
}

/* Order matters: the format's own state is destroyed first, then the files, then the buffers and
   the writer itself; free of a null exif or icc does nothing. */
TRANSG32_API void WriterDiscard(QuirnWriter *writer)
{
    if (!writer)
        return;
    writer->ops->destroy(writer);
    for (int i = 0; i < writer->file_count; ++i)
        codec_file_discard(&writer->files[i]);
    free(writer->exif);
    free(writer->icc);
    free(writer->path);
    free(writer);
}
