/* codec_internal.h — helpers shared by the codec library's reader and writers. */
#ifndef QUIRN_CODEC_INTERNAL_H
#define QUIRN_CODEC_INTERNAL_H

#include <stddef.h>
#include <stdint.h>

#include "transg32.h"

/* True when the context describes usable BGRX pixels. */
int codec_dc_valid(const QuirnDC *dc);

/* First row of the context at row y. */
static inline const uint8_t *codec_dc_row(const QuirnDC *dc, int32_t y)
{
    return dc->bits + (ptrdiff_t)y * dc->bytes_per_line;
}

/* Bytes an output file gathers before they go to the disk. */
#define CODEC_FILE_BUFFER 65536

/* A hidden temporary file (".quirn-*.tmp") in the folder of the file it will replace, written
 * through a buffer of CODEC_FILE_BUFFER bytes. `failed` is set by the first write that fails. */
typedef struct CodecFile {
    int fd; /* -1 when not open */
    char *temp_path;
    size_t temp_name;     /* where the file's own name starts in temp_path */
    int dir_fd;           /* the folder holding it, followed even if the folder is moved (-1: none) */
    uint8_t *buffer;
    size_t used;          /* bytes waiting in `buffer` */
    uint64_t flushed;     /* bytes already handed to the system */
    int failed;
    int error;            /* errno of the first failure, 0 when none is known */
} CodecFile;

/* The status for a failed write that set `error` (an errno value): disk full, permission denied, or
 * QUIRN_STATUS_WRITE_FAILED. */
int codec_write_status(int error);

/* Creates the temporary file in the folder of `path`. QUIRN_STATUS_OK, QUIRN_STATUS_NO_MEMORY or a
 * write failure's status (no folder, no permission, a full disk, `path` names no file); on failure
 * `file` holds nothing to release. */
int codec_file_open(CodecFile *file, const char *path);
/* Appends bytes; false once any write has failed. */
int codec_file_write(CodecFile *file, const void *data, size_t size);
/* Hands the buffered bytes to the system; false once any write has failed. */
int codec_file_flush(CodecFile *file);
/* Bytes written so far, buffered ones included. */
static inline uint64_t codec_file_size(const CodecFile *file)
{
    return file->flushed + file->used;
}
/* Flushes the file to disk and renames it over `path`, giving it the permissions of the file it
 * replaces. On failure the temporary file is removed and a file at `path` is left as it was.
 * Releases `file` in every case. QUIRN_STATUS_OK or a write failure's status. */
int codec_file_commit(CodecFile *file, const char *path);
/* Closes and removes the temporary file and releases `file`; an unopened one is left alone. */
void codec_file_discard(CodecFile *file);

/* What a format adds to the common writer. */
typedef struct CodecWriterOps {
    /* Takes rows `first_row`.. of pass `pass` (0-based); a non-zero status fails the writer. */
    int (*write_rows)(QuirnWriter *writer, const QuirnDC *rows, int32_t pass, int32_t first_row);
    /* Completes the encoding after the last pass; `*keep` = the file to keep. */
    int (*finish)(QuirnWriter *writer, int *keep);
    /* Takes the metadata now in the common part, before any row; NULL: it is used later. */
    int (*metadata)(QuirnWriter *writer);
    /* Frees the format's own state (not the files). */
    void (*destroy)(QuirnWriter *writer);
} CodecWriterOps;

#define CODEC_WRITER_FILES 3

/* The state every writer shares; a format's writer begins with it. */
struct QuirnWriter {
    const CodecWriterOps *ops;
    char *path; /* the target given at open */
    int32_t width;
    int32_t height;
    int32_t passes;
    int32_t pass;     /* the pass being given */
    int32_t next_row; /* its next row */
    int32_t status;   /* non-zero: the writer has failed */
    CodecFile files[CODEC_WRITER_FILES];
    int file_count;
    int metadata_given; /* WriterSetMetadata was called */
    uint8_t *exif;      /* copies of the metadata, NULL when absent */
    uint32_t exif_length;
    uint8_t *icc;
    uint32_t icc_length;
};

/* Whether the ICC profile may go into a file whose pixels are gray (gray != 0) or colour: its
 * header is sound (length, signature, tag table inside it) and names that colour space. */
int codec_icc_fits(const uint8_t *icc, uint32_t length, int gray);

/* Fills the common part and creates `file_count` temporary files beside `path`. On failure the
 * writer holds nothing the caller must release but the writer memory itself. */
int codec_writer_init(QuirnWriter *writer, const CodecWriterOps *ops, const char *path, int32_t width,
                      int32_t height, int32_t passes, int file_count);

#endif
