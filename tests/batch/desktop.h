// desktop.h — the whole program started on a temporary program folder, driven through its windows, and real picture files of every type.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QImageReader>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <cstdlib>

#include "../viewer/mainwindowsession.h"
#include "batch/batchwindow.h"
#include "batchcontrols.h"
#include "settingscontrols.h"
#include "batch/batchsettingsdialog.h"
#include "batch/conversionprogressdialog.h"
#include "effects/effects.h"
#include "platform/files.h"
#include "effectoptions/brightnessoptionsdialog.h"
#include "effectoptions/edgeoptionsdialog.h"
#include "effectoptions/mosaicoptionsdialog.h"
#include "pictures.h"

namespace quirn::test {

// Runs a step that may fail a check inside a helper, and ends the test function when it did.
#define STEP(...)                                                                                                  \
    do {                                                                                                           \
        __VA_ARGS__;                                                                                               \
        if (QTest::currentTestFailed())                                                                            \
            return;                                                                                                \
    } while (0)

// ---- Picture files ------------------------------------------------------------------------------

// Smooth gradients (a JPEG stays close to them) with two hard-edged blocks (the effects find edges);
// `seed` moves the blocks and their colours so that no two sources look alike.
inline QImage scenePicture(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            int r = x * 255 / std::max(1, width - 1), g = y * 255 / std::max(1, height - 1);
            int b = (x + y + seed * 9) * 255 / std::max(1, width + height - 2 + seed * 9);
            if (x >= width / 4 + seed % 5 && x < width / 2 + seed % 5 && y >= height / 4 && y < height / 2) {
                r = (seed * 71) & 255;
                g = (seed * 23 + 40) & 255;
                b = 200;
            }
            if (x >= width * 2 / 3 && y >= height * 2 / 3 - seed % 3)
                r = g = b = 30;
            row[x] = qRgb(r, g, b);
        }
    }
    return image;
}

// One real file of the type its ending names (bmp, jpg, gif, ico, png); `seed` varies the picture.
// GIF, ICO and PNG files have a fully transparent corner, which a conversion turns white.
inline bool makePicture(const QString& path, int width, int height, int seed)
{
    const QString type = path.right(3).toLower();
    const QImage scene = scenePicture(width, height, seed);
    auto cornerCut = [&](QImage image) {
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < height / 3; ++y)
            for (int x = 0; x < width / 3 - y; ++x)
                image.setPixel(x, y, qRgba(0, 0, 0, 0));
        return image;
    };
    if (type == QLatin1String("bmp"))
        return writeImage(scene, path, "BMP");
    if (type == QLatin1String("jpg"))
        return writeImage(scene, path, "JPG");
    if (type == QLatin1String("png"))
        return writeImage(cornerCut(scene), path, "PNG");
    if (type == QLatin1String("ico"))
        return writeImage(cornerCut(scene), path, "ICO");
    if (type == QLatin1String("gif")) {
        QImage indexed(width, height, QImage::Format_Indexed8);
        QList<QRgb> table;
        for (int i = 0; i < 256; ++i)
            table << qRgb(i, (255 - i + seed * 17) & 255, (i * 3 + seed) & 255);
        indexed.setColorTable(table);
        for (int y = 0; y < height; ++y) {
            uchar* row = indexed.scanLine(y);
            for (int x = 0; x < width; ++x)
                row[x] = uchar(x < width / 3 - y ? 255 : (x * 3 + y * 5 + seed) % 255);
        }
        return writeFile(path, gifBytes(indexed, 255));
    }
    return false;
}

// The source as a conversion should see it, decoded by Qt's own readers: transparent pixels on white.
inline QImage sourceOnWhite(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(false);
    const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
    QImage out(image.size(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(in[x]);
            auto over = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
            row[x] = qRgb(over(qRed(in[x])), over(qGreen(in[x])), over(qBlue(in[x])));
        }
    }
    return out;
}

