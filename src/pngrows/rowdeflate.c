/* rowdeflate.c — a zlib stream of literals and runs of one byte under Huffman codes made for each block. */
#include "pngrows/rowdeflate.h"

#include <stdlib.h>
#include <string.h>

#include <zlib.h>
#if defined(QUIRN_HAVE_ISAL)
#  include <isa-l/igzip_lib.h>
#endif
#if defined(__GNUC__) && defined(__SSE2__)
#  include <emmintrin.h>
#  define HAVE_RUNS_SSE2 1
#endif

/* Sub-filtered photo rows are mostly small differences with runs where the picture is flat; matches
 * at other distances add little there, so the encoder looks only for runs (distance 1). Every
 * choice depends on the input bytes alone: the same rows give the same stream on every machine. */
enum {
    BLOCK_INPUT = 1 << 16, /* input bytes per deflate block */
    SLACK = 16,            /* readable bytes past the block's end for vector loads */
    LITLEN_SYMBOLS = 286,
    LENGTH_BASE = 257,
    END_OF_BLOCK = 256,
    MAX_CODE_BITS = 15,
    MAX_CODE_LENGTH_BITS = 7,
    CODE_LENGTH_SYMBOLS = 19,
    MIN_RUN = 3,
    MAX_RUN = 258,
    /* Worst case of one block: 15 bits per literal, the header and the last partial byte, and 8
     * bytes that a word store may write past the end. */
    OUT_CAPACITY = BLOCK_INPUT * 2 + 1024 + 8,
    TOKEN_KINDS = 256 + MAX_RUN + 1,
};

struct RowDeflate {
    RowDeflateSink sink;
    void *context;
    int failed;
    int started; /* the zlib header has gone out and the input has a first byte */
    uint32_t adler;
    /* input[0] is the last byte of the previous block, a run's first reference; the block's bytes
     * follow from input + 1, then SLACK bytes that loads may read but results never use. */
    uint8_t input[1 + BLOCK_INPUT + SLACK];
    size_t input_used;
    /* The block as tokens: a literal's byte, or 256 + a run's length; 16 more for vector stores. */
    uint16_t tokens[BLOCK_INPUT + 16];
    size_t token_count;
    uint32_t litlen_counts[LITLEN_SYMBOLS];
    uint8_t length_index[MAX_RUN + 1]; /* run length -> index into length_base */
    uint64_t bits;
    unsigned bit_count;
    uint8_t out[OUT_CAPACITY];
    size_t out_used;
};

/* Length symbol (257..285) and its extra bits for each run length 3..258. */
static const uint16_t length_base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                         31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
static const uint8_t length_extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                         2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
static const uint8_t code_length_order[CODE_LENGTH_SYMBOLS] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                               11, 4,  12, 3, 13, 2, 14, 1, 15};

/* --- Huffman codes ------------------------------------------------------------------------------ */

static int compare_keys(const void *a, const void *b)
{
    const uint64_t x = *(const uint64_t *)a, y = *(const uint64_t *)b;
    return x < y ? -1 : x > y;
}

/* Code lengths of at most `limit` bits for `count` symbols: a Huffman code over the counts, or,
 * when that is too deep, over the counts halved until it fits. Ties go by symbol number, so the
 * lengths follow from the counts alone. At least two symbols must be counted: the code is then
 * complete, as every inflater wants. */
