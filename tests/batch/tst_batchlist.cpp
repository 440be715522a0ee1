// tst_batchlist.cpp — the batch window's list: every way of adding, the 500 limit, drops, deleting,
// preview, list files, closing and resizing.
#include <QtTest>

#include <QMimeData>
#include <QUrl>

#include "batchfixture.h"
#include "imagefiles/codeclibrary.h"
#include "imagefiles/colourtransform.h"
#include "imagefiles/picturefiles.h"
#include "imagefiles/picturesource.h"
#include "imagefiles/pngfile.h"
#include "pictures.h"

using namespace quirn;
using namespace quirn::test;

namespace {

// The ways limitOnEveryPath adds entries. FolderDialogEmpty opens the folder dialog on a folder
// that holds only a text file, so that route offers nothing to add.
enum class AddPath { DropFiles, FileDialog, DropFolders, ListFile, FolderDialog, FolderDialogEmpty };

// Builds a picture whose left half is red and right half blue, split at width / 2. For width 50,
// columns 0–24 are red and 25–49 blue. For an odd width, integer division puts the extra column on
// the blue side.
QImage twoColours(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 0));
    for (int y = 0; y < height; ++y)
        for (int x = width / 2; x < width; ++x)
            image.setPixel(x, y, qRgb(0, 0, 255));
    return image;
}

QList<ListEntry> numberedEntries(int n)
{
    QList<ListEntry> entries;
    for (int i = 0; i < n; ++i)
        entries.push_back({QStringLiteral("/list/p%1.bmp").arg(i), QStringLiteral("p%1.bmp").arg(i)});
    return entries;
}

} // namespace

// Registers AddPath as a Qt meta-type so QTest::addColumn and QFETCH can carry it as a data
// column.
Q_DECLARE_METATYPE(AddPath)

class TestBatchList : public QObject {
    Q_OBJECT
private slots:
    // Runs once before every test function and loads the codec library from the build folder,
    // which the preview tests and the PNG probe need for drawing pictures.
    void initTestCase()
    {
        CodecLibrary::instance().load(buildProgramFolder());
    }

