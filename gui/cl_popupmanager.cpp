/*
 * Shows message boxes, input and directory dialogs and screenshot warnings for the program, and
 * keeps the debug log. pb_fn_GetInstance builds the single widget lazily, and only on the
 * application's thread once QApplication is running. pb_fn_PopUp_NoReturn_Emit goes through a
 * signal, so a call from another thread shows its box on the manager's thread. pb_fn_PopUp builds
 * a QMessageBox with translated button texts, then either runs it or, while a hook is set, gives
 * the hook a description of it and returns the hook's answer.
 */
#include "gui/cl_popupmanager.h"

#include "app/cl_mainwindow.h"
#include "core/appconfig.h"
#include "core/settingsglobals.h"
#include "gui/cl_custominputdialog.h"
#include "gui/cl_generic.h"
#include "gui/keyboardreturn.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTime>

namespace {

// One hook serves the whole process. While it holds a function, pb_fn_PopUp shows no box and
// returns what the hook answers.
T_POPUP_HOOK &popUpHook()
{
    static T_POPUP_HOOK hook;
    return hook;
}

// Yes and Ok map to the same answer, so callers cannot tell them apart. A null clicked button, or
// any other button, gives E_POPUP_ANSWER_OTHER.
int answerOf(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Yes:
    case QMessageBox::Ok:
        return E_POPUP_ANSWER_YES_OK;
    case QMessageBox::No:
        return E_POPUP_ANSWER_NO;
    case QMessageBox::Cancel:
        return E_POPUP_ANSWER_CANCEL;
    default:
        return E_POPUP_ANSWER_OTHER;
    }
}

// Set only around the constructor, so a message logged from inside it does not start a second
// construction.
bool constructing = false;

} // namespace

CL_PopUpManager *CL_PopUpManager::pb_fn_GetInstance()
{
    static QPointer<CL_PopUpManager> instance;
    if (instance)
        return instance;
    // A widget needs a finished QApplication; messages logged before it
    // exists, while it is built or while it is closing down get no service.
    // The guard covers messages logged while the service itself is built.
    QCoreApplication *app = QCoreApplication::instance();
    if (constructing || QCoreApplication::startingUp() || QCoreApplication::closingDown() ||
        qobject_cast<QApplication *>(app) == nullptr || QThread::currentThread() != app->thread())
        return nullptr;
    constructing = true;
    instance = new CL_PopUpManager();
    constructing = false;
    return instance;
}

CL_PopUpManager::CL_PopUpManager() : QWidget(nullptr)
{
    // The folder is taken from G_DataFolder once, at construction, so a later change of
    // G_DataFolder does not move the log.
    pv_debugFolder = G_DataFolder + QStringLiteral("/debug");
    // With AutoConnection, an emit on another thread is queued to this widget's thread, which is
    // the one that passed the check in pb_fn_GetInstance.
    connect(this, &CL_PopUpManager::pb_sg_PopUp_NoReturn, this,
            &CL_PopUpManager::pb_sl_PopUp_NoReturn, Qt::AutoConnection);
}

CL_PopUpManager::~CL_PopUpManager()
{
    CL_FileManager::pb_fn_CloseFile(pv_debugLog);
}

void CL_PopUpManager::pv_fn_OpenDebugLog()
{
    CL_FileManager::pb_fn_OpenCsvFile(pv_debugLog, pv_debugFolder, QStringLiteral("debug"));
}

void CL_PopUpManager::pb_fn_WriteDebugLog(const QString &message)
{
    // Messages raised by the log's own file operations come back here
    // through the message handler; they are not recorded.
    if (pv_writing)
        return;
    pv_writing = true;

    // Debug is taken from config.ini, which is read after the first messages
    // of the run; open the log at the first message once it is on.
    if (!pv_debugLog.open && !pv_debugOpenTried && G_AppConfig.Debug) {
        // The flag is set before the attempt, so a failed open is not retried by later messages.
        pv_debugOpenTried = true;
        pv_fn_OpenDebugLog();
    }

    if (pv_debugLog.open) {
        // Once the file's size passes pb_k_DebugLogMaxSize, the log is opened again through
        // pb_fn_OpenCsvFile before the line is written.
        if (pv_debugLog.file != nullptr && pv_debugLog.file->size() > pb_k_DebugLogMaxSize)
            pv_fn_OpenDebugLog();
        const QDateTime now = QDateTime::currentDateTime();
        // The line is built as dd/MM/yyyy;hh:mm:ss;message, ending with CRLF.
        const QString line = now.date().toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(';') +
                             now.time().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(';') +
                             message + QStringLiteral("\r\n");
        CL_FileManager::pb_fn_WriteLine(pv_debugLog, line);
    }

    pv_writing = false;
}

QString CL_PopUpManager::pb_fn_GetDebugLogPath() const
{
    // Empty while no log is open, whether Debug is off or the open failed.
    return pv_debugLog.open ? pv_debugLog.path : QString();
}

QString CL_PopUpManager::pb_fn_WithReason(const QString &message, const QString &reason)
{
    return reason.isEmpty() ? message : message + QLatin1Char('\n') + reason;
}

