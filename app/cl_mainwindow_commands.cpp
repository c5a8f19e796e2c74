// Window commands and window events.
#include "app/cl_mainwindow.h"

#include "app/cl_qdialog_about.h"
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
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSocketNotifier>
#include <QStyle>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

namespace {
const Qt::WindowFlags kDialogFlags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// What the viewer writes to its standard error, through a pipe of our own:
// QProcess closes its pipe when xdg-open ends, and a viewer that outlives
// xdg-open (a desktop's opener returns at once) would then die of SIGPIPE at
// its next warning. Every byte goes on to the program's stderr; the last few
// KiB are kept for the message, as a viewer may print a lot over a long life.
class CL_ViewerErrors : public QObject
{
public:
    // Null when no pipe can be made; *writeEnd is then -1.
    static CL_ViewerErrors *pb_fn_Create(QObject *parent, int *writeEnd)
    {
        int ends[2];
        *writeEnd = -1;
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return nullptr;
        ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
        *writeEnd = ends[1];
        return new CL_ViewerErrors(parent, ends[0]);
    }

    ~CL_ViewerErrors() override
    {
        if (pv_fd < 0)
            return;
        pv_released = false; // already going
        pb_fn_Drain();
        if (pv_fd < 0)
            return;
        // The program is going while a viewer still writes to the pipe: a cat
        // takes over, so the viewer stays open and its output still reaches
        // the program's stderr. Blocking again, as cat reads until the end.
        ::fcntl(pv_fd, F_SETFL, ::fcntl(pv_fd, F_GETFL) & ~O_NONBLOCK);
        posix_spawn_file_actions_t actions;
        if (posix_spawn_file_actions_init(&actions) == 0) {
            posix_spawn_file_actions_adddup2(&actions, pv_fd, STDIN_FILENO);
            posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
            char name[] = "cat";
            char *const argv[] = {name, nullptr};
            pid_t pid = 0;
            posix_spawnp(&pid, name, &actions, nullptr, argv, environ);
            posix_spawn_file_actions_destroy(&actions);
        }
        ::close(pv_fd);
    }

