// Sequence files (New, Open, Save) and the sequence autosave.
#include "sequence/cl_subwin_sequence.h"

#include "core/hexclock.h"
#include "core/settingsglobals.h"
#include "gui/cl_filemanager.h"
#include "gui/cl_popupmanager.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardItemModel>
#include <QTimer>

namespace {
constexpr int K_AUTOSAVE_PERIOD_MS = 5000;
// rw-r--r--: the user and other programs can read the autosave.
constexpr QFileDevice::Permissions K_AUTOSAVE_PERMISSIONS =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
    QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;

QString textUpToZero(const QByteArray &data)
{
    const int zero = data.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? data : data.left(zero));
}
} // namespace

QString CL_SubWin_Sequence::pv_fn_SequenceFolder() const
{
    const QString folder = G_DataFolder + QStringLiteral("/sequence");
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        qWarning().noquote() << QStringLiteral("Couldn't create folder '%1'").arg(folder);
    return folder;
}

bool CL_SubWin_Sequence::pv_fn_AskSaveIfModified()
{
    if (saved || displayModel->rowCount() == 0)
        return true;
    const int answer = CL_PopUpManager::pb_fn_PopUp(
        tr("The positioning sequence has not been saved. Do you want to save it?"),
        E_POPUP_QUESTION_CANCEL);
    if (answer == E_POPUP_ANSWER_YES_OK)
        return pb_sl_SaveSequenceFile();
    return answer == E_POPUP_ANSWER_NO;
}

void CL_SubWin_Sequence::pb_sl_NewFile(bool skipSaving)
{
    if (!skipSaving && !pv_fn_AskSaveIfModified())
        return;
    displayModel->removeRows(0, displayModel->rowCount());
    pv_sl_OnDataChanged();
    hasFile = false;
    pv_fn_UpdateWindowTitle(true);
    validated = false;
    pv_fn_ResetRowColors();
}

void CL_SubWin_Sequence::pv_sl_OpenSequenceFile()
{
    if (!pv_fn_AskSaveIfModified())
        return;
    QString path = filePath;
    if (!CL_FileManager::pb_fn_GetOpenFileName(this, tr("Sequence file"), {QStringLiteral(".txt")},
                                               &path, pv_fn_SequenceFolder()))
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString text = textUpToZero(file.readAll());
    file.close();

    if (!pv_fn_LoadSequenceText(true, text)) {
        CL_PopUpManager::pb_fn_PopUp(tr("The software failed to open the sequence file. File must "
                                        "be corrupted or with a wrong format."),
                                     E_POPUP_WARNING);
        return;
    }
    pv_fn_RefreshDisplay();
    pv_fn_SetItemsAlignment();
    validated = false;
    pv_fn_ResetRowColors();
    filePath = path;
    hasFile = true;
    pv_fn_UpdateWindowTitle(true);
    ui.label_Index_Max->setText(QString::number(internalModel->rowCount()));
    pv_fn_SelectFirstRow();
}

bool CL_SubWin_Sequence::pb_sl_SaveSequenceFile()
{
    const QString text = pv_fn_GetFileText();
    if (text.isEmpty() || internalModel->rowCount() == 0)
        return false;
    QString path = filePath;
    QString baseName = QStringLiteral("Sequence");
    if (!CL_FileManager::pb_fn_GetSaveFileName(this, tr("Sequence file"), {QStringLiteral(".txt")},
                                               &path, pv_fn_SequenceFolder(), &baseName))
        return false;
    if (!CL_FileManager::pb_fn_WriteTextFile(path, text)) {
        CL_PopUpManager::pb_fn_PopUp(tr("The sequence file '%1' could not be written.").arg(path),
                                     E_POPUP_WARNING);
        return false;
    }
    filePath = path;
    hasFile = true;
    pv_fn_UpdateWindowTitle(true);
    return true;
}

void CL_SubWin_Sequence::pb_fn_Autosave()
{
    if (autosaved)
        return;
    if (!CL_FileManager::pb_fn_WriteTextFile(autosavePath, pv_fn_GetFileText()))
        return; // tried again at the next call
    QFile::setPermissions(autosavePath, K_AUTOSAVE_PERMISSIONS);
    autosaved = true;
}

void CL_SubWin_Sequence::pv_fn_StartAutosave()
{
    if (autosaveLoopRunning || !isVisible())
        return;
    autosaveLoopRunning = true;
    pv_fn_AutosaveLoop();
}

void CL_SubWin_Sequence::pv_fn_AutosaveLoop()
{
    pb_fn_Autosave();
    HexClock::current().singleShot(K_AUTOSAVE_PERIOD_MS, Qt::CoarseTimer, this,
                                   [this] { pv_sl_AutosaveCheck(); });
}

void CL_SubWin_Sequence::pv_sl_AutosaveCheck()
{
    if (isVisible())
        pv_fn_AutosaveLoop();
    else
        autosaveLoopRunning = false;
}

void CL_SubWin_Sequence::pv_fn_RestoreAutosave()
{
    autosaveFileName = QStringLiteral("sequence_autosave%1").arg(QStringLiteral(".txt"));
    autosavePath = G_DataFolder + QStringLiteral("/%1").arg(autosaveFileName);
    autosaveRestoreFile = new QFile(autosavePath, this);
    // Read as bytes: the reader itself tells CR LF from a lone LF.
    if (!autosaveRestoreFile->open(QIODevice::ReadWrite))
        return;
    autosaveRestoreFile->setPermissions(K_AUTOSAVE_PERMISSIONS);
    const QString text = textUpToZero(autosaveRestoreFile->readAll());
    if (!text.isEmpty())
        pv_fn_LoadSequenceText(true, text);
    autosaveRestoreFile->close();
}
