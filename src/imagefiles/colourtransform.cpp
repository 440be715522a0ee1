// colourtransform.cpp — sRGB from embedded ICC profiles and HEIF/AVIF nclx descriptions through lcms2, with a cache of transforms per profile.
#include "imagefiles/colourtransform.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

#include "imagefiles/jpegfile.h"
#include "imagefiles/matrixshaper.h"
#include "imagefiles/picturesource.h"
#include "imagefiles/tifffile.h"
#include "platform/canvas.h"

namespace quirn {

namespace {

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

struct CurveFreer {
    void operator()(cmsToneCurve* curve) const { cmsFreeToneCurve(curve); }
};
using Curve = std::unique_ptr<cmsToneCurve, CurveFreer>;

// QImage's 32-bit pixels as bytes in memory.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr cmsUInt32Number kPixelType = TYPE_BGRA_8;
#else
constexpr cmsUInt32Number kPixelType = TYPE_ARGB_8;
#endif

Curve srgbCurve()
{
    const cmsFloat64Number parameters[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    return Curve(cmsBuildParametricToneCurve(nullptr, 4, parameters));
}

// RGB rows through an lcms2 transform, in place.
class RgbTransform final : public ColourTransform {
public:
    explicit RgbTransform(cmsHTRANSFORM transform) : transform_(transform) {}
    ~RgbTransform() override { cmsDeleteTransform(transform_); }
    void apply(QImage& image, int rows) const override
    {
        rows = std::min(rows, image.height());
        if (rows <= 0 || image.width() <= 0)
            return;
        uchar* bits = image.bits();
        const cmsUInt32Number stride = cmsUInt32Number(image.bytesPerLine());
        cmsDoTransformLineStride(transform_, bits, bits, cmsUInt32Number(image.width()), cmsUInt32Number(rows), stride,
                                 stride, 0, 0);
    }

private:
    cmsHTRANSFORM transform_;
};

// A gray profile: each channel through one table (a gray picture has three equal ones).
class GrayTransform final : public ColourTransform {
public:
    explicit GrayTransform(const std::array<uchar, 256>& table) : table_(table) {}
    void apply(QImage& image, int rows) const override
    {
        rows = std::min(rows, image.height());
        for (int y = 0; y < rows; ++y) {
            auto* pixel = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = pixel[x];
                pixel[x] = qRgba(table_[qRed(p)], table_[qGreen(p)], table_[qBlue(p)], qAlpha(p));
            }
        }
    }

private:
    std::array<uchar, 256> table_;
};

bool near(const cmsCIEXYZ& a, const cmsCIEXYZ& b, double tolerance)
{
    return std::abs(a.X - b.X) <= tolerance && std::abs(a.Y - b.Y) <= tolerance && std::abs(a.Z - b.Z) <= tolerance;
}

// Both curves within half an 8-bit level of each other over the whole range.
bool sameCurve(const cmsToneCurve* a, const cmsToneCurve* b)
{
    for (int i = 0; i <= 1024; ++i) {
        const float x = float(i) / 1024.0f;
        if (std::abs(cmsEvalToneCurveFloat(a, x) - cmsEvalToneCurveFloat(b, x)) > 0.5f / 255.0f)
            return false;
    }
    return true;
}

bool profileIsSrgb(cmsHPROFILE profile)
{
    if (cmsGetColorSpace(profile) != cmsSigRgbData || !cmsIsMatrixShaper(profile))
        return false;
    const Profile srgb(cmsCreate_sRGBProfile());
    const Curve curve = srgbCurve();
    if (!srgb || !curve)
        return false;
    // Colorants as published sRGB profiles round them differ from lcms2's in the fourth decimal.
    for (const cmsTagSignature tag : {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag}) {
        const auto* own = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tag));
        const auto* reference = static_cast<const cmsCIEXYZ*>(cmsReadTag(srgb.get(), tag));
        if (!own || !reference || !near(*own, *reference, 0.001))
            return false;
    }
    for (const cmsTagSignature tag : {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag}) {
        const auto* own = static_cast<const cmsToneCurve*>(cmsReadTag(profile, tag));
        if (!own || !sameCurve(own, curve.get()))
            return false;
    }
    return true;
}

