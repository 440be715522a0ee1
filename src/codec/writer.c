/* writer.c — the incremental file writer's common part: passes and rows, commit and discard. */
#include "codec_internal.h"

#include <stdlib.h>
#include <string.h>

int codec_writer_init(QuirnWriter *writer, const CodecWriterOps *ops, const char *path, int32_t width,
                      int32_t height, int32_t passes, int file_count)
{
    writer->ops = ops;
    writer->width = width;
    writer->height = height;
    writer->passes = passes;
    writer->file_count = 0;
    for (int i = 0; i < CODEC_WRITER_FILES; ++i)
        writer->files[i].fd = -1;
    writer->path = (char *)malloc(strlen(path) + 1);
    if (!writer->path)
        return QUIRN_STATUS_NO_MEMORY;
    strcpy(writer->path, path);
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

TRANSG32_API int32_t WriterPasses(const QuirnWriter *writer)
{
    return writer ? writer->passes : 0;
}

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
    const int status = writer->ops->write_rows(writer, rows, writer->pass, writer->next_row);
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

TRANSG32_API int32_t WriterCommit(QuirnWriter *writer, const char *path)
{
    if (!writer)
        return QUIRN_STATUS_BAD_ARGUMENT;
    int status = writer->status;
    if (status == QUIRN_STATUS_OK && writer->pass < writer->passes)
        status = QUIRN_STATUS_BAD_ARGUMENT; /* not every row of every pass was given */
    int keep = 0;
    if (status == QUIRN_STATUS_OK)
        status = writer->ops->finish(writer, &keep);
    if (status == QUIRN_STATUS_OK)
        status = codec_file_commit(&writer->files[keep], path ? path : writer->path);
    WriterDiscard(writer);
    return status;
}

TRANSG32_API void WriterDiscard(QuirnWriter *writer)
{
    if (!writer)
        return;
    writer->ops->destroy(writer);
    for (int i = 0; i < writer->file_count; ++i)
        codec_file_discard(&writer->files[i]);
    free(writer->path);
    free(writer);
}
