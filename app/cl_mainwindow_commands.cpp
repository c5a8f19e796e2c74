// Window commands and window events.
#include "app/cl_mainwindow.h"

#include "app/cl_qdialog_about.h"
#include "core/documentopener.h"
#include "core/settingsglobals.h"
#include "gui/cl_generic.h"
#include "gui/cl_guimanager.h"
#include "gui/cl_popupmanager.h"
#include "scene3d/cl_qdialog_3dconfig.h"
#include "scene3d/cl_qdialog_environment.h"
#include "scene3d/cl_scenemodifier.h"
#include "scene3d/cl_subwin3dview.h"
#include "sequence/cl_subwin_sequence.h"
#include "ui_cl_mainwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopWidget>
#include <QEvent>
#include <QFileInfo>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QWindow>

#include <algorithm>

namespace {
const Qt::WindowFlags kDialogFlags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
} // namespace

void CL_MainWindow::pv_sl_updateStackedWidgetCurrentPage()
{
    auto *button = qobject_cast<QToolButton *>(sender());
    if (button == nullptr)
        return;
    if (!button->isChecked()) {
        // The shown page's button was clicked again: it stays highlighted.
        const bool blocked = button->blockSignals(true);
        button->setChecked(true);
        button->blockSignals(blocked);
        return;
    }
    int page = 0;
    if (button == toolButton_project) {
        page = 4;
    } else if (button == toolButton_load) {
        for (QLineEdit *edit :
             {ui->lineEdit_mass, ui->lineEdit_cog_tx, ui->lineEdit_cog_ty, ui->lineEdit_cog_tz})
            guiManager->pb_fn_RefreshLineEdit(edit);
        page = 3;
    } else if (button == toolButton_Mounting) {
        for (QLineEdit *edit : {ui->lineEdit_ga_x, ui->lineEdit_ga_y, ui->lineEdit_ga_z})
            guiManager->pb_fn_RefreshLineEdit(edit);
        page = 1;
    } else if (button == toolButton_pivot) {
        for (QLineEdit *edit : {ui->lineEdit_pivot_x, ui->lineEdit_pivot_y, ui->lineEdit_pivot_z})
            guiManager->pb_fn_RefreshLineEdit(edit);
        page = 2;
    }
    if (ui->stackedWidget_positioning->currentIndex() != page)
        ui->stackedWidget_positioning->setCurrentIndex(page);
}