    // Reads what the pipe holds now, without waiting for more.
    void pb_fn_Drain()
    {
        char buffer[16384];
        while (pv_fd >= 0) {
            const ssize_t n = ::read(pv_fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (n <= 0) {
                // Every writer is gone.
                pv_notifier->setEnabled(false);
                ::close(pv_fd);
                pv_fd = -1;
                if (pv_released)
                    deleteLater();
                return;
            }
            pv_fn_PassOn(buffer, n);
            pv_tail.append(buffer, int(n));
            if (pv_tail.size() > kKeptBytes) {
                pv_tail.remove(0, pv_tail.size() - kKeptBytes);
                pv_cut = true;
            }
        }
    }

    // The last lines written, few enough for a message box to fit a screen;
    // whole lines where it had to be cut, led by an ellipsis line.
    QString pb_fn_Report() const
    {
        QByteArray kept = pv_tail;
        if (pv_cut) {
            const int newline = kept.indexOf('\n');
            if (newline >= 0 && newline + 1 < kept.size())
                kept.remove(0, newline + 1);
            // One long line: at least no broken character.
            while (!kept.isEmpty() && (uchar(kept.at(0)) & 0xC0) == 0x80)
                kept.remove(0, 1);
        }
        QStringList lines = QString::fromLocal8Bit(kept).trimmed().split(QLatin1Char('\n'));
        bool cut = pv_cut;
        if (lines.size() > kShownLines) {
            lines = lines.mid(lines.size() - kShownLines);
            cut = true;
        }
        const QString text = lines.join(QLatin1Char('\n'));
        if (!cut || text.isEmpty())
            return text;
        return QString(QChar(0x2026)) + QLatin1Char('\n') + text;
    }

    // No more reports wanted: gone once every writer is.
    void pb_fn_Release()
    {
        pv_released = true;
        if (pv_fd < 0)
            deleteLater();
    }

private:
    static constexpr int kKeptBytes = 2048;
    static constexpr int kShownLines = 15;

    CL_ViewerErrors(QObject *parent, int fd)
        : QObject(parent),
          pv_fd(fd),
          pv_notifier(new QSocketNotifier(fd, QSocketNotifier::Read, this))
    {
        connect(pv_notifier, &QSocketNotifier::activated, this, [this] { pb_fn_Drain(); });
    }

    static void pv_fn_PassOn(const char *data, ssize_t size)
    {
        while (size > 0) {
            const ssize_t n = ::write(STDERR_FILENO, data, size_t(size));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return; // no stderr to pass it on to
            data += n;
            size -= n;
        }
    }

    int pv_fd;
    QSocketNotifier *pv_notifier;
    QByteArray pv_tail;
    bool pv_cut = false;
    bool pv_released = false;
};

// The opener of the manual. Without a desktop, xdg-open lives as long as the
// viewer; when the window goes first the opener is ended quietly (the viewer,
// its child, stays open) instead of QProcess warning about a running process.
struct ST_DOCUMENT_OPENER : QProcess
{
    using QProcess::QProcess;
    ~ST_DOCUMENT_OPENER() override
    {
        if (state() == QProcess::NotRunning)
            return;
        disconnect();
        kill();
        waitForFinished(1000);
    }
    // The write end of the viewer's error pipe, or -1 to leave stderr as is.
    int errorsWriteEnd = -1;

protected:
    void setupChildProcess() override
    {
        if (errorsWriteEnd >= 0)
            ::dup2(errorsWriteEnd, STDERR_FILENO);
    }
};

// xdg-open's status for "a required tool could not be found": no viewer.
const int kOpenerNoTool = 3;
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
    if (dock != nullptr && !dock->isFloating())
        dock->raise();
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
    // so the window never waits for it. Each click gets its own process.
    auto *opener = new ST_DOCUMENT_OPENER(this);
    opener->setProgram(QStringLiteral("xdg-open"));
    // The plain path, so blanks and '#' in the folder stay part of it.
    opener->setArguments({localFile});
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    opener->setStandardInputFile(QProcess::nullDevice());
    // Null if no pipe could be made (stderr is then left as it is); guarded,
    // as it goes with the window.
    const QPointer<CL_ViewerErrors> errors =
        CL_ViewerErrors::pb_fn_Create(this, &opener->errorsWriteEnd);
    connect(opener, &QProcess::errorOccurred, this,
            [opener, noOpener, errors](QProcess::ProcessError error) {
                // A crash or kill also ends in finished(), which reports it.
                if (error != QProcess::FailedToStart)
                    return;
                opener->deleteLater();
                if (errors)
                    errors->pb_fn_Release();
                CL_PopUpManager::pb_fn_PopUp(noOpener, E_POPUP_WARNING);
            });
    connect(opener, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [opener, noOpener, path, errors](int code, QProcess::ExitStatus status) {
                opener->deleteLater();
                QString report;
                if (errors) {
                    // Written before xdg-open ended, so already in the pipe.
                    errors->pb_fn_Drain();
                    report = errors->pb_fn_Report();
                    errors->pb_fn_Release();
                }
                if (status == QProcess::NormalExit && code == 0)
                    return;
                // Only xdg-open's "no tool" means nothing could open the file;
                // any other failure, a crash or kill included, is the viewer's.
                if (status == QProcess::NormalExit && code == kOpenerNoTool) {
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
    opener->start();
    // The child has its copy; the pipe ends once every writer is gone.
    if (opener->errorsWriteEnd >= 0) {
        ::close(opener->errorsWriteEnd);
        opener->errorsWriteEnd = -1;
    }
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
    if (pv_sequenceDockPlaced || !sequenceDock->isFloating() || view3DDock == nullptr)
        return;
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
    sequenceDock->move(placed.topLeft());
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