static void build_code_lengths(const uint32_t *counts, int count, int limit, uint8_t *lengths)
{
    uint64_t keys[LITLEN_SYMBOLS];
    uint32_t weights[LITLEN_SYMBOLS];
    uint32_t internal[LITLEN_SYMBOLS];
    int parent[2 * LITLEN_SYMBOLS];
    int depth[2 * LITLEN_SYMBOLS];
    uint32_t scaled[LITLEN_SYMBOLS];
    memcpy(scaled, counts, sizeof(uint32_t) * (size_t)count);
    for (;;) {
        int leaves = 0;
        for (int s = 0; s < count; ++s)
            if (scaled[s])
                keys[leaves++] = (uint64_t)scaled[s] << 16 | (uint64_t)s;
        qsort(keys, (size_t)leaves, sizeof keys[0], compare_keys);
        for (int i = 0; i < leaves; ++i)
            weights[i] = (uint32_t)(keys[i] >> 16);
        /* Two queues: the sorted leaves and the merged nodes, which come out in rising weight. */
        int next_leaf = 0, next_internal = 0;
        for (int made = 0; made < leaves - 1; ++made) {
            uint32_t sum = 0;
            for (int pick = 0; pick < 2; ++pick) {
                int node;
                if (next_leaf < leaves && (next_internal >= made || weights[next_leaf] <= internal[next_internal])) {
                    node = next_leaf;
                    sum += weights[next_leaf++];
                } else {
                    node = leaves + next_internal;
                    sum += internal[next_internal++];
                }
                parent[node] = leaves + made;
            }
            internal[made] = sum;
        }
        /* Every parent is numbered above its children: depths follow from the root down. */
        const int root = 2 * leaves - 2;
        depth[root] = 0;
        int deepest = 0;
        for (int node = root - 1; node >= 0; --node) {
            depth[node] = depth[parent[node]] + 1;
            if (node < leaves && depth[node] > deepest)
                deepest = depth[node];
        }
        if (deepest <= limit) {
            memset(lengths, 0, (size_t)count);
            for (int i = 0; i < leaves; ++i)
                lengths[keys[i] & 0xffff] = (uint8_t)depth[i];
            return;
        }
        for (int s = 0; s < count; ++s)
            if (scaled[s])
                scaled[s] = (scaled[s] >> 1) | 1;
    }
}

/* Canonical codes for the lengths, bit-reversed: deflate sends a code's first bit first. */
static void build_codes(const uint8_t *lengths, int count, uint16_t *codes)
{
    uint16_t length_counts[MAX_CODE_BITS + 1] = {0};
    uint16_t next[MAX_CODE_BITS + 1];
    for (int s = 0; s < count; ++s)
        ++length_counts[lengths[s]];
    length_counts[0] = 0;
    uint16_t code = 0;
    for (int bits = 1; bits <= MAX_CODE_BITS; ++bits) {
        code = (uint16_t)((code + length_counts[bits - 1]) << 1);
        next[bits] = code;
    }
    for (int s = 0; s < count; ++s) {
        const int length = lengths[s];
        if (!length) {
            codes[s] = 0;
            continue;
        }
        uint16_t value = next[length]++, reversed = 0;
        for (int i = 0; i < length; ++i, value >>= 1)
            reversed = (uint16_t)(reversed << 1 | (value & 1));
        codes[s] = reversed;
    }
}

/* A code needs two symbols to be complete; a block with fewer borrows symbol 0 or 1 at count one. */
static void count_two_symbols(uint32_t *counts, int count)
{
    int used = 0;
    for (int s = 0; s < count && used < 2; ++s)
        used += counts[s] != 0;
    for (int s = 0; used < 2; ++s)
        if (!counts[s]) {
            counts[s] = 1;
            ++used;
        }
}

/* --- Bits out ----------------------------------------------------------------------------------- */

/* Adds up to 32 bits; whole 32-bit words go to the output as they fill. */
static inline void put_bits(RowDeflate *stream, uint64_t value, unsigned count)
{
    stream->bits |= value << stream->bit_count;
    stream->bit_count += count;
    if (stream->bit_count >= 32) {
        uint8_t *out = stream->out + stream->out_used;
        const uint64_t bits = stream->bits;
        out[0] = (uint8_t)bits;
        out[1] = (uint8_t)(bits >> 8);
        out[2] = (uint8_t)(bits >> 16);
        out[3] = (uint8_t)(bits >> 24);
        stream->out_used += 4;
        stream->bits >>= 32;
        stream->bit_count -= 32;
    }
}

/* Moves whole bytes from the bit buffer to the output; up to 7 bits stay. */
static void put_whole_bytes(RowDeflate *stream)
{
    while (stream->bit_count >= 8) {
        stream->out[stream->out_used++] = (uint8_t)stream->bits;
        stream->bits >>= 8;
        stream->bit_count -= 8;
    }
}

