// tst_zoomview.cpp — the main window at a zoom: selections in picture pixels, drawing below and above
// 100 %, fitting to the window, full screen, and the zoom mode kept in quirn.ini.
#include <QMenuBar>
#include <QSettings>
#include <QtTest>

#include <cstdint>

#include "app/extrasettingsfile.h"
#include "mainwindowsession.h"

using namespace quirn;
using namespace quirn::test;

namespace {

QAction* action(const MainWindow* f, const char* name)
{
    return childNamed<QAction>(f, name);
}

// 拡大 or 縮小 until the zoom is `target`; false when the steps pass it by.
bool zoomTo(MainWindow* f, double target)
{
    for (int n = 0; n < 10 && std::abs(f->zoom() - target) > 1e-9; ++n)
        action(f, f->zoom() < target ? "zoomIn" : "zoomOut")->trigger();
    return std::abs(f->zoom() - target) <= 1e-9;
}

void mouse(MainWindow* f, QEvent::Type type, QPoint viewPos, Qt::MouseButtons held)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    sendMouse(pictureView(f), type, button, held, viewPos);
}

// The mean of the 2 x 2 block at (2x, 2y), rounded half up, computed channel by channel.
QRgb blockMean(const QImage& image, int x, int y)
{
    int r = 0, g = 0, b = 0;
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            const QRgb p = image.pixel(std::min(2 * x + dx, image.width() - 1), std::min(2 * y + dy, image.height() - 1));
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
        }
    return qRgb((r + 2) / 4, (g + 2) / 4, (b + 2) / 4);
}

} // namespace