// The named filter applied to a whole picture by calling the effect functions themselves.
inline QImage withEffect(const QImage& picture, Filter filter, const EffectOptions& o)
{
    Canvas canvas(picture.width(), picture.height(), RGB(255, 255, 255));
    canvas.setPicture(picture);
    const int w = picture.width(), h = picture.height();
    const Selection none = Selection::none();
    if (filter == Filter::Edge)
        EdgeDraw(canvas, none, o.EdgeLineColor, o.EdgeBackColor, o.EdgeThreshold);
    else if (filter == Filter::Emboss)
        EmbossDraw(canvas, 0, 0, w, h);
    else if (filter == Filter::Gray)
        GrayScaleBlt(canvas, 0, 0, w, h);
    else if (filter == Filter::Bright)
        BrightBlt(canvas, 0, 0, w, h, !o.BrightDarker, o.BrightAmount);
    else if (filter == Filter::Negative)
        invertColours(canvas, none);
    else if (filter == Filter::Mosaic)
        MosaicBlt(canvas, none, o.MosaicSize, o.MosaicStyle, false);
    else if (filter == Filter::Sepia)
        SepiaBlt(canvas, 0, 0, w, h);
    else if (filter == Filter::Cobalt)
        CobaltBlt(canvas, none, 0, 0, w, h);
    return canvas.constImage().convertToFormat(QImage::Format_RGB32);
}