    // Columns are entries before, how more are added, expected count after, and how many limit
    // messages appear. At 499, three dropped files leave room for one, giving 500 and one message.
    // 499 plus one file from the dialog reaches exactly 500 with no message, so the message comes
    // only when something is turned away. 300 plus a list of 400 keeps the first 200 of the file.
    // Two dropped folders at 500 expect two messages, and an empty folder at 500 expects none.
    void limitOnEveryPath_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<AddPath>("how");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("limitMessages");
        QTest::newRow("499 + three dropped files") << 499 << AddPath::DropFiles << 500 << 1;
        QTest::newRow("500 + file dialog") << 500 << AddPath::FileDialog << 500 << 1;
        QTest::newRow("499 + file dialog") << 499 << AddPath::FileDialog << 500 << 0;
        QTest::newRow("500 + two dropped folders") << 500 << AddPath::DropFolders << 500 << 2;
        QTest::newRow("300 + list file of 400") << 300 << AddPath::ListFile << 500 << 1;
        QTest::newRow("498 + folder of three") << 498 << AddPath::FolderDialog << 500 << 1;
        QTest::newRow("500 + folder of three") << 500 << AddPath::FolderDialog << 500 << 1;
        QTest::newRow("500 + folder without pictures") << 500 << AddPath::FolderDialogEmpty << 500 << 0;
    }
    void limitOnEveryPath()
    {
        QFETCH(int, before);
        QFETCH(AddPath, how);
        QFETCH(int, after);
        QFETCH(int, limitMessages);
        // Fills with the row's count, then marks the list converted so that a later false reading
        // can only come from this row's additions.
        BatchFixture f;
        f.fill(before);
        f.batch().setListConverted(true);
        QCOMPARE(fileList(f.batch())->count(), before);
        // Clears the prompt records so that message and record counts below cover only the add
        // step.
        f.prompts().clearRecords();
        // Folder "one" gets three pictures and "two" gets one; "empty" gets only a text file.
        const QString first = f.picture(QStringLiteral("one/a.bmp"));
        f.picture(QStringLiteral("one/b.jpg"), "JPG");
        f.picture(QStringLiteral("one/c.png"), "PNG");
        f.picture(QStringLiteral("two/d.gif"), "GIF");
        const QString empty = f.folder(QStringLiteral("empty"));
        f.textFile(QStringLiteral("empty/notes.txt"), "x");

        switch (how) {
        case AddPath::DropFiles:
            // Drops three files at once; at 499 only the first of them fits.
            f.batch().addDropped({first, f.path(QStringLiteral("one/b.jpg")), f.path(QStringLiteral("one/c.png"))});
            break;
        case AddPath::FileDialog:
            // Scripts the file dialog's answer before the click; at 500 the dialog must never
            // open, as checked further down.
            f.prompts().answerFile(first);
            addFileButton(f.batch())->click();
            break;
        case AddPath::DropFolders:
            // Drops two folders holding three and one pictures; at 500 neither can add anything.
            f.batch().addDropped({f.folder(QStringLiteral("one")), f.folder(QStringLiteral("two"))});
            break;
        case AddPath::ListFile: {
            const QString list = f.path(QStringLiteral("four-hundred.qlf"));
            // After the file dialog, the list-file path asks whether to reset the list. Answering
            // No keeps the 300 existing entries and appends to them.
            QVERIFY(writeListFile(list, numberedEntries(400)));
            f.prompts().answerFile(list);
            f.prompts().answer(Answer::No); // append
            openListAction(f.batch())->trigger();
            break;
        }
        case AddPath::FolderDialog:
        case AddPath::FolderDialogEmpty:
            // Sets the dialog's folder before opening it; OK then imports. The visibility checks
            // confirm the dialog runs while open and that the batch window is enabled again
            // afterwards.
            f.folderDialog().setFolder(how == AddPath::FolderDialog ? f.folder(QStringLiteral("one")) : empty);
            addFolderButton(f.batch())->click();
            QVERIFY(f.folderDialog().isVisible());
            f.folderDialog().okButton->click();
            QVERIFY(!f.folderDialog().isVisible());
            QVERIFY(f.batch().isEnabled());
            break;
        }

        QCOMPARE(fileList(f.batch())->count(), after);
        // Only limit messages are counted here, and each one must be a warning titled as shown
        // that offers Ok alone.
        QCOMPARE(f.prompts().messages().count(kLimitMessage), limitMessages);
        for (const auto& r : f.prompts().records())
            if (r.kind == ScriptedPrompts::Kind::Message && r.text == kLimitMessage) {
                QCOMPARE(r.title, QStringLiteral("エラー"));
                QCOMPARE(r.icon, Icon::Warning);
                QCOMPARE(r.buttons, Buttons::Ok);
            }
        QVERIFY(f.prompts().unexpected().isEmpty());
        // At 500 the limit message is the only record, so no file dialog record was ever made.
        if (how == AddPath::FileDialog && before == 500) {
            // The limit is told before any file dialog opens.
            QCOMPARE(f.prompts().records().size(), std::size_t(1));
        }
        // The file's entries 0 to 199 fill slots 300 to 499: slot 300 shows p0's path and slot 499
        // has title p199. entries() must match the widget's count. The other routes check
        // titlesPaired instead.
        if (how == AddPath::ListFile) {
            QCOMPARE(fileList(f.batch())->item(300)->text(), QStringLiteral("/list/p0.bmp"));
            QCOMPARE(f.batch().entryTitle(499), QStringLiteral("p199.bmp"));
            QCOMPARE(f.batch().entries().size(), 500);
        } else {
            QVERIFY(titlesPaired(f.batch()));
        }
        // The converted flag is checked only when entries were added; rows that add nothing leave
        // it unasserted.
        if (after > before)
            QCOMPARE(f.batch().listConverted(), false);
        // Every row ends with a non-empty list, so convert, clear and save are all enabled.
        QVERIFY(convertButton(f.batch())->isEnabled());
        QVERIFY(clearListButton(f.batch())->isEnabled());
        QVERIFY(saveListAction(f.batch())->isEnabled());
    }

    // One drop mixes a text file, a folder and a PNG. The text file is skipped without any prompt.
    // The folder contributes its top-level, non-hidden pictures in name order, and the PNG follows
    // in drop order.
    void dropTextFolderPng()
    {
        BatchFixture f;
        const QString text = f.textFile(QStringLiteral("notes.txt"), "hello");
        const QString folder = f.folder(QStringLiteral("pics"));
        f.picture(QStringLiteral("pics/b.JPG"), "JPG");
        f.picture(QStringLiteral("pics/a.bmp"));
        f.picture(QStringLiteral("pics/c.jpeg"), "JPG");   // a JPEG by its four-letter ending too
        f.picture(QStringLiteral("pics/.hidden.png"), "PNG"); // hidden: not listed
        f.picture(QStringLiteral("pics/sub/deep.bmp"));    // sub-folders are not entered
        const QString png = f.picture(QStringLiteral("top.png"), "PNG");
        // Recorded so the drop can be shown not to move the folder dialog's own folder.
        const QString before = f.folderDialog().folder();

        f.batch().addDropped({text, folder, png});

        QCOMPARE(f.listed(), (QStringList{inFolder(folder, QStringLiteral("a.bmp")),
                                          inFolder(folder, QStringLiteral("b.JPG")),
                                          inFolder(folder, QStringLiteral("c.jpeg")), png}));
        QVERIFY(titlesPaired(f.batch()));
        // Titles are the bare file name, without the folder.
        QCOMPARE(f.batch().entryTitle(0), QStringLiteral("a.bmp"));
        QCOMPARE(f.batch().listConverted(), false);
        QVERIFY(f.prompts().records().empty());
        QCOMPARE(f.folderDialog().folder(), before); // the import dialog keeps its own folder
    }

    // Each name is paired with whether a drop takes it. The case of the ending does not matter,
    // and only the last ending counts, so "cat.png.txt" is refused. "heic" is taken but "heics" is
    // not. A hidden file named directly is taken, unlike hidden files inside a dropped folder.
    void dropEndings_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("taken");
        QTest::newRow("Jpg") << "cat.Jpg" << true;
        QTest::newRow("jpeg") << "cat.jpeg" << true;
        QTest::newRow("JFIF") << "cat.JFIF" << true;
        QTest::newRow("gif") << "cat.gif" << true;
        QTest::newRow("ICO") << "cat.ICO" << true;
        QTest::newRow("bmp without a dot") << "catbmp" << false; // no extension, no type
        QTest::newRow("png.txt") << "cat.png.txt" << false;
        QTest::newRow("tiff") << "cat.tiff" << true;
        QTest::newRow("webp") << "cat.webp" << true;
        QTest::newRow("HEIC") << "cat.HEIC" << true;
        QTest::newRow("avif") << "cat.avif" << true;
        QTest::newRow("JXL") << "cat.JXL" << true;
        QTest::newRow("heics (a sequence)") << "cat.heics" << false;
        QTest::newRow("hidden png, named directly") << ".cat.png" << true;
    }
    void dropEndings()
    {
        QFETCH(QString, name);
        QFETCH(bool, taken);
        BatchFixture f;
        // Content does not matter: a drop goes by the name alone.
        const QString p = f.textFile(name, "not a picture");
        f.batch().addDropped({p});
        // The convert button's state follows whether the single drop was taken.
        QCOMPARE(fileList(f.batch())->count(), taken ? 1 : 0);
        QCOMPARE(convertButton(f.batch())->isEnabled(), taken);
        if (taken)
            QCOMPARE(f.batch().entryTitle(0), name);
    }

    // A path that no longer exists is skipped, and the existing picture after it in the same drop
    // is still added.
    void dropOfMissingPathIsSkipped()
    {
        BatchFixture f;
        const QString p = f.picture(QStringLiteral("here.bmp"));
        f.batch().addDropped({f.path(QStringLiteral("gone.bmp")), p});
        QCOMPARE(f.listed(), QStringList{p});
    }

    // Sends real drag-enter and drop events to the list's viewport instead of calling addDropped.
    // This checks that the widget accepts the drag and passes its URLs through in order.
    void dropEventReachesTheList()
    {
        BatchFixture f;
        f.showBatch();
        const QString a = f.picture(QStringLiteral("a.bmp"));
        const QString b = f.picture(QStringLiteral("b.png"), "PNG");
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
        QWidget* target = fileList(f.batch())->viewport();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &enter);
        // The enter event must be accepted, or a real drag would never deliver the drop.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &drop);
        QCOMPARE(f.listed(), (QStringList{a, b}));
    }

    // Two ways of removing the middle entry: the delete button, or the preview finding the file
    // gone and the user answering Yes.
    void deleteKeepsTitlesPaired_data()
    {
        QTest::addColumn<bool>("viaPreview");
        QTest::newRow("delete button") << false;
        QTest::newRow("preview removes a missing file") << true;
    }
    // Five entries a to e; index 2 (c) is removed by either route, and the same checks follow.
    void deleteKeepsTitlesPaired()
    {
        QFETCH(bool, viaPreview);
        BatchFixture f;
        f.showBatch();
        QStringList paths;
        for (const char* n : {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp"})
            paths << f.picture(QString::fromLatin1(n));
        f.batch().addDropped(paths);
        f.batch().setListConverted(true);

        if (viaPreview) {
            // Deletes c on disk, so pressing it makes the preview ask. The question embeds the
            // path and a CRLF break and is a warning offering Yes and No.
            QVERIFY(QFile::remove(paths[2]));
            f.prompts().answer(Answer::Yes);
            f.press(2);
            QCOMPARE(f.prompts().messages(),
                     QStringList{QStringLiteral("ファイル\"") + paths[2]
                                 + QStringLiteral("\"は\r\n移動または削除されました。リストから削除しますか？")});
            const auto& r = f.prompts().records().back();
            QCOMPARE(r.title, QStringLiteral("エラー"));
            QCOMPARE(r.icon, Icon::Warning);
            QCOMPARE(r.buttons, Buttons::YesNo);
            // Removal through the preview leaves the converted flag as it was, while the button
            // route clears it.
            QCOMPARE(f.batch().listConverted(), true); // the preview's removal is no change to convert
        } else {
            f.press(2);
            QVERIFY(removeButton(f.batch())->isEnabled());
            removeButton(f.batch())->click();
            QCOMPARE(f.batch().listConverted(), false);
        }
        // d and e shift down with their titles, so index 3 is now titled "e.bmp". Nothing stays
        // selected afterwards, so delete is disabled again.
        QCOMPARE(f.listed(), (QStringList{paths[0], paths[1], paths[3], paths[4]}));
        QVERIFY(titlesPaired(f.batch()));
        QCOMPARE(f.batch().entryTitle(3), QStringLiteral("e.bmp"));
        QVERIFY(!removeButton(f.batch())->isEnabled());
        QVERIFY(fileList(f.batch())->selectedItems().isEmpty());

        // And once more with the button, on the shortened list.
        f.press(2);
        removeButton(f.batch())->click();
        QCOMPARE(f.listed(), (QStringList{paths[0], paths[1], paths[4]}));
        QVERIFY(titlesPaired(f.batch()));
    }

    void lastEntryGone_data()
    {
        QTest::addColumn<bool>("viaPreview");
        QTest::addColumn<bool>("controlsAfter");
        QTest::newRow("delete button disables") << false << false;
        QTest::newRow("preview removal leaves enabled") << true << true;
    }
    // With a single entry, the delete button disables convert, clear and save once the list is
    // empty. Removal through the preview leaves all three enabled; the rows pin that difference.
    void lastEntryGone()
    {
        QFETCH(bool, viaPreview);
        QFETCH(bool, controlsAfter);
        BatchFixture f;
        f.showBatch();
        const QString p = f.picture(QStringLiteral("only.bmp"));
        f.batch().addDropped({p});
        if (viaPreview) {
            // The remove result is unchecked here; the press that follows is what must find the
            // file missing.
            QFile::remove(p);
            f.prompts().answer(Answer::Yes);
            f.press(0);
        } else {
            f.press(0);
            removeButton(f.batch())->click();
        }
        QCOMPARE(fileList(f.batch())->count(), 0);
        QCOMPARE(f.batch().entries().size(), 0);
        QCOMPARE(convertButton(f.batch())->isEnabled(), controlsAfter);
        QCOMPARE(clearListButton(f.batch())->isEnabled(), controlsAfter);
        QCOMPARE(saveListAction(f.batch())->isEnabled(), controlsAfter);
    }

    // Answering No keeps the missing entry listed, after exactly one question. The entry stays
    // selected, so delete remains enabled.
    void missingFileKeptOnNo()
    {
        BatchFixture f;
        f.showBatch();
        const QString p = f.picture(QStringLiteral("x.bmp"));
        f.batch().addDropped({p});
        QFile::remove(p);
        f.prompts().answer(Answer::No);
        f.press(0);
        QCOMPARE(f.listed(), QStringList{p});
        QCOMPARE(f.prompts().messages().size(), 1);
        QVERIFY(removeButton(f.batch())->isEnabled());
    }

    void deleteAll_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<int>("left");
        QTest::newRow("yes") << Answer::Yes << 0;
        QTest::newRow("no") << Answer::No << 3;
    }
    // Clear-all always asks first, with the confirmation title. Yes empties both the widget and
    // entries() and sets the flag true; No keeps all three entries with the flag false. Convert
    // and save follow whether anything is left.
    void deleteAll()
    {
        QFETCH(Answer, answer);
        QFETCH(int, left);
        BatchFixture f;
        f.fill(3);
        f.prompts().answer(answer);
        clearListButton(f.batch())->click();
        QCOMPARE(f.prompts().messages(), QStringList{QStringLiteral("全削除しますか？")});
        QCOMPARE(f.prompts().records().back().title, QStringLiteral("確認"));
        QCOMPARE(fileList(f.batch())->count(), left);
        QCOMPARE(f.batch().entries().size(), left);
        QCOMPARE(f.batch().listConverted(), left == 0);
        QCOMPARE(convertButton(f.batch())->isEnabled(), left > 0);
        QCOMPARE(saveListAction(f.batch())->isEnabled(), left > 0);
    }

    void preview_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("bmp") << "bmp";
        QTest::newRow("png") << "png";
        QTest::newRow("unreadable") << "unreadable";
    }
    // The work canvas holds the picture at its own size, while the shown canvas is always 100 x
    // 80. An unreadable file gives a 1 x 1 work canvas and raises no prompt.
    void preview()
    {
        QFETCH(QString, kind);
        BatchFixture f;
        f.showBatch();
        QString p;
        QSize expected;
        if (kind == QLatin1String("bmp")) {
            p = f.picture(QStringLiteral("two.bmp"), "BMP", twoColours(50, 40));
            expected = QSize(50, 40);
        } else if (kind == QLatin1String("png")) {
            p = f.picture(QStringLiteral("two.png"), "PNG", twoColours(30, 20));
            expected = QSize(30, 20);
        } else {
            p = f.textFile(QStringLiteral("bad.bmp"), "this is no picture");
            expected = QSize(1, 1);
        }
        f.batch().addDropped({p});
        f.press(0);
        QVERIFY(f.prompts().records().empty());
        const Canvas& work = f.batch().workCanvas();
        QCOMPARE(QSize(work.ScaleWidth(), work.ScaleHeight()), expected);
        const Canvas& shown = test::preview(f.batch())->canvas();
        QCOMPARE(QSize(shown.ScaleWidth(), shown.ScaleHeight()), QSize(100, 80));
        if (kind == QLatin1String("unreadable")) {
            // The 1 x 1 canvas stretched: one colour everywhere.
            const ColorValue only = work.Point(0, 0);
            // Steps of 7 and 9 sample rows 0–77 and columns 0–99 across the whole stretched
            // canvas.
            for (int y = 0; y < 80; y += 7)
                for (int x = 0; x < 100; x += 9)
                    QCOMPARE(shown.Point(x, y), only);
            return;
        }
        // Probes whether this build can load PNG at all; the PNG row is skipped when it cannot.
        Canvas probe;
        if (kind == QLatin1String("png") && !LoadPng(probe, p))
            QSKIP("the codec library in this build draws no PNG");
        // Left half red and right half blue, stretched to 100 x 80 without keeping proportions.
        QCOMPARE(shown.Point(10, 5), RGB(255, 0, 0));
        // A 50-wide source splits at 25 and a 30-wide one at 15; both land near x = 50 after
        // stretching to 100. The samples at 10 and 40 stay red and those at 60 and 99 stay blue,
        // away from any blending at the seam.
        QCOMPARE(shown.Point(40, 75), RGB(255, 0, 0));
        QCOMPARE(shown.Point(60, 5), RGB(0, 0, 255));
        QCOMPARE(shown.Point(99, 79), RGB(0, 0, 255));
    }

    // A photo is previewed as it will be written: turned upright by its orientation while "向きを
    // 補正" is on, as stored while it is off. The fixtures store six blocks "abc/def" (a red, d yellow,
    // f magenta); orientation 6 stands them as "da/eb/fc", 3 as "fed/cba".
    void previewUpright_data()
    {
        // The stored pictures are 24 x 16, three 8-pixel blocks across and two down. A quarter
        // turn gives 16 x 24 with d (yellow) at top left, and a half turn keeps 24 x 16 with f
        // (magenta) at top left. With the box off, the size stays as stored and a (red) stays at
        // top left.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("autoOrient");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRgb>("topLeft");
        const QRgb red = qRgb(230, 30, 30), yellow = qRgb(240, 240, 40), magenta = qRgb(230, 40, 230);
        QTest::newRow("JPEG turned a quarter") << "orientation-6.jpg" << true << QSize(16, 24) << yellow;
        QTest::newRow("JPEG kept as stored") << "orientation-6.jpg" << false << QSize(24, 16) << red;
        QTest::newRow("PNG turned a half") << "orientation-3.png" << true << QSize(24, 16) << magenta;
        QTest::newRow("PNG kept as stored") << "orientation-3.png" << false << QSize(24, 16) << red;
    }
    // The settings box decides orientation, so it is set before the drop and the press that draws
    // the preview.
    void previewUpright()
    {
        QFETCH(QString, name);
        QFETCH(bool, autoOrient);
        QFETCH(QSize, size);
        QFETCH(QRgb, topLeft);
        BatchFixture f;
        f.showBatch();
        autoOrientBox(f.settings())->setChecked(autoOrient);
        f.batch().addDropped({fixturesFolder() + QStringLiteral("/orientation/") + name});
        f.press(0);
        // QUIRN_SHOT_DIR=folder keeps a picture of the window there, to look at.
        if (qEnvironmentVariableIsSet("QUIRN_SHOT_DIR"))
            f.batch().grab().save(QDir(qEnvironmentVariable("QUIRN_SHOT_DIR")).filePath(QString::fromUtf8(QTest::currentDataTag()) + ".png"));
        const Canvas& work = f.batch().workCanvas();
        QCOMPARE(QSize(work.ScaleWidth(), work.ScaleHeight()), size);
        // Pixel (4, 4) lies inside the top-left 8 x 8 block. A summed channel distance under 60
        // allows for JPEG loss, and a failure prints the pixel in hex.
        const QRgb shown = work.constImage().pixel(4, 4);
        const int distance = std::abs(qRed(shown) - qRed(topLeft)) + std::abs(qGreen(shown) - qGreen(topLeft))
                             + std::abs(qBlue(shown) - qBlue(topLeft));
        QVERIFY2(distance < 60, qPrintable(QString::number(shown, 16)));
    }

    // A photo with a profile is previewed as it will be written: in sRGB while "sRGBに変換" is
    // checked, with its numbers as stored while it is not.
    void previewInSrgb_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("srgb");
        QTest::newRow("Display P3 JPEG in sRGB") << "colour-display-p3.jpg" << true;
        QTest::newRow("Display P3 JPEG as stored") << "colour-display-p3.jpg" << false;
        QTest::newRow("CMYK JPEG through its profile") << "colour-cmyk-plain-adobe-rgb.jpg" << true;
    }
    // Builds the expected image independently of the window. cmykInSrgb is tried only when
    // converting; if it gives nothing, the picture is loaded and, when converting, passed through
    // the transform from its metadata's colour plan. The two images are then compared as RGB32,
    // and an empty difference means they match.
    void previewInSrgb()
    {
        QFETCH(QString, name);
        QFETCH(bool, srgb);
        const QString path = fixturesFolder() + QStringLiteral("/colour/") + name;
        PictureSource source(path);
        std::optional<QImage> expected = srgb ? cmykInSrgb(source) : std::nullopt;
        if (!expected) {
            expected = LoadPicture(source);
            QVERIFY(expected);
            if (srgb) {
                const ColourPlan plan = colourPlanFor(source.metadata());
                QVERIFY(plan.transform);
                convertToSrgb(*expected, *plan.transform);
            }
        }
        BatchFixture f;
        f.showBatch();
        srgbBox(f.settings())->setChecked(srgb);
        f.batch().addDropped({path});
        f.press(0);
        const QString difference = firstDifference(f.batch().workCanvas().constImage().convertToFormat(QImage::Format_RGB32),
                                                   expected->convertToFormat(QImage::Format_RGB32));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // A right-button press records the button but selects nothing: delete stays disabled and the
    // preview centre stays RGB(0, 0, 0). After the selection is cleared, a left press enables
    // delete and draws the 4 x 4 picture, so the centre changes.
    void selectionNeedsLeftButton()
    {
        BatchFixture f;
        f.showBatch();
        f.batch().addDropped({f.picture(QStringLiteral("w.bmp"), "BMP", twoColours(4, 4))});
        f.press(0, Qt::RightButton);
        QCOMPARE(f.batch().listPressButton(), Qt::RightButton);
        QVERIFY(!removeButton(f.batch())->isEnabled());
        QCOMPARE(test::preview(f.batch())->canvas().Point(50, 40), RGB(0, 0, 0));
        fileList(f.batch())->clearSelection();
        f.press(0);
        QCOMPARE(f.batch().listPressButton(), Qt::LeftButton);
        QVERIFY(removeButton(f.batch())->isEnabled());
        QVERIFY(test::preview(f.batch())->canvas().Point(50, 40) != RGB(0, 0, 0));
    }

    void doubleClickOpens_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("opens");
        QTest::newRow("left") << Qt::LeftButton << true;
        QTest::newRow("right") << Qt::RightButton << false;
    }
    // A press and release come first, then the double-click at the item's centre; only the left
    // button opens. The name holds a space, and opened must carry the path whole.
    void doubleClickOpens()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, opens);
        BatchFixture f;
        f.showBatch();
        const QString p = f.picture(QStringLiteral("open me.bmp"));
        f.batch().addDropped({p});
        f.press(0);
        QListWidget* list = fileList(f.batch());
        const QPoint at = list->visualItemRect(list->item(0)).center();
        QTest::mousePress(list->viewport(), button, {}, at);
        QTest::mouseRelease(list->viewport(), button, {}, at);
        QTest::mouseDClick(list->viewport(), button, {}, at);
        QCOMPARE(f.opened, opens ? QStringList{p} : QStringList{});
    }

    void listFileRoundTrip_data()
    {
        QTest::addColumn<int>("already");  // entries in the list when the file is opened
        QTest::addColumn<Answer>("answer"); // to "リストを初期化しますか？"
        QTest::addColumn<int>("after");
        QTest::newRow("into an empty list") << 0 << Answer::No << 2;
        QTest::newRow("replace") << 3 << Answer::Yes << 2;
        QTest::newRow("append") << 3 << Answer::No << 5;
    }
    // Saving two entries writes path then title for each, so four lines, each ending in CRLF. The
    // counts of 4 CRLFs and 4 newlines together prove there is no bare LF. Paths are in the system
    // 8-bit encoding. The list is then rebuilt with `already` entries and reopened.
    void listFileRoundTrip()
    {
        QFETCH(int, already);
        QFETCH(Answer, answer);
        QFETCH(int, after);
        BatchFixture f;
        const QString a = f.picture(QStringLiteral("a.bmp"));
        const QString b = f.picture(QStringLiteral("b.png"), "PNG");
        f.batch().addDropped({a, b});
        const QString list = f.path(QStringLiteral("saved.qlf"));
        f.prompts().answerFile(list);
        saveListAction(f.batch())->trigger();
        QFile file(list);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes.count("\r\n"), 4);
        QCOMPARE(bytes.count('\n'), 4);
        QVERIFY(bytes.endsWith("\r\n"));
        QCOMPARE(bytes, toSystem8Bit(a) + "\r\na.bmp\r\n" + toSystem8Bit(b) + "\r\nb.png\r\n");

        f.batch().emptyList();
        f.fill(already);
        f.batch().setListConverted(true);
        f.prompts().clearRecords();
        f.prompts().answerFile(list);
        if (already)
            f.prompts().answer(answer);
        openListAction(f.batch())->trigger();

        // The reset question comes only when the list already holds entries. Yes replaces them,
        // giving 2; No appends, giving 3 + 2 = 5.
        QCOMPARE(f.prompts().messages().size(), already ? 1 : 0);
        if (already) {
            QCOMPARE(f.prompts().messages().first(),
                     QStringLiteral("リストを初期化しますか？\r\n「いいえ」を選ぶと現在のリストに追加登録します。"));
            QCOMPARE(f.prompts().records().back().title, QStringLiteral("確認"));
        }
        QCOMPARE(fileList(f.batch())->count(), after);
        // The file's two entries always end the list, in saved order.
        QCOMPARE(fileList(f.batch())->item(after - 2)->text(), a);
        QCOMPARE(fileList(f.batch())->item(after - 1)->text(), b);
        QVERIFY(titlesPaired(f.batch()));
        QCOMPARE(f.batch().listConverted(), false);
        QVERIFY(convertButton(f.batch())->isEnabled());
        QVERIFY(clearListButton(f.batch())->isEnabled());
        QVERIFY(saveListAction(f.batch())->isEnabled());
    }

    void saveAsksBeforeOverwrite_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("written");
        QTest::newRow("yes") << Answer::Yes << true;
        QTest::newRow("no") << Answer::No << false;
    }
    // Saving onto an existing file asks first. Answering No leaves the old content, whose first
    // pair's path line is "old".
    void saveAsksBeforeOverwrite()
    {
        QFETCH(Answer, answer);
        QFETCH(bool, written);
        BatchFixture f;
        const QString a = f.picture(QStringLiteral("a.bmp"));
        f.batch().addDropped({a});
        const QString list = f.textFile(QStringLiteral("old.qlf"), "old\r\nold\r\n");
        f.prompts().answerFile(list);
        f.prompts().answer(answer);
        saveListAction(f.batch())->trigger();
        QCOMPARE(f.prompts().messages(), QStringList{QStringLiteral("「") + list + QStringLiteral("」は既に存在します。上書きしますか？")});
        QCOMPARE(readListFile(list)->entries.first().path, written ? a : QStringLiteral("old"));
    }

    // A path line with no title after it is dropped. The complete pair before it still loads, and
    // the flag becomes false.
    void listFileWithLoneLastLine()
    {
        BatchFixture f;
        const QString list = f.textFile(QStringLiteral("odd.qlf"), "/x/a.bmp\r\na.bmp\r\n/x/b.bmp\r\n");
        f.prompts().answerFile(list);
        openListAction(f.batch())->trigger();
        // The complete pair is read; the lone path line is left out; the list counts as read.
        QCOMPARE(f.listed(), QStringList{QStringLiteral("/x/a.bmp")});
        QCOMPARE(f.batch().entries().size(), 1);
        QCOMPARE(f.batch().listConverted(), false);
        QVERIFY(convertButton(f.batch())->isEnabled());
        QVERIFY(saveListAction(f.batch())->isEnabled());
        QVERIFY(f.prompts().records().size() == 1); // the file dialog only
    }

    // A folder given as the list file changes nothing: the count stays 2, the flag stays true, and
    // the file dialog is the only record.
    void unreadableListChangesNothing()
    {
        BatchFixture f;
        f.fill(2);
        f.batch().setListConverted(true);
        f.prompts().clearRecords();
        f.prompts().answerFile(f.folder(QStringLiteral("not-a-file.qlf")));
        openListAction(f.batch())->trigger();
        QCOMPARE(fileList(f.batch())->count(), 2);
        QCOMPARE(f.batch().listConverted(), true);
        QCOMPARE(f.prompts().records().size(), std::size_t(1)); // no question, no message
    }

    // Cancelling both dialogs leaves a fresh window as it was: empty, flag true, convert disabled,
    // no messages.
    void cancelledDialogsChangeNothing()
    {
        BatchFixture f;
        f.prompts().answer(ScriptedPrompts::Cancel{});
        addFileButton(f.batch())->click();
        f.prompts().answer(ScriptedPrompts::Cancel{});
        openListAction(f.batch())->trigger();
        QCOMPARE(fileList(f.batch())->count(), 0);
        QCOMPARE(f.batch().listConverted(), true);
        QVERIFY(!convertButton(f.batch())->isEnabled());
        QVERIFY(f.prompts().messages().isEmpty());
    }

    // The request carries the dialog's title and a "label|patterns" filter. The filter covers
    // every ending dropEndings accepts, plus jpe, heif and hif.
    void addOneFile()
    {
        BatchFixture f;
        const QString p = f.picture(QStringLiteral("one.bmp"));
        f.prompts().answerFile(p);
        addFileButton(f.batch())->click();
        const auto& r = f.prompts().records().front();
        QCOMPARE(r.kind, ScriptedPrompts::Kind::OpenFile);
        QCOMPARE(r.request.title, QStringLiteral("画像の追加"));
        QCOMPARE(r.request.filter, QStringLiteral("画像ファイル|*.bmp;*.jpg;*.jpeg;*.jpe;*.jfif;*.png;*.gif;*.ico;*.tif;*.tiff;*.webp;*.heic;*.heif;*.hif;*.avif;*.jxl"));
        QCOMPARE(f.listed(), QStringList{p});
        QCOMPARE(f.batch().entryTitle(0), QStringLiteral("one.bmp"));
        QCOMPARE(f.batch().listConverted(), false);
        QVERIFY(convertButton(f.batch())->isEnabled());
    }

    void close_data()
    {
        QTest::addColumn<bool>("unconverted");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closes");
        QTest::newRow("unconverted, yes") << true << Answer::Yes << true << true;
        QTest::newRow("unconverted, no") << true << Answer::No << true << false;
        QTest::newRow("after a run") << false << Answer::Yes << false << true;
    }
    // Closing asks only while the list is unconverted. Yes hides the batch window, shows the main
    // window, empties the list and resets the flag to true; No keeps everything.
    void close()
    {
        QFETCH(bool, unconverted);
        QFETCH(Answer, answer);
        QFETCH(bool, asked);
        QFETCH(bool, closes);
        BatchFixture f;
        f.showBatch();
        f.fill(3);
        f.batch().setListConverted(!unconverted);
        if (asked)
            f.prompts().answer(answer);
        f.batch().close(); // the close box
        QCOMPARE(f.prompts().messages(),
                 asked ? QStringList{QStringLiteral("変換は完了していません。閉じますか？")} : QStringList{});
        QCOMPARE(f.batch().isVisible(), !closes);
        QCOMPARE(f.forms->mainWindow()->isVisible(), closes);
        QCOMPARE(fileList(f.batch())->count(), closes ? 0 : 3);
        if (closes) {
            QCOMPARE(f.batch().listConverted(), true);
            QCOMPARE(f.batch().entries().size(), 0);
            // After reopening, the list is still empty and convert is disabled.
            f.showBatch();
            QCOMPARE(fileList(f.batch())->count(), 0);
            QVERIFY(!convertButton(f.batch())->isEnabled());
            // Emptied without a question, the list still asks before the next "全削除".
            f.fill(1);
            // Even though closing emptied the list without asking, the next clear-all still asks,
            // and No keeps the single entry.
            f.prompts().answer(Answer::No);
            clearListButton(f.batch())->click();
            QCOMPARE(f.prompts().messages().last(), QStringLiteral("全削除しますか？"));
            QCOMPARE(fileList(f.batch())->count(), 1);
        }
    }

    // The menu's close action goes through the same question, and No keeps the window open.
    void closeMenuItemAsksToo()
    {
        BatchFixture f;
        f.showBatch();
        f.fill(1);
        f.prompts().answer(Answer::No);
        closeAction(f.batch())->trigger();
        QCOMPARE(f.prompts().messages().size(), 1);
        QVERIFY(f.batch().isVisible());
    }

    // The least client size is 337 x 292, and each side is clamped on its own. For example, 120 x
    // 400 becomes 337 x 400.
    void resizeSpringsBack_data()
    {
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("client");
        QTest::newRow("both too small") << QSize(200, 150) << QSize(337, 292);
        QTest::newRow("too narrow") << QSize(120, 400) << QSize(337, 400);
        QTest::newRow("too low") << QSize(500, 100) << QSize(500, 292);
        QTest::newRow("large enough") << QSize(600, 500) << QSize(600, 500);
        QTest::newRow("exactly the least") << QSize(337, 292) << QSize(337, 292);
    }
    void resizeSpringsBack()
    {
        QFETCH(QSize, asked);
        QFETCH(QSize, client);
        BatchFixture f;
        f.showBatch();
        BatchWindow& w = f.batch();
        // Adding this difference back means the row's sizes describe the client area, not the
        // whole window.
        const QSize extra = w.size() - w.client()->size(); // the menu bar
        w.resize(asked + extra);
        // QTRY waits for the resize to settle. The list starts at y 96 and fills the rest, so a
        // 292-high client gives it a height of 196.
        QTRY_COMPARE(w.client()->size(), client);
        QTRY_COMPARE(fileList(w)->geometry(), QRect(0, 96, client.width(), client.height() - 96));
    }

    void firstShowing()
    {
        BatchFixture f;
        f.showBatch();
        BatchWindow& w = f.batch();
        QCOMPARE(w.windowTitle(), QStringLiteral("Quirn 一括変換"));
        // The frame starts at 401 x 364, and frameExtra must equal the frame size minus the client
        // size.
        QCOMPARE(w.frameGeometry().size(), QSize(401, 364));
        QCOMPARE(w.frameExtra(), w.frameGeometry().size() - w.client()->size());
        QCOMPARE(fileList(w)->geometry(), QRect(0, 96, w.client()->width(), w.client()->height() - 96));
        const QRect screen = f.program.screen;
        // Halving both x centres lets the window sit up to a pixel off the screen's centre.
        QCOMPARE(w.frameGeometry().center().x() / 2, screen.center().x() / 2);
        // A 104 x 84 frame leaves 2 pixels on each side around the 100 x 80 preview.
        QCOMPARE(previewFrame(w)->geometry(), QRect(224, 6, 104, 84));
        QCOMPARE(test::preview(w)->size(), QSize(100, 80));
        // With an empty list, convert, delete, clear and save start disabled, while both add
        // buttons are enabled and the import button is hidden.
        QVERIFY(!convertButton(w)->isEnabled());
        QVERIFY(!removeButton(w)->isEnabled());
        QVERIFY(!clearListButton(w)->isEnabled());
        QVERIFY(!saveListAction(w)->isEnabled());
        QVERIFY(addFileButton(w)->isEnabled());
        QVERIFY(addFolderButton(w)->isEnabled());
        QVERIFY(!importFolderButton(w)->isVisible());
    }

    // While the folder dialog is open it stays on top and the batch window is disabled. Only
    // pictures are counted (3, not the text file), and files are listed ignoring case: a.bmp,
    // B.PNG, c.ico.
    void folderDialog()
    {
        BatchFixture f;
        f.showBatch();
        const QString one = f.folder(QStringLiteral("one"));
        f.picture(QStringLiteral("one/a.bmp"));
        f.picture(QStringLiteral("one/B.PNG"), "PNG");
        f.picture(QStringLiteral("one/c.ico"), "ICO");
        f.textFile(QStringLiteral("one/d.txt"), "x");
        const QString two = f.folder(QStringLiteral("two"));
        f.picture(QStringLiteral("two/z.gif"), "GIF");
        FolderImportDialog& dialog = f.folderDialog();
        dialog.setFolder(one);

        addFolderButton(f.batch())->click();
        QVERIFY(dialog.isVisible());
        QVERIFY(isTopmostFlag(dialog));
        QVERIFY(!f.batch().isEnabled());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("フォルダ指定"));
        QCOMPARE(dialog.countLabel->text(), QStringLiteral("ファイル数：3"));
        QCOMPARE(dialog.files(), (QStringList{"a.bmp", "B.PNG", "c.ico"}));

        // A new folder in the tree recounts.
        dialog.folderTree->setPath(two);
        QCOMPARE(dialog.countLabel->text(), QStringLiteral("ファイル数：1"));
        dialog.cancelButton->click(); // cancel
        QVERIFY(!dialog.isVisible());
        QVERIFY(!isTopmostFlag(dialog));
        QVERIFY(f.batch().isEnabled());
        QCOMPARE(fileList(f.batch())->count(), 0);

        // Reopened at the same folder; a file added meanwhile is counted.
        f.picture(QStringLiteral("two/y.jpg"), "JPG");
        addFolderButton(f.batch())->click();
        QCOMPARE(dialog.folder(), two);
        QCOMPARE(dialog.countLabel->text(), QStringLiteral("ファイル数：2"));
        // The close box works as cancel: nothing is added and the batch window is enabled again.
        dialog.close(); // the close box cancels
        QVERIFY(!dialog.isVisible());
        QVERIFY(f.batch().isEnabled());
        QCOMPARE(fileList(f.batch())->count(), 0);

        addFolderButton(f.batch())->click();
        dialog.okButton->click(); // OK
        // OK adds the folder's pictures in name order.
        QCOMPARE(f.listed(), (QStringList{inFolder(two, "y.jpg"), inFolder(two, "z.gif")}));
        QVERIFY(titlesPaired(f.batch()));
        QVERIFY(f.batch().isEnabled());
        QVERIFY(!dialog.isVisible());
    }

    // The settings dialog disables the batch window and stays on top while open. Its close button
    // restores both, and the batch window stays visible.
    void settingsDialogDiscipline()
    {
        BatchFixture f;
        f.showBatch();
        settingsAction(f.batch())->trigger();
        QVERIFY(!f.batch().isEnabled());
        QVERIFY(f.settings().isVisible());
        QVERIFY(isTopmostFlag(f.settings()));
        closeButton(f.settings())->click();
        QVERIFY(f.batch().isEnabled());
        QVERIFY(f.batch().isVisible());
        QVERIFY(!f.settings().isVisible());
        QVERIFY(!isTopmostFlag(f.settings()));
    }

private:
    // True when the window flags carry Qt's stay-on-top hint; used to check that a dialog holds it
    // only while shown.
    static bool isTopmostFlag(const QWidget& w) { return w.windowFlags().testFlag(Qt::WindowStaysOnTopHint); }
};

QTEST_MAIN(TestBatchList)
#include "tst_batchlist.moc"