/* Hands the output's whole bytes to the sink in pieces of at most ROW_DEFLATE_PIECE. */
static int drain(RowDeflate *stream)
{
    put_whole_bytes(stream);
    for (size_t done = 0; done < stream->out_used && !stream->failed;) {
        const size_t piece = stream->out_used - done < ROW_DEFLATE_PIECE ? stream->out_used - done : ROW_DEFLATE_PIECE;
        if (!stream->sink(stream->context, stream->out + done, piece))
            stream->failed = 1;
        done += piece;
    }
    stream->out_used = 0;
    return !stream->failed;
}

/* --- Runs and counts ---------------------------------------------------------------------------- */

/* Counts every byte of the block, in four tables so that repeats of one byte do not wait on each
 * other's increments. Runs are taken off again when they are found. */
static void count_bytes(RowDeflate *stream)
{
    uint32_t counts[4][256];
    memset(counts, 0, sizeof counts);
    const uint8_t *data = stream->input + 1;
    const size_t size = stream->input_used;
    size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        ++counts[0][data[i]];
        ++counts[1][data[i + 1]];
        ++counts[2][data[i + 2]];
        ++counts[3][data[i + 3]];
    }
    for (; i < size; ++i)
        ++counts[0][data[i]];
    for (int b = 0; b < 256; ++b)
        stream->litlen_counts[b] = counts[0][b] + counts[1][b] + counts[2][b] + counts[3][b];
}

/* Length of the run of `value` from data[0], at most `limit`; reads up to 15 bytes past it. */
static inline size_t run_length(const uint8_t *data, uint8_t value, size_t limit)
{
    size_t length = 0;
#if defined(HAVE_RUNS_SSE2)
    const __m128i wanted = _mm_set1_epi8((char)value);
    while (length < limit) {
        const unsigned equal = (unsigned)_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i *)(data + length)), wanted));
        if (equal != 0xffff) {
            length += (size_t)__builtin_ctz(~equal);
            break;
        }
        length += 16;
    }
#else
    while (length < limit && data[length] == value)
        ++length;
#endif
    return length < limit ? length : limit;
}

/* Records a run of `length` copies of `value`. */
static inline uint16_t *add_run(RowDeflate *stream, uint16_t *token, uint8_t value, size_t length)
{
    *token = (uint16_t)(256 + length);
    stream->litlen_counts[value] -= (uint32_t)length;
    ++stream->litlen_counts[LENGTH_BASE + stream->length_index[length]];
    return token + 1;
}

/* Splits the block from `start` on into literals and runs. A run starts where a byte and the two
 * after it equal the byte before; the block's first byte may run on from the previous block's last. */
static void tokenise(RowDeflate *stream, size_t start)
{
    const uint8_t *data = stream->input + 1;
    const uint8_t *previous = stream->input; /* previous[i] is the byte before data[i] */
    const size_t size = stream->input_used;
    uint16_t *token = stream->tokens + stream->token_count;
    size_t i = start;
#if defined(HAVE_RUNS_SSE2)
    /* Sixteen bytes at a time: all of them are stored as literal tokens, and the output moves on
     * past the literals before the first run, or 14 when none starts in the first 14. */
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= size) {
        const __m128i here = _mm_loadu_si128((const __m128i *)(data + i));
        const __m128i before = _mm_loadu_si128((const __m128i *)(previous + i));
        _mm_storeu_si128((__m128i *)token, _mm_unpacklo_epi8(here, zero));
        _mm_storeu_si128((__m128i *)(token + 8), _mm_unpackhi_epi8(here, zero));
        const unsigned same = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(here, before));
        const unsigned starts = same & (same >> 1) & (same >> 2) & 0x3fff;
        if (!starts) {
            token += 14;
            i += 14;
            continue;
        }
        const unsigned literals = (unsigned)__builtin_ctz(starts);
        token += literals;
        i += literals;
        const uint8_t value = previous[i];
        size_t length = (size_t)__builtin_ctz(~(same >> literals));
        if (length == 16 - literals) {
            const size_t room = size - i < MAX_RUN ? size - i : MAX_RUN;
            length += run_length(data + i + length, value, room - length);
        }
        token = add_run(stream, token, value, length);
        i += length;
    }