// The rendering intent a profile read as input offers: relative colorimetric unless its tables are
// only perceptual ones.
cmsUInt32Number intentOf(cmsHPROFILE profile)
{
    if (!cmsIsMatrixShaper(profile) && !cmsIsCLUT(profile, INTENT_RELATIVE_COLORIMETRIC, LCMS_USED_AS_INPUT)
        && cmsIsCLUT(profile, INTENT_PERCEPTUAL, LCMS_USED_AS_INPUT))
        return INTENT_PERCEPTUAL;
    return INTENT_RELATIVE_COLORIMETRIC;
}

// No cache of the last pixel: a transform is shared between threads, and its results must not
// depend on which pixel came before.
constexpr cmsUInt32Number kFlags = cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE;

// A matrix-shaper profile (a curve per channel, then a 3 × 3 matrix) into sRGB from tables that lcms2's
// reading of both profiles fills: three look-ups, a matrix and three more a pixel (matrixshaper.*, 64
// pixels a step where the processor has AVX-512). lcms2's own 8-bit way takes about twice as long as
// even the pixel-by-pixel way, which a batch of phone photos would feel. Relative colorimetric is the
// colorant matrices alone; black-point compensation changes nothing while both blacks are zero.
class MatrixShaperTransform final : public ColourTransform {
public:
    MatrixShaperTables tables;

    void apply(QImage& image, int rows) const override
    {
        rows = std::min(rows, image.height());
        for (int y = 0; y < rows; ++y)
            turnPixels(tables, reinterpret_cast<quint32*>(image.scanLine(y)), std::size_t(image.width()));
    }
};

using Matrix = std::array<std::array<double, 3>, 3>;

// The colorants of a matrix-shaper profile as columns; false where a tag is missing.
bool colorantsOf(cmsHPROFILE profile, Matrix& m)
{
    const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    for (int c = 0; c < 3; ++c) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tags[c]));
        if (!xyz)
            return false;
        m[0][std::size_t(c)] = xyz->X;
        m[1][std::size_t(c)] = xyz->Y;
        m[2][std::size_t(c)] = xyz->Z;
    }
    return true;
}

std::shared_ptr<const ColourTransform> matrixShaper(cmsHPROFILE profile)
{
    if (cmsGetColorSpace(profile) != cmsSigRgbData || !cmsIsMatrixShaper(profile))
        return nullptr;
    const Profile srgb(cmsCreate_sRGBProfile());
    const Curve srgbEncode(cmsReverseToneCurve(srgbCurve().get()));
    Matrix source{}, target{};
    if (!srgb || !srgbEncode || !colorantsOf(profile, source) || !colorantsOf(srgb.get(), target))
        return nullptr;
    auto transform = std::make_shared<MatrixShaperTransform>();
    const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    for (int c = 0; c < 3; ++c) {
        const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(profile, curves[c]));
        if (!curve || cmsEvalToneCurveFloat(curve, 0.0f) > 1e-4f)
            return nullptr; // a raised black: lcms2 compensates it
        for (int v = 0; v < 256; ++v)
            transform->tables.linear[std::size_t(c)][std::size_t(v)] = std::uint16_t(
                std::lround(std::clamp(cmsEvalToneCurveFloat(curve, float(v) / 255.0f), 0.0f, 1.0f) * 65535.0f));
    }
    // sRGB's colorants inverted, then the source's.
    const Matrix& t = target;
    const double det = t[0][0] * (t[1][1] * t[2][2] - t[1][2] * t[2][1]) - t[0][1] * (t[1][0] * t[2][2] - t[1][2] * t[2][0])
                       + t[0][2] * (t[1][0] * t[2][1] - t[1][1] * t[2][0]);
    if (std::abs(det) < 1e-9)
        return nullptr;
    Matrix inverse{};
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) {
            const std::size_t a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, d = (i + 2) % 3;
            inverse[i][j] = (t[a][c] * t[b][d] - t[a][d] * t[b][c]) / det;
        }
    for (std::size_t i = 0; i < 3; ++i) {
        double row = 0; // what a row can add up to, which must fit the 32-bit sums
        for (std::size_t j = 0; j < 3; ++j) {
            const double entry = inverse[i][0] * source[0][j] + inverse[i][1] * source[1][j] + inverse[i][2] * source[2][j];
            row += std::abs(entry);
            transform->tables.matrix[i * 3 + j] = std::int32_t(std::lround(std::clamp(entry, -8.0, 8.0) * (1 << MatrixShaperTables::kMatrixBits)));
        }
        if (!(row < 7.5))
            return nullptr; // colorants no real profile has (ProPhoto's rows add up to about 3): lcms2's way
    }
    for (int i = 0; i <= MatrixShaperTables::kSteps; ++i) {
        const float v = cmsEvalToneCurveFloat(srgbEncode.get(), float(i) / float(MatrixShaperTables::kSteps));
        transform->tables.encoded[std::size_t(i)] = uchar(std::clamp(std::lround(v * 255.0f), 0L, 255L));
    }
    transform->tables.splitLinear();
    return transform;
}

