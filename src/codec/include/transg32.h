/* transg32.h — C interface of the codec library: PNG reading, JPEG and PNG writing on a device context.
 *
 * Contract
 * - A device context (QuirnDC) describes pixels owned by the caller: `bits` points at row 0 (the top
 *   row), each row `bytes_per_line` bytes apart, `width` x `height` pixels of 4 bytes each in the order
 *   blue, green, red, reserved (QUIRN_DC_BGRX32). The library writes 0xFF into the reserved byte.
 * - Every function returns a status: 0 = success; any other value = nothing usable was done
 *   (QuirnStatus; QuirnStatusText names it). No function aborts, throws across this boundary or prints.
 * - QuirnCodecVersion() answers QUIRN_CODEC_VERSION as the library was built; a program refuses a
 *   library that answers another version, or none.
 * - Sizes are checked before any allocation: a picture larger than QUIRN_MAX_PIXELS pixels, or with a
 *   side larger than QUIRN_MAX_SIDE, is refused with QUIRN_STATUS_TOO_LARGE.
 * - DCReadPNG decodes the whole file first and draws only when decoding succeeded, at the top-left
 *   of the context, clipped to it. Transparent and translucent pixels are composed over what the
 *   context already holds. All PNG colour types and bit depths, interlaced or not, are read.
 *   Samples are used as stored (gamma and colour profiles are not applied); chunks other than
 *   IHDR, PLTE, tRNS, IDAT and IEND are skipped. A file with a CRC or zlib error, or one that ends
 *   before IEND, is refused.
 * - The writers (WriterOpenJPEG / WriterOpenPNG ... WriterCommit) write a file as its rows are given,
 *   top to bottom in strips of any height, and only read the rows. The encoded bytes go at once into
 *   a hidden temporary file (".quirn-*.tmp") in the target's folder, through a buffer of 64 KiB;
 *   the memory used stays a few rows whatever the picture's height, except where the format needs
 *   the whole picture (progressive JPEG and optimised Huffman tables keep every coefficient). The
 *   temporary file is renamed over the target only when it is complete and flushed to disk, so a
 *   failed write leaves an existing file intact and no partial file behind. A replaced file keeps
 *   its permissions.
 * - DCSavetoJPEG / DCSavetoPNG write the rectangle (0,0)-(width,height) of the context, which must
 *   lie inside it, through a writer: open, the rectangle once per pass, commit.
 * - Paths are zero-terminated strings in the system's 8-bit encoding (UTF-8 outside Windows).
 * - Metadata: WriterSetMetadata gives a writer an EXIF block (the TIFF structure, starting "II" or
 *   "MM") and an ICC profile, which go into the file before its pixels: JPEG in an APP1 "Exif\0\0"
 *   marker and APP2 "ICC_PROFILE\0" chunks; PNG in eXIf and iCCP chunks (name "ICC Profile",
 *   zlib-compressed) before IDAT, in every mode. The bytes are copied as given (the caller chooses
 *   what they hold); a profile goes in only when its colour space is that of the file's pixels
 *   ('RGB ' for colour files, 'GRAY' for a PNG stored as gray) and its header is sound. A writer
 *   given no metadata writes exactly the bytes it wrote before metadata existed.
 * - Apart from a writer, which carries its file from Open to Commit or Discard and is used by one
 *   thread at a time, the functions keep no state between calls and may run on several threads at
 *   once on different contexts and writers.
 */
#ifndef QUIRN_TRANSG32_H
#define QUIRN_TRANSG32_H

#include <stdint.h>

#if defined(_WIN32)
#  if defined(TRANSG32_BUILD)
#    define TRANSG32_API __declspec(dllexport)
#  else
#    define TRANSG32_API __declspec(dllimport)
#  endif
#else
#  define TRANSG32_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define QUIRN_DC_BGRX32 1

typedef struct QuirnDC {
    uint8_t *bits;
    int32_t width;
    int32_t height;
    int32_t bytes_per_line;
    int32_t pixel_format; /* QUIRN_DC_BGRX32 */
} QuirnDC;

#define QUIRN_MAX_SIDE 65535
#define QUIRN_MAX_PIXELS (1LL << 28)

/* The version of this interface: raised whenever a function, type or status changes meaning. */
#define QUIRN_CODEC_VERSION 3

/* What the functions return (as int16_t or int32_t). */
typedef enum QuirnStatus {
    QUIRN_STATUS_OK = 0,
    QUIRN_STATUS_BAD_ARGUMENT = 1,
    QUIRN_STATUS_OPEN_FAILED = 2,
    QUIRN_STATUS_NOT_PNG = 3,
    QUIRN_STATUS_CORRUPT = 4,
    QUIRN_STATUS_TOO_LARGE = 5,
    QUIRN_STATUS_NO_MEMORY = 6,
    QUIRN_STATUS_WRITE_FAILED = 7,      /* a file could not be written, for a reason not below */
    QUIRN_STATUS_DISK_FULL = 8,         /* no space left (or the quota reached) on the target's disk */
    QUIRN_STATUS_PERMISSION_DENIED = 9  /* the target's folder or file may not be written */
} QuirnStatus;

/* QUIRN_CODEC_VERSION as this library was built. */
TRANSG32_API uint32_t QuirnCodecVersion(void);

/* A short English text for a status ("disk full", "permission denied", ...); never NULL, "unknown
 * status" for a value outside QuirnStatus. */
TRANSG32_API const char *QuirnStatusText(int32_t status);

/* A file being written; see WriterOpenJPEG. */
typedef struct QuirnWriter QuirnWriter;

/* Draws the PNG file at `path` into `dc`. Quality of the result: exact 8-bit channels (16-bit
 * samples are reduced by rounding to v / 257), gray expanded to RGB; a pixel with alpha a becomes
 * round((source * a + below * (255 - a)) / 255) per channel. */
