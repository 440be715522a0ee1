// tst_savedialog.cpp — the save dialog: format controls, the naming rule, overwrite and failure handling, written files.
#include <QtTest>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>

#include "imagefiles/codeclibrary.h"
#include "imagefiles/jpegturn.h"
#include "imagefiles/picturefiles.h"
#include "platform/files.h"
#include "mainwindowsession.h"
#include "jxlreference.h"
#include "metadatafixtures.h"
#include "savedialogcontrols.h"
#include "testenv.h"
#include "viewer/mainwindow.h"
#include "viewer/savedialog.h"
#include "app/application.h"

using namespace quirn;
using namespace quirn::test;

// Registers PictureFormat with the meta-type system so it can serve as a QTest data column and be
// read back with QFETCH.
Q_DECLARE_METATYPE(quirn::PictureFormat)

namespace {

constexpr int kWidth = 61;  // odd widths exercise the BMP row padding
constexpr int kHeight = 37;
const QRect kBox(10, 5, 20, 12); // an "effect" drawn on the canvas after loading

// The canvas content the tests expect in a file: the pattern with the box filled, computed here.
QImage expectedPixels()
{
    // Fills the pixels of kBox with inclusive bounds, matching the left, top, right and bottom the
    // Fixture passes to fillBox. QRect's right() is 10 + 20 - 1 = 29 and its bottom() is 5 + 12 -
    // 1 = 16, so exactly 20 x 12 pixels turn green.
    QImage image = test::patternImage(kWidth, kHeight);
    for (int y = kBox.top(); y <= kBox.bottom(); ++y)
        for (int x = kBox.left(); x <= kBox.right(); ++x)
            image.setPixel(x, y, qRgb(10, 200, 30));
    return image;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // An unreadable or absent file yields an empty array, so comparing against expected bytes
    // fails instead of throwing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The marker byte of the first start-of-frame segment (0xC0 baseline, 0xC2 progressive); 0 if none.
int jpegFrameMarker(const QByteArray& data)
{
    // Walks the JPEG segments after the 0xFFD8 start marker. Each segment is 0xFF, a marker byte,
    // then a big-endian length that counts its own two bytes, so the next segment starts at i + 2
    // + length. For example, FF E0 00 10 at offset 2 moves i to 2 + 2 + 16 = 20.
    const auto* b = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype n = data.size();
    if (n < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return 0;
    qsizetype i = 2;
    // The loop needs four bytes (marker and length) before it reads a segment, and it gives 0 as
    // soon as a byte that should open a segment is not 0xFF.
    while (i + 4 <= n) {
        if (b[i] != 0xFF)
            return 0;
        const int marker = b[i + 1];
        // Start-of-frame markers span 0xC0 to 0xCF, except 0xC4 (Huffman tables), 0xC8 and 0xCC,
        // which share that range but are not frames.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return marker;
        i += 2 + ((b[i + 2] << 8) | b[i + 3]);
    }
    return 0;
}

QStringList folderEntries(const QString& folder)
{
    // Lists hidden and system entries too, sorted by name, so a leftover temporary or dot file
    // would change the result the tests compare.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A program with its windows, the main canvas holding a picture with an effect drawn on it.
struct Fixture {
    // Members initialise in declaration order: the program folder first, then the Application
    // built from its services, and only then the references into the Application's windows.
    test::ProgramFolder program;
    Application forms{program.services()};
    SaveDialog& dialog = *forms.saveDialog();
    MainWindow& main = *forms.mainWindow();
    ScriptedPrompts& prompts = program.prompts;

    Fixture()
    {
        // Gives the main canvas the pattern with the green box drawn over it, sizes the view to
        // it, shows the main window and opens the dialog. Each test therefore starts with the
        // dialog open and the main window disabled.
        Canvas& canvas = main.picture();
        canvas.setAutoSize(true);
        canvas.setPicture(test::patternImage(kWidth, kHeight));
        canvas.fillBox(kBox.left(), kBox.top(), kBox.right(), kBox.bottom(), RGB(10, 200, 30));
        pictureView(&main)->syncSize();
        main.show();
        dialog.openFromMainWindow();
    }
    QString path(const QString& name) const { return program.path(name); }
    // Presses "保存" with the name the file dialog returns.
    void save(const QString& name)
    {
        // The file name is queued before the click because pressing 保存 asks the scripted prompts
        // for the file dialog's answer during the click itself.
        prompts.answerFile(name);
        saveButton(dialog)->click();
    }
    // Open means the dialog is shown and the main window is disabled. Closed also requires the
    // main window to be visible and enabled again.
    bool isOpen() const { return dialog.isVisible() && !main.isEnabled(); }
    bool isClosed() const { return dialog.isHidden() && main.isEnabled() && main.isVisible(); }
    QStringList errorBoxes() const
    {
        // Only warning messages titled エラー count, so questions and file dialogs in the records are
        // ignored.
        QStringList texts;
        for (const auto& r : prompts.records())
            if (r.kind == ScriptedPrompts::Kind::Message && r.title == QStringLiteral("エラー") && r.icon == Icon::Warning)
                texts << r.text;
        return texts;
    }
};

} // namespace

class TestSaveDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The codec library must load from the built program folder. A failure in initTestCase
        // stops every test in the class.
        QVERIFY(CodecLibrary::instance().load(test::buildProgramFolder()));
    }

    // A JPEG whose only edits since it was opened are turns and mirrors is saved as JPEG by moving its
    // coded blocks: exactly the bytes of that turn, its markers kept. Any other edit, or a turn undone,
    // saves as before; a picture not whole in blocks asks whether to trim its edge blocks.
    void jpegTurnsSavedWithoutLoss_data()
    {
        // The file's orientation tag, the edits made after opening and the scripted answer decide
        // whether the save moves blocks. For instance, orientation 6 with "rotateLeft" turns the
        // picture back to the stored one, so it is re-encoded (moved 0) and the lossless label
        // stays hidden.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("fileOrientation");
        QTest::addColumn<QStringList>("edits"); // the main window's actions, by name
        QTest::addColumn<QString>("answer");    // to the question about the edge blocks; empty: none asked
        QTest::addColumn<int>("moved");         // the turn saved without loss; 0 re-encoded, -1 nothing saved
        QTest::addColumn<bool>("labelShown");   // the dialog says the save loses nothing
        const QSize whole(64, 48), partial(40, 24);
        QTest::newRow("sideways photo, no edit") << whole << 6 << QStringList{} << "" << 6 << true;
        QTest::newRow("turned right, mirrored") << whole << 1 << QStringList{"rotateRight", "flipHorizontal"} << "" << 5 << true;
        QTest::newRow("sideways, turned back") << whole << 6 << QStringList{"rotateLeft"} << "" << 0 << false;
        QTest::newRow("turned, undone") << whole << 1 << QStringList{"rotateRight", "undo"} << "" << 0 << false;
        QTest::newRow("turned, then an effect") << whole << 1 << QStringList{"rotateRight", "hant"} << "" << 0 << false;
        QTest::newRow("not whole in blocks, trimmed") << partial << 1 << QStringList{"rotateRight"} << "yes" << 6 << false;
        QTest::newRow("not whole in blocks, re-encoded") << partial << 1 << QStringList{"rotateRight"} << "no" << 0 << false;
        QTest::newRow("not whole in blocks, cancelled") << partial << 1 << QStringList{"rotateRight"} << "cancel" << -1 << false;
    }
    void jpegTurnsSavedWithoutLoss()
    {
        QFETCH(QSize, size);
        QFETCH(int, fileOrientation);
        QFETCH(QStringList, edits);
        QFETCH(QString, answer);
        QFETCH(int, moved);
        QFETCH(bool, labelShown);
        Fixture f;
        // Closes the dialog the Fixture opened, so the main window can open the JPEG and take the
        // edits.
        cancelButton(f.dialog)->click();
        QImage picture(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                picture.setPixel(x, y, qRgb(x * 5 % 256, y * 9 % 256, (x * y) % 256));
        // The orientation is written into an Exif block of the source file. The re-encoded case
        // later checks that no Exif block survives.
        const QByteArray jpeg = test::jpegWithMetadata(picture, test::exifBlock(fileOrientation, {}), {});
        const QString source = f.path("photo.jpg");
        QVERIFY(test::writeFile(source, jpeg));
        f.main.openPicture(source);
        for (const QString& edit : edits)
            childNamed<QAction>(&f.main, edit.toLatin1().constData())->trigger();
        f.dialog.openFromMainWindow();
        jpegButton(f.dialog)->click();
        // The label that promises a lossless save and the quality slider take turns: exactly one
        // of them shows for JPEG.
        QCOMPARE(losslessLabel(f.dialog)->isVisible(), labelShown);
        QCOMPARE(qualitySlider(f.dialog)->isVisible(), !labelShown);

        const QString target = f.path("saved.jpg");
        f.prompts.answerFile(target);
        if (!answer.isEmpty())
            f.prompts.answer(answer == "yes" ? Answer::Yes : answer == "no" ? Answer::No : Answer::Cancel);
        saveButton(f.dialog)->click();
        QVERIFY2(f.prompts.unexpected().isEmpty(), qPrintable(f.prompts.unexpected().join('\n')));
        // exhausted() confirms every queued answer was consumed, so a question that was scripted
        // but not asked fails the row.
        QVERIFY(f.prompts.exhausted());
        const QStringList messages = f.prompts.messages();
        const bool asked = std::any_of(messages.begin(), messages.end(),
                                       [](const QString& m) { return m.contains("JPEGのブロック"); });
        QCOMPARE(asked, !answer.isEmpty());
        // Cancelling the edge-block question writes no file and leaves the dialog open with the
        // main window disabled.
        if (moved < 0) {
            QVERIFY(!QFile::exists(target));
            QVERIFY(f.isOpen());
            return;
        }
        QVERIFY(f.isClosed());
        const QByteArray saved = test::fileContents(target);
        if (moved > 0) {
            // The expected bytes come from the same lossless turn applied to the source: Trim when
            // the user said yes, Refuse otherwise. For a picture whole in blocks, Refuse has
            // nothing to trim.
            const std::optional<TurnedJpeg> expected =
                turnJpegLosslessly(jpeg, moved, answer == "yes" ? PartialBlocks::Trim : PartialBlocks::Refuse);
            QVERIFY(expected);
            QCOMPARE(saved, expected->bytes);
        } else {
            // Encoded from the picture shown: its size, and none of the source's markers.
            QImage back;
            QVERIFY(back.loadFromData(saved, "JPG"));
            QCOMPARE(back.size(), f.main.picture().constImage().size());
            // A re-encoded file is built from the pixels shown, so the source's Exif block must
            // not appear in it.
            QVERIFY(!saved.contains(QByteArray("Exif\0\0", 6)));
        }
    }

    // Every writer choice of the format table has its control, with its row's range, shown with its own
    // format only and bound to its own member of the options.
    void writerChoices_data()
    {
        QTest::addColumn<int>("index");
        // One row per entry of the format table, named by the entry's flag.
        const std::vector<FormatOption> options = formatOptions();
        for (std::size_t i = 0; i < options.size(); ++i)
            QTest::newRow(qPrintable(options[i].flag)) << int(i);
    }
    void writerChoices()
    {
        QFETCH(int, index);
        const FormatOption option = formatOptions()[std::size_t(index)];
        Fixture f;
        const SaveOptions before = f.dialog.saveOptions();
        SaveOptions changed = before;
        QWidget* control = nullptr;
        // An entry holds either a pointer to a bool member (onOff) or a pointer to an int member
        // (number) of SaveOptions::Choices. The matching widget is looked up by key + "Box".
        if (option.onOff) {
            auto* box = f.dialog.findChild<QCheckBox*>(option.key + QStringLiteral("Box"));
            QVERIFY(box);
            box->setChecked(!box->isChecked());
            // The expected options flip the same bool the check box was toggled for, so the later
            // comparison proves the box is bound to that member.
            changed.Choices.*option.onOff = !(before.Choices.*option.onOff);
            control = box;
        } else {
            auto* box = f.dialog.findChild<QSpinBox*>(option.key + QStringLiteral("Box"));
            QVERIFY(box);
            QCOMPARE(box->minimum(), option.minimum);
            QCOMPARE(box->maximum(), option.maximum);
            // Moves the spin box to the opposite end of its range from the current value. If the
            // range is 1 to 100 and the value is 80, the new value is 1.
            const int other = before.Choices.*option.number == option.minimum ? option.maximum : option.minimum;
            box->setValue(other);
            changed.Choices.*option.number = other;
            // Values one below the minimum and one above the maximum must each be rejected by
            // setSaveOptions.
            for (const int outside : {option.minimum - 1, option.maximum + 1}) {
                SaveOptions refused = changed;
                refused.Choices.*option.number = outside;
                QVERIFY(!f.dialog.setSaveOptions(refused));
            }
            control = box;
        }
        // The dialog's options must now differ from the start in exactly that one member, and
        // restoring the saved options must succeed and read back unchanged.
        QCOMPARE(f.dialog.saveOptions(), changed);
        QVERIFY(f.dialog.setSaveOptions(before));
        QCOMPARE(f.dialog.saveOptions(), before);

        // The control must be visible for a format exactly when that format's own table row lists
        // an option with the same key.
        for (const PictureFormat format : saveFormats()) {
            const std::vector<FormatOption>& own = formatRow(format).options;
            const bool its = std::any_of(own.begin(), own.end(), [&option](const FormatOption& o) { return o.key == option.key; });
            f.dialog.setFormatButton(format, true);
            QCOMPARE(control->isVisible(), its);
        }
    }

    void formatControls_data()
    {
        QTest::addColumn<PictureFormat>("format");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("caption"); // empty: the options caption hidden
        QTest::addColumn<bool>("quality");    // the quality slider and the progressive box shown
        QTest::addColumn<bool>("pngModes");   // the three PNG mode buttons shown
        // Each row gives the file filter, the extension, the options caption (empty means hidden)
        // and which groups of controls must show.
        QTest::newRow("BMP") << PictureFormat::Bmp << "BitMap|*.bmp" << ".bmp" << "" << false << false;
        QTest::newRow("JPEG") << PictureFormat::Jpeg << "JPEG|*.jpg" << ".jpg" << "画質：80" << true << false;
        QTest::newRow("PNG") << PictureFormat::Png << "PNG|*.png" << ".png" << "圧縮方法" << false << true;
        QTest::newRow("WebP") << PictureFormat::WebP << "WebP|*.webp" << ".webp" << "画質：80" << true << false;
        QTest::newRow("AVIF") << PictureFormat::Avif << "AVIF|*.avif" << ".avif" << "画質：80" << true << false;
        QTest::newRow("JPEG XL") << PictureFormat::Jxl << "JPEG XL|*.jxl" << ".jxl" << "画質：80" << true << false;
    }
    void formatControls()
    {
        QFETCH(PictureFormat, format);
        QFETCH(QString, filter);
        QFETCH(QString, ext);
        QFETCH(QString, caption);
        QFETCH(bool, quality);
        QFETCH(bool, pngModes);
        Fixture f;
        // Leave the default first so every row's handler really runs.
        pngButton(f.dialog)->click();
        // The last click selects the row's format, so the checks below see the controls that
        // format's handler leaves.
        jpegButton(f.dialog)->click();
        formatButton(f.dialog, format)->click();
        QCOMPARE(f.dialog.fileFilter(), filter);
        QCOMPARE(f.dialog.extension(), ext);
        QCOMPARE(optionsCaption(f.dialog)->isVisible(), !caption.isEmpty());
        if (!caption.isEmpty())
            QCOMPARE(optionsCaption(f.dialog)->text(), caption);
        QCOMPARE(qualitySlider(f.dialog)->isVisible(), quality);
        // Beside the caption, each lossy format's own switch.
        QCOMPARE(progressiveBox(f.dialog)->isVisible(), format == PictureFormat::Jpeg);
        QCOMPARE(webpLosslessBox(f.dialog)->isVisible(), format == PictureFormat::WebP);
        QCOMPARE(avifSpeedBox(f.dialog)->isVisible(), format == PictureFormat::Avif);
        QCOMPARE(jxlLosslessBox(f.dialog)->isVisible(), format == PictureFormat::Jxl);
        QCOMPARE(jxlEffortBox(f.dialog)->isVisible(), format == PictureFormat::Jxl);
        for (QRadioButton* mode : pngModeButtons(f.dialog))
            QCOMPARE(mode->isVisible(), pngModes);
        // The format read back from the options follows the button pressed.
        QCOMPARE(f.dialog.saveOptions().Format, format);
    }

    void freshDialogDefaults()
    {
        // Built without the Fixture, so the dialog has never been opened and shows only its
        // construction-time state.
        test::ProgramFolder program;
        Application forms(program.services());
        SaveDialog& dialog = *forms.saveDialog();
        // Default-constructed SaveOptions must equal what a fresh dialog reports, which goes with
        // BMP's extension and filter.
        QCOMPARE(dialog.saveOptions(), SaveOptions{});
        QCOMPARE(dialog.extension(), QStringLiteral(".bmp"));
        QCOMPARE(dialog.fileFilter(), QStringLiteral("BitMap|*.bmp"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("保存"));
        // The button at index 0, 標準, is the default although it sits in the middle; indices do not
        // follow screen order.
        QVERIFY(pngModeButtons(dialog)[0]->isChecked());
        // The options row reads 速度重視, 標準, 圧縮率重視 from left to right, where the scroll bar is.
        QCOMPARE(pngModeButtons(dialog)[1]->text(), QStringLiteral("速度重視"));
        QCOMPARE(pngModeButtons(dialog)[0]->text(), QStringLiteral("標準"));
        QCOMPARE(pngModeButtons(dialog)[2]->text(), QStringLiteral("圧縮率重視"));
        // Screen order is index 1, then 0, then 2, and the PNG mode row overlaps the quality
        // slider's place, since only one of the two shows at a time.
        QVERIFY(pngModeButtons(dialog)[1]->x() < pngModeButtons(dialog)[0]->x());
        QVERIFY(pngModeButtons(dialog)[0]->x() < pngModeButtons(dialog)[2]->x());
        QVERIFY(pngModeButtons(dialog)[0]->geometry().intersects(qualitySlider(dialog)->geometry()));
    }

    // Restoring settings (as the settings file does) must run the same reactions as the user's clicks.
    void restoringOptionsRunsHandlers_data()
    {
        QTest::addColumn<PictureFormat>("format");
        QTest::addColumn<int>("quality");
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<int>("pngLevel");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("caption");
        // Columns follow the SaveOptions aggregate order: format, quality, progressive flag, PNG
        // level. The BMP row still carries a quality and a progressive flag that are never shown.
        QTest::newRow("JPEG 37 progressive") << PictureFormat::Jpeg << 37 << true << 1 << ".jpg" << "画質：37";
        QTest::newRow("PNG ratio first") << PictureFormat::Png << 12 << false << 2 << ".png" << "圧縮方法";
        QTest::newRow("BMP") << PictureFormat::Bmp << 100 << true << 1 << ".bmp" << "";
    }
    void restoringOptionsRunsHandlers()
    {
        QFETCH(PictureFormat, format);
        QFETCH(int, quality);
        QFETCH(bool, progressive);
        QFETCH(int, pngLevel);
        QFETCH(QString, ext);
        QFETCH(QString, caption);
        Fixture f;
        // Starting from PNG makes setSaveOptions actually switch the format, so its handlers have
        // to run for the extension and caption to match.
        pngButton(f.dialog)->click(); // start away from the defaults
        const SaveOptions options{format, quality, progressive, pngLevel};
        QVERIFY(f.dialog.setSaveOptions(options));
        QCOMPARE(f.dialog.saveOptions(), options);
        QCOMPARE(f.dialog.extension(), ext);
        QCOMPARE(f.dialog.pngLevel(), pngLevel);
        // pngLevel is used directly as the index into the mode buttons, so level 2 checks the
        // button at index 2.
        QVERIFY(pngModeButtons(f.dialog)[std::size_t(pngLevel)]->isChecked());
        QCOMPARE(optionsCaption(f.dialog)->isVisible(), !caption.isEmpty());
        if (!caption.isEmpty())
            QCOMPARE(optionsCaption(f.dialog)->text(), caption);
        QCOMPARE(qualitySlider(f.dialog)->isVisible(), format == PictureFormat::Jpeg);
    }

    void outOfRangeOptionsChangeNothing_data()
    {
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("pngLevel");
        // Quality must stay within 1 to 100 and the PNG level within 0 to 2. Each row breaks
        // exactly one of the two.
        QTest::newRow("quality 0") << 0 << 1;
        QTest::newRow("quality 101") << 101 << 1;
        QTest::newRow("level 3") << 50 << 3;
        QTest::newRow("level -1") << 50 << -1;
    }
    void outOfRangeOptionsChangeNothing()
    {
        QFETCH(int, quality);
        QFETCH(int, pngLevel);
        Fixture f;
        const SaveOptions before = f.dialog.saveOptions();
        // A refused set applies nothing, not even the PNG format it names: the extension stays
        // .bmp.
        QVERIFY(!f.dialog.setSaveOptions({PictureFormat::Png, quality, true, pngLevel}));
        QCOMPARE(f.dialog.saveOptions(), before);
        QCOMPARE(f.dialog.extension(), QStringLiteral(".bmp"));
    }

    // The settings file sets the three format buttons one after the other from their stored flags.
    void formatButtonsFromFlags_data()
    {
        QTest::addColumn<bool>("bmp");
        QTest::addColumn<bool>("jpeg");
        QTest::addColumn<bool>("png");
        QTest::addColumn<PictureFormat>("format");
        QTest::addColumn<QString>("ext");
        QTest::newRow("JPEG") << false << true << false << PictureFormat::Jpeg << ".jpg";
        QTest::newRow("PNG") << false << false << true << PictureFormat::Png << ".png";
        QTest::newRow("BMP") << true << false << false << PictureFormat::Bmp << ".bmp";
    }
    void formatButtonsFromFlags()
    {
        QFETCH(bool, bmp);
        QFETCH(bool, jpeg);
        QFETCH(bool, png);
        QFETCH(PictureFormat, format);
        QFETCH(QString, ext);
        Fixture f;
        // Starting from PNG, the three buttons are set in a fixed order from their flags. Exactly
        // one flag is true per row, and that format must end up chosen with exactly one button
        // checked.
        pngButton(f.dialog)->click();
        f.dialog.setFormatButton(PictureFormat::Bmp, bmp);
        f.dialog.setFormatButton(PictureFormat::Jpeg, jpeg);
        f.dialog.setFormatButton(PictureFormat::Png, png);
        QCOMPARE(f.dialog.saveOptions().Format, format);
        QCOMPARE(f.dialog.extension(), ext);
        // The int() makes the sum an int, so QCOMPARE compares it with the literal 1 of the same
        // type.
        QCOMPARE(int(bmpButton(f.dialog)->isChecked()) + jpegButton(f.dialog)->isChecked()
                     + pngButton(f.dialog)->isChecked(),
                 1);
    }

    void jpegPngJpegKeepsQuality()
    {
        Fixture f;
        jpegButton(f.dialog)->click();
        qualitySlider(f.dialog)->triggerAction(QAbstractSlider::SliderPageStepSub); // 80 - 10
        // One page step of 10 and one single step of 1 take the default 80 to 69.
        qualitySlider(f.dialog)->triggerAction(QAbstractSlider::SliderSingleStepSub);
        QCOMPARE(optionsCaption(f.dialog)->text(), QStringLiteral("画質：69"));
        // Switching to PNG replaces the caption, and switching back must restore the quality kept
        // from before, not the default.
        pngButton(f.dialog)->click();
        QCOMPARE(optionsCaption(f.dialog)->text(), QStringLiteral("圧縮方法"));
        jpegButton(f.dialog)->click();
        QCOMPARE(optionsCaption(f.dialog)->text(), QStringLiteral("画質：69"));
        QCOMPARE(f.dialog.saveOptions().Quality, 69);
    }

    void qualityEnds_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("value");
        // The slider's range ends are 1 and 100, and the caption shows the value.
        QTest::newRow("minimum") << int(QAbstractSlider::SliderToMinimum) << 1;
        QTest::newRow("maximum") << int(QAbstractSlider::SliderToMaximum) << 100;
    }
    void qualityEnds()
    {
        QFETCH(int, action);
        QFETCH(int, value);
        Fixture f;
        jpegButton(f.dialog)->click();
        qualitySlider(f.dialog)->triggerAction(QAbstractSlider::SliderAction(action));
        QCOMPARE(qualitySlider(f.dialog)->value(), value);
        QCOMPARE(optionsCaption(f.dialog)->text(), QStringLiteral("画質：%1").arg(value));
        // Pressing on at the end stays there.
        qualitySlider(f.dialog)->triggerAction(QAbstractSlider::SliderAction(action));
        // The options keep the end value after a second press past it.
        QCOMPARE(f.dialog.saveOptions().Quality, value);
    }

    void pngLevelIsLastClicked()
    {
        Fixture f;
        pngButton(f.dialog)->click();
        // The last clicked mode wins, and the buttons are exclusive, so the earlier choice is
        // unchecked.
        pngModeButtons(f.dialog)[2]->click();
        QCOMPARE(f.dialog.pngLevel(), 2);
        pngModeButtons(f.dialog)[1]->click();
        QCOMPARE(f.dialog.pngLevel(), 1);
        QVERIFY(!pngModeButtons(f.dialog)[2]->isChecked());
        bmpButton(f.dialog)->click(); // a format change leaves the mode alone
        QCOMPARE(f.dialog.saveOptions().PngLevel, 1);
    }

    void openingDisablesMainWindowAndStaysOnTop()
    {
        Fixture f;
        QVERIFY(f.isOpen());
        // While open, the dialog stays on top and has no minimise or maximise buttons.
        QVERIFY(f.dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!f.dialog.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!f.dialog.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    }

    void closingActsAsCancel_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("close box") << true;
        QTest::newRow("キャンセル") << false;
    }
    void closingActsAsCancel()
    {
        QFETCH(bool, closeBox);
        Fixture f;
        jpegButton(f.dialog)->click();
        QVERIFY(f.dialog.setQuality(44));
        progressiveBox(f.dialog)->click();
        const SaveOptions before = f.dialog.saveOptions();
        // Hiding the main window first lets isClosed() prove that closing the dialog shows the
        // main window again.
        f.main.hide();
        if (closeBox)
            f.dialog.close();
        else
            cancelButton(f.dialog)->click();
        QVERIFY(f.isClosed());
        // Closing drops the stay-on-top flag, asks nothing and keeps the options. Reopening shows
        // the kept quality 44 in the caption and on the slider.
        QVERIFY(!f.dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(f.prompts.records().empty());
        f.dialog.openFromMainWindow();
        QVERIFY(f.isOpen());
        QCOMPARE(f.dialog.saveOptions(), before);
        QCOMPARE(optionsCaption(f.dialog)->text(), QStringLiteral("画質：44"));
        QVERIFY(qualitySlider(f.dialog)->isVisible());
    }

    void fileDialogCancelWritesNothing()
    {
        Fixture f;
        pngButton(f.dialog)->click();
        // Cancelling the file dialog leaves exactly one record, the file dialog's request. Its
        // filter follows the chosen format, and its initial path is empty on the first save.
        f.prompts.answer(ScriptedPrompts::Cancel{});
        saveButton(f.dialog)->click();
        QCOMPARE(f.prompts.records().size(), size_t(1));
        const FileDialogRequest& request = f.prompts.records()[0].request;
        QCOMPARE(request.title, QStringLiteral("画像の保存"));
        QCOMPARE(request.filter, QStringLiteral("PNG|*.png"));
        QVERIFY(request.initialPath.isEmpty());
        QVERIFY(f.isOpen());
        // Nothing is written: the program folder still holds only the codec library.
        QCOMPARE(folderEntries(f.program.dir.path()), QStringList{CodecLibrary::fileName()});
    }

    // The name the file gets, and the name the file dialog offers next time.
    void extensionRule_data()
    {
        QTest::addColumn<PictureFormat>("format");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        // Each typed name gives the saved name for BMP, JPEG and PNG. A missing or foreign
        // extension is replaced, so "photo.JPG" saved as PNG becomes "photo.png".
        const struct {
            const char* typed;
            const char* bmp;
            const char* jpeg;
            const char* png;
        } names[] = {
            {"photo", "photo.bmp", "photo.jpg", "photo.png"},
            {"photo.png", "photo.bmp", "photo.jpg", "photo.png"},
            {"photo.JPG", "photo.bmp", "photo.jpg", "photo.png"},
            // A longer picture extension stays for its own format and is replaced for another.
            {"photo.jpeg", "photo.bmp", "photo.jpeg", "photo.png"},
            {"photo.tiff", "photo.bmp", "photo.jpg", "photo.png"},
            {"a", "a.bmp", "a.jpg", "a.png"},
            {"x.bmp", "x.bmp", "x.jpg", "x.png"},
        };
        // Three rows per typed name, one per format, named after the typed text.
        for (const auto& n : names) {
            QTest::addRow("%s as BMP", n.typed) << PictureFormat::Bmp << n.typed << n.bmp;
            QTest::addRow("%s as JPEG", n.typed) << PictureFormat::Jpeg << n.typed << n.jpeg;
            QTest::addRow("%s as PNG", n.typed) << PictureFormat::Png << n.typed << n.png;
        }
        QTest::newRow("photo as WebP") << PictureFormat::WebP << "photo" << "photo.webp";
        QTest::newRow("photo.png as WebP") << PictureFormat::WebP << "photo.png" << "photo.webp";
        // A typed extension that already fits the format keeps its own case: "photo.WEBP" stays as
        // typed for WebP.
        QTest::newRow("photo.WEBP as WebP") << PictureFormat::WebP << "photo.WEBP" << "photo.WEBP";
        QTest::newRow("photo.webp as AVIF") << PictureFormat::Avif << "photo.webp" << "photo.avif";
        QTest::newRow("photo.jpg as JPEG XL") << PictureFormat::Jxl << "photo.jpg" << "photo.jxl";
        QTest::newRow("photo.jxl as PNG") << PictureFormat::Png << "photo.jxl" << "photo.png";
        QTest::newRow("photo.avif as JPEG") << PictureFormat::Jpeg << "photo.avif" << "photo.jpg";
    }
    void extensionRule()
    {
        QFETCH(PictureFormat, format);
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        Fixture f;
        f.dialog.setFormatButton(format, true);
        f.save(f.path(typed));
        QVERIFY2(f.prompts.unexpected().isEmpty(), qPrintable(f.prompts.unexpected().join('\n')));
        QVERIFY2(f.errorBoxes().isEmpty(), qPrintable(f.errorBoxes().join('\n')));
        QVERIFY(fileExists(f.path(saved)));
        QVERIFY(f.isClosed());
        // Exactly two entries in the folder: the codec library and the saved picture, with no
        // temporary file left behind.
        QCOMPARE(folderEntries(f.program.dir.path()).size(), 2); // the codec library and the picture

        f.dialog.openFromMainWindow();
        f.prompts.answer(ScriptedPrompts::Cancel{});
        saveButton(f.dialog)->click();
        // The next file dialog offers the name actually written, extension included, as its
        // initial path.
        QCOMPARE(f.prompts.records().back().request.initialPath, f.path(saved));
    }

    // The question guards every file already there, a hidden one (a name starting with a dot)
    // included; an absent target is written without asking.
    void overwriteQuestion_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("yes");
        QTest::newRow("absent") << "old" << false << true;
        QTest::newRow("present, No") << "old" << true << false;
        QTest::newRow("present, Yes") << "old" << true << true;
        QTest::newRow("present and hidden, No") << ".old" << true << false;
        QTest::newRow("present and hidden, Yes") << ".old" << true << true;
    }
    void overwriteQuestion()
    {
        QFETCH(QString, name);
        QFETCH(bool, present);
        QFETCH(bool, yes);
        Fixture f;
        // The default format is BMP, so the target carries .bmp and the typed name needs no
        // change.
        const QString target = f.path(name + QStringLiteral(".bmp"));
        const QByteArray old("not the picture");
        if (present)
            QVERIFY(test::writeFile(target, old));
        QVERIFY(f.dialog.setQuality(33)); // hidden settings must survive too
        f.dialog.setProgressive(true);
        QVERIFY(f.dialog.selectPngLevel(2));
        const SaveOptions before = f.dialog.saveOptions();

        f.prompts.answerFile(target);
        // The Yes or No is queued only when the file exists, so an unexpected question on an
        // absent target would find no answer.
        if (present)
            f.prompts.answer(yes ? Answer::Yes : Answer::No);
        saveButton(f.dialog)->click();
        QVERIFY(f.prompts.exhausted());
        QVERIFY2(f.prompts.unexpected().isEmpty(), qPrintable(f.prompts.unexpected().join('\n')));
        if (present) {
            const auto& question = f.prompts.records().back();
            QCOMPARE(question.kind, ScriptedPrompts::Kind::Message);
            // The question names the full target path and is a Yes/No question box titled 確認.
            QCOMPARE(question.text, QStringLiteral("「%1」は既に存在します。上書きしますか？").arg(target));
            QCOMPARE(question.title, QStringLiteral("確認"));
            QCOMPARE(question.icon, Icon::Question);
            QCOMPARE(question.buttons, Buttons::YesNo);
        } else {
            // For an absent target, the last prompt is the file dialog itself, so no question was
            // asked.
            QCOMPARE(f.prompts.records().back().kind, ScriptedPrompts::Kind::SaveFile);
        }
        // Overwriting or refusing must not disturb the options, including the quality, progressive
        // flag and PNG level of formats not shown.
        QCOMPARE(f.dialog.saveOptions(), before);
        if (yes) {
            QVERIFY(f.isClosed());
            // After Yes, the BMP holds exactly the canvas pixels once converted to 32-bit RGB.
            QCOMPARE(QImage(target, "BMP").convertToFormat(QImage::Format_RGB32), expectedPixels());
        } else {
            QVERIFY(f.isOpen());
            // After No, the old bytes stay as they were and the dialog stays open on BMP.
            QCOMPARE(readAll(target), old);
            QCOMPARE(f.dialog.extension(), QStringLiteral(".bmp"));
        }
        // Either way the folder holds only the codec library and the target.
        QCOMPARE(folderEntries(f.program.dir.path()).size(), 2);
    }

    // BMP and all three PNG modes hold exactly the canvas's pixels, the drawn effect included.
    // WebP lossless gives the canvas back exactly, lossy WebP and AVIF within their loss; read back
    // by the loader the main window opens them with.
    void webpAndAvifSaved_data()
    {
        QTest::addColumn<PictureFormat>("format");
        QTest::addColumn<bool>("lossless");
        QTest::addColumn<QString>("name");
        QTest::newRow("WebP lossless") << PictureFormat::WebP << true << "out.webp";
        QTest::newRow("WebP") << PictureFormat::WebP << false << "out.webp";
        QTest::newRow("AVIF") << PictureFormat::Avif << false << "out.avif";
        QTest::newRow("JPEG XL lossless") << PictureFormat::Jxl << true << "out.jxl";
        QTest::newRow("JPEG XL") << PictureFormat::Jxl << false << "out.jxl";
    }
    void webpAndAvifSaved()
    {
        QFETCH(PictureFormat, format);
        QFETCH(bool, lossless);
        QFETCH(QString, name);
        Fixture f;
        f.dialog.setFormatButton(format, true);
        (format == PictureFormat::Jxl ? jxlLosslessBox(f.dialog) : webpLosslessBox(f.dialog))->setChecked(lossless);
        // The effort and quality are set whatever the format, and are read only by the formats
        // that use them.
        jxlEffortBox(f.dialog)->setValue(3);
        qualitySlider(f.dialog)->setValue(95);
        // The name has no extension, and the dialog adds the one of the chosen format.
        f.save(f.path(QStringLiteral("out")));
        QVERIFY2(f.errorBoxes().isEmpty(), qPrintable(f.errorBoxes().join('\n')));
        QVERIFY(f.isClosed());
        // LoadPicture is the reader the main window opens files with, so the check covers a round
        // trip through the program's own loader.
        const std::optional<QImage> back = LoadPicture(f.path(name));
        QVERIFY(back);
        QCOMPARE(back->size(), QSize(kWidth, kHeight));
        if (format == PictureFormat::Jxl) {
            // libjxl's own decoder reads what the loader read.
            const test::JxlReference reference = test::decodeJxlReference(readAll(f.path(name)));
            // For JPEG XL, the reference decoder must agree pixel for pixel with the program's
            // loader.
            QVERIFY(reference.ok);
            QCOMPARE(reference.image.convertToFormat(QImage::Format_RGB32), back->convertToFormat(QImage::Format_RGB32));
        }
        if (lossless) {
            QCOMPARE(back->convertToFormat(QImage::Format_RGB32), expectedPixels());
            return;
        }
        // The green box drawn on the canvas survives lossy coding: its middle is still green.
        const QRgb middle = back->pixel(kBox.center());
        // Lossy rows only require the middle of the green box to remain clearly green: green above
        // 150, red and blue below 80.
        QVERIFY2(qGreen(middle) > 150 && qRed(middle) < 80 && qBlue(middle) < 80, qPrintable(QString::number(middle, 16)));
    }

    void savedPixelsMatchCanvas_data()
    {
        QTest::addColumn<PictureFormat>("format");
        QTest::addColumn<int>("pngLevel");
        // The PNG rows map levels 0, 1 and 2 to 標準, 速度重視 and 圧縮率重視, as on the buttons.
        QTest::newRow("BMP") << PictureFormat::Bmp << 0;
        QTest::newRow("PNG 標準") << PictureFormat::Png << 0;
        QTest::newRow("PNG 速度重視") << PictureFormat::Png << 1;
        QTest::newRow("PNG 圧縮率重視") << PictureFormat::Png << 2;
    }
    void savedPixelsMatchCanvas()
    {
        QFETCH(PictureFormat, format);
        QFETCH(int, pngLevel);
        Fixture f;
        f.dialog.setFormatButton(format, true);
        f.dialog.selectPngLevel(pngLevel);
        f.save(f.path(QStringLiteral("out")));
        QVERIFY2(f.errorBoxes().isEmpty(), qPrintable(f.errorBoxes().join('\n')));
        QVERIFY(f.isClosed());
        // The wait cursor shown during the save must be gone afterwards.
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
        const QString saved = f.path(format == PictureFormat::Bmp ? QStringLiteral("out.bmp") : QStringLiteral("out.png"));
        const QByteArray bytes = readAll(saved);
        if (format == PictureFormat::Bmp) {
            QVERIFY(bytes.startsWith("BM"));
            // The BMP header's bits-per-pixel field sits at byte 28, after the 14-byte file header
            // and 14 bytes into the info header. 24 means no alpha channel is written.
            QCOMPARE(int(quint8(bytes[28])), 24); // bits per pixel
        } else {
            QVERIFY(bytes.startsWith("\x89PNG"));
        }
        // Decoding with Qt's own readers checks the size and the exact pixels, the green box
        // included.
        const QImage decoded = QImage::fromData(bytes);
        QCOMPARE(decoded.size(), QSize(kWidth, kHeight));
        QCOMPARE(decoded.convertToFormat(QImage::Format_RGB32), expectedPixels());
    }

    void jpegQualityAndProgressive()
    {
        Fixture f;
        // Each save reopens the dialog first, because a successful save closes it. The file is
        // read back with the extension the dialog added.
        auto saveJpeg = [&f](const QString& name, int quality, bool progressive) {
            f.dialog.openFromMainWindow();
            f.dialog.setFormatButton(PictureFormat::Jpeg, true);
            f.dialog.setQuality(quality);
            f.dialog.setProgressive(progressive);
            f.save(f.path(name));
            return readAll(f.path(name + QStringLiteral(".jpg")));
        };
        const QByteArray low = saveJpeg(QStringLiteral("low"), 20, false);
        const QByteArray high = saveJpeg(QStringLiteral("high"), 95, false);
        const QByteArray progressive = saveJpeg(QStringLiteral("progressive"), 95, true);
        QVERIFY2(f.errorBoxes().isEmpty(), qPrintable(f.errorBoxes().join('\n')));
        QVERIFY(f.isClosed());
        // Baseline files carry the 0xC0 frame marker and progressive files 0xC2, whatever the
        // quality.
        QCOMPARE(jpegFrameMarker(low), 0xC0);
        QCOMPARE(jpegFrameMarker(high), 0xC0);
        QCOMPARE(jpegFrameMarker(progressive), 0xC2);
        // At the same size, quality 95 must give a larger file than quality 20.
        QVERIFY2(high.size() > low.size(), qPrintable(QStringLiteral("%1 <= %2").arg(high.size()).arg(low.size())));
        for (const QByteArray& bytes : {low, high, progressive})
            QCOMPARE(QImage::fromData(bytes, "JPG").size(), QSize(kWidth, kHeight));
    }

    // A write that fails is reported, keeps the dialog open and leaves an existing file as it was.
    void failedWrite_data()
    {
        QTest::addColumn<PictureFormat>("format");
        QTest::addColumn<QString>("how"); // "no folder", "folder", "full"
        // Three failures for every format: a folder that does not exist, a directory where the
        // file should go, and an existing file that cannot be grown.
        for (const auto& [format, name] : {std::pair{PictureFormat::Bmp, "BMP"}, std::pair{PictureFormat::Jpeg, "JPEG"},
                                           std::pair{PictureFormat::Png, "PNG"}, std::pair{PictureFormat::WebP, "WebP"},
                                           std::pair{PictureFormat::Avif, "AVIF"}, std::pair{PictureFormat::Jxl, "JPEG XL"}}) {
            QTest::addRow("%s into a missing folder", name) << format << "no folder";
            QTest::addRow("%s onto a folder", name) << format << "folder";
            QTest::addRow("%s onto a file, disk full", name) << format << "full";
        }
    }
    void failedWrite()
    {
        QFETCH(PictureFormat, format);
        QFETCH(QString, how);
        Fixture f;
        f.dialog.setFormatButton(format, true);
        const QString ext = f.dialog.extension();
        // Only "no folder" puts the target inside missing/. The other cases write out plus the
        // format's extension in the program folder.
        const QString target = how == QLatin1String("no folder") ? f.path(QStringLiteral("missing/out") + ext)
                                                                   : f.path(QStringLiteral("out") + ext);
        const QByteArray old("the file from before");
        // A directory with exactly the target's name, so opening the target as a file fails.
        if (how == QLatin1String("folder"))
            QVERIFY(QDir(f.program.dir.path()).mkdir(QStringLiteral("out") + ext));
        if (how == QLatin1String("full"))
            QVERIFY(test::writeFile(target, old));
        // Taken after the setup, so the later comparison shows that the failed save left no extra
        // entry.
        const QStringList entriesBefore = folderEntries(f.program.dir.path());
        const SaveOptions before = f.dialog.saveOptions();

        f.prompts.answerFile(target);
        if (how == QLatin1String("full")) {
            // Files may grow to 100 bytes only: every write of the picture fails part-way.
            f.prompts.answer(Answer::Yes);
            // Lowers the file-size limit to 100 bytes for the click only. SIGXFSZ is ignored so
            // that going past the limit makes the write fail rather than ending the process.
            rlimit saved{};
            QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
            const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = saved;
            small.rlim_cur = 100;
            QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
            saveButton(f.dialog)->click();
            // Limit and handler are restored right after the click, before any check that could
            // end the test early.
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, previousHandler);
        } else {
            saveButton(f.dialog)->click();
        }

        // Exactly one error box, naming the full target path.
        QCOMPARE(f.errorBoxes(), QStringList{QStringLiteral("「%1」を保存できませんでした。").arg(target)});
        QVERIFY(f.isOpen());
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
        QCOMPARE(f.dialog.saveOptions(), before);
        // The folder is unchanged: no partial or temporary file remains. The options are kept, and
        // the dialog stays open with the cursor restored.
        QCOMPARE(folderEntries(f.program.dir.path()), entriesBefore);
        if (how == QLatin1String("full"))
            QCOMPARE(readAll(target), old);
        if (how == QLatin1String("folder"))
            QVERIFY(QFileInfo(target).isDir());
        if (how == QLatin1String("no folder"))
            QVERIFY(!QFileInfo::exists(target));

        // The dialog is still usable: the same name in a good place saves.
        f.prompts.clearRecords();
        // The dialog still saves after the failure when given a writable name.
        f.save(f.path(QStringLiteral("good")));
        QVERIFY2(f.errorBoxes().isEmpty(), qPrintable(f.errorBoxes().join('\n')));
        QVERIFY(fileExists(f.path(QStringLiteral("good") + ext)));
        QVERIFY(f.isClosed());
    }

    // A disk that fills up is named in the message, whichever writer saves, and nothing is left on it.
    void diskFullIsNamed_data()
    {
        QTest::addColumn<PictureFormat>("format");
        QTest::newRow("BMP") << PictureFormat::Bmp;
        QTest::newRow("JPEG") << PictureFormat::Jpeg;
        QTest::newRow("PNG") << PictureFormat::Png;
        QTest::newRow("WebP") << PictureFormat::WebP;
        QTest::newRow("AVIF") << PictureFormat::Avif;
        QTest::newRow("JPEG XL") << PictureFormat::Jxl;
    }
    void diskFullIsNamed()
    {
        QFETCH(PictureFormat, format);
        Fixture f;
        // A 320 x 240 noise picture, which the comment above states is too large for the small
        // disk in every format.
        f.main.picture().setPicture(test::noiseImage(320, 240)); // larger than the disk in every format
        const QString folder = f.path(QStringLiteral("small"));
        QVERIFY(QDir().mkpath(folder));
        // A small file system mounted on the folder. Without root it cannot be mounted, and the
        // row is skipped.
        const test::SmallDisk disk(folder, 16);
        if (!disk.mounted())
            QSKIP("a small file system cannot be mounted here (needs root)");
        f.dialog.setFormatButton(format, true);
        const QString target = inFolder(folder, QStringLiteral("out") + f.dialog.extension());
        f.save(target);
        // For a full disk, the error box names the cause after the path.
        QCOMPARE(f.errorBoxes(), QStringList{QStringLiteral("「%1」を保存できませんでした（disk full）。").arg(target)});
        QVERIFY(f.isOpen());
        // The small disk holds no file afterwards, hidden ones included, so a partly written file
        // is removed.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
};

// QTEST_MAIN supplies main(), and the .moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_MAIN(TestSaveDialog)
#include "tst_savedialog.moc"