ColourPlan rgbPlan(cmsHPROFILE profile)
{
    if (std::shared_ptr<const ColourTransform> fast = matrixShaper(profile))
        return {std::move(fast), {}};
    // A table-based profile: lcms2's finer precalculated grid, as its usual one strays by several levels
    // near black.
    const Profile srgb(cmsCreate_sRGBProfile());
    const cmsHTRANSFORM transform =
        srgb ? cmsCreateTransform(profile, kPixelType, srgb.get(), kPixelType, intentOf(profile),
                              kFlags | cmsFLAGS_COPY_ALPHA | cmsFLAGS_HIGHRESPRECALC)
             : nullptr;
    if (!transform)
        return {nullptr, QStringLiteral("lcms2 cannot convert from it")};
    return {std::make_shared<RgbTransform>(transform), {}};
}

ColourPlan grayPlan(cmsHPROFILE profile)
{
    const Curve curve = srgbCurve();
    const Profile srgbGray(curve ? cmsCreateGrayProfile(cmsD50_xyY(), curve.get()) : nullptr);
    const cmsHTRANSFORM transform =
        srgbGray ? cmsCreateTransform(profile, TYPE_GRAY_8, srgbGray.get(), TYPE_GRAY_8, intentOf(profile), kFlags) : nullptr;
    if (!transform)
        return {nullptr, QStringLiteral("lcms2 cannot convert from it")};
    std::array<uchar, 256> in{};
    std::array<uchar, 256> table{};
    for (int i = 0; i < 256; ++i)
        in[std::size_t(i)] = uchar(i);
    cmsDoTransform(transform, in.data(), table.data(), 256);
    cmsDeleteTransform(transform);
    bool identity = true;
    for (int i = 0; i < 256; ++i)
        identity = identity && table[std::size_t(i)] == i;
    if (identity)
        return {};
    return {std::make_shared<GrayTransform>(table), {}};
}

ColourPlan planOfIcc(const QByteArray& icc)
{
    const Profile profile(cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size())));
    if (!profile)
        return {nullptr, QStringLiteral("lcms2 cannot read it")};
    switch (cmsGetDeviceClass(profile.get())) {
    case cmsSigInputClass:
    case cmsSigDisplayClass:
    case cmsSigOutputClass:
    case cmsSigColorSpaceClass: break;
    default: return {nullptr, QStringLiteral("it is a device link, abstract or named colour profile, not a picture's")};
    }
    switch (cmsGetColorSpace(profile.get())) {
    case cmsSigRgbData: return profileIsSrgb(profile.get()) ? ColourPlan{} : rgbPlan(profile.get());
    case cmsSigGrayData: return grayPlan(profile.get());
    case cmsSigCmykData: return {}; // JPEG's and TIFF's inks go through cmykInSrgb; other readers give RGB
    default: return {nullptr, QStringLiteral("its colour space is not the picture's")};
    }
}

