// tst_endtoend.cpp — the batch conversion used as a user does: real files of every type, the windows' own buttons, every output decoded.
#include <QtTest>

#include "desktop.h"

using namespace quirn;
using namespace quirn::test;

namespace {

// One source of each type; the sizes go down and up again so the working canvas must shrink and grow.
struct Sources {
    QTemporaryDir dir;
    QString bmp, jpg, gif, ico, png;

    Sources()
    {
        bmp = make("b.bmp", 61, 47, 1);
        jpg = make("j.jpg", 50, 38, 2);
        gif = make("g.gif", 33, 29, 3);
        ico = make("i.ico", 32, 32, 4);
        png = make("写真.png", 45, 52, 5); // a name outside ASCII, as Japanese users have them
    }
    QString make(const char* name, int w, int h, int seed)
    {
        const QString path = QDir::toNativeSeparators(dir.filePath(QString::fromUtf8(name)));
        if (!makePicture(path, w, h, seed))
            qWarning("could not make %s", name);
        return path;
    }
    QString path(const QString& name) const { return QDir::toNativeSeparators(dir.filePath(name)); }
};

// Output name -> the source whose filtered pixels it must hold.
using Expectations = QList<QPair<QString, QString>>;

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
private slots:
    // Every type into a destination folder under "名前を変えて保存する", where outputs of earlier
    // runs already lie: numbered names fill from 000 (gaps first), the old files stay as they were,
    // and a second press of "変換" numbers again with the same pixels.
    void renameOverExistingOutputs_data()
    {
        QTest::addColumn<Filter>("filter");
        QTest::addColumn<int>("variant");
        QTest::newRow("mosaic set on MosaicOptionsDialog") << Filter::Mosaic << 0;
        QTest::newRow("mosaic circles set on MosaicOptionsDialog") << Filter::Mosaic << 1;
        QTest::newRow("edge set on EdgeOptionsDialog") << Filter::Edge << 0;
        QTest::newRow("brightness set on BrightnessOptionsDialog") << Filter::Bright << 2;
        QTest::newRow("emboss") << Filter::Emboss << 0;
        QTest::newRow("cobalt blue") << Filter::Cobalt << 1;
        QTest::newRow("no filter") << Filter::None << 2;
    }
    void renameOverExistingOutputs()
    {
        QFETCH(Filter, filter);
        QFETCH(int, variant);
        Sources in;
        QTemporaryDir outDir;
        const QString out = QDir::toNativeSeparators(outDir.path());
        const QStringList earlier{"b.png", "j.bmp", "j_quirn000.bmp", "g_quirn001.png", "i.png", "i_quirn000.png",
                                  "i_quirn002.png", "写真.png"};
        for (const QString& name : earlier)
            QVERIFY(writeFile(inFolder(out, name), "earlier " + name.toUtf8()));

        Desktop d;
        STEP(d.start());
        STEP(d.drop({in.bmp, in.jpg, in.gif}));
        d.addFile(in.ico);
        d.addFile(in.png);
        QCOMPARE(d.listed(), (QStringList{in.bmp, in.jpg, in.gif, in.ico, in.png}));
        // Previewing the PNG entry draws through the working canvas the conversion then uses.
        QListWidget* list = fileList(d.batch());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(4)).center());
        QCOMPARE(list->currentRow(), 4);

        STEP(d.openSettings());
        BatchSettingsDialog& s = d.settings();
        STEP(Desktop::choose(bmpTargetList(s), "PNG"));
        STEP(Desktop::choose(jpegTargetList(s), "BMP"));
        STEP(Desktop::choose(pngTargetList(s), "再圧縮"));
        STEP(Desktop::choose(otherTargetList(s), "PNG"));
        STEP(Desktop::click(renameButton(s)));
        STEP(Desktop::click(pngModeButtons(s)[std::size_t(variant)]));
        STEP(d.destination(out));
        EffectOptions options;
        STEP(options = d.filterWith(filter, variant));
        STEP(d.closeSettings());

        const Expectations first{{"b_quirn000.png", in.bmp}, {"j_quirn001.bmp", in.jpg}, {"g.png", in.gif},
                                 {"i_quirn001.png", in.ico}, {"写真_quirn000.png", in.png}};
        const Expectations second{{"b_quirn001.png", in.bmp}, {"j_quirn002.bmp", in.jpg}, {"g_quirn000.png", in.gif},
                                  {"i_quirn003.png", in.ico}, {"写真_quirn001.png", in.png}};
        for (const Expectations& run : {first, second}) {
            d.prompts().clearRecords();
            STEP(d.convert());
            QCOMPARE(d.prompts().messages(), QStringList{"変換は正常に終了しました。"});
            for (const auto& [name, source] : run)
                QCOMPARE(outputMismatch(inFolder(out, name), withEffect(sourceOnWhite(source), filter, options)), QString());
        }
        for (int i = 0; i < first.size(); ++i)
            QCOMPARE(fileContents(inFolder(out, second[i].first)), fileContents(inFolder(out, first[i].first)));
        QStringList expected = earlier;
        for (const Expectations& run : {first, second})
            for (const auto& entry : run)
                expected << entry.first;
        expected.sort();
        QCOMPARE(filesIn(out), expected);
        for (const QString& name : earlier)
            QCOMPARE(fileContents(inFolder(out, name)), "earlier " + name.toUtf8());
        // Nothing was deleted, and the list is as it was.
        QCOMPARE(filesIn(in.dir.path()).size(), 5);
        QCOMPARE(d.listed().size(), 5);
        QVERIFY(d.prompts().unexpected().isEmpty());
    }

    // "元ファイルを削除する" next to the sources under "保存しない": a source goes only when its own
    // output was written; skipped entries (an output already there, a JPEG re-compressed onto itself)
    // and a failed write keep theirs, the failure is named, and the list is offered for clearing.
    void deleteSourcesOnlyForWrittenOutputs_data()
    {
        QTest::addColumn<bool>("clearList");
        QTest::newRow("delete-all answered Yes") << true;
        QTest::newRow("delete-all answered No") << false;
    }
    void deleteSourcesOnlyForWrittenOutputs()
    {
        QFETCH(bool, clearList);
        Sources in;
        QVERIFY(writeFile(in.path("g.bmp"), "earlier g"));
        QVERIFY(QDir(in.dir.path()).mkdir("写真.bmp")); // a folder where 写真.png's output would go
        const QByteArray jpgBefore = fileContents(in.jpg), gifBefore = fileContents(in.gif), pngBefore = fileContents(in.png);
        const QImage bmpSource = sourceOnWhite(in.bmp), icoSource = sourceOnWhite(in.ico);

        Desktop d;
        STEP(d.start());
        STEP(d.drop({in.bmp, in.jpg, in.gif, in.ico, in.png}));
        STEP(d.openSettings());
        BatchSettingsDialog& s = d.settings();
        STEP(Desktop::choose(bmpTargetList(s), "JPEG"));
        STEP(Desktop::choose(jpegTargetList(s), "再圧縮"));
        STEP(Desktop::choose(pngTargetList(s), "BMP"));
        STEP(Desktop::choose(otherTargetList(s), "BMP"));
        STEP(Desktop::click(skipButton(s)));
        STEP(Desktop::click(deleteSourceBox(s)));
        STEP(Desktop::click(progressiveBox(s)));
        qualitySlider(s)->setValue(90);
        STEP(Desktop::choose(filterList(s), filterName(Filter::Negative)));
        STEP(d.closeSettings());

        d.prompts().answer(clearList ? Answer::Yes : Answer::No);
        STEP(d.convert());
        const QString failure = QStringLiteral("変換は終了しましたが、1個のファイルを変換できませんでした。\n") + in.png
                                + QStringLiteral("（書き込めません）");
        QCOMPARE(d.prompts().messages(), (QStringList{failure, "全削除しますか？"}));
        QVERIFY(d.prompts().exhausted());

        QCOMPARE(filesIn(in.dir.path()).join(' '), QStringLiteral("b.jpg g.bmp g.gif i.bmp j.jpg 写真.png"));
        QVERIFY(QFileInfo(in.path("写真.bmp")).isDir());
        QCOMPARE(outputMismatch(in.path("b.jpg"), withEffect(bmpSource, Filter::Negative, {})), QString());
        QCOMPARE(outputMismatch(in.path("i.bmp"), withEffect(icoSource, Filter::Negative, {})), QString());
        QCOMPARE(fileContents(in.jpg), jpgBefore);
        QCOMPARE(fileContents(in.gif), gifBefore);
        QCOMPARE(fileContents(in.png), pngBefore);
        QCOMPARE(fileContents(in.path("g.bmp")), QByteArray("earlier g"));
        // Progressive at quality 90: the JPEG's start-of-frame is SOF2.
        QVERIFY(fileContents(in.path("b.jpg")).contains("\xFF\xC2"));
        QCOMPARE(d.listed().size(), clearList ? 0 : 5);
        QCOMPARE(convertButton(d.batch())->isEnabled(), !clearList);
    }

    // Entries that cannot be converted — not a picture, a truncated PNG, a file gone since it was
    // listed — do not stop the run: the others are written and the end message names each one.
    void unreadableEntriesNamedInTheEndMessage()
    {
        Sources in;
        const QString text = in.path("notes.jpg");
        QVERIFY(writeFile(text, "these are notes, not a picture"));
        const QString truncated = in.path("cut.png");
        QVERIFY(writeFile(truncated, fileContents(in.png).left(int(QFileInfo(in.png).size() / 2))));
        QTemporaryDir outDir;
        const QString out = QDir::toNativeSeparators(outDir.path());

        Desktop d;
        STEP(d.start());
        STEP(d.drop({in.bmp, text}));
        d.addFile(truncated);
        d.addFile(in.gif);
        STEP(d.drop({in.ico}));
        QVERIFY(QFile::remove(in.ico));
        STEP(d.openSettings());
        STEP(d.destination(out));
        STEP(Desktop::choose(filterList(d.settings()), filterName(Filter::Gray)));
        STEP(d.closeSettings());

        STEP(d.convert());
        const QString message = QStringLiteral("変換は終了しましたが、3個のファイルを変換できませんでした。\n") + text
                                + QStringLiteral("（画像として読み込めません）\n") + truncated
                                + QStringLiteral("（画像として読み込めません）\n") + in.ico
                                + QStringLiteral("（ファイルが見つかりません）");
        QCOMPARE(d.prompts().messages(), QStringList{message});
        QCOMPARE(d.prompts().records().back().title, QStringLiteral("完了"));
        QCOMPARE(filesIn(out), (QStringList{"b.jpg", "g.bmp"}));
        QCOMPARE(outputMismatch(inFolder(out, "b.jpg"), withEffect(sourceOnWhite(in.bmp), Filter::Gray, {})), QString());
        QCOMPARE(outputMismatch(inFolder(out, "g.bmp"), withEffect(sourceOnWhite(in.gif), Filter::Gray, {})), QString());
        QCOMPARE(d.listed().size(), 5);
    }
};

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