void CL_MainWindow::pv_fn_UpdateButtons(int index)
{
    for (int i = 0; i < pageButtons.size(); ++i) {
        QToolButton *button = pageButtons.at(i);
        button->setChecked(i == index);
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
}

void CL_MainWindow::pv_sl_showHide_sequence(bool state)
{
    if (state) {
        sequenceDock->show();
        sequenceDock->raise();
        // The floating dock is a window of its own: opened, it takes the
        // keyboard, so that its controls are reached from the keyboard too.
        if (sequenceDock->isFloating())
            sequenceDock->activateWindow();
    } else {
        sequenceDock->hide();
    }
}

void CL_MainWindow::pv_sl_showHide_result(bool state)
{
    Q_UNUSED(state)
}

void CL_MainWindow::pv_sl_UserChanged(bool changed, int accountType)
{
    Q_UNUSED(changed)
    Q_UNUSED(accountType)
}

void CL_MainWindow::pv_sl_DockWidget_topLevelChanged()
{
    auto *dock = qobject_cast<QDockWidget *>(sender());
    if (dock == nullptr)
        return;
    if (!dock->isFloating())
        dock->raise();
    // Floated again, Qt would show the dock at the screen's corner, over the
    // window's controls; its next show puts it where its first show did.
    if (dock == sequenceDock)
        pv_sequenceDockDocked = !dock->isFloating();
}

void CL_MainWindow::pv_sl_openConfigDisplay()
{
    configDisplayDialog->raise();
    CL_GuiManager::pb_fn_CenterOnWidget(configDisplayDialog, this);
    if (!configDisplayDialog->isVisible()) {
        configDisplayDialog->setParent(this, kDialogFlags);
        configDisplayDialog->pb_fn_Open();
        configDisplayDialog->show();
    }
}

void CL_MainWindow::pv_sl_openEnvironment()
{
    environmentDialog->raise();
    CL_GuiManager::pb_fn_CenterOnWidget(environmentDialog, this);
    if (!environmentDialog->isVisible()) {
        environmentDialog->setParent(this, kDialogFlags);
        environmentDialog->pb_fn_LoadParameters();
        environmentDialog->show();
    }
}

void CL_MainWindow::pv_sl_openConfigVQM() {}

void CL_MainWindow::pv_sl_openAbout()
{
    CL_GuiManager::pb_fn_CenterOnWidget(aboutDialog, this);
    aboutDialog->setParent(this, kDialogFlags);
    aboutDialog->pb_fn_ShowRandomPicture();
    aboutDialog->exec();
}

void CL_MainWindow::pv_sl_openDocumentation()
{
    const QString localFile = QCoreApplication::applicationDirPath() +
                              QStringLiteral("/documentation/Manual_Taloryn.pdf");
    // The program folder is absolute, so "file://" and its leading slash
    // make the three slashes of a local URL.
    const QString path = QStringLiteral("file://") + localFile;
    // Checked first, as desktop openers report success for a missing file.
    if (!QFileInfo::exists(localFile)) {
        CL_PopUpManager::pb_fn_PopUp(
            CL_Generic::pb_fn_GetText(E_TEXT_DOCUMENTATION_NOT_FOUND).arg(path), E_POPUP_WARNING);
        return;
    }
    const QString noOpener = tr("No program could open the documentation file '%1'. Install a "
                                "PDF viewer (and xdg-utils) to read it.")
                                 .arg(path);
    // Started here rather than through the desktop services, which report
    // success as soon as the opener runs: its exit status is what says whether
    // a viewer took the file. Without a desktop, xdg-open waits for the viewer,
    // so the window never waits for it. Each click gets its own opener, which
    // goes with the window at the latest.
    auto *opener = new CL_DocumentOpener(this);
    connect(opener, &CL_DocumentOpener::pb_sg_Ended, this,
            [noOpener, path](E_DOCUMENT_OPEN result, const QString &report) {
                if (result == E_DOCUMENT_OPEN::Opened)
                    return;
                // Only xdg-open's "no tool" means nothing could open the file;
                // any other failure, a crash or kill included, is the viewer's.
                if (result == E_DOCUMENT_OPEN::NoOpener) {
                    CL_PopUpManager::pb_fn_PopUp(noOpener, E_POPUP_WARNING);
                    return;
                }
                // One pass, so a '%' in what the viewer said stays as it is.
                CL_PopUpManager::pb_fn_PopUp(
                    report.isEmpty()
                        ? tr("The PDF viewer could not open the documentation file '%1'.").arg(path)
                        : tr("The PDF viewer could not open the documentation file '%1'. It "
                             "reported:\n%2")
                              .arg(path, report),
                    E_POPUP_WARNING);
            });
    // The plain path, so blanks and '#' in the folder stay part of it.
    opener->pb_fn_Start(QStringLiteral("xdg-open"), localFile);
}

void CL_MainWindow::pv_sl_openSelectUser() {}

void CL_MainWindow::pv_sl_logicalDotsPerInchChanged(double dpi)
{
    G_DisplayScale = static_cast<float>(dpi / 96.0);
}

bool CL_MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (ui == nullptr)
        return QMainWindow::eventFilter(watched, event);
    if (watched == this && event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        pv_fn_RetranslateTexts();
        if (pv_sceneModifier != nullptr)
            pv_sceneModifier->pb_fn_SetFrameLabels();
        return QMainWindow::eventFilter(watched, event);
    }
    if (event->type() == QEvent::Close) {
        if (watched == view3DDock && view3DDock != nullptr) {
            event->ignore();
            return true;
        }
        if (watched == sequenceDock && sequenceDock != nullptr) {
            toolButton_sequence->toggle();
            sequenceDock->pb_fn_Autosave();
            return QMainWindow::eventFilter(watched, event);
        }
        if (watched == this) {
            pv_fn_CloseProcedure(event);
            return true;
        }
    }
    if (watched == this && event->type() == QEvent::Show)
        pv_fn_FollowScreen();
    // Before the dock is mapped, so it never flashes at the screen's corner.
    if (watched == sequenceDock && sequenceDock != nullptr && event->type() == QEvent::Show)
        pv_fn_PlaceSequenceDock();
    return QMainWindow::eventFilter(watched, event);
}

