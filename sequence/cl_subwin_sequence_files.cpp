// Sequence files (New, Open, Save) and the sequence autosave.
#include "sequence/cl_subwin_sequence.h"

#include "core/boundedread.h"
#include "core/checkedwrite.h"
#include "core/hexclock.h"
#include "core/settingsglobals.h"
#include "gui/cl_filemanager.h"
#include "gui/cl_popupmanager.h"
#include "sequence/sequencelines.h"
#include "sequence/sequencesplitter.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardItemModel>
#include <QTextCodec>
#include <QTextDecoder>
#include <QTimer>

#include <functional>

namespace {
constexpr int K_AUTOSAVE_PERIOD_MS = 5000;
// rw-r--r--: the user and other programs can read the autosave.
constexpr QFileDevice::Permissions K_AUTOSAVE_PERMISSIONS =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
    QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// A sequence of 9999 rows as the program writes it takes about 1 MB.
constexpr qint64 K_PROGRESS_FROM_BYTES = 4 * 1024 * 1024;

std::function<void(qint64)> &readProbe()
{
    static std::function<void(qint64)> probe;
    return probe;
}

// Called after each read of a sequence file, with the bytes read so far.
void probeRead(const QFile &file)
{
    if (readProbe())
        readProbe()(file.pos());
}

// What the sequence reader made of a file. A file beyond the whole file's
// bound gets a pop-up of its own; any other refusal is named in the problem.
enum class E_SEQUENCE_READ
{
    Read,
    Refused,       // a failed read, a line or a file too long, a bad character
    AboveFileBound // larger than the whole file's bound, or grown past it while read
};

// Reads the rest of a file past the rows the table can take, only to test
// its characters: it is decoded piece by piece and dropped, so its length
// costs no memory. rest holds what was already read of it, ended when the
// file's end or a zero byte has been met; split knows where the text stands.
E_SEQUENCE_READ scanSequenceRest(QFile &file, const QString &path, QByteArray rest, bool ended,
                                 SequenceSplitter &split, QString &problem,
                                 const std::function<void(qint64)> &progress)
{
    QTextDecoder decoder(QTextCodec::codecForMib(106), QTextCodec::IgnoreHeader); // UTF-8
    QString piece;
    for (bool atEnd = false; !atEnd;) {
        if (ended) {
            atEnd = true;
        } else if (rest.isEmpty()) {
            rest = file.read(64 * 1024);
            if (file.error() != QFileDevice::NoError) {
                problem = readProblemText(E_READ_FAILED, path, K_SEQUENCE_MAX_BYTES);
                return E_SEQUENCE_READ::Refused;
            }
            probeRead(file);
            // A file that grew past the bound since its size was looked at.
            if (file.pos() > K_SEQUENCE_MAX_TEXT_BYTES) {
                problem = readProblemText(E_READ_TOO_LARGE, path, K_SEQUENCE_MAX_TEXT_BYTES);
                return E_SEQUENCE_READ::AboveFileBound;
            }
            if (progress)
                progress(file.pos());
        }
        const int zero = rest.indexOf('\0');
        if (zero >= 0)
            rest.truncate(zero);
        atEnd = atEnd || rest.isEmpty() || zero >= 0;
        piece += decoder.toUnicode(rest);
        rest.clear();
        const int scanned = split.scanRest(piece, atEnd);
        if (scanned < 0) {
            problem = QStringLiteral("Invalid character in sequence file '%1': '%2' (line %3)")
                          .arg(path, QString(split.faultCharacter()))
                          .arg(split.faultLine());
            return E_SEQUENCE_READ::Refused;
        }
        piece.remove(0, scanned);
    }
    return E_SEQUENCE_READ::Read;
}

// Reads a sequence file, open at path, as UTF-8 text up to its first zero byte. Once the
// text holds more rows than the table and a header line, what follows is
// only tested for its characters and not kept: the loader keeps 9999 rows
// and says the rest was ignored, so a file of millions of rows is not held
// whole. A line longer than any row can be (its line end not counted), or a
// file of more bytes than its rows can fill, is refused with the problem named.
E_SEQUENCE_READ readSequenceText(QFile &file, const QString &path, QString &text, QString &problem,
                                 const std::function<void(int)> &progress = {})
{
    text.clear();
    // Past the table's room the rest of a file is only scanned, but on the
    // GUI thread: a file beyond any sequence is refused before it is read.
    if (file.size() > K_SEQUENCE_MAX_TEXT_BYTES) {
        problem = readProblemText(E_READ_TOO_LARGE, path, K_SEQUENCE_MAX_TEXT_BYTES);
        return E_SEQUENCE_READ::AboveFileBound;
    }
    // A file of many bytes but few rows is read up to the byte bound, one of
    // many rows to its end: the status bar then shows how far the read has come.
    const qint64 expected = file.size();
    const bool showProgress = progress && expected > K_PROGRESS_FROM_BYTES;
    QByteArray bytes;
    int lineStart = 0;
    qint64 lineNumber = 0;
    int rows = 0;
    const auto lineTooLong = [&]() {
        problem = QStringLiteral("Line %1 of sequence file '%2' is longer than %3 bytes: not read")
                      .arg(lineNumber + 1)
                      .arg(path)
                      .arg(K_SEQUENCE_MAX_LINE_BYTES);
        return E_SEQUENCE_READ::Refused;
    };
    for (;;) {
        QByteArray chunk = file.read(64 * 1024);
        if (file.error() != QFileDevice::NoError) {
            problem = readProblemText(E_READ_FAILED, path, K_SEQUENCE_MAX_BYTES);
            return E_SEQUENCE_READ::Refused;
        }
        probeRead(file);
        const int zero = chunk.indexOf('\0');
        if (zero >= 0)
            chunk.truncate(zero);
        const bool atEnd = chunk.isEmpty() || zero >= 0;
        bytes += chunk;
        for (int lineEnd; (lineEnd = bytes.indexOf('\n', lineStart)) >= 0;) {
            ++lineNumber;
            const char *begin = bytes.constData() + lineStart;
            const char *end = bytes.constData() + lineEnd;
            if (end > begin && end[-1] == '\r')
                --end; // the CR of a CR LF line end
            if (end - begin > K_SEQUENCE_MAX_LINE_BYTES) {
                --lineNumber;
                return lineTooLong();
            }
            if (sequenceLineHoldsRow(begin, end) && ++rows > K_SEQUENCE_MAX_LINES) {
                const int kept = int(end - bytes.constData());
                text = QString::fromUtf8(bytes.constData(), kept);
                // Expert as the loader tells it: by the first line not empty.
                const bool crlf = text.contains(QStringLiteral("\r\n"));
                const QString lineEndText = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
                int first = 0;
                while (text.midRef(first).startsWith(lineEndText))
                    first += lineEndText.size();
                const int firstEnd = text.indexOf(lineEndText, first);
                const bool isExpert = text.midRef(first, firstEnd < 0 ? -1 : firstEnd - first)
                                          .contains(CL_SubWin_Sequence::pb_fn_ExpertHeader());
                const auto scanProgress = [&](qint64 position) {
                    if (showProgress)
                        progress(int(qMin<qint64>(99, position * 100 / expected)));
                };
                QByteArray rest = bytes.mid(kept);
                bytes.clear();
                // The rest starts in the line of the last row kept.
                SequenceSplitter split(E_SPLIT_LOAD, 0);
                split.continueRest(lineNumber, crlf, isExpert);
                const E_SEQUENCE_READ status =
                    scanSequenceRest(file, path, rest, atEnd, split, problem, scanProgress);
                if (status != E_SEQUENCE_READ::Read)
                    text.clear();
                return status;
            }
            lineStart = lineEnd + 1;
        }
        // The CR of a line end whose LF is still to come is not counted.
        qint64 partial = bytes.size() - lineStart;
        if (!atEnd && bytes.endsWith('\r'))
            --partial;
        if (partial > K_SEQUENCE_MAX_LINE_BYTES)
            return lineTooLong();
        if (bytes.size() > K_SEQUENCE_MAX_BYTES) {
            problem = readProblemText(E_READ_TOO_LARGE, path, K_SEQUENCE_MAX_BYTES);
            return E_SEQUENCE_READ::Refused;
        }
        if (atEnd)
            break;
        if (showProgress)
            progress(int(qMin<qint64>(99, bytes.size() * 100 / expected)));
    }
    text = QString::fromUtf8(bytes);
    return E_SEQUENCE_READ::Read;
}
} // namespace

