/* common.c — argument checks and the writers' temporary files: created beside the target, written
 * through a buffer, renamed over the target only when complete and on disk. */
#if !defined(_WIN32)
#  define _POSIX_C_SOURCE 200809L
#endif

#include "codec/codec_internal.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#if defined(_WIN32)
#  include <fcntl.h>
#  include <io.h>
#  include <process.h>
#  include <sys/stat.h>
#  include <windows.h>
#else
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

TRANSG32_API uint32_t QuirnCodecVersion(void)
{
    return QUIRN_CODEC_VERSION;
}

TRANSG32_API const char *QuirnStatusText(int32_t status)
{
    switch (status) {
    case QUIRN_STATUS_OK: return "done";
    case QUIRN_STATUS_BAD_ARGUMENT: return "bad argument";
    case QUIRN_STATUS_OPEN_FAILED: return "cannot be opened";
    case QUIRN_STATUS_NOT_PNG: return "not a PNG file";
    case QUIRN_STATUS_CORRUPT: return "damaged file";
    case QUIRN_STATUS_TOO_LARGE: return "too large";
    case QUIRN_STATUS_NO_MEMORY: return "out of memory";
    case QUIRN_STATUS_WRITE_FAILED: return "write error";
    case QUIRN_STATUS_DISK_FULL: return "disk full";
    case QUIRN_STATUS_PERMISSION_DENIED: return "permission denied";
    default: return "unknown status";
    }
}

int codec_write_status(int error)
{
    switch (error) {
    case ENOSPC:
#if defined(EDQUOT)
    case EDQUOT:
#endif
        return QUIRN_STATUS_DISK_FULL; /* a file size limit (EFBIG) stays a plain write error */
    case EACCES:
    case EPERM:
    case EROFS:
        return QUIRN_STATUS_PERMISSION_DENIED;
    default:
        return QUIRN_STATUS_WRITE_FAILED;
    }
}

int codec_dc_valid(const QuirnDC *dc)
{
    return dc && dc->bits && dc->pixel_format == QUIRN_DC_BGRX32 && dc->width > 0 && dc->height > 0
           && dc->bytes_per_line / 4 >= dc->width;
}

static int is_separator(char c)
{
#if defined(_WIN32)
    return c == '\\' || c == '/' || c == ':';
#else
    return c == '/';
#endif
}

/* Opens a new file named ".quirn-<random>.tmp" in the folder of `path`; the leading dot keeps it
 * out of folder listings while it is being written. Outside Windows the folder itself is held open
 * too, so that the file is renamed or removed where it really is even when somebody moves the
 * folder while the file is being written. */
