// jxlreference.h — what libjxl's own decoder makes of a JPEG XL file, for tests to hold Quirn's files and readers against.
#pragma once

#include <QByteArray>
#include <QImage>

#include <jxl/decode.h>
#include <jxl/encode.h>

#include <cstring>
#include <memory>

namespace quirn::test {

struct JxlReference {
    bool ok = false;
    QImage image;               // the first frame as RGBA8888, as stored (not turned by its orientation)
    JxlBasicInfo info{};        // as stored: the orientation, and the sides before any turn
    QByteArray exifBox;         // the Exif box as stored (offset first), empty when there is none
    QByteArray jpeg;            // the JPEG rebuilt from the file's reconstruction data, empty when it has none
};

// Decodes `bytes` as libjxl's own tools do, with no options of ours.
inline JxlReference decodeJxlReference(const QByteArray& bytes)
{
    JxlReference r;
    std::unique_ptr<JxlDecoder, void (*)(JxlDecoder*)> decoder(JxlDecoderCreate(nullptr), JxlDecoderDestroy);
    JxlDecoder* d = decoder.get();
    if (!d || JxlDecoderSubscribeEvents(d, JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE | JXL_DEC_BOX | JXL_DEC_JPEG_RECONSTRUCTION)
                  != JXL_DEC_SUCCESS)
        return r;
    JxlDecoderSetKeepOrientation(d, JXL_TRUE);
    JxlDecoderSetInput(d, reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    JxlDecoderCloseInput(d);
    const JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    QByteArray box, jpeg(1 << 20, '\0');
    bool inExif = false, inJpeg = false, done = false;
    auto endBox = [&] {
        if (inExif)
            r.exifBox = box.left(box.size() - qsizetype(JxlDecoderReleaseBoxBuffer(d)));
        inExif = false;
    };
    while (!done) {
        switch (JxlDecoderProcessInput(d)) {
        case JXL_DEC_BASIC_INFO:
            JxlDecoderGetBasicInfo(d, &r.info);
            break;
        case JXL_DEC_JPEG_RECONSTRUCTION:
            inJpeg = true;
            JxlDecoderSetJPEGBuffer(d, reinterpret_cast<uint8_t*>(jpeg.data()), size_t(jpeg.size()));
            break;
        case JXL_DEC_JPEG_NEED_MORE_OUTPUT:
            return r; // the tests' JPEG files are far smaller than the buffer
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
            r.image = QImage(int(r.info.xsize), int(r.info.ysize), QImage::Format_RGBA8888);
            JxlDecoderSetImageOutBuffer(d, &format, r.image.bits(), size_t(r.image.sizeInBytes()));
            break;
        }
        case JXL_DEC_FULL_IMAGE:
            if (inJpeg)
                r.jpeg = jpeg.left(jpeg.size() - qsizetype(JxlDecoderReleaseJPEGBuffer(d)));
            inJpeg = false;
            break;
        case JXL_DEC_BOX: {
            endBox();
            JxlBoxType type;
            if (JxlDecoderGetBoxType(d, type, JXL_TRUE) == JXL_DEC_SUCCESS && std::memcmp(type, "Exif", 4) == 0) {
                box = QByteArray(1 << 16, '\0');
                inExif = JxlDecoderSetBoxBuffer(d, reinterpret_cast<uint8_t*>(box.data()), size_t(box.size()))
                         == JXL_DEC_SUCCESS;
            }
            break;
        }
        case JXL_DEC_SUCCESS:
            endBox();
            r.ok = !r.image.isNull() || !r.jpeg.isEmpty(); // a rebuilt JPEG comes without pixels
            done = true;
            break;
        default:
            return r;
        }
    }
    return r;
}

// A Display P3 profile as libjxl writes one: a sound profile that libjxl's colour management reads.
inline QByteArray displayP3Profile()
{
    std::unique_ptr<JxlEncoder, void (*)(JxlEncoder*)> encoder(JxlEncoderCreate(nullptr), JxlEncoderDestroy);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = info.ysize = 1;
    info.bits_per_sample = 8;
    info.num_color_channels = 3;
    info.uses_original_profile = JXL_TRUE;
    JxlColorEncoding p3;
    JxlColorEncodingSetToSRGB(&p3, JXL_FALSE);
    p3.primaries = JXL_PRIMARIES_P3;
    JxlEncoderSetBasicInfo(encoder.get(), &info);
    JxlEncoderSetColorEncoding(encoder.get(), &p3);
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder.get(), nullptr);
    JxlEncoderSetFrameLossless(settings, JXL_TRUE);
    const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    const uint8_t pixel[3] = {10, 20, 30};
    JxlEncoderAddImageFrame(settings, &format, pixel, 3);
    JxlEncoderCloseInput(encoder.get());
    QByteArray file(4096, '\0');
    auto* next = reinterpret_cast<uint8_t*>(file.data());
    size_t left = size_t(file.size());
    if (JxlEncoderProcessOutput(encoder.get(), &next, &left) != JXL_ENC_SUCCESS)
        return {};
    file.resize(file.size() - qsizetype(left));
    std::unique_ptr<JxlDecoder, void (*)(JxlDecoder*)> decoder(JxlDecoderCreate(nullptr), JxlDecoderDestroy);
    JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_COLOR_ENCODING);
    JxlDecoderSetInput(decoder.get(), reinterpret_cast<const uint8_t*>(file.constData()), size_t(file.size()));
    JxlDecoderCloseInput(decoder.get());
    size_t size = 0;
    if (JxlDecoderProcessInput(decoder.get()) != JXL_DEC_COLOR_ENCODING
        || JxlDecoderGetICCProfileSize(decoder.get(), nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL, &size) != JXL_DEC_SUCCESS)
        return {};
    QByteArray icc(qsizetype(size), '\0');
    JxlDecoderGetColorAsICCProfile(decoder.get(), nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL,
                                   reinterpret_cast<uint8_t*>(icc.data()), size);
    return icc;
}

} // namespace quirn::test