void CL_SubWin_Sequence::pb_fn_SetReadProbeForTests(std::function<void(qint64 position)> probe)
{
    readProbe() = std::move(probe);
}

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
    // A FIFO, a device or a folder is no sequence file; neither is a file
    // of more than the table can hold. Only a file that is not there is
    // passed over quietly: one that may not be read is refused with a word.
    QFile file;
    const E_READ_STATUS opened = openRegularFile(path, file);
    if (opened == E_READ_MISSING)
        return;
    QString text;
    QString problem;
    if (opened != E_READ_OK)
        problem = readProblemText(opened, path, K_SEQUENCE_MAX_BYTES);
    bool progressShown = false;
    E_SEQUENCE_READ read = E_SEQUENCE_READ::Refused;
    if (opened == E_READ_OK)
        read = readSequenceText(file, path, text, problem, [this, &progressShown](int percent) {
            progressShown = true;
            pv_fn_SetProgress(percent);
        });
    if (progressShown)
        pv_fn_SetProgress(100);
    file.close();
    if (!problem.isEmpty())
        qWarning().noquote() << problem;

    if (read == E_SEQUENCE_READ::AboveFileBound) {
        CL_PopUpManager::pb_fn_PopUp(
            tr("The sequence file '%1' is larger than %2 MiB and was not opened.")
                .arg(path)
                .arg(K_SEQUENCE_MAX_TEXT_BYTES / (1024 * 1024)),
            E_POPUP_WARNING);
        return;
    }
    if (read != E_SEQUENCE_READ::Read || !pv_fn_LoadSequenceText(true, text)) {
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
    // The writer's reason, also logged, goes on a line of its own.
    QString reason;
    const E_WRITE_RESULT written = CL_FileManager::pb_fn_WriteTextFile(path, text, &reason);
    const auto withReason = [&reason](const QString &sentence) {
        return CL_PopUpManager::pb_fn_WithReason(sentence, reason);
    };
    if (written == E_WRITE_RESULT::NotWritten) {
        CL_PopUpManager::pb_fn_PopUp(
            withReason(tr("The sequence file '%1' could not be written.").arg(path)),
            E_POPUP_WARNING);
        return false;
    }
    filePath = path;
    hasFile = true;
    pv_fn_UpdateWindowTitle(true);
    // The new file is in place, so the sequence is saved; only a power cut
    // may still bring the old file back.
    if (written == E_WRITE_RESULT::InPlaceNotSynced)
        CL_PopUpManager::pb_fn_PopUp(
            withReason(tr("The sequence file '%1' is saved, but its folder could not be synced "
                          "to the disk.")
                           .arg(path)),
            E_POPUP_WARNING);
    return true;
}