static int open_temporary(const char *path, char **temp_path, size_t *temp_name, int *dir_fd, int *error)
{
    *error = 0;
    size_t folder_length = strlen(path);
    while (folder_length > 0 && !is_separator(path[folder_length - 1]))
        --folder_length;
    char *name = (char *)malloc(folder_length + 64);
    if (!name)
        return -1;
    memcpy(name, path, folder_length);
    *temp_name = folder_length;
    *dir_fd = -1;
#if !defined(_WIN32)
    name[folder_length] = '\0';
    *dir_fd = open(folder_length ? name : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (*dir_fd < 0) {
        *error = errno;
        free(name);
        return -1;
    }
#endif
    /* Time, clock, process and the addresses of this call's data differ between concurrent callers;
     * O_EXCL settles any remaining clash. */
    unsigned long long seed = (unsigned long long)time(NULL) ^ ((unsigned long long)clock() << 20)
                              ^ (unsigned long long)(uintptr_t)name ^ ((unsigned long long)(uintptr_t)&seed << 7);
#if defined(_WIN32)
    seed ^= (unsigned long long)_getpid() << 40;
#else
    seed ^= (unsigned long long)getpid() << 40;
#endif
    for (int attempt = 0; attempt < 100; ++attempt) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        snprintf(name + folder_length, 64, ".quirn-%08lx.tmp", (unsigned long)((seed >> 32) & 0xFFFFFFFFul));
#if defined(_WIN32)
        int fd = _open(name, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
        int fd = openat(*dir_fd, name + folder_length, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
        if (fd >= 0) {
            *temp_path = name;
            return fd;
        }
        *error = errno;
        if (errno != EEXIST)
            break;
    }
#if !defined(_WIN32)
    close(*dir_fd);
    *dir_fd = -1;
#endif
    free(name);
    return -1;
}

/* Removes the temporary file wherever its folder is now. */
static void remove_temporary(const CodecFile *file)
{
#if defined(_WIN32)
    remove(file->temp_path);
#else
    unlinkat(file->dir_fd, file->temp_path + file->temp_name, 0);
#endif
}

/* 0 when every byte was written, else the errno of the failure. */
static int write_all(int fd, const uint8_t *data, size_t size)
{
    while (size > 0) {
        size_t chunk = size > (1u << 30) ? (1u << 30) : size;
#if defined(_WIN32)
        int written = _write(fd, data, (unsigned)chunk);
#else
        ssize_t written = write(fd, data, chunk);
#endif
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : ENOSPC; /* nothing taken: the disk is full */
        data += written;
        size -= (size_t)written;
    }
    return 0;
}

/* A target must name a file: not empty, not ending in a separator. */
static int names_file(const char *path)
{
    return path && *path && !is_separator(path[strlen(path) - 1]);
}

static void release(CodecFile *file)
{
#if !defined(_WIN32)
    if (file->dir_fd >= 0)
        close(file->dir_fd);
#endif
    file->dir_fd = -1;
    free(file->temp_path);
    free(file->buffer);
    file->temp_path = NULL;
    file->buffer = NULL;
    file->fd = -1;
    file->used = 0;
}

int codec_file_open(CodecFile *file, const char *path)
{
    memset(file, 0, sizeof *file);
    file->fd = -1;
    file->dir_fd = -1;
    if (!names_file(path))
        return QUIRN_STATUS_WRITE_FAILED;
    file->buffer = (uint8_t *)malloc(CODEC_FILE_BUFFER);
    if (!file->buffer)
        return QUIRN_STATUS_NO_MEMORY;
    int error = 0;
    file->fd = open_temporary(path, &file->temp_path, &file->temp_name, &file->dir_fd, &error);
    if (file->fd < 0) {
        release(file);
        return codec_write_status(error);
    }
    return QUIRN_STATUS_OK;
}

int codec_file_flush(CodecFile *file)
{
    if (file->failed)
        return 0;
    const int error = file->used > 0 ? write_all(file->fd, file->buffer, file->used) : 0;
    if (error) {
        file->failed = 1;
        file->error = error;
        return 0;
    }
    file->flushed += file->used;
    file->used = 0;
    return 1;
}

int codec_file_write(CodecFile *file, const void *data, size_t size)
{
    const uint8_t *bytes = (const uint8_t *)data;
    while (size > 0) {
        if (file->failed)
            return 0;
        if (file->used == CODEC_FILE_BUFFER && !codec_file_flush(file))
            return 0;
        size_t chunk = CODEC_FILE_BUFFER - file->used;
        if (chunk > size)
            chunk = size;
        memcpy(file->buffer + file->used, bytes, chunk);
        file->used += chunk;
        bytes += chunk;
        size -= chunk;
    }
    return !file->failed;
}

int codec_file_commit(CodecFile *file, const char *path)
{
    if (file->fd < 0)
        return QUIRN_STATUS_WRITE_FAILED;
    int ok = names_file(path) && codec_file_flush(file);
    int error = file->error; /* the first failure's errno says why */
#if defined(_WIN32)
    if (ok && _commit(file->fd) != 0) { ok = 0; error = errno; }
    ok = _close(file->fd) == 0 && ok;
    ok = ok && MoveFileExA(file->temp_path, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
#else
    /* A file that is replaced keeps its permissions; a new one gets the usual ones (umask). */
    struct stat old;
    if (ok && stat(path, &old) == 0 && S_ISREG(old.st_mode) && fchmod(file->fd, old.st_mode & 07777) != 0) {
        ok = 0;
        error = errno;
    }
    if (ok && fsync(file->fd) != 0) {
        ok = 0;
        error = errno;
    }
    if (close(file->fd) != 0 && ok) {
        ok = 0;
        error = errno;
    }
    if (ok && renameat(file->dir_fd, file->temp_path + file->temp_name, AT_FDCWD, path) != 0) {
        ok = 0;
        error = errno;
    }
#endif
    if (!ok)
        remove_temporary(file);
    release(file);
    return ok ? QUIRN_STATUS_OK : codec_write_status(error);
}

void codec_file_discard(CodecFile *file)
{
    if (file->fd < 0)
        return;
#if defined(_WIN32)
    _close(file->fd);
#else
    close(file->fd);
#endif
    remove_temporary(file);
    release(file);
}