#endif
    while (i < size) {
        if (i + MIN_RUN > size || data[i] != previous[i] || data[i + 1] != previous[i] || data[i + 2] != previous[i]) {
            *token++ = data[i++];
            continue;
        }
        const size_t room = size - i < MAX_RUN ? size - i : MAX_RUN;
        const size_t length = run_length(data + i, previous[i], room);
        token = add_run(stream, token, previous[i], length);
        i += length;
    }
    stream->token_count = (size_t)(token - stream->tokens);
}

/* Stores the 8 bytes of `bits`, first byte first. */
static inline void store_word(uint8_t *out, uint64_t bits)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ || defined(_WIN32)
    memcpy(out, &bits, 8);
#else
    for (int i = 0; i < 8; ++i)
        out[i] = (uint8_t)(bits >> (8 * i));
#endif
}

/* Moves the output on by the whole bytes of a word just stored. */
#define ADVANCE_WHOLE_BYTES(out, bits, count) \
    do {                                      \
        (out) += (count) >> 3;                \
        (bits) >>= (count) & ~7u;             \
        (count) &= 7;                         \
    } while (0)

/* The block's tokens as codes, each its bits and, from bit 24, their number. Two codes (at most 42
 * bits) join the under 8 bits left over, the word is stored whole, and the output moves on by its
 * whole bytes. */
static void encode_tokens(RowDeflate *stream, const uint32_t *token_code)
{
    put_whole_bytes(stream);
    uint8_t *out = stream->out + stream->out_used;
    uint64_t bits = stream->bits;
    unsigned count = stream->bit_count;
    const uint16_t *tokens = stream->tokens;
    const size_t token_count = stream->token_count;
    size_t t = 0;
    for (; t + 2 <= token_count; t += 2) {
        const uint32_t first = token_code[tokens[t]], second = token_code[tokens[t + 1]];
        bits |= (uint64_t)(first & 0xffffff) << count;
        count += first >> 24;
        bits |= (uint64_t)(second & 0xffffff) << count;
        count += second >> 24;
        store_word(out, bits);
        ADVANCE_WHOLE_BYTES(out, bits, count);
    }
    if (t < token_count) {
        bits |= (uint64_t)(token_code[tokens[t]] & 0xffffff) << count;
        count += token_code[tokens[t]] >> 24;
    }
    stream->out_used = (size_t)(out - stream->out);
    stream->bits = bits;
    stream->bit_count = count;
}

/* --- Blocks ------------------------------------------------------------------------------------- */

static void write_stored(RowDeflate *stream, int final)
{
    const uint8_t *data = stream->input + 1;
    size_t left = stream->input_used;
    do {
        const size_t piece = left < 65535 ? left : 65535;
        put_bits(stream, (uint64_t)(final && piece == left), 3); /* BTYPE 00 */
        put_bits(stream, 0, (8 - stream->bit_count % 8) % 8);
        put_whole_bytes(stream);
        put_bits(stream, (uint64_t)piece | (uint64_t)(uint16_t)~piece << 16, 32);
        memcpy(stream->out + stream->out_used, data, piece);
        stream->out_used += piece;
        data += piece;
        left -= piece;
    } while (left > 0);
}

/* A dynamic block's header: the literal/length and distance code lengths as one sequence of
 * code-length symbols (16 repeats the last length 3-6 times, 17 and 18 are runs of zeros), sent under
 * their own Huffman code. */
typedef struct Header {
    int litlen_used; /* HLIT: literal/length codes sent */
    uint8_t symbols[LITLEN_SYMBOLS + 2];
    uint8_t extras[LITLEN_SYMBOLS + 2];
    int symbol_count;
    uint8_t cl_lengths[CODE_LENGTH_SYMBOLS];
    uint16_t cl_codes[CODE_LENGTH_SYMBOLS];
    int cl_sent; /* HCLEN: code-length code lengths sent */
} Header;

/* Extra bits after each code-length symbol. */
static unsigned code_length_extra_bits(int symbol)
{
    return symbol == 16 ? 2 : symbol == 17 ? 3 : symbol == 18 ? 7 : 0;
}

static void add_code_length_symbol(Header *header, uint32_t *counts, int symbol, int extra)
{
    header->symbols[header->symbol_count] = (uint8_t)symbol;
    header->extras[header->symbol_count++] = (uint8_t)extra;
    ++counts[symbol];
}

/* Plans the header for `all_lengths` code lengths, of which the first `litlen_used` are the
 * literal/length code's. */
