// tst_dialoglayout.cpp — every dialog in each of its states and in both languages: no two sibling controls overlap,
// each fits its controls.
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include <functional>

#include "batch/batchsettingsdialog.h"
#include "batch/destinationfolderdialog.h"
#include "batch/conversionprogressdialog.h"
#include "batch/folderimportdialog.h"
#include "mainwindowsession.h"
#include "metadatafixtures.h"
#include "testenv.h"
#include "viewer/resizedialog.h"
#include "viewer/savedialog.h"
#include "effectoptions/edgeoptionsdialog.h"
#include "effectoptions/mosaicoptionsdialog.h"
#include "effectoptions/brightnessoptionsdialog.h"

using namespace quirn;
using namespace quirn::test;

namespace {

// Left and bottom margin of the dialogs whose size follows their controls.
constexpr int kMargin = 8;

using Prepare = std::function<QWidget*(Application&)>;

} // namespace

Q_DECLARE_METATYPE(Prepare)
Q_DECLARE_METATYPE(quirn::InterfaceLanguage)

namespace {

QString describe(const QWidget* w)
{
    if (auto* button = qobject_cast<const QAbstractButton*>(w); button && !button->text().isEmpty())
        return button->text();
    if (auto* label = qobject_cast<const QLabel*>(w); label && !label->text().isEmpty())
        return label->text();
    if (auto* frame = qobject_cast<const QGroupBox*>(w))
        return frame->title();
    return QString::fromLatin1(w->metaObject()->className());
}

QString rectText(const QRect& r)
{
    return QStringLiteral("(%1, %2; %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// What the user sees side by side: the visible children of the window or of one of its frames.
QList<QWidget*> visibleControls(QWidget* parent)
{
    QList<QWidget*> controls;
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && child->isVisibleTo(parent->window()))
            controls << child;
    return controls;
}

// Pairs of sibling controls whose rectangles share a pixel, in this container and in its frames.
QStringList overlaps(QWidget* container)
{
    QStringList found;
    const QList<QWidget*> controls = visibleControls(container);
    for (qsizetype i = 0; i < controls.size(); ++i) {
        for (qsizetype j = i + 1; j < controls.size(); ++j)
            if (controls[i]->geometry().intersects(controls[j]->geometry()))
                found << QStringLiteral("%1 %2 / %3 %4")
                             .arg(describe(controls[i]), rectText(controls[i]->geometry()), describe(controls[j]),
                                  rectText(controls[j]->geometry()));
        if (qobject_cast<QGroupBox*>(controls[i]))
            found << overlaps(controls[i]);
    }
    return found;
}

// The width a control's caption or items need, 0 for a control without any. Push buttons have a style minimum
// wider than a short caption, so theirs is the text's advance with a margin each side.
int captionWidth(const QWidget* w)
{
    if (auto* button = qobject_cast<const QPushButton*>(w))
        return button->text().isEmpty() ? 0 : button->fontMetrics().horizontalAdvance(QString(button->text()).remove(QLatin1Char('&'))) + 8;
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text().isEmpty() ? 0 : button->sizeHint().width();
    if (auto* label = qobject_cast<const QLabel*>(w))
        return label->text().isEmpty() || label->wordWrap() ? 0 : label->sizeHint().width();
    if (auto* frame = qobject_cast<const QGroupBox*>(w))
        return frame->fontMetrics().horizontalAdvance(frame->title()) + 16;
    // A list is as wide as its widest item needs, so no item is cut off once chosen.
    if (auto* list = qobject_cast<const QComboBox*>(w))
        return list->sizeHint().width();
    return 0;
}

// Visible controls, here and in the frames, whose caption is cut off at their right edge.
QStringList cutCaptions(QWidget* container)
{
    QStringList found;
    for (QWidget* control : visibleControls(container)) {
        if (const int needed = captionWidth(control); needed > control->width())
            found << QStringLiteral("%1 needs %2 of %3").arg(describe(control)).arg(needed).arg(control->width());
        if (qobject_cast<QGroupBox*>(control))
            found << cutCaptions(control);
    }
    return found;
}

QRect controlsExtent(QWidget* dialog)
{
    QRect extent;
    for (QWidget* control : visibleControls(dialog))
        extent |= control->geometry();
    return extent;
}

BrightnessOptionsDialog* brightness(Application& forms, int value)
{
    BrightnessOptionsDialog* dialog = forms.brightnessOptionsDialog();
    dialog->amountSlider->setValue(value);
    return dialog;
}

// The rows of every dialog and state in one language; `tag` ends their names.
void addDialogRows(InterfaceLanguage language, const char* tag)
{
    auto row = [language, tag](const char* name) -> QTestData& {
        return QTest::addRow("%s, %s", name, tag) << language;
    };
    auto saveAs = [](PictureFormat format) {
        return Prepare([format](Application& forms) {
            forms.saveDialog()->setFormatButton(format, true);
            forms.saveDialog()->openFromMainWindow();
            return static_cast<QWidget*>(forms.saveDialog());
        });
    };
    row("保存, BMP") << saveAs(PictureFormat::Bmp) << false;
    row("保存, JPEG") << saveAs(PictureFormat::Jpeg) << false;
    row("保存, PNG") << saveAs(PictureFormat::Png) << false;
    row("保存, WebP") << saveAs(PictureFormat::WebP) << false;
    row("保存, AVIF") << saveAs(PictureFormat::Avif) << false;
    row("保存, JPEG XL") << saveAs(PictureFormat::Jxl) << false;
    row("保存, JPEG, turned without loss") << Prepare([](Application& forms) {
        // A sideways JPEG, opened upright: saving it moves its blocks, and the dialog says so.
        static QTemporaryDir folder;
        const QString path = folder.filePath("sideways.jpg");
        QImage picture(32, 16, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        if (!test::writeFile(path, test::jpegWithMetadata(picture, test::exifBlock(6, {}), {})))
            qFatal("cannot write %s", qPrintable(path));
        forms.mainWindow()->openPicture(path);
        forms.saveDialog()->setFormatButton(PictureFormat::Jpeg, true);
        forms.saveDialog()->openFromMainWindow();
        return static_cast<QWidget*>(forms.saveDialog());
    }) << false;
    row("一括変換設定") << Prepare([](Application& forms) {
        forms.batchSettingsDialog()->open();
        return static_cast<QWidget*>(forms.batchSettingsDialog());
    }) << false;
    row("フォルダ指定 (保存先)") << Prepare([](Application& forms) {
        forms.destinationFolderDialog()->show();
        return static_cast<QWidget*>(forms.destinationFolderDialog());
    }) << false;
    row("変換中") << Prepare([](Application& forms) {
        forms.conversionProgressDialog()->show();
        return static_cast<QWidget*>(forms.conversionProgressDialog());
    }) << false;
    row("フォルダ指定 (一括)") << Prepare([](Application& forms) {
        forms.folderImportDialog()->show();
        return static_cast<QWidget*>(forms.folderImportDialog());
    }) << false;

    row("サイズ変更") << Prepare([](Application& forms) {
        auto* dialog = new ResizeDialog(forms.mainWindow()); // the main window's own is made with a picture
        dialog->openFor(QSize(6000, 4000));
        return static_cast<QWidget*>(dialog);
    }) << false;

    for (bool batch : {false, true}) {
        const char* mode = batch ? "batch" : "viewer";
        auto open = [batch](Application& forms, OptionDialog* dialog) {
            if (batch)
                dialog->openForBatch(forms.batchSettingsDialog());
            else
                dialog->openForPicture(forms.mainWindow());
            return static_cast<QWidget*>(dialog);
        };
        QTest::addRow("エッジオプション, %s, %s", mode, tag) << language << Prepare([open](Application& forms) {
            return open(forms, forms.edgeOptionsDialog());
        }) << true;
        QTest::addRow("モザイクオプション, size 24, %s, %s", mode, tag) << language << Prepare([open](Application& forms) {
            forms.mosaicOptionsDialog()->sizeSlider->setValue(24);
            return open(forms, forms.mosaicOptionsDialog());
        }) << true;
        QTest::addRow("輝度オプション, 100.0%%, %s, %s", mode, tag) << language << Prepare([open](Application& forms) {
            return open(forms, brightness(forms, 255));
        }) << true;
        QTest::addRow("輝度オプション, 1%%, %s, %s", mode, tag) << language << Prepare([open](Application& forms) {
            return open(forms, brightness(forms, 3));
        }) << true;
    }
}

} // namespace

class TestDialogLayout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { quietOffscreenWarnings(); }

    // Each row opens one dialog in one of its states, with the widest captions it can show, in one of
    // the two languages: the English captions are longer than the Japanese the places were drawn for.
    void dialogs_data()
    {
        QTest::addColumn<InterfaceLanguage>("language");
        QTest::addColumn<Prepare>("prepare");
        QTest::addColumn<bool>("sizedToControls"); // the window ends kMargin below its lowest control
        for (InterfaceLanguage language : {InterfaceLanguage::Japanese, InterfaceLanguage::English})
            addDialogRows(language, language == InterfaceLanguage::Japanese ? "ja" : "en");
    }
    void dialogs()
    {
        QFETCH(InterfaceLanguage, language);
        QFETCH(Prepare, prepare);
        QFETCH(bool, sizedToControls);
        InterfaceLanguageScope shown(language);
        QVERIFY(shown.installed);
        ProgramFolder program;
        Application forms(program.services());
        QWidget* dialog = prepare(forms);
        QVERIFY(dialog->isVisible());
        // QUIRN_SHOT_DIR=folder keeps a picture of each dialog there, to look at.
        if (qEnvironmentVariableIsSet("QUIRN_SHOT_DIR"))
            dialog->grab().save(QDir(qEnvironmentVariable("QUIRN_SHOT_DIR")).filePath(QString::fromUtf8(QTest::currentDataTag()) + ".png"));

        const QStringList found = overlaps(dialog);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("; "))));
        const QRect extent = controlsExtent(dialog);
        QVERIFY2(dialog->rect().contains(extent),
                 qPrintable(QStringLiteral("controls reach %1, %2").arg(extent.right()).arg(extent.bottom())));
        if (sizedToControls)
            QCOMPARE(dialog->height() - 1 - extent.bottom(), kMargin);
        // English captions get the room their text needs; the Japanese places are the designed ones, kept
        // to the pixel.
        if (language == InterfaceLanguage::English) {
            const QStringList cut = cutCaptions(dialog);
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
        }
    }
};

QTEST_MAIN(TestDialogLayout)
#include "tst_dialoglayout.moc"