void CL_SubWin_Sequence::pb_fn_Autosave()
{
    if (autosaved)
        return;
    // The mode is that of a new file; an existing one, or the target of a
    // link, keeps its own.
    QString why;
    if (writeFileChecked(autosavePath, pv_fn_GetFileText().toLocal8Bit(), K_AUTOSAVE_PERMISSIONS,
                         &why) != E_WRITE_RESULT::Done) {
        // Tried again at the next call, every few seconds: said once.
        if (!autosaveFailing)
            qWarning().noquote() << why;
        autosaveFailing = true;
        return;
    }
    autosaveFailing = false;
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
    autosaveFileName = QString::fromLatin1(K_SEQUENCE_AUTOSAVE_NAME);
    autosavePath = G_DataFolder + QStringLiteral("/%1").arg(autosaveFileName);
    autosaveRestoreFile = new QFile(autosavePath, this);
    // A FIFO here would block the start and a device never end the read:
    // only a regular file of the program's own is restored (and created when
    // missing), checked again once it is open. Its mode is set when the
    // autosave writes it.
    const E_READ_STATUS kind = checkRegularFile(autosavePath);
    if (kind != E_READ_OK && kind != E_READ_MISSING) {
        qWarning().noquote() << readProblemText(kind, autosavePath, K_SEQUENCE_MAX_BYTES);
        return;
    }
    // Read as bytes: the reader itself tells CR LF from a lone LF.
    if (!autosaveRestoreFile->open(QIODevice::ReadWrite))
        return;
    if (!isRegularOpenFile(*autosaveRestoreFile)) {
        qWarning().noquote() << readProblemText(E_READ_NOT_REGULAR, autosavePath,
                                                K_SEQUENCE_MAX_BYTES);
        autosaveRestoreFile->close();
        return;
    }
    QString text;
    QString problem;
    restoringAutosave = true;
    if (readSequenceText(*autosaveRestoreFile, autosavePath, text, problem) !=
        E_SEQUENCE_READ::Read)
        qWarning().noquote() << problem;
    else if (!text.isEmpty() && pv_fn_LoadSequenceText(true, text))
        restoredAutosave = true;
    restoringAutosave = false;
    autosaveRestoreFile->close();
}

bool CL_SubWin_Sequence::pb_fn_RestoredAutosave() const
{
    return restoredAutosave;
}

void CL_SubWin_Sequence::pb_fn_KeepRestoredRows()
{
    const int rows = internalModel->rowCount();
    if (!restoredAutosave || rows == 0)
        return;
    pv_fn_UpdateWindowTitle(false);
    qInfo().noquote() << QStringLiteral("Unsaved sequence rows were recovered from '%1' (%2 %3).")
                             .arg(autosavePath)
                             .arg(rows)
                             .arg(rows == 1 ? QStringLiteral("row") : QStringLiteral("rows"));
    if (!restoreWarning.isEmpty())
        CL_PopUpManager::pb_fn_PopUp(restoreWarning, E_POPUP_WARNING);
    restoreWarning.clear();
}