// H.273 colour primaries: red, green, blue and white as CIE xy.
struct Primaries {
    int code;
    std::array<double, 8> xy;
};
constexpr Primaries kPrimaries[] = {
    {1, {0.640, 0.330, 0.300, 0.600, 0.150, 0.060, 0.3127, 0.3290}},  // BT.709, sRGB
    {4, {0.670, 0.330, 0.210, 0.710, 0.140, 0.080, 0.310, 0.316}},    // BT.470 M
    {5, {0.640, 0.330, 0.290, 0.600, 0.150, 0.060, 0.3127, 0.3290}},  // BT.601 625 lines
    {6, {0.630, 0.340, 0.310, 0.595, 0.155, 0.070, 0.3127, 0.3290}},  // BT.601 525 lines
    {7, {0.630, 0.340, 0.310, 0.595, 0.155, 0.070, 0.3127, 0.3290}},  // SMPTE 240M
    {8, {0.681, 0.319, 0.243, 0.692, 0.145, 0.049, 0.310, 0.316}},    // generic film
    {9, {0.708, 0.292, 0.170, 0.797, 0.131, 0.046, 0.3127, 0.3290}},  // BT.2020
    {11, {0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 0.314, 0.351}},   // DCI-P3
    {12, {0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 0.3127, 0.3290}}, // Display P3
    {22, {0.630, 0.340, 0.295, 0.605, 0.155, 0.077, 0.3127, 0.3290}}, // EBU 3213
};

// The curve of an H.273 transfer, from coded value to linear light (1.0: the white of SDR). HDR
// transfers are clipped there rather than tone-mapped. BT.709 and BT.601 (1, 6, 14, 15), sRGB (13),
// unspecified and anything unknown take sRGB's curve, as browsers show such pictures.
Curve transferCurve(int transfer)
{
    switch (transfer) {
    case 4: return Curve(cmsBuildGamma(nullptr, 2.2));
    case 5: return Curve(cmsBuildGamma(nullptr, 2.8));
    case 8: return Curve(cmsBuildGamma(nullptr, 1.0));
    case 16: {
        // SMPTE ST 2084, its 203 cd/m² reference white at 1.0.
        std::vector<cmsFloat32Number> table(4096);
        for (std::size_t i = 0; i < table.size(); ++i) {
            const double e = std::pow(double(i) / double(table.size() - 1), 1.0 / 78.84375);
            const double linear = std::pow(std::max(e - 0.8359375, 0.0) / (18.8515625 - 18.6875 * e), 1.0 / 0.1593017578125);
            table[i] = cmsFloat32Number(std::min(1.0, linear * 10000.0 / 203.0));
        }
        return Curve(cmsBuildTabulatedToneCurveFloat(nullptr, cmsUInt32Number(table.size()), table.data()));
    }
    case 18: {
        // ARIB STD-B67 (HLG), scene light with a 75 % signal, its reference white, at 1.0.
        const auto inverse = [](double e) {
            const double a = 0.17883277, b = 1 - 4 * a, c = 0.5 - a * std::log(4 * a);
            return e <= 0.5 ? e * e / 3.0 : (std::exp((e - c) / a) + b) / 12.0;
        };
        std::vector<cmsFloat32Number> table(4096);
        for (std::size_t i = 0; i < table.size(); ++i)
            table[i] = cmsFloat32Number(std::min(1.0, inverse(double(i) / double(table.size() - 1)) / inverse(0.75)));
        return Curve(cmsBuildTabulatedToneCurveFloat(nullptr, cmsUInt32Number(table.size()), table.data()));
    }
    default: return srgbCurve();
    }
}

bool srgbLikeTransfer(int transfer)
{
    return transfer != 4 && transfer != 5 && transfer != 8 && transfer != 16 && transfer != 18;
}