void CL_MainWindow::pv_fn_PlaceSequenceDock()
{
    if (!sequenceDock->isFloating() || view3DDock == nullptr)
        return;
    if (pv_sequenceDockPlaced) {
        // Floated again from its docked place. One dragged out of it goes
        // where the user drops it: Qt shows a dragged dock past the window
        // manager.
        if (pv_sequenceDockDocked &&
            !sequenceDock->windowFlags().testFlag(Qt::X11BypassWindowManagerHint))
            sequenceDock->move(pv_sequenceDockPlace);
        pv_sequenceDockDocked = false;
        return;
    }
    // The 3D view proper (the window container of the scene), not the dock
    // around it: its camera buttons lie beside the view, not on it.
    QWidget *view = nullptr;
    for (QWidget *child : view3DDock->findChildren<QWidget *>())
        if (child->inherits("QWindowContainer") && child->isVisible())
            view = child;
    if (view == nullptr || view->width() <= 0 || view->height() <= 0)
        return;
    pv_sequenceDockPlaced = true;
    const QRect area(view->mapToGlobal(QPoint(0, 0)), view->size());
    // The frame drawn around the dock, where the window manager has told it.
    const QRect frame = sequenceDock->frameGeometry();
    const QRect inner = sequenceDock->geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                           frame.right() - inner.right(), frame.bottom() - inner.bottom());
    const QSize size = sequenceDock->size().grownBy(margins);
    const QRect screenArea = screen()->availableGeometry();
    QVector<QRect> buttons;
    for (QAbstractButton *button : findChildren<QAbstractButton *>())
        if (button->isVisible() && !sequenceDock->isAncestorOf(button))
            buttons << QRect(button->mapToGlobal(QPoint(0, 0)), button->size());

    // The machine stands in the middle of the view: the dock goes beside
    // the window where the screen has room, else as far right as the screen
    // lets it, over the view's right edge, and below any button it would
    // hide there (the camera buttons beside the view's top).
    QRect placed(QPoint(0, 0), size);
    placed.moveRight(std::min(frameGeometry().right() + size.width(), screenArea.right()));
    placed.moveLeft(std::max(placed.left(), screenArea.left()));
    placed.moveTop(std::max(area.top(), screenArea.top()));
    bool moved = true;
    while (moved && placed.bottom() <= screenArea.bottom()) {
        moved = false;
        for (const QRect &button : buttons) {
            if (button.intersects(placed)) {
                placed.moveTop(button.bottom() + 1);
                moved = true;
            }
        }
    }
    if (placed.bottom() > screenArea.bottom()) {
        // No room there: in the middle of the view; a view smaller than the
        // dock gets its title bar inside the view rather than over the page
        // buttons.
        placed.moveCenter(area.center());
        placed.moveLeft(std::max(placed.left(), area.left()));
        placed.moveTop(std::max(placed.top(), area.top()));
    }
    pv_sequenceDockPlace = placed.topLeft();
    sequenceDock->move(pv_sequenceDockPlace);
}

void CL_MainWindow::pv_fn_Raise3DView()
{
    if (view3DDock != nullptr)
        view3DDock->raise();
}

void CL_MainWindow::pv_fn_FollowScreen()
{
    int number = QApplication::desktop()->screenNumber(this);
    if (number < 0)
        number = 0;
    const QList<QScreen *> screens = QGuiApplication::screens();
    QScreen *screen = number < screens.size() ? screens.at(number) : nullptr;
    // The window's own screen, once it has a native window, follows moves between screens.
    if (windowHandle() != nullptr) {
        if (windowHandle()->screen() != nullptr)
            screen = windowHandle()->screen();
        if (!pv_screenSignalConnected) {
            pv_screenSignalConnected = true;
            connect(windowHandle(), &QWindow::screenChanged, this,
                    [this](QScreen *) { pv_fn_FollowScreen(); });
        }
    }
    if (screen == nullptr)
        return;
    if (pv_watchedScreen != screen) {
        if (pv_watchedScreen != nullptr)
            disconnect(pv_watchedScreen, nullptr, this, nullptr);
        pv_watchedScreen = screen;
        connect(screen, &QScreen::logicalDotsPerInchChanged, this,
                &CL_MainWindow::pv_sl_logicalDotsPerInchChanged);
    }
    G_DisplayScale = static_cast<float>(screen->logicalDotsPerInch() / 96.0);
}
