#pragma once

#include "core/checkedwrite.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QFile;
class QTextStream;
class QWidget;

// Handle of one log file written line by line. Holders keep it by value and
// touch it only through CL_FileManager's open / write / close functions.
struct ST_LOG_FILE
{
    QFile *file = nullptr;
    QTextStream *stream = nullptr;
    bool open = false;
    QString path; // full path of the file last opened
};

// What a file dialog was asked to show; handed to the test hook below.
enum class E_FILE_DIALOG_KIND
{
    Open,
    Save,
    Directory
};

struct ST_FILE_DIALOG_REQUEST
{
    E_FILE_DIALOG_KIND kind = E_FILE_DIALOG_KIND::Open;
    QWidget *parent = nullptr;
    QString title;
    QString startPath; // starting folder (open), proposed file (save)
    QString filter;    // empty for a folder chooser
};

// Test seam: when set, open/save/folder dialogs are not shown; the hook gets
// the request and returns the chosen path (empty = cancelled). The program
// itself never sets it.
using T_FILE_DIALOG_HOOK = std::function<QString(const ST_FILE_DIALOG_REQUEST &)>;

// Static file helpers; never instantiated.
class CL_FileManager : public QObject
{
    Q_OBJECT
public:
    // "yyyyMMdd", with time followed by "_%1h%2m%3s" (no leading zeros).
    static QString pb_fn_GetDateStamp(bool withTime);
    // Same, from a given date-time (one reading for both parts).
    static QString pb_fn_GetDateStamp(const QDateTime &dateTime, bool withTime);

    // Creates the folder with its parents; logs a warning on failure.
    static void pb_fn_CreateFolder(const QString &folder);

    // Opens folder + "/<name>_<date stamp with time>.csv" for appending,
    // closing the handle first if it is open.
    static void pb_fn_OpenCsvFile(ST_LOG_FILE &handle, const QString &folder, const QString &name);
    // Writes text as given (no line end added) and flushes it.
    static void pb_fn_WriteLine(ST_LOG_FILE &handle, const QString &text);
    static void pb_fn_CloseFile(ST_LOG_FILE &handle);

    // Replaces the file with content through writeFileChecked, whose result
    // it gives: Done only once the whole content and its folder are on the disk.
    // reason, when given, gets the writer's bare reason of a failure or of a
    // failed sync; the writer logs it either way.
    static E_WRITE_RESULT pb_fn_WriteTextFile(const QString &path, const QString &content,
                                              QString *reason = nullptr);

    // Last component of path ("" for an empty path).
    static QString pb_fn_GetFileName(const QString &path);

    // Open dialog; extensions with their dot (".taloryn"). path is in/out.
    // title, when given, replaces "Open <type name>" (a language may need
    // other words than the two joined).
    static bool pb_fn_GetOpenFileName(QWidget *parent, const QString &typeName,
                                      const QStringList &extensions, QString *path,
                                      const QString &defaultFolder,
                                      const QString &title = QString());
    // Save dialog proposing "<folder>/<baseName>_<date stamp>". A chosen name
    // without one of the extensions gets the first extension added.
    static bool pb_fn_GetSaveFileName(QWidget *parent, const QString &typeName,
                                      const QStringList &extensions, QString *path,
                                      const QString &defaultFolder, QString *baseName,
                                      const QString &title = QString());

    static QString pb_fn_GetDesktopPath();

    // Recursive copy; false when anything (also an existing target) fails.
    static bool pb_fn_CopyPath(const QString &source, const QString &destination);

    // Digest of the file; with append the raw digest is added to its end.
    static QByteArray pb_fn_GetFileHash(const QString &path,
                                        QCryptographicHash::Algorithm algorithm, bool append);

    // "dd/MM/yyyy hh:mm:ss.<tenths>"
    static QString pb_fn_FormatDateTime(const QDateTime &dateTime);
    static QString pb_fn_GetCurrentDateTime();

    // Shows (or, with the test hook, answers) one file dialog.
    static QString pb_fn_RunFileDialog(const ST_FILE_DIALOG_REQUEST &request);

    // Test seam, see T_FILE_DIALOG_HOOK. Pass an empty function to remove it.
    static void pb_fn_SetFileDialogHook(T_FILE_DIALOG_HOOK hook);

private:
    CL_FileManager() = delete;
};