ColourPlan planOfCoded(const CodedColour& coded)
{
    const auto* primaries = std::find_if(std::begin(kPrimaries), std::end(kPrimaries),
                                         [&](const Primaries& p) { return p.code == coded.primaries; });
    if (primaries == std::end(kPrimaries))
        primaries = std::begin(kPrimaries); // unspecified or unknown: BT.709's, as for sRGB
    if (primaries->code == 1 && srgbLikeTransfer(coded.transfer))
        return {};
    const auto& xy = primaries->xy;
    const cmsCIExyY white{xy[6], xy[7], 1.0};
    const cmsCIExyYTRIPLE rgb{{xy[0], xy[1], 1.0}, {xy[2], xy[3], 1.0}, {xy[4], xy[5], 1.0}};
    const Curve curve = transferCurve(coded.transfer);
    if (!curve)
        return {nullptr, QStringLiteral("lcms2 cannot build its curve")};
    cmsToneCurve* curves[3] = {curve.get(), curve.get(), curve.get()};
    const Profile profile(cmsCreateRGBProfile(&white, &rgb, curves));
    if (!profile)
        return {nullptr, QStringLiteral("lcms2 cannot build its profile")};
    return rgbPlan(profile.get());
}

// Plans by profile bytes (or coded description), shared by every conversion of the run.
class PlanCache {
public:
    template <typename Make>
    ColourPlan get(const QByteArray& key, Make make)
    {
        {
            const std::lock_guard lock(mutex_);
            if (const auto found = plans_.find(key); found != plans_.end())
                return found->second;
        }
        ColourPlan plan = make(); // outside the lock: building one transform does not hold up the others
        const std::lock_guard lock(mutex_);
        if (plans_.size() >= kMaxPlans)
            plans_.clear(); // a folder of many different profiles: keep the memory bounded
        return plans_.emplace(key, std::move(plan)).first->second;
    }

private:
    static constexpr std::size_t kMaxPlans = 32;
    std::mutex mutex_;
    std::map<QByteArray, ColourPlan> plans_;
};

PlanCache& iccPlans()
{
    static PlanCache cache;
    return cache;
}

PlanCache& codedPlans()
{
    static PlanCache cache;
    return cache;
}

ColourPlan planOfCodedCached(const CodedColour& coded)
{
    if (coded == CodedColour{})
        return {};
    const QByteArray key = QByteArray::number(coded.primaries) + ' ' + QByteArray::number(coded.transfer);
    return codedPlans().get(key, [&] { return planOfCoded(coded); });
}

// CMYK inks into sRGB by lcms2, per profile and way of storing the inks.
class CmykTransforms {
public:
    // Null for a profile that is not CMYK's or that lcms2 cannot convert from.
    std::shared_ptr<void> get(const QByteArray& icc, bool inverted)
    {
        const QByteArray key = (inverted ? QByteArrayLiteral("inverted ") : QByteArrayLiteral("plain ")) + icc;
        const std::lock_guard lock(mutex_);
        if (const auto found = transforms_.find(key); found != transforms_.end())
            return found->second;
        if (transforms_.size() >= 8)
            transforms_.clear();
        return transforms_.emplace(key, make(icc, inverted)).first->second;
    }

private:
    static std::shared_ptr<void> make(const QByteArray& icc, bool inverted)
    {
        const Profile profile(cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size())));
        if (!profile || cmsGetColorSpace(profile.get()) != cmsSigCmykData)
            return nullptr;
        const cmsProfileClassSignature kind = cmsGetDeviceClass(profile.get());
        if (kind != cmsSigInputClass && kind != cmsSigDisplayClass && kind != cmsSigOutputClass && kind != cmsSigColorSpaceClass)
            return nullptr;
        const Profile srgb(cmsCreate_sRGBProfile());
        const cmsHTRANSFORM transform =
            srgb ? cmsCreateTransform(profile.get(), inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, srgb.get(), kPixelType,
                                      intentOf(profile.get()), kFlags | cmsFLAGS_HIGHRESPRECALC)
                 : nullptr;
        if (!transform)
            return nullptr;
        return std::shared_ptr<void>(transform, [](void* t) { cmsDeleteTransform(t); });
    }

    std::mutex mutex_;
    std::map<QByteArray, std::shared_ptr<void>> transforms_;
};

CmykTransforms& cmykTransforms()
{
    static CmykTransforms transforms;
    return transforms;
}