TRANSG32_API int16_t DCReadPNG(const char *path, const QuirnDC *dc);

/* DCReadPNG for a file the caller has open: read from its start through a duplicate of `handle`
 * (a file descriptor), which stays open and whose position is shared. */
TRANSG32_API int16_t DCReadPNGFromHandle(int handle, const QuirnDC *dc);

/* Writes the context as a baseline (progressive = 0) or progressive (progressive = -1 or any
 * non-zero value) JPEG file of the given quality, 1..100 (values outside are clamped), with
 * optimised Huffman tables; chroma is subsampled 4:2:0 below quality 90 and kept whole above. */
TRANSG32_API int32_t DCSavetoJPEG(const QuirnDC *dc, int32_t width, int32_t height, const char *path,
                                  uint8_t quality, int32_t progressive);

/* Writes the context as a PNG file. mode: 0 standard (8-bit RGB, zlib level 6), 1 speed first
 * (zlib level 1), 2 ratio first (zlib level 9, best of two encodings); other values act as 0.
 * Modes 1 and 2 store the pixels in the smallest exact layout: 8-bit gray when every pixel is
 * gray, a palette of 1 to 8 bits when there are at most 256 colours, else 8-bit RGB. */
TRANSG32_API int32_t DCSavetoPNG(const QuirnDC *dc, int32_t width, int32_t height, const char *path,
                                 uint8_t mode);

/* Starts writing a JPEG file: creates the hidden temporary file (".quirn-*.tmp") in the folder of
 * `path` at once; encoded data goes into it as rows are given. quality and progressive as for
 * DCSavetoJPEG. optimise != 0: optimised Huffman tables (libjpeg keeps every coefficient of the
 * picture until the end); optimise = 0 with a baseline file: the standard tables, and memory stays
 * a few rows. A progressive file always gets optimised tables. Status: QUIRN_STATUS_BAD_ARGUMENT
 * (no path or writer, a side below 1), QUIRN_STATUS_TOO_LARGE (a side above 65500 or more than
 * QUIRN_MAX_PIXELS pixels, checked before any allocation), QUIRN_STATUS_WRITE_FAILED (the
 * temporary file cannot be created), QUIRN_STATUS_NO_MEMORY. *writer is NULL unless it succeeds. */
TRANSG32_API int32_t WriterOpenJPEG(const char *path, int32_t width, int32_t height, uint8_t quality,
                                    int32_t progressive, int32_t optimise, QuirnWriter **writer);

/* Starts writing a PNG file in one of DCSavetoPNG's modes (0, 1, 2; others act as 0). Statuses as
 * for WriterOpenJPEG, with QUIRN_MAX_SIDE as the largest side. Modes 0 and 2 create the temporary
 * file for the standard encoding; mode 2 also one for each of its two other encodings. */
TRANSG32_API int32_t WriterOpenPNG(const char *path, int32_t width, int32_t height, uint8_t mode,
                                   QuirnWriter **writer);

/* How many times the whole picture must be given, top to bottom: 1, or 2 for PNG modes 1 and 2
 * (the first pass finds the smallest exact layout, as DCSavetoPNG does). Ask again after each
 * pass: PNG mode 1 drops to 1 when its first 16 rows already show that the layout is RGB (a photo),
 * having encoded the file in that pass. 0 for NULL. */
TRANSG32_API int32_t WriterPasses(const QuirnWriter *writer);

/* Gives the next rows->height rows (rows->width must equal the picture's width). After the
 * picture's last row the next call starts the next pass; a strip never runs on into the next pass.
 * Rows that do not fit (wrong width, more rows than remain, rows beyond the last pass) are refused
 * with QUIRN_STATUS_BAD_ARGUMENT and nothing is taken. Any other non-zero status (write error,
 * full disk, memory) leaves the writer failed: later calls return that status; only Discard (or a
 * Commit, which then fails) remains. */
TRANSG32_API int32_t WriterWriteRows(QuirnWriter *writer, const QuirnDC *rows);

/* Completes the file once every pass was given in full (else QUIRN_STATUS_BAD_ARGUMENT), flushes
 * it to disk and renames it over `path` (NULL: the path given at open; otherwise a path in the same
 * folder, so the final name may be settled only now). PNG mode 2 keeps the smallest of its
 * encodings and removes the others. Frees the writer whatever happens; on failure the temporary
 * files are removed and an existing file at the target is intact. */
TRANSG32_API int32_t WriterCommit(QuirnWriter *writer, const char *path);

/* Largest EXIF block (one JPEG APP1 marker less its "Exif\0\0" header) and ICC profile (255 APP2
 * chunks) WriterSetMetadata takes. */
#define QUIRN_MAX_EXIF 65527
#define QUIRN_MAX_ICC (255 * 65519)

/* Gives the file an EXIF block and an ICC profile (see Contract); either may be absent (NULL or
 * length 0). Valid once, after Open and before the first WriterWriteRows; otherwise, or with a
 * length above QUIRN_MAX_EXIF / QUIRN_MAX_ICC or a NULL pointer with a non-zero length,
 * QUIRN_STATUS_BAD_ARGUMENT and nothing changes. A failed writer returns its status. The library
 * keeps its own copy; QUIRN_STATUS_NO_MEMORY fails the writer. */
TRANSG32_API int32_t WriterSetMetadata(QuirnWriter *writer, const uint8_t *exif, uint32_t exifLength,
                                       const uint8_t *icc, uint32_t iccLength);

/* Frees the writer and removes its temporary files. NULL does nothing. */
TRANSG32_API void WriterDiscard(QuirnWriter *writer);

#ifdef __cplusplus
}
#endif

#endif