static void plan_header(const uint8_t *lengths, int litlen_used, int all_lengths, Header *header)
{
    header->litlen_used = litlen_used;
    header->symbol_count = 0;
    uint32_t counts[CODE_LENGTH_SYMBOLS] = {0};
    for (int i = 0; i < all_lengths;) {
        const uint8_t length = lengths[i];
        int repeat = 1;
        while (i + repeat < all_lengths && lengths[i + repeat] == length)
            ++repeat;
        i += repeat;
        if (length == 0) {
            while (repeat >= 3) {
                const int n = repeat < 138 ? repeat : 138;
                add_code_length_symbol(header, counts, n >= 11 ? 18 : 17, n >= 11 ? n - 11 : n - 3);
                repeat -= n;
            }
        } else {
            add_code_length_symbol(header, counts, length, 0);
            --repeat;
            while (repeat >= 3) {
                const int n = repeat < 6 ? repeat : 6;
                add_code_length_symbol(header, counts, 16, n - 3);
                repeat -= n;
            }
        }
        for (; repeat > 0; --repeat)
            add_code_length_symbol(header, counts, length, 0);
    }
    count_two_symbols(counts, CODE_LENGTH_SYMBOLS);
    build_code_lengths(counts, CODE_LENGTH_SYMBOLS, MAX_CODE_LENGTH_BITS, header->cl_lengths);
    build_codes(header->cl_lengths, CODE_LENGTH_SYMBOLS, header->cl_codes);
    header->cl_sent = CODE_LENGTH_SYMBOLS;
    while (header->cl_sent > 4 && header->cl_lengths[code_length_order[header->cl_sent - 1]] == 0)
        --header->cl_sent;
}

/* The header's size in bits, block type included. */
static uint64_t header_bits(const Header *header)
{
    uint64_t bits = 3 + 5 + 5 + 4 + 3 * (uint64_t)header->cl_sent;
    for (int i = 0; i < header->symbol_count; ++i)
        bits += header->cl_lengths[header->symbols[i]] + code_length_extra_bits(header->symbols[i]);
    return bits;
}

static void write_header(RowDeflate *stream, const Header *header, int final)
{
    put_bits(stream, (uint64_t)(final ? 1 : 0) | 2u << 1, 3);
    put_bits(stream, (uint64_t)(header->litlen_used - 257) | (uint64_t)(2 - 1) << 5 | (uint64_t)(header->cl_sent - 4) << 10, 14);
    for (int i = 0; i < header->cl_sent; ++i)
        put_bits(stream, header->cl_lengths[code_length_order[i]], 3);
    for (int i = 0; i < header->symbol_count; ++i) {
        const int symbol = header->symbols[i];
        put_bits(stream, header->cl_codes[symbol], header->cl_lengths[symbol]);
        put_bits(stream, header->extras[i], code_length_extra_bits(symbol));
    }
}

/* Compresses the buffered input as one block (or stored blocks where that is smaller) and hands the
 * bytes out. */
