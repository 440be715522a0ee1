// bench_colour.cpp — what turning tagged photos into sRGB costs a conversion, against leaving their colours as stored.
//
// Pictures: the 24 Kodak photos from the corpus (generated photos when it is absent) as JPEG files at
// quality 90, three times: untagged, tagged with an sRGB profile and with a Display P3 profile (the
// profiles of fixtures/colour). Each set is converted to JPEG with the colours turned (auto) and left
// as stored (keep), in turns in one run, the best of eleven each in processor time. Targets: untagged and sRGB-tagged sets cost nothing
// (the transform is skipped), the P3 set at most 1.15 times the time without the transform.
#include <QBuffer>
#include <QColorSpace>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

#include "benchsupport.h"
#include "conversion/runplan.h"
#include "imagefiles/codeclibrary.h"
#include "imagefiles/colourtransform.h"
#include "imagefiles/metadata.h"
#include "platform/files.h"

using namespace quirn;
using namespace quirn::bench;

namespace {

std::vector<QImage> photos()
{
    std::vector<QImage> images;
    const QDir kodak(corpusFolder() + QStringLiteral("/kodak"));
    for (const QString& name : kodak.entryList({QStringLiteral("kodim*.png")}, QDir::Files, QDir::Name))
        images.push_back(QImage(kodak.filePath(name)).convertToFormat(QImage::Format_RGB32));
    for (unsigned i = 0; images.empty() && i < 24; ++i)
        images.push_back(photoLike(768, 512, i));
    return images;
}

// A JPEG with `icc` in one APP2 segment right after its start.
QByteArray tagged(const QByteArray& jpeg, const QByteArray& icc)
{
    if (icc.isEmpty())
        return jpeg;
    const QByteArray payload = QByteArray("ICC_PROFILE\0\1\1", 14) + icc;
    const int length = int(payload.size()) + 2;
    return jpeg.left(2) + QByteArray("\xFF\xE2", 2) + char(length >> 8) + char(length & 255) + payload + jpeg.mid(2);
}

// The processor time of this process, in milliseconds, decoders' own threads included: a busy machine
// (the bench shares it) changes the wall clock far more than this.
double processMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The best of `rounds` runs with the colours kept and turned, taken in turns, in processor time.
std::pair<double, double> keptAndTurnedMs(ConversionJob& job, int rounds)
{
    std::vector<double> kept, turned;
    for (int i = 0; i <= rounds; ++i)
        for (const ColourMode mode : {ColourMode::Keep, ColourMode::Auto}) {
            job.settings.Colour = mode;
            const double start = processMs();
            runConversions(job, {});
            if (i > 0) // the first round warms the caches and the profile's transform
                (mode == ColourMode::Keep ? kept : turned).push_back(processMs() - start);
        }
    return {*std::min_element(kept.begin(), kept.end()), *std::min_element(turned.begin(), turned.end())};
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (!CodecLibrary::instance().load(QStringLiteral(QUIRN_BENCH_PROGRAM_DIR))) {
        std::printf("bench_colour: no codec library in %s\n", QUIRN_BENCH_PROGRAM_DIR);
        return 1;
    }
    const QString fixtures = QStringLiteral(QUIRN_BENCH_FIXTURES_DIR) + QStringLiteral("/colour/");
    const std::vector<QImage> images = photos();
    std::vector<QByteArray> jpegs;
    for (const QImage& image : images) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 90);
        jpegs.push_back(bytes);
    }
    std::printf("colour: %zu JPEG photos (%dx%d) to JPEG, one job, processor time, best of 11 in turns\n", jpegs.size(), images[0].width(),
                images[0].height());
    const struct {
        const char* name;
        QString profile;
        double target;
    } sets[] = {{"untagged", {}, 1.0}, {"sRGB-tagged", QStringLiteral("srgb.icc"), 1.0},
                {"Display P3", QStringLiteral("display-p3.icc"), 1.15}};
    for (const auto& set : sets) {
        QTemporaryDir in, out;
        QFile profile(fixtures + set.profile);
        const QByteArray icc = !set.profile.isEmpty() && profile.open(QIODevice::ReadOnly) ? profile.readAll() : QByteArray();
        if (!set.profile.isEmpty() && icc.isEmpty()) {
            std::printf("bench_colour: no %s in %s\n", qPrintable(set.profile), qPrintable(fixtures));
            return 1;
        }
        ConversionJob job;
        for (std::size_t i = 0; i < jpegs.size(); ++i) {
            const QString name = QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
            QFile file(in.filePath(name));
            if (!file.open(QIODevice::WriteOnly) || file.write(tagged(jpegs[i], icc)) < 0)
                return 1;
            job.entries.push_back({in.filePath(name), name});
        }
        job.settings.JpegTo = Target::Recompress;
        job.settings.Quality = 90;
        job.settings.SameFolder = false;
        job.settings.DestFolder = out.path();
        const auto [kept, turned] = keptAndTurnedMs(job, 11);
        std::printf("  %-12s colours kept %8.1f ms, turned into sRGB %8.1f ms: %.3fx (target at most %.2fx)\n", set.name, kept,
                    turned, turned / kept, set.target);
    }
    // HEIC photos with the Display P3 profile, as phones write them (heif-enc, when it is installed), to JPEG.
    QFile p3File(fixtures + QStringLiteral("display-p3.icc"));
    const QByteArray p3Icc = p3File.open(QIODevice::ReadOnly) ? p3File.readAll() : QByteArray();
    if (!QStandardPaths::findExecutable(QStringLiteral("heif-enc")).isEmpty() && !p3Icc.isEmpty()) {
        QTemporaryDir in, out;
        ConversionJob job;
        for (std::size_t i = 0; i < images.size(); ++i) {
            QImage image = images[i];
            image.setColorSpace(QColorSpace::fromIccProfile(p3Icc)); // the PNG carries it in iCCP
            const QString png = in.filePath(QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0')));
            const QString heic = in.filePath(QStringLiteral("p%1.heic").arg(i, 2, 10, QLatin1Char('0')));
            if (!image.save(png) || QProcess::execute(QStringLiteral("heif-enc"), {QStringLiteral("-q"), QStringLiteral("90"), png,
                                                                                 QStringLiteral("-o"), heic})
                                        != 0)
                return 1;
            job.entries.push_back({heic, QFileInfo(heic).fileName()});
        }
        job.settings.OtherTo = Target::Jpeg;
        job.settings.Quality = 90;
        job.settings.SameFolder = false;
        job.settings.DestFolder = out.path();
        const auto [kept, turned] = keptAndTurnedMs(job, 5);
        std::printf("  %-12s colours kept %8.1f ms, turned into sRGB %8.1f ms: %.3fx (target at most 1.15x; HEIC to JPEG, best of 5)\n",
                    "P3 HEIC", kept, turned, turned / kept);
    }
    // The transform alone, on a 24-megapixel picture in strips of 16 rows as the conversion hands them over.
    PictureMetadata p3;
    QFile profile(fixtures + QStringLiteral("display-p3.icc"));
    if (profile.open(QIODevice::ReadOnly))
        p3.icc = profile.readAll();
    if (const ColourPlan plan = colourPlanFor(p3); plan.transform) {
        QImage strip = photoLike(6000, 16, 1);
        const double ms = medianMs(5, [&] { // median of five
            for (int y = 0; y < 4000; y += 16)
                plan.transform->apply(strip, 16);
        });
        std::printf("  Display P3 transform alone: %.1f ms for 24 megapixels, %.0f megapixels/s\n", ms, 24000.0 / ms);
    }
    return 0;
}
