// av1decoder.cpp — AVIF's AV1 pictures decoded by dav1d for libheif, on one thread and without frame threading.
#include "imagefiles/av1decoder.h"

#include <dav1d/dav1d.h>
#include <libheif/heif.h>
#include <libheif/heif_plugin.h>

#include <cstring>
#include <new>

#include "imagefiles/picturefiles.h"

namespace quirn {

namespace {

// Above libheif's own AV1 decoders, so that this one is chosen.
constexpr int kPriority = 200;

// One decoder per picture, as libheif asks for it: the dav1d context that newDecoder opens, and
// the one buffer of compressed bytes that pushData fills and decodeImage hands to dav1d.
struct Decoder {
    Dav1dContext* context = nullptr;
    Dav1dData data{};
};

heif_error ok()
{
    return {heif_error_Ok, heif_suberror_Unspecified, "Success"};
}

heif_error failed(heif_error_code code, const char* why)
{
    return {code, heif_suberror_Unspecified, why};
}

const char* name()
{
    return "dav1d, one thread";
}

// Only AV1 is claimed. The 0 returned for every other format tells libheif that this plugin does
// not take it.
int supports(heif_compression_format format)
{
    return format == heif_compression_AV1 ? kPriority : 0;
}

heif_error newDecoder(void** decoder)
{
    // With nothrow, a failed allocation comes back as null and becomes a libheif memory error
    // rather than an exception.
    auto* d = new (std::nothrow) Decoder;
    if (!d)
        return failed(heif_error_Memory_allocation_error, "out of memory");
    Dav1dSettings settings;
    dav1d_default_settings(&settings);
    // A still picture gains nothing from frame threading, which keeps every coefficient of the frame
    // (tens of MiB for a photo); the batch already converts on every core.
    settings.n_threads = 1;
    // dav1d holds one frame in flight at a time.
    settings.max_frame_delay = 1;
    // dav1d refuses any frame with more pixels than the batch accepts for any picture.
    settings.frame_size_limit = unsigned(kMaxPicturePixels);
    // Only the highest spatial layer is output, so one picture comes back.
    settings.all_layers = 0;
    settings.logger.callback = nullptr; // a broken file is reported by its result, not on the terminal
    // libheif gets no handle when opening fails, so the half-made Decoder is deleted here.
    if (dav1d_open(&d->context, &settings) != 0) {
        delete d;
        return failed(heif_error_Decoder_plugin_error, "dav1d could not start");
    }
    *decoder = d;
    return ok();
}

void freeDecoder(void* decoder)
{
    auto* d = static_cast<Decoder*>(decoder);
    if (!d)
        return;
    // Bytes pushed but never sent to dav1d are still referenced and must be released before the
    // context closes. A null handle does nothing.
    if (d->data.sz)
        dav1d_data_unref(&d->data);
    dav1d_close(&d->context);
    delete d;
}

heif_error pushData(void* decoder, const void* bytes, size_t size)
{
    auto* d = static_cast<Decoder*>(decoder);
    // The whole compressed picture must come in a single call. Bytes still held mean a second
    // part, and empty data is refused.
    if (d->data.sz)
        return failed(heif_error_Decoder_plugin_error, "the picture's data came in two parts");
    if (size == 0)
        return failed(heif_error_Decoder_plugin_error, "the picture has no data");
    // The bytes are copied into a buffer that dav1d allocates and counts references to, so `bytes`
    // need not outlive the call.
    uint8_t* to = dav1d_data_create(&d->data, size);
    if (!to)
        return failed(heif_error_Memory_allocation_error, "out of memory");
    std::memcpy(to, bytes, size);
    return ok();
}

// The decoded frame's colour description, as the AV1 sequence header gives it; libheif prefers the
// file's own where it has one.
void describeColour(heif_image* image, const Dav1dSequenceHeader& header)
{
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    if (!nclx)
        return;
    heif_nclx_color_profile_set_color_primaries(nclx, uint16_t(header.pri));
    heif_nclx_color_profile_set_transfer_characteristics(nclx, uint16_t(header.trc));
    heif_nclx_color_profile_set_matrix_coefficients(nclx, uint16_t(header.mtrx));
    nclx->full_range_flag = header.color_range != 0;
    heif_image_set_nclx_color_profile(image, nclx);
    heif_nclx_color_profile_free(nclx);
}

heif_error decodeImage(void* decoder, heif_image** out)
{
    auto* d = static_cast<Decoder*>(decoder);
    Dav1dPicture frame{};
    // dav1d_send_data takes what it can from d->data, and EAGAIN means a picture must be read out
    // first. An EAGAIN from dav1d_get_picture loops back to send again. Once all data is sent (sz
    // 0), `flushed` is set and one more try is made; a second EAGAIN then falls through to the
    // failure below.
    for (bool flushed = false;;) {
        int result = dav1d_send_data(d->context, &d->data);
        if (result < 0 && result != DAV1D_ERR(EAGAIN))
            return failed(heif_error_Decoder_plugin_error, "the AV1 data is broken");
        result = dav1d_get_picture(d->context, &frame);
        if (result == DAV1D_ERR(EAGAIN) && !flushed) {
            flushed = d->data.sz == 0;
            continue;
        }
        if (result < 0)
            return failed(heif_error_Decoder_plugin_error, "the AV1 data holds no picture");
        break;
    }
    heif_colorspace colorspace = heif_colorspace_YCbCr;
    heif_chroma chroma = heif_chroma_420;
    int planes = 3;
    // dav1d's layout chooses libheif's chroma. I400 becomes a one-plane monochrome image, and any
    // other layout is refused after the frame is released.
    switch (frame.p.layout) {
    case DAV1D_PIXEL_LAYOUT_I420: chroma = heif_chroma_420; break;
    case DAV1D_PIXEL_LAYOUT_I422: chroma = heif_chroma_422; break;
    case DAV1D_PIXEL_LAYOUT_I444: chroma = heif_chroma_444; break;
    case DAV1D_PIXEL_LAYOUT_I400:
        chroma = heif_chroma_monochrome;
        colorspace = heif_colorspace_monochrome;
        planes = 1;
        break;
    default: dav1d_picture_unref(&frame); return failed(heif_error_Decoder_plugin_error, "unknown AV1 layout");
    }
    heif_image* image = nullptr;
    heif_error error = heif_image_create(frame.p.w, frame.p.h, colorspace, chroma, &image);
    if (error.code != heif_error_Ok) {
        dav1d_picture_unref(&frame);
        return error;
    }
    // The sequence header travels with the frame, so the colour description always matches the
    // pixels.
    describeColour(image, *frame.seq_hdr);
    static const heif_channel channels[3] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    // Each plane is copied row by row because the two libraries' strides differ. dav1d keeps one
    // stride for luma and one shared by both chroma planes, hence stride[1] for c above 0. For a
    // 1001 x 667 I420 frame, the chroma planes are 501 x 334.
    for (int c = 0; c < planes; ++c) {
        // Chroma planes are rounded up where the layout halves a side.
        const bool halfWidth = c > 0 && frame.p.layout != DAV1D_PIXEL_LAYOUT_I444;
        const bool halfHeight = c > 0 && frame.p.layout == DAV1D_PIXEL_LAYOUT_I420;
        const int width = halfWidth ? (frame.p.w + 1) / 2 : frame.p.w;
        const int height = halfHeight ? (frame.p.h + 1) / 2 : frame.p.h;
        error = heif_image_add_plane(image, channels[c], width, height, frame.p.bpc);
        if (error.code != heif_error_Ok) {
            heif_image_release(image);
            dav1d_picture_unref(&frame);
            return error;
        }
        int toStride = 0;
        uint8_t* to = heif_image_get_plane(image, channels[c], &toStride);
        const auto* from = static_cast<const uint8_t*>(frame.data[c]);
        const ptrdiff_t fromStride = frame.stride[c > 0 ? 1 : 0];
        // Samples above 8 bits take two bytes. A 10-bit row of 501 chroma samples is 1002 bytes.
        const std::size_t rowBytes = std::size_t(width) * std::size_t((frame.p.bpc + 7) / 8);
        for (int y = 0; y < height; ++y)
            std::memcpy(to + std::ptrdiff_t(y) * toStride, from + y * fromStride, rowBytes);
    }
    // The frame's reference is dropped only after its pixels are in the libheif image, and on
    // every earlier return as well.
    dav1d_picture_unref(&frame);
    *out = image;
    return ok();
}

// Strict decoding changes nothing for this decoder.
void setStrictDecoding(void*, int) {}

// Version 3 of libheif's plugin table. The two null slots are the init and deinit hooks, which
// this decoder does not use.
const heif_decoder_plugin plugin{
    3, name, nullptr, nullptr, supports, newDecoder, freeDecoder, pushData, decodeImage, setStrictDecoding, "quirn-dav1d",
};

} // namespace

void registerAv1Decoder()
{
    // `plugin` has static storage, so the pointer handed over stays valid for the whole run.
    heif_register_decoder_plugin(&plugin);
}

} // namespace quirn