static int write_block(RowDeflate *stream, int final)
{
    size_t start = 0;
    count_bytes(stream);
    if (!stream->started) {
        put_bits(stream, 0x0178, 16); /* zlib header: deflate, 32K window, fastest level */
        /* The stream's first byte has nothing before it to repeat. */
        if (stream->input_used > 0) {
            stream->tokens[0] = stream->input[1];
            stream->token_count = 1;
            start = 1;
        }
    }
    tokenise(stream, start);

    uint32_t *litlen_counts = stream->litlen_counts;
    litlen_counts[END_OF_BLOCK] = 1;
    count_two_symbols(litlen_counts, LITLEN_SYMBOLS);
    uint8_t lengths[LITLEN_SYMBOLS + 2];
    build_code_lengths(litlen_counts, LITLEN_SYMBOLS, MAX_CODE_BITS, lengths);
    int litlen_used = LITLEN_SYMBOLS;
    while (lengths[litlen_used - 1] == 0)
        --litlen_used;
    /* Runs all have distance 1: two distance codes of one bit keep that code complete. */
    lengths[litlen_used] = 1;
    lengths[litlen_used + 1] = 1;
    const int all_lengths = litlen_used + 2;

    Header header;
    plan_header(lengths, litlen_used, all_lengths, &header);

    /* The block's size in bits decides between Huffman codes and stored bytes. */
    uint64_t block_bits = header_bits(&header);
    for (int s = 0; s < litlen_used; ++s) {
        uint64_t per_symbol = lengths[s];
        if (s > END_OF_BLOCK)
            per_symbol += length_extra[s - LENGTH_BASE] + 1u;
        block_bits += per_symbol * litlen_counts[s];
    }
    const uint64_t stored_bits = ((uint64_t)stream->input_used + 5 * (stream->input_used / 65535 + 1) + 1) * 8;

    if (block_bits >= stored_bits) {
        write_stored(stream, final);
    } else {
        write_header(stream, &header, final);
        uint16_t codes[LITLEN_SYMBOLS];
        build_codes(lengths, litlen_used, codes);
        uint32_t token_code[TOKEN_KINDS];
        for (int b = 0; b < 256; ++b)
            token_code[b] = codes[b] | (uint32_t)lengths[b] << 24;
        /* A run's whole code: its length symbol, the extra bits and the one-bit distance code 0. */
        for (unsigned length = MIN_RUN; length <= MAX_RUN; ++length) {
            const unsigned index = stream->length_index[length];
            const unsigned symbol = LENGTH_BASE + index;
            token_code[256 + length] = (codes[symbol] | (uint32_t)(length - length_base[index]) << lengths[symbol])
                                       | (uint32_t)(lengths[symbol] + length_extra[index] + 1) << 24;
        }
        encode_tokens(stream, token_code);
        put_bits(stream, codes[END_OF_BLOCK], lengths[END_OF_BLOCK]);
    }

    stream->started = 1;
    if (stream->input_used > 0)
        stream->input[0] = stream->input[stream->input_used];
    stream->input_used = 0;
    stream->token_count = 0;
    memset(stream->litlen_counts, 0, sizeof stream->litlen_counts);
    if (final) {
        put_whole_bytes(stream);
        if (stream->bit_count)
            put_bits(stream, 0, 8 - stream->bit_count);
        put_bits(stream, (stream->adler >> 24 & 0xff) | (stream->adler >> 16 & 0xff) << 8
                             | (stream->adler >> 8 & 0xff) << 16 | (uint64_t)(stream->adler & 0xff) << 24, 32);
    }
    return drain(stream);
}

/* --- Interface ---------------------------------------------------------------------------------- */

RowDeflate *row_deflate_new(RowDeflateSink sink, void *context)
{
    RowDeflate *stream = (RowDeflate *)calloc(1, sizeof(RowDeflate));
    if (!stream)
        return NULL;
    stream->sink = sink;
    stream->context = context;
    stream->adler = 1;
    unsigned index = 0;
    for (unsigned length = MIN_RUN; length <= MAX_RUN; ++length) {
        while (index < 28 && length_base[index + 1] <= length)
            ++index;
        stream->length_index[length] = (uint8_t)index;
    }
    return stream;
}

static uint32_t adler32_of(uint32_t adler, const uint8_t *data, size_t size)
{
#if defined(QUIRN_HAVE_ISAL)
    return isal_adler32(adler, data, size);
#else
    while (size > 0) {
        const size_t slice = size > (1u << 30) ? (1u << 30) : size;
        adler = (uint32_t)adler32(adler, data, (uInt)slice);
        data += slice;
        size -= slice;
    }
    return adler;
#endif
}

int row_deflate_write(RowDeflate *stream, const uint8_t *data, size_t size, int end)
{
    if (stream->failed)
        return 0;
    stream->adler = adler32_of(stream->adler, data, size);
    while (size > 0) {
        const size_t room = BLOCK_INPUT - stream->input_used;
        const size_t take = size < room ? size : room;
        memcpy(stream->input + 1 + stream->input_used, data, take);
        stream->input_used += take;
        data += take;
        size -= take;
        /* A full block waits for more input, so the stream's last block is never empty. */
        if (stream->input_used == BLOCK_INPUT && (size > 0 || !end) && !write_block(stream, 0))
            return 0;
    }
    return end ? write_block(stream, 1) : 1;
}

void row_deflate_free(RowDeflate *stream)
{
    free(stream);
}