int CL_PopUpManager::pb_fn_PopUp(const QString &text, int type)
{
    // The box belongs to the main window; the keyboard goes back to the
    // window it was opened from, a floating dock too.
    const CL_KeyboardReturn keyboardReturn;
    // The box starts parentless and is then reparented with its own flags kept, so it stays a
    // separate window. With no main window it has no parent.
    QMessageBox box(nullptr);
    if (QWidget *parent = CL_MainWindow::pb_fn_GetParentWidget())
        box.setParent(parent, box.windowFlags());
    box.setText(text);

    qInfo() << "Popup :" << text;

    switch (type) {
    case E_POPUP_CRITICAL:
        box.setIcon(QMessageBox::Critical);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case E_POPUP_INFORMATION:
        box.setIcon(QMessageBox::Information);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case E_POPUP_WARNING:
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case E_POPUP_QUESTION:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case E_POPUP_WARNING_QUESTION:
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case E_POPUP_QUESTION_CANCEL:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    default:
        break;
    }

    const QList<QPair<QMessageBox::StandardButton, int>> buttonTexts = {
        {QMessageBox::Yes, E_TEXT_YES},
        {QMessageBox::No, E_TEXT_NO},
        {QMessageBox::Ok, E_TEXT_OK},
        {QMessageBox::Cancel, E_TEXT_CANCEL}};
    // Only buttons present for this type are renamed, since box.button gives null for the others.
    for (const auto &entry : buttonTexts) {
        if (QAbstractButton *button = box.button(entry.first))
            button->setText(CL_Generic::pb_fn_GetText(entry.second));
    }

    // This replaces every flag, including those kept at reparenting. The box gets a title bar and
    // a close button and nothing else among the window hints.
    box.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                       Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);

    // The record carries all the box would show, including the translated button texts and the
    // parent, so a hook can check it without it appearing. The box is then destroyed without being
    // shown.
    if (popUpHook()) {
        ST_POPUP_RECORD record;
        record.text = text;
        record.type = type;
        record.icon = box.icon();
        record.buttons = box.standardButtons();
        for (const auto &entry : buttonTexts) {
            if (QAbstractButton *button = box.button(entry.first))
                record.buttonTexts.insert(entry.first, button->text());
        }
        record.flags = box.windowFlags();
        record.parent = box.parentWidget();
        return answerOf(popUpHook()(record));
    }

    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    return answerOf(clicked != nullptr ? box.standardButton(clicked) : QMessageBox::NoButton);
}

void CL_PopUpManager::pb_fn_SetPopUpHook(T_POPUP_HOOK hook)
{
    popUpHook() = std::move(hook);
}

void CL_PopUpManager::pb_fn_PopUp_NoReturn_Emit(const QString &message, int type)
{
    emit pb_sg_PopUp_NoReturn(message, type);
}

void CL_PopUpManager::pb_sl_PopUp_NoReturn(QString message, int type)
{
    pb_fn_PopUp(message, type);
}

QString CL_PopUpManager::pb_fn_PopUp_SelectDirectory(const QString &title, QString startFolder)
{
    if (startFolder.isEmpty())
        startFolder = CL_FileManager::pb_fn_GetDesktopPath();
    ST_FILE_DIALOG_REQUEST request;
    request.kind = E_FILE_DIALOG_KIND::Directory;
    request.parent = CL_MainWindow::pb_fn_GetParentWidget();
    request.title = title;
    request.startPath = startFolder;
    return CL_FileManager::pb_fn_RunFileDialog(request);
}

// output is handed to the dialog as given. The return value only tells whether the dialog was
// accepted.
bool CL_PopUpManager::pb_fn_PopUp_Input(const QString &title, const QString &fieldTitle,
                                        const QString &defaultText, QString *output,
                                        QWidget *parent, const QStringList &choices)
{
    if (parent == nullptr)
        parent = CL_MainWindow::pb_fn_GetParentWidget();
    const CL_KeyboardReturn keyboardReturn;
    CL_CustomInputDialog dialog(title, fieldTitle, defaultText, output, parent, choices);
    return dialog.exec() == QDialog::Accepted;
}

void CL_PopUpManager::pb_fn_SaveScreenshot(const QString &path, QWidget *widget)
{
    if (widget == nullptr)
        widget = CL_MainWindow::pb_fn_GetMainWidget();
    QPixmap picture;
    if (widget != nullptr) {
        // The grab covers the widget's whole top-level window, taken from the widget's screen or
        // else the primary one.
        QScreen *screen = widget->screen();
        if (screen == nullptr)
            screen = QGuiApplication::primaryScreen();
        if (screen != nullptr)
            picture = screen->grabWindow(widget->window()->winId());
    }
    // A failed grab and a failed save give the same warning, with the path shown in the platform's
    // separators.
    if (picture.isNull() || !picture.save(path)) {
        pb_fn_PopUp(CL_Generic::pb_fn_GetText(E_TEXT_SCREENSHOT_NOT_SAVED)
                        .arg(QDir::toNativeSeparators(path)),
                    E_POPUP_WARNING);
    }
}
