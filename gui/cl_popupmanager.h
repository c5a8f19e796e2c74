#pragma once

#include "gui/cl_filemanager.h"

#include <QMap>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

// Kind of message box shown by CL_PopUpManager::pb_fn_PopUp.
enum E_POPUP_TYPE : int
{
    E_POPUP_CRITICAL = 0,         // critical icon, Ok
    E_POPUP_INFORMATION = 1,      // information icon, Ok
    E_POPUP_WARNING = 2,          // warning icon, Ok
    E_POPUP_QUESTION = 3,         // question icon, Yes / No
    E_POPUP_WARNING_QUESTION = 4, // warning icon, Yes / No
    E_POPUP_QUESTION_CANCEL = 5   // question icon, Yes / No / Cancel
    // any other value: no icon, the box's own acknowledge button
};

// Result of CL_PopUpManager::pb_fn_PopUp.
enum E_POPUP_ANSWER : int
{
    E_POPUP_ANSWER_YES_OK = 0,
    E_POPUP_ANSWER_NO = -2,
    E_POPUP_ANSWER_CANCEL = -1,
    E_POPUP_ANSWER_OTHER = 1
};

// What one message box looked like, as handed to the test hook.
struct ST_POPUP_RECORD
{
    QString text;
    int type = 0;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons; // standard buttons added
    QMap<QMessageBox::StandardButton, QString> buttonTexts;
    Qt::WindowFlags flags;
    QWidget *parent = nullptr;
};

// Test seam: when set, pb_fn_PopUp builds the box as usual but does not show
// it; the hook returns the button that "closes" it (NoButton counts as any
// other way of closing). The program itself never sets it.
using T_POPUP_HOOK = std::function<QMessageBox::StandardButton(const ST_POPUP_RECORD &)>;

// Message boxes and the debug log. One hidden instance, created on first use
// once a complete QApplication exists.
class CL_PopUpManager : public QWidget
{
    Q_OBJECT
public:
    // The instance; null while no complete QApplication exists (before it,
    // during its construction and once it is closing down) and while the
    // instance itself is being built.
    static CL_PopUpManager *pb_fn_GetInstance();

    // Modal message box; returns an E_POPUP_ANSWER. Logs "Popup :" + text.
    static int pb_fn_PopUp(const QString &text, int type);
    // A message and, when there is one, the reason for it on a line of its
    // own below it, as the boxes of failed saves and copies show them.
    static QString pb_fn_WithReason(const QString &message, const QString &reason);

    // Appends "dd/MM/yyyy;hh:mm:ss;<message>\r\n" to the debug log when
    // Debug is on. The log is opened at the first message after Debug has
    // been switched on (config.ini is read after the first messages), and
    // messages raised while writing are not fed back into it.
    void pb_fn_WriteDebugLog(const QString &message);

    // Path of the debug file currently written ("" while the log is closed).
    QString pb_fn_GetDebugLogPath() const;
    QString pb_fn_GetDebugFolder() const { return pv_debugFolder; }

    void pb_fn_PopUp_NoReturn_Emit(const QString &message, int type);
    static QString pb_fn_PopUp_SelectDirectory(const QString &title, QString startFolder);
    static bool pb_fn_PopUp_Input(const QString &title, const QString &fieldTitle,
                                  const QString &defaultText, QString *output, QWidget *parent,
                                  const QStringList &choices);
    static void pb_fn_SaveScreenshot(const QString &path, QWidget *widget);

    // Test seam, see T_POPUP_HOOK. Pass an empty function to remove it.
    static void pb_fn_SetPopUpHook(T_POPUP_HOOK hook);

    // Size from which the next line goes to a new file.
    static constexpr qint64 pb_k_DebugLogMaxSize = 1999999;

    ~CL_PopUpManager() override;

signals:
    void pb_sg_PopUp_NoReturn(QString message, int type);

public slots:
    void pb_sl_PopUp_NoReturn(QString message, int type);

private:
    CL_PopUpManager();
    void pv_fn_OpenDebugLog();

    QString pv_debugFolder;
    ST_LOG_FILE pv_debugLog;
    bool pv_debugOpenTried = false; // one attempt per run, so a failure is not retried per line
    bool pv_writing = false;        // re-entry guard
};