// Empty when the output file decodes to `expected`: exactly for BMP and PNG, within JPEG's loss
// (mean channel difference) for JPEG; else what differs.
inline QString outputMismatch(const QString& output, const QImage& expected)
{
    QImageReader reader(output);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    const QImage got = reader.read().convertToFormat(QImage::Format_RGB32);
    if (got.isNull())
        return output + QStringLiteral(": not decodable (") + reader.errorString() + QLatin1Char(')');
    if (got.size() != expected.size())
        return QStringLiteral("%1: %2x%3, expected %4x%5").arg(output).arg(got.width()).arg(got.height())
            .arg(expected.width()).arg(expected.height());
    const bool lossy = output.endsWith(QLatin1String(".jpg"));
    if (lossy != (format == "jpeg"))
        return output + QStringLiteral(": holds ") + QString::fromLatin1(format);
    qint64 total = 0;
    for (int y = 0; y < got.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(got.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        for (int x = 0; x < got.width(); ++x) {
            const int d = std::abs(qRed(a[x]) - qRed(b[x])) + std::abs(qGreen(a[x]) - qGreen(b[x]))
                          + std::abs(qBlue(a[x]) - qBlue(b[x]));
            if (!lossy && d != 0)
                return QStringLiteral("%1: pixel (%2, %3) is %4, expected %5").arg(output).arg(x).arg(y)
                    .arg(a[x] & 0xFFFFFF, 6, 16, QLatin1Char('0')).arg(b[x] & 0xFFFFFF, 6, 16, QLatin1Char('0'));
            total += d;
        }
    }
    const double mean = double(total) / (3.0 * got.width() * got.height());
    if (lossy && mean > 8.0)
        return QStringLiteral("%1: mean difference %2 per channel").arg(output).arg(mean);
    return {};
}

inline QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// ---- The program, driven through its windows ----------------------------------------------------

struct Desktop {
    Desktop() { quietOffscreenWarnings(); }

    MainWindowSession session;

    // Starts the program and opens the batch window with the main window's "一括変換".
    void start()
    {
        QVERIFY(session.start());
        session.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(session.form));
        batchAction(session.form)->trigger();
        QVERIFY(!session.form->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(&batch()));
    }

    Application& forms() { return *session.forms; }
    BatchWindow& batch() { return *forms().batchWindow(); }
    BatchSettingsDialog& settings() { return *forms().batchSettingsDialog(); }
    ScriptedPrompts& prompts() { return session.env.prompts; }

    QStringList listed()
    {
        QStringList out;
        for (int i = 0; i < batch().entryCount(); ++i)
            out << batch().entryPath(i);
        return out;
    }

    // Files dragged from the shell and dropped on the list.
    void drop(const QStringList& paths)
    {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        mime.setUrls(urls);
        QWidget* target = fileList(batch())->viewport();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &dropped);
    }

    // "ファイルを追加", the file dialog answering `path`.
    void addFile(const QString& path)
    {
        prompts().answerFile(path);
        QTest::mouseClick(addFileButton(batch()), Qt::LeftButton);
    }

    // "設定" in the batch window's menu.
    void openSettings()
    {
        settingsAction(batch())->trigger();
        QVERIFY(settings().isVisible());
        QVERIFY(!batch().isEnabled());
    }
    // "閉じる" of the settings dialog; the batch window is usable again.
    void closeSettings()
    {
        QTest::mouseClick(closeButton(settings()), Qt::LeftButton);
        QVERIFY(!settings().isVisible());
        QVERIFY(batch().isEnabled());
    }
    static void choose(QComboBox* list, const QString& text)
    {
        const int index = list->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        list->setCurrentIndex(index);
    }
    // A left click; on an option button or check box, on its indicator, where a click takes.
    static void click(QAbstractButton* button)
    {
        QVERIFY(button->isEnabled());
        const bool wasChecked = button->isChecked();
        const bool indicator = qobject_cast<QRadioButton*>(button) || qobject_cast<QCheckBox*>(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, indicator ? QPoint(6, button->height() / 2) : QPoint());
        if (qobject_cast<QRadioButton*>(button))
            QVERIFY(button->isChecked());
        else if (indicator)
            QVERIFY(button->isChecked() != wasChecked);
    }
    void destination(const QString& folder)
    {
        click(chosenFolderButton(settings()));
        destinationFolderEdit(settings())->clear();
        QTest::keyClicks(destinationFolderEdit(settings()), folder);
    }

    // The filter and its options, set as a user does: the list, then "オプション" and the option
    // dialog's controls, then its OK. Returns the options the conversion must use.
    EffectOptions filterWith(Filter filter, int variant)
    {
        BatchSettingsDialog& s = settings();
        choose(filterList(s), filterName(filter));
        EffectOptions o; // the option dialogs' designed values
        if (filter == Filter::Mosaic) {
            click(optionsButton(s));
            MosaicOptionsDialog& d = *forms().mosaicOptionsDialog();
            [&] { QVERIFY(d.isVisible()); }();
            d.sizeSlider->setValue(3 + variant);
            click(d.styleButton(variant % 2 == 0 ? 2 : 3));
            click(d.okButton);
        } else if (filter == Filter::Edge) {
            click(optionsButton(s));
            EdgeOptionsDialog& d = *forms().edgeOptionsDialog();
            [&] { QVERIFY(d.isVisible()); }();
            d.thresholdSlider->setValue(200 + 50 * variant);
            prompts().answer(ColorValue(RGB(20, 0, 160)));
            sendMouse(d.lineColorSwatch, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(3, 3));
            sendMouse(d.lineColorSwatch, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(3, 3));
            click(d.okButton);
        } else if (filter == Filter::Bright) {
            click(optionsButton(s));
            BrightnessOptionsDialog& d = *forms().brightnessOptionsDialog();
            [&] { QVERIFY(d.isVisible()); }();
            d.amountSlider->setValue(60 + variant);
            click(d.darkerButton);
            click(d.okButton);
        }
        [&] { QVERIFY(s.isVisible() && s.isEnabled()); }();
        // What the dialogs must now hold, stated independently of how the program reads them.
        if (filter == Filter::Mosaic) {
            o.MosaicSize = 3 + variant;
            o.MosaicStyle = variant % 2 == 0 ? 2 : 3;
        } else if (filter == Filter::Edge) {
            o.EdgeThreshold = 200 + 50 * variant;
            o.EdgeLineColor = RGB(20, 0, 160);
        } else if (filter == Filter::Bright) {
            o.BrightAmount = 60 + variant;
            o.BrightDarker = true;
        }
        return o;
    }

    // "変換"; the run ends with its message (answered by the script) before this returns.
    void convert()
    {
        QVERIFY(convertButton(batch())->isEnabled());
        QTest::mouseClick(convertButton(batch()), Qt::LeftButton);
        QVERIFY(!forms().conversionProgressDialog()->isVisible());
        QVERIFY(batch().isVisible() && batch().isEnabled());
    }
};

} // namespace quirn::test
