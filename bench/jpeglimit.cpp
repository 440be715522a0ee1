// jpeglimit.cpp — the in-memory limit of a conversion to JPEG: the same files decoded and encoded
// with libjpeg-turbo's own API (PNG decoded by libpng, a 24-bit BMP's rows taken as they lie), no
// files written, on as many threads as quirn-convert's jobs. Prints the seconds the work took.
// Usage: jpeg-limit QUALITY JOBS FILE...
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

// After <cstdio> and <cstddef>: jpeglib.h uses FILE and size_t without including them.
#include <jpeglib.h>
#include <png.h>

namespace {

using Bytes = std::vector<unsigned char>;

struct Pixels {
    int width = 0;
    int height = 0;
    int components = 4;
    J_COLOR_SPACE space = JCS_EXT_BGRX;
    const unsigned char* first = nullptr; // top row
    std::ptrdiff_t stride = 0;            // bytes from a row to the one below (negative bottom-up)
    Bytes owned;
};

// Errors end the benchmark: a broken run would look fast.
[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "jpeg-limit: %s\n", what.c_str());
    std::exit(1);
}

void jpegError(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    fail(message);
}

bool decodeJpeg(const Bytes& file, Pixels& out)
{
    jpeg_decompress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    errors.error_exit = jpegError;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRX; // the layout quirn-convert decodes to
    jpeg_start_decompress(&info);
    out.width = int(info.output_width);
    out.height = int(info.output_height);
    out.stride = std::ptrdiff_t(out.width) * 4;
    out.owned.resize(std::size_t(out.stride) * std::size_t(out.height));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.owned.data() + std::size_t(info.output_scanline) * std::size_t(out.stride);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    out.first = out.owned.data();
    return true;
}

bool decodePng(const Bytes& file, Pixels& out)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        fail(image.message);
    image.format = PNG_FORMAT_BGRA;
    out.width = int(image.width);
    out.height = int(image.height);
    out.stride = std::ptrdiff_t(PNG_IMAGE_ROW_STRIDE(image));
    out.owned.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.owned.data(), png_int_32(out.stride), nullptr))
        fail(image.message);
    out.first = out.owned.data();
    return true;
}

std::uint32_t le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }

// An uncompressed 24-bit BMP: its rows go to the encoder where they lie in the file.
bool bmpRows(const Bytes& file, Pixels& out)
{
    if (file.size() < 54 || le32(&file[30]) != 0 || (file[28] | (file[29] << 8)) != 24)
        fail("only uncompressed 24-bit BMP files");
    const std::int32_t height = std::int32_t(le32(&file[22]));
    out.width = int(le32(&file[18]));
    out.height = height < 0 ? -height : height;
    out.components = 3;
    out.space = JCS_EXT_BGR;
    const std::ptrdiff_t rowBytes = (std::ptrdiff_t(out.width) * 3 + 3) / 4 * 4;
    const unsigned char* data = file.data() + le32(&file[10]);
    if (std::size_t(data - file.data()) + std::size_t(rowBytes) * std::size_t(out.height) > file.size())
        fail("BMP shorter than its rows");
    out.first = height < 0 ? data : data + rowBytes * (out.height - 1);
    out.stride = height < 0 ? rowBytes : -rowBytes;
    return true;
}

// Encodes as the codec library does for a batch: standard Huffman tables, 4:2:0 below quality 90.
std::size_t encode(const Pixels& pixels, int quality)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    errors.error_exit = jpegError;
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(pixels.width);
    info.image_height = JDIMENSION(pixels.height);
    info.input_components = pixels.components;
    info.in_color_space = pixels.space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (quality >= 90)
        for (int i = 0; i < info.num_components; ++i)
            info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
    info.optimize_coding = FALSE;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.first + std::ptrdiff_t(info.next_scanline) * pixels.stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return size;
}

std::size_t convert(const Bytes& file, int quality)
{
    Pixels pixels;
    if (file.size() > 2 && file[0] == 0xFF && file[1] == 0xD8)
        decodeJpeg(file, pixels);
    else if (file.size() > 8 && file[0] == 0x89 && file[1] == 'P')
        decodePng(file, pixels);
    else if (file.size() > 2 && file[0] == 'B' && file[1] == 'M')
        bmpRows(file, pixels);
    else
        fail("not a JPEG, PNG or BMP file");
    return encode(pixels, quality);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        fail("usage: jpeg-limit QUALITY JOBS FILE...");
    const int quality = std::atoi(argv[1]);
    const int jobs = std::max(1, std::atoi(argv[2]));
    // The files are read before the clock starts: the limit is the codec work alone.
    std::vector<Bytes> files;
    for (int i = 3; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in)
            fail(std::string("cannot read ") + argv[i]);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::atomic<std::size_t> next {0};
    std::atomic<std::size_t> written {0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < jobs; ++t)
        threads.emplace_back([&] {
            for (std::size_t i; (i = next++) < files.size();)
                written += convert(files[i], quality);
        });
    for (std::thread& t : threads)
        t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f seconds, %zu files, %zu bytes of JPEG\n", seconds, files.size(), written.load());
    return 0;
}