class TestZoomView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { quietOffscreenWarnings(); }

    // A selection dragged at any zoom covers the same picture pixels, its border lies over them on
    // screen, and an effect on it changes exactly those pixels.
    void selectionAtZoom_data()
    {
        QTest::addColumn<int>("num"); // the zoom as num / den
        QTest::addColumn<int>("den");
        QTest::addColumn<QString>("caption");
        QTest::newRow("25 %") << 1 << 4 << "Quirn [p.bmp] 25%";
        QTest::newRow("33 %") << 1 << 3 << "Quirn [p.bmp] 33%";
        QTest::newRow("100 %") << 1 << 1 << "Quirn [p.bmp]";
        QTest::newRow("400 %") << 4 << 1 << "Quirn [p.bmp] 400%";
    }
    void selectionAtZoom()
    {
        QFETCH(int, num);
        QFETCH(int, den);
        QFETCH(QString, caption);
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        s.open(s.picture(QStringLiteral("p.bmp"), 96, 72));
        const QImage before = s.image();
        QVERIFY(zoomTo(f, double(num) / den));
        QCOMPARE(f->windowTitle(), caption);
        QCOMPARE(pictureView(f)->size(), QSize(96 * num / den, 72 * num / den));

        // Picture pixels (12, 24) to (36, 48): on screen the first view pixel of each, plus half a
        // picture pixel where that is a whole view pixel.
        const auto onView = [&](int p) { return p * num / den + (num / den) / 2; };
        mouse(f, QEvent::MouseButtonPress, QPoint(onView(12), onView(24)), Qt::LeftButton);
        mouse(f, QEvent::MouseMove, QPoint(onView(36), onView(48)), Qt::LeftButton);
        mouse(f, QEvent::MouseButtonRelease, QPoint(onView(36), onView(48)), Qt::NoButton);
        const QRect chosen(12, 24, 25, 25);
        const Selection sel = f->selection();
        QVERIFY(sel.shown);
        QCOMPARE(QRect(sel.left, sel.top, sel.width, sel.height), chosen);
        // The border covers the view pixels from the first pixel's start to the last one's end.
        QCOMPARE(selectionFrame(f)->geometry(),
                 QRect(QPoint(12 * num / den, 24 * num / den), QPoint(37 * num / den - 1, 49 * num / den - 1)));

        negativeAction(f)->trigger();
        for (int y = 0; y < 72; ++y)
            for (int x = 0; x < 96; ++x) {
                const QRgb expected = chosen.contains(x, y) ? (before.pixel(x, y) ^ 0x00FFFFFFu) : before.pixel(x, y);
                if (s.image().pixel(x, y) != expected)
                    QFAIL(qPrintable(QStringLiteral("pixel (%1, %2)").arg(x).arg(y)));
            }
        QCOMPARE(s.image().size(), QSize(96, 72)); // the picture keeps its own resolution
        undoAction(f)->trigger();
        QCOMPARE(s.image(), before);
    }

    // Below 100 % each shown pixel is the area mean of the picture pixels under it; above, each
    // picture pixel is a sharp square.
    void drawnPixels()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        s.open(s.picture(QStringLiteral("p.bmp"), 41, 23));
        const QImage picture = s.image();
        QVERIFY(zoomTo(f, 0.5));
        QImage shown = pictureView(f)->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), QSize(21, 12));
        for (int y = 0; y < 11; ++y) // the last row and column stand for an odd edge
            for (int x = 0; x < 20; ++x)
                QCOMPARE(shown.pixel(x, y), blockMean(picture, x, y));

        QVERIFY(zoomTo(f, 3));
        shown = pictureView(f)->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), QSize(123, 69));
        for (int y = 0; y < 69; ++y)
            for (int x = 0; x < 123; ++x)
                if (shown.pixel(x, y) != picture.pixel(x / 3, y / 3))
                    QFAIL(qPrintable(QStringLiteral("view pixel (%1, %2)").arg(x).arg(y)));

        // An edit shows at once at the zoom, not the picture as it was drawn before.
        QVERIFY(zoomTo(f, 0.5));
        pictureView(f)->grab();
        negativeAction(f)->trigger();
        shown = pictureView(f)->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.pixel(3, 4), blockMean(picture, 3, 4) ^ 0x00FFFFFFu);
    }

    void halfSizeOfOddPictures_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("even") << QSize(4, 2);
        QTest::newRow("odd width") << QSize(5, 4);
        QTest::newRow("odd height") << QSize(4, 3);
        QTest::newRow("one pixel") << QSize(1, 1);
        QTest::newRow("one column") << QSize(1, 7);
        // Wide enough for four output pixels at a time and a remainder.
        QTest::newRow("wide, odd") << QSize(27, 5);
        QTest::newRow("wide, even") << QSize(32, 6);
    }
    void halfSizeOfOddPictures()
    {
        QFETCH(QSize, size);
        // Scattered values: a linear pattern's 2 x 2 sums are all multiples of 4 and hide the rounding.
        QImage picture(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const std::uint32_t hash = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
                picture.setPixel(x, y, qRgb(int(hash * 2654435761u >> 24), int(hash * 40503u >> 8) & 255, int(hash % 251)));
            }
        const QImage half = halfSize(picture);
        QCOMPARE(half.size(), QSize((size.width() + 1) / 2, (size.height() + 1) / 2));
        for (int y = 0; y < half.height(); ++y)
            for (int x = 0; x < half.width(); ++x) {
                // Only the pixels inside the picture count.
                int r = 0, g = 0, b = 0, n = 0;
                for (int py = 2 * y; py < std::min(2 * y + 2, size.height()); ++py)
                    for (int px = 2 * x; px < std::min(2 * x + 2, size.width()); ++px, ++n) {
                        r += qRed(picture.pixel(px, py));
                        g += qGreen(picture.pixel(px, py));
                        b += qBlue(picture.pixel(px, py));
                    }
                QCOMPARE(half.pixel(x, y), qRgb((r + n / 2) / n, (g + n / 2) / n, (b + n / 2) / n));
            }
    }

    // 画面に合わせる: the window within the screen, the whole picture in it, never above 100 %;
    // the picture follows the window's size; 実寸表示 goes back to today's layout.
    void fitToWindow()
    {
        MainWindowSession s(true, QSize(640, 480));
        QVERIFY(s.start());
        MainWindow* f = s.form;
        const QString big = s.picture(QStringLiteral("big.bmp"), 1500, 1000);
        s.open(big);
        QCOMPARE(f->zoom(), 1.0); // real size unless asked
        QVERIFY(horizontalScrollBar(f)->isVisible());

        action(f, "fitToWindow")->trigger();
        QVERIFY(f->isFitting());
        QVERIFY(action(f, "fitToWindow")->isChecked());
        QVERIFY(!action(f, "realSize")->isChecked());
        QVERIFY(f->zoom() < 1.0);
        QVERIFY(!horizontalScrollBar(f)->isVisible());
        QVERIFY(!verticalScrollBar(f)->isVisible());
        const QRect shown(pictureView(f)->pos(), pictureView(f)->size());
        QVERIFY(QRect(QPoint(0, 0), f->clientSize()).contains(shown));
        QVERIFY(f->width() <= 640 && f->height() <= 480);
        QCOMPARE(f->windowTitle(), QStringLiteral("Quirn [big.bmp] %1%").arg(std::lround(f->zoom() * 100)));
        QCOMPARE(s.image().size(), QSize(1500, 1000));

        // Smaller by the user: the picture shrinks with it.
        const double fitted = f->zoom();
        f->resize(f->width() - 200, f->height() - 100);
        QTRY_VERIFY(f->zoom() < fitted);
        QVERIFY(QRect(QPoint(0, 0), f->clientSize()).contains(QRect(pictureView(f)->pos(), pictureView(f)->size())));

        // A small picture is fitted at 100 %, not blown up.
        s.open(s.picture(QStringLiteral("small.bmp"), 50, 40));
        QCOMPARE(f->zoom(), 1.0);
        QCOMPARE(f->windowTitle(), QStringLiteral("Quirn [small.bmp]"));

        s.open(big);
        action(f, "realSize")->trigger();
        QVERIFY(!f->isFitting());
        QCOMPARE(f->zoom(), 1.0);
        QCOMPARE(pictureView(f)->size(), QSize(1500, 1000));
        QVERIFY(horizontalScrollBar(f)->isVisible());
        QCOMPARE(f->windowTitle(), QStringLiteral("Quirn [big.bmp]"));
    }

    // Ctrl + the wheel zooms one step a notch, the picture point under the pointer staying put
    // where the scroll bars allow.
    void wheelZoomsAroundThePointer()
    {
        MainWindowSession s(true, QSize(640, 480));
        QVERIFY(s.start());
        MainWindow* f = s.form;
        s.open(s.picture(QStringLiteral("p.bmp"), 500, 400)); // larger than the screen at 200 %
        const QPoint at(150, 100);
        QWheelEvent wheel(QPointF(at), pictureView(f)->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(pictureView(f), &wheel);
        QCOMPARE(f->zoom(), 2.0);
        // Picture point (150, 100) is still under the client point it was under.
        QCOMPARE(pictureView(f)->mapTo(f->centralWidget(), QPoint(300, 200)), QPoint(150, 100));

        QWheelEvent plain(QPointF(at), pictureView(f)->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(pictureView(f), &plain);
        QCOMPARE(f->zoom(), 2.0); // the wheel alone does not zoom
    }

    // 全画面表示: the picture fitted on black without the menu bar; Esc gives the window back as it was.
    void fullScreen()
    {
        MainWindowSession s(true, QSize(640, 480));
        QVERIFY(s.start());
        MainWindow* f = s.form;
        s.open(s.picture(QStringLiteral("a.bmp"), 3000, 2000));
        const QSize windowBefore = f->size();
        action(f, "fullScreen")->trigger();
        QVERIFY(f->isFullScreenView());
        QVERIFY(!f->menuBar()->isVisible());
        QCOMPARE(f->centralWidget()->palette().color(QPalette::Window), QColor(Qt::black));
        QTRY_VERIFY(f->isFullScreen());
        QTRY_VERIFY(QRect(QPoint(0, 0), f->centralWidget()->size())
                        .contains(QRect(pictureView(f)->pos(), pictureView(f)->size())));
        QVERIFY(f->zoom() < 1.0);
        QVERIFY(!horizontalScrollBar(f)->isVisible());

        action(f, "leaveFullScreen")->trigger();
        QVERIFY(!f->isFullScreenView());
        QVERIFY(f->menuBar()->isVisible());
        QCOMPARE(f->zoom(), 1.0);
        QTRY_COMPARE(f->size(), windowBefore);
        QCOMPARE(f->windowTitle(), QStringLiteral("Quirn [a.bmp]"));
    }

    // The chosen mode is kept in quirn.ini's [viewer] section, never in config.ini.
    void modeKeptBetweenRuns()
    {
        QByteArray config;
        QString folder;
        {
            MainWindowSession s;
            QVERIFY(s.start(QStringList()));
            action(s.form, "fitToWindow")->trigger(); // chosen before any picture: kept for the next ones
            QVERIFY(s.form->close());
            folder = s.env.dir.path();
            config = fileContents(s.env.path(QStringLiteral("config.ini")));
            QSettings ini(s.env.path(QStringLiteral("quirn.ini")), QSettings::IniFormat);
            QCOMPARE(ini.value(QStringLiteral("viewer/zoom")).toString(), QStringLiteral("fit"));
            QCOMPARE(config.count("\r\n"), 31);

            MainWindowSession next;
            QVERIFY(writeFile(next.env.path(QStringLiteral("quirn.ini")), fileContents(s.env.path(QStringLiteral("quirn.ini")))));
            QVERIFY(next.start(QStringList()));
            QCOMPARE(next.form->zoomMode(), MainWindow::ZoomMode::Fit);
            next.open(next.picture(QStringLiteral("a.bmp"), 3000, 200));
            QVERIFY(next.form->isFitting());
        }
    }
};

QTEST_MAIN(TestZoomView)
#include "tst_zoomview.moc"