// Decodes the inks a strip of rows at a time and turns each strip into the picture's rows.
class CmykTarget : public JpegRowTarget {
public:
    explicit CmykTarget(const QByteArray& icc) : icc_(icc) {}
    bool takesCmyk(bool inverted) override
    {
        transform_ = cmykTransforms().get(icc_, inverted);
        return transform_ != nullptr;
    }
    bool start(int width, int height) override
    {
        picture_ = QImage(width, height, QImage::Format_RGB32);
        if (picture_.isNull())
            return false;
        picture_.fill(0xFF000000u); // the transform writes the colours, not the opaque alpha byte
        inks_.resize(std::size_t(width) * 4 * kRows);
        return true;
    }
    int destinations(int first, unsigned char** rows, int max) override
    {
        first_ = first;
        const int count = std::min(max, kRows);
        for (int i = 0; i < count; ++i)
            rows[i] = inks_.data() + std::size_t(i) * std::size_t(picture_.width()) * 4;
        return count;
    }
    bool decoded(int end) override
    {
        for (int y = first_; y < end; ++y)
            cmsDoTransform(transform_.get(), inks_.data() + std::size_t(y - first_) * std::size_t(picture_.width()) * 4,
                           picture_.scanLine(y), cmsUInt32Number(picture_.width()));
        return true;
    }
    QImage& picture() { return picture_; }

private:
    static constexpr int kRows = 16;
    const QByteArray& icc_;
    std::shared_ptr<void> transform_;
    QImage picture_;
    std::vector<uchar> inks_;
    int first_ = 0;
};

} // namespace

bool isCmykProfile(const QByteArray& icc)
{
    return icc.size() >= 20 && icc.mid(16, 4) == "CMYK";
}

std::optional<QImage> cmykInSrgb(PictureSource& source)
{
    const QByteArray& icc = source.metadata().icc;
    if (!isCmykProfile(icc))
        return std::nullopt; // no CMYK profile: the usual readers
    if (source.format() == PictureFormat::Jpeg) {
        CmykTarget target(icc);
        if (DecodeJpeg(source.file(), target) != JpegDecode::Done)
            return std::nullopt;
        return std::move(target.picture());
    }
    if (source.format() != PictureFormat::Tiff)
        return std::nullopt;
    const std::shared_ptr<void> transform = cmykTransforms().get(icc, false);
    if (!transform)
        return std::nullopt;
    QFile& file = source.file();
    if (!file.seek(0))
        return std::nullopt;
    TiffReader reader;
    const bool opened = reader.open(file, [&](const unsigned char* inks, quint32* pixels, int count) {
        cmsDoTransform(transform.get(), inks, pixels, cmsUInt32Number(count));
        for (int i = 0; i < count; ++i)
            pixels[i] |= 0xFF000000u; // the transform writes the colours, not the opaque alpha byte
    });
    if (!opened || !reader.convertsInks())
        return std::nullopt;
    return readWholePage(reader);
}

ColourPlan colourPlanFor(const PictureMetadata& metadata)
{
    QString problem;
    if (!metadata.icc.isEmpty()) {
        ColourPlan plan = iccPlans().get(metadata.icc, [&] { return planOfIcc(metadata.icc); });
        if (plan.problem.isEmpty())
            return plan;
        problem = plan.problem;
    } else if (metadata.iccBroken) {
        problem = QStringLiteral("it is truncated or malformed");
    }
    // An ignored profile leaves the colours as the rest of the file describes them.
    ColourPlan plan = metadata.srgbChunk ? ColourPlan{} : planOfCodedCached(metadata.coded);
    if (!problem.isEmpty())
        plan.problem = QStringLiteral("its colour profile was ignored: ") + problem;
    return plan;
}

void convertToSrgb(QImage& picture, const ColourTransform& transform)
{
    if (picture.isNull())
        return;
    if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32)
        picture.convertTo(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    transform.apply(picture, picture.height());
}

void convertToSrgb(Canvas& canvas, const ColourTransform& transform)
{
    if (!canvas.Picture().isNull()) {
        QImage picture = canvas.Picture();
        convertToSrgb(picture, transform);
        canvas.setPicture(picture);
        return;
    }
    QImage& image = canvas.image();
    if (image.format() != QImage::Format_RGB32)
        image.convertTo(QImage::Format_RGB32);
    transform.apply(image, image.height());
    canvas.Refresh();
}

} // namespace quirn
