// mainwindowmenus.cpp — the main window's menus and keys: their items, the one place that sets every enabled state, their wiring, the recent list.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "effects/orientation.h"
#include "viewer/folderwalk.h"
#include "viewer/mainwindow.h"

namespace quirn {

namespace {

// Menu captions treat "&" as a mnemonic marker; a file name shows it as typed.
QString menuCaption(const QString& title)
{
    // Works on a copy because the title is const and replace() changes its string in place; for
    // example "A&B.jpg" becomes "A&&B.jpg", which the menu shows as "A&B.jpg" with no mnemonic
    // underline.
    QString caption = title;
    return caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

void RecentFiles::push(const QString& path, const QString& title)
{
    // Walks from the bottom up so each entry is copied down before it is overwritten: entry 3
    // moves to 4, then 2 to 3, and so on, and the old entry 4 is lost. A path already in the list
    // is not looked for, so it can appear twice.
    for (int n = kCount - 1; n >= 1; --n)
        entries[std::size_t(n)] = entries[std::size_t(n - 1)];
    entries[0] = {path, title};
}

void MainWindow::createMenus()
{
    // Adds an item with its object name and sets a shortcut only when one is given. The recent
    // items pass an empty name and are renamed just after.
    auto item = [](QMenu* menu, const char* name, const QString& caption, const QKeySequence& keys = {}) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        if (!keys.isEmpty())
            a->setShortcut(keys);
        return a;
    };
    auto separator = [](QMenu* menu, const char* name) {
        menu->addSeparator()->setObjectName(QString::fromLatin1(name));
    };

    fileMenu_ = menuBar()->addMenu(tr("ファイル(&F)"));
    fileMenu_->setObjectName(QStringLiteral("fl"));
    openAction_ = item(fileMenu_, "op", tr("開く"), QKeySequence(Qt::CTRL | Qt::Key_O));
    saveAction_ = item(fileMenu_, "sv", tr("保存"), QKeySequence(Qt::CTRL | Qt::Key_S));
    recentMenu_ = fileMenu_->addMenu(tr("最近開いたファイル"));
    recentMenu_->setObjectName(QStringLiteral("sai"));
    recentMenu_->setSeparatorsCollapsible(false); // the separator under "初期化" shows even with no entries
    clearRecentAction_ = item(recentMenu_, "syoki", tr("初期化"), QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    separator(recentMenu_, "h2");
    // F1 to F5 open entries 0 to 4 in order.
    static const Qt::Key keys[RecentFiles::kCount] = {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5};
    for (int n = 0; n < RecentFiles::kCount; ++n) {
        // Each recent item starts hidden with no caption; showRecentFiles() gives it text and
        // shows it once its entry has a title.
        QAction* a = item(recentMenu_, "", QString(), QKeySequence(keys[n]));
        a->setObjectName(QStringLiteral("saip%1").arg(n + 1));
        a->setVisible(false);
        recentActions_[std::size_t(n)] = a;
    }
    separator(fileMenu_, "h1");
    exitAction_ = item(fileMenu_, "ed", tr("終了"), QKeySequence(Qt::CTRL | Qt::Key_E));

    effectMenu_ = menuBar()->addMenu(tr("効果(&E)"));
    effectMenu_->setObjectName(QStringLiteral("picb"));
    undoAction_ = item(effectMenu_, "undo", tr("ひとつ前の状態に戻す"), QKeySequence(Qt::CTRL | Qt::Key_U));
    revertAction_ = item(effectMenu_, "rev", tr("最初の状態に戻す"), QKeySequence(Qt::CTRL | Qt::Key_R));
    clearSelectionAction_ = item(effectMenu_, "clr", tr("選択範囲の解除"), QKeySequence(Qt::CTRL | Qt::Key_C));
    separator(effectMenu_, "h3");
    // The table's Filter::None row gets no item, so effectActions_ follows the table's order
    // without that row.
    for (const FilterRow& row : filterTable()) {
        if (row.filter == Filter::None)
            continue;
        QAction* a = item(effectMenu_, row.menuObjectName, filterCaption(row.filter));
        // connectMenus() reads this value back to choose the effect, so the two functions must
        // agree on the int conversion.
        a->setData(int(row.filter)); // the command it runs
        effectActions_.push_back(a);
    }

    imageMenu_ = menuBar()->addMenu(tr("画像"));
    imageMenu_->setObjectName(QStringLiteral("imageMenu"));
    resizeAction_ = item(imageMenu_, "resize", tr("サイズ変更..."));
    separator(imageMenu_, "imageSeparator");
    rotateRightAction_ = item(imageMenu_, "rotateRight", tr("右に90度回転"));
    rotateLeftAction_ = item(imageMenu_, "rotateLeft", tr("左に90度回転"));
    flipHorizontalAction_ = item(imageMenu_, "flipHorizontal", tr("左右反転"));
    flipVerticalAction_ = item(imageMenu_, "flipVertical", tr("上下反転"));

    viewMenu_ = menuBar()->addMenu(tr("表示"));
    viewMenu_->setObjectName(QStringLiteral("viewMenu"));
    fitAction_ = item(viewMenu_, "fitToWindow", tr("画面に合わせる"));
    realSizeAction_ = item(viewMenu_, "realSize", tr("実寸表示"));
    // These checks are set only by updateActions(), from the view or the zoom mode.
    for (QAction* a : {fitAction_, realSizeAction_})
        a->setCheckable(true);
    zoomInAction_ = item(viewMenu_, "zoomIn", tr("拡大"));
    // Both shortcuts zoom in, so either key combination works.
    zoomInAction_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    zoomOutAction_ = item(viewMenu_, "zoomOut", tr("縮小"), QKeySequence(Qt::CTRL | Qt::Key_Minus));
    viewMenu_->addSeparator();
    infoAction_ = item(viewMenu_, "info", tr("情報"), QKeySequence(Qt::Key_I));
    infoAction_->setCheckable(true);
    fullScreenAction_ = item(viewMenu_, "fullScreen", tr("全画面表示"), QKeySequence(Qt::Key_F11));

    // The folder keys, the Delete key and Esc: on the window, so they work while the menu bar is hidden.
    auto key = [this](const char* name, std::initializer_list<QKeySequence> keys) {
        // Owned by the window and added to it rather than to a menu, so their shortcuts stay live
        // without a menu bar.
        auto* a = new QAction(this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcuts(QList<QKeySequence>(keys));
        addAction(a);
        return a;
    };
    nextAction_ = key("nextPicture", {QKeySequence(Qt::Key_Right), QKeySequence(Qt::Key_PageDown)});
    previousAction_ = key("previousPicture", {QKeySequence(Qt::Key_Left), QKeySequence(Qt::Key_PageUp)});
    firstAction_ = key("firstPicture", {QKeySequence(Qt::Key_Home)});
    lastAction_ = key("lastPicture", {QKeySequence(Qt::Key_End)});
    trashAction_ = key("moveToTrash", {QKeySequence(Qt::Key_Delete)});
    leaveFullScreenAction_ = key("leaveFullScreen", {QKeySequence(Qt::Key_Escape)});
    // F11 and I too, where the menu bar is hidden.
    addAction(fullScreenAction_);
    addAction(infoAction_);

    batchAction_ = menuBar()->addAction(tr("一括変換(&M)"));
    batchAction_->setObjectName(QStringLiteral("multi"));
    versionAction_ = menuBar()->addAction(tr("バージョン(&V)"));
    versionAction_->setObjectName(QStringLiteral("vs"));
    // Sets the first enabled states. It dereferences view_, selection_ and commands_, so those
    // parts must exist before createMenus() runs.
    updateActions();
}

// Every menu item that comes and goes does so here, from the state of the window and its parts.
void MainWindow::updateActions()
{
    // Saving, the effects and resizing follow hasPicture_. The turns and mirrors below follow
    // showsPicture() instead, so a current file whose load failed keeps the first group enabled
    // but not the second.
    saveAction_->setEnabled(hasPicture_);
    for (QAction* a : effectActions_)
        a->setEnabled(hasPicture_);
    resizeAction_->setEnabled(hasPicture_);
    undoAction_->setEnabled(!history().empty());
    revertAction_->setEnabled(commands_->editedSinceOpen());
    clearSelectionAction_->setEnabled(selection_->isMade());
    const bool shown = view_->showsPicture();
    const bool fitting = view_->isFitting(), fullScreen = view_->isFullScreen();
    for (QAction* a : {rotateRightAction_, rotateLeftAction_, flipHorizontalAction_, flipVerticalAction_})
        a->setEnabled(shown);
    // With a picture shown, the checks reflect the view: fitting checks "fit", and a non-fitting
    // zoom of exactly 1.0 checks "real size", while a zoom of 2.0 checks neither. With nothing
    // shown, they show the mode kept for the next picture.
    fitAction_->setChecked(shown ? fitting : zoomMode_ == ZoomMode::Fit);
    realSizeAction_->setChecked(shown ? !fitting && view_->zoom() == 1.0 : zoomMode_ == ZoomMode::RealSize);
    for (QAction* a : {zoomInAction_, zoomOutAction_})
        a->setEnabled(shown && !fullScreen);
    // Stays enabled while in full screen, so F11 can leave it even when no picture shows.
    fullScreenAction_->setEnabled(shown || fullScreen);
    infoAction_->setChecked(infoPanelShown_);
    leaveFullScreenAction_->setEnabled(fullScreen);
    // The folder keys and Delete need only a current path, so they still work after that file
    // failed to load.
    const bool hasFile = !currentPath_.isEmpty();
    for (QAction* a : {nextAction_, previousAction_, firstAction_, lastAction_})
        a->setEnabled(hasFile);
    trashAction_->setEnabled(hasFile);
}

void MainWindow::connectMenus()
{
    connect(openAction_, &QAction::triggered, this, &MainWindow::openFile);
    connect(saveAction_, &QAction::triggered, this, &MainWindow::saveFile);
    connect(clearRecentAction_, &QAction::triggered, this, &MainWindow::clearRecent);
    for (int n = 0; n < RecentFiles::kCount; ++n)
        connect(recentActions_[std::size_t(n)], &QAction::triggered, this, [this, n] { openRecent(n); });
    // Goes through close(), so closeEvent() handles the exit like any other close.
    connect(exitAction_, &QAction::triggered, this, &QWidget::close);

    connect(undoAction_, &QAction::triggered, commands_, &PictureCommands::undo);
    connect(resizeAction_, &QAction::triggered, this, &MainWindow::openResizeDialog);
    connect(revertAction_, &QAction::triggered, this, &MainWindow::revertToOpened);
    connect(clearSelectionAction_, &QAction::triggered, selection_, &PictureSelection::clear);
    for (QAction* a : effectActions_) {
        const Filter filter = Filter(a->data().toInt());
        // The filter is read once here and captured by value; applyEffect() then decides between
        // running at once and opening an option dialog.
        connect(a, &QAction::triggered, commands_, [this, filter] { commands_->applyEffect(filter); });
    }

    // The whole-picture commands act on a picture shown, not on one whose load failed.
    const auto onPictureShown = [this](QAction* action, std::function<void()> command) {
        // The check happens at trigger time, not only through the enabled state that
        // updateActions() sets.
        connect(action, &QAction::triggered, commands_, [this, command] {
            if (view_->showsPicture())
                command();
        });
    };
    onPictureShown(rotateRightAction_, [this] { commands_->turn(kTurnRight); });
    onPictureShown(rotateLeftAction_, [this] { commands_->turn(kTurnLeft); });
    onPictureShown(flipHorizontalAction_, [this] { commands_->mirror(Qt::Horizontal); });
    onPictureShown(flipVerticalAction_, [this] { commands_->mirror(Qt::Vertical); });
    connect(fitAction_, &QAction::triggered, this, &MainWindow::fitToWindow);
    connect(realSizeAction_, &QAction::triggered, this, &MainWindow::showRealSize);
    connect(zoomInAction_, &QAction::triggered, view_, &ZoomView::zoomIn);
    connect(zoomOutAction_, &QAction::triggered, view_, &ZoomView::zoomOut);
    // triggered(bool) hands its new checked state straight to setInfoPanelShown().
    connect(infoAction_, &QAction::triggered, this, &MainWindow::setInfoPanelShown);
    connect(fullScreenAction_, &QAction::triggered, view_, &ZoomView::toggleFullScreen);
    connect(leaveFullScreenAction_, &QAction::triggered, view_, &ZoomView::leaveFullScreen);
    connect(nextAction_, &QAction::triggered, this, [this] { showFolderPicture(&FolderWalk::next); });
    connect(previousAction_, &QAction::triggered, this, [this] { showFolderPicture(&FolderWalk::previous); });
    connect(firstAction_, &QAction::triggered, this, [this] { showFolderPicture(&FolderWalk::first); });
    connect(lastAction_, &QAction::triggered, this, [this] { showFolderPicture(&FolderWalk::last); });
    connect(trashAction_, &QAction::triggered, this, &MainWindow::moveToTrash);

    connect(batchAction_, &QAction::triggered, this, &MainWindow::showBatchWindow);
    connect(versionAction_, &QAction::triggered, this, &MainWindow::showVersion);
}

// ---- Recent files -------------------------------------------------------------------------------

void MainWindow::setRecentFiles(const RecentFiles& files)
{
    recentFiles_ = files;
    // Captions are refreshed from the new list; this does not hide items that were already shown.
    showRecentFiles();
}

void MainWindow::showRecentFiles()
{
    for (std::size_t n = 0; n < recentActions_.size(); ++n) {
        const QString& title = recentFiles_.entries[n].title;
        recentActions_[n]->setText(menuCaption(title));
        // Items are only ever shown here; hiding is left to clearRecent().
        if (!title.isEmpty())
            recentActions_[n]->setVisible(true);
    }
}

void MainWindow::clearRecent()
{
    // Resets every entry to an empty path and title, then hides all five items, so the list starts
    // over from nothing.
    recentFiles_ = {};
    for (QAction* a : recentActions_) {
        a->setText(QString());
        a->setVisible(false);
    }
}

} // namespace quirn
