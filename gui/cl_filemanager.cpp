/*
 * Static file helpers for the GUI. An ST_LOG_FILE handle owns a QFile and a QTextStream, which
 * pb_fn_OpenCsvFile creates, pb_fn_WriteLine writes through, and pb_fn_CloseFile flushes and
 * frees. The open and save choosers build one ST_FILE_DIALOG_REQUEST through fileDialogRequest,
 * which also rewrites the caller's in/out path. They then hand that request to
 * pb_fn_RunFileDialog, which shows a Qt dialog unless a hook set by pb_fn_SetFileDialogHook
 * answers instead. Date stamps, recursive copies, digests and checked whole-file writes complete
 * the set.
 */
#include "gui/cl_filemanager.h"

#include "core/checkedwrite.h"
#include "gui/cl_generic.h"
#include "gui/keyboardreturn.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

namespace {

// A function-local static is built on first use, so the hook exists before any caller reads it,
// whatever the order of static initialisation.
T_FILE_DIALOG_HOOK &fileDialogHook()
{
    static T_FILE_DIALOG_HOOK hook;
    return hook;
}

// Owner read and write, others read. Qt's "User" flags alone would give a
// file its owner cannot read back on a system with full permission bits.
constexpr QFileDevice::Permissions kWrittenFilePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
    QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// The request of an open or save dialog. An empty path starts from the
// default folder; a path naming a file of one of the extensions is cut to
// its folder; a proposed name is then appended to it (save). path keeps
// what was made of it, as the callers' in/out path.
ST_FILE_DIALOG_REQUEST fileDialogRequest(E_FILE_DIALOG_KIND kind, QWidget *parent,
                                         const QString &typeName, const QStringList &extensions,
                                         const QString &defaultFolder, const QString &title,
                                         const QString &proposedName, QString &path)
{
    // The caller's path is changed in place from here on; the open and save callers differ in
    // whether a cancel undoes it.
    if (path.isEmpty())
        path = defaultFolder;

    ST_FILE_DIALOG_REQUEST request;
    request.kind = kind;
    request.parent = parent;
    // With typeName "Data" and extensions {".csv", ".txt"} the filter becomes "Data ( *.csv
    // *.txt)".
    request.filter = QStringLiteral("%1 (").arg(typeName);
    bool pathHasExtension = false;
    for (const QString &extension : extensions) {
        request.filter += QStringLiteral(" *%1").arg(extension);
        // This is a substring test anywhere in the path, not only a test of its ending.
        if (path.contains(extension))
            pathHasExtension = true;
    }
    request.filter += QLatin1Char(')');
    // The last component is removed, so "/logs/run.csv" with ".csv" becomes "/logs/".
    if (pathHasExtension)
        path.remove(CL_FileManager::pb_fn_GetFileName(path));
    // Only save requests pass a proposed name; an open request starts from the folder or path as
    // it stands.
    if (!proposedName.isEmpty())
        path += QLatin1Char('/') + proposedName;
    request.startPath = path;

    // A given title replaces "<verb> <type name>": a language may need other
    // words than the two joined.
    const E_TEXT_ID verb = kind == E_FILE_DIALOG_KIND::Save ? E_TEXT_SAVE : E_TEXT_OPEN;
    request.title = !title.isEmpty()
                        ? title
                        : QStringLiteral("%1 %2").arg(CL_Generic::pb_fn_GetText(verb), typeName);
    return request;
}

} // namespace

QString CL_FileManager::pb_fn_GetDateStamp(bool withTime)
{
    return pb_fn_GetDateStamp(QDateTime::currentDateTime(), withTime);
}

QString CL_FileManager::pb_fn_GetDateStamp(const QDateTime &dateTime, bool withTime)
{
    QString stamp = dateTime.date().toString(QStringLiteral("yyyyMMdd"));
    if (withTime) {
        const QTime time = dateTime.time();
        // The numbers are not zero-padded, so 9:05:03 gives "_9h5m3s".
        stamp +=
            QStringLiteral("_%1h%2m%3s").arg(time.hour()).arg(time.minute()).arg(time.second());
    }
    return stamp;
}

void CL_FileManager::pb_fn_CreateFolder(const QString &folder)
{
    QDir dir(folder);
    if (dir.exists())
        return;
    // mkpath(".") creates the folder itself together with every missing parent. A failure only
    // warns; a following open in that folder then fails and warns on its own.
    if (!dir.mkpath(QStringLiteral(".")))
        qWarning().noquote() << QStringLiteral("Creation of %1 folder failed !").arg(folder);
}

void CL_FileManager::pb_fn_OpenCsvFile(ST_LOG_FILE &handle, const QString &folder,
                                       const QString &name)
{
    pb_fn_CreateFolder(folder);
    // Closing first flushes and frees the previous stream and file before the handle's pointers
    // are replaced.
    if (handle.open)
        pb_fn_CloseFile(handle);

    // For folder "/logs" and name "axis" the path is "/logs/axis_<stamp>.csv". The stamp carries
    // the time, so each second gives a new name, and Append keeps any content already under a
    // reused name.
    handle.path = folder + QStringLiteral("/%1_%2.csv").arg(name, pb_fn_GetDateStamp(true));
    auto *file = new QFile(handle.path);
    if (file->open(QIODevice::ReadWrite | QIODevice::Append)) {
        // The permissions are set once the file exists, so a newly created file gets them as well.
        file->setPermissions(kWrittenFilePermissions);
        handle.file = file;
        handle.stream = new QTextStream(file);
        handle.open = true;
    } else {
        // Plain text: the reason goes on a line of its own.
        qWarning().noquote() << QStringLiteral("Cannot open file at %1").arg(handle.path) +
                                    QStringLiteral(":\n") + file->errorString();
        // On failure the handle ends closed with null pointers, while path still names the file
        // that could not be opened.
        delete file;
        handle.file = nullptr;
        handle.stream = nullptr;
        handle.open = false;
    }
}

void CL_FileManager::pb_fn_WriteLine(ST_LOG_FILE &handle, const QString &text)
{
    // All three are checked, so a default-constructed handle or one whose open failed only warns.
    if (handle.open && handle.stream != nullptr && handle.stream->device() != nullptr) {
        *handle.stream << text;
        // The flush after each line puts the text in the file before the next write, without
        // waiting for a close.
        handle.stream->flush();
    } else {
        qWarning("Error : Trying to write in a file not opened !");
    }
}

void CL_FileManager::pb_fn_CloseFile(ST_LOG_FILE &handle)
{
    if (!handle.open)
        return;
    // The stream is flushed and deleted before the file it writes to is closed and deleted.
    handle.open = false;
    if (handle.stream != nullptr)
        handle.stream->flush();
    delete handle.stream;
    handle.stream = nullptr;
    if (handle.file != nullptr && handle.file->isOpen())
        handle.file->close();
    delete handle.file;
    handle.file = nullptr;
}

E_WRITE_RESULT CL_FileManager::pb_fn_WriteTextFile(const QString &path, const QString &content,
                                                   QString *reason)
{
    // 8-bit text in the local encoding, as a text stream writes it.
    return writeFileChecked(path, content.toLocal8Bit(), std::nullopt, nullptr, reason);
}

QString CL_FileManager::pb_fn_GetFileName(const QString &path)
{
    if (path.isEmpty())
        return QString();
    // Converting to native separators first lets paths written with '/' split on Windows too.
    // SkipEmptyParts drops empty pieces, so "/a/b/" gives "b".
    const QString native = QDir::toNativeSeparators(path);
    const QStringList components = native.split(QDir::separator(), Qt::SkipEmptyParts);
    return components.isEmpty() ? QString() : components.last();
}

bool CL_FileManager::pb_fn_GetOpenFileName(QWidget *parent, const QString &typeName,
                                           const QStringList &extensions, QString *path,
                                           const QString &defaultFolder, const QString &title)
{
    // A null path returns false without showing any dialog.
    if (path == nullptr)
        return false;
    const ST_FILE_DIALOG_REQUEST request =
        fileDialogRequest(E_FILE_DIALOG_KIND::Open, parent, typeName, extensions, defaultFolder,
                          title, QString(), *path);
    const QString chosen = pb_fn_RunFileDialog(request);
    // On cancel *path keeps what fileDialogRequest made of it, such as the default folder or a
    // path cut to its folder; it is not restored.
    if (chosen.isEmpty())
        return false;
    *path = chosen;
    return true;
}

bool CL_FileManager::pb_fn_GetSaveFileName(QWidget *parent, const QString &typeName,
                                           const QStringList &extensions, QString *path,
                                           const QString &defaultFolder, QString *baseName,
                                           const QString &title)
{
    if (path == nullptr)
        return false;
    // A cancelled dialog leaves the path as it was: a proposal kept in it
    // would nest the next proposal one level deeper.
    const QString pathBefore = *path;
    // Without a base name, the translated word for "file" is used and written back, so the caller
    // reuses it next time.
    QString base = baseName != nullptr ? *baseName : QString();
    if (base.isEmpty()) {
        base = CL_Generic::pb_fn_GetText(E_TEXT_FILE);
        if (baseName != nullptr)
            *baseName = base;
    }
    // For base "file" the proposal is "<folder>/file_<date stamp with time>".
    const ST_FILE_DIALOG_REQUEST request = fileDialogRequest(
        E_FILE_DIALOG_KIND::Save, parent, typeName, extensions, defaultFolder, title,
        QStringLiteral("%1_%2").arg(base, pb_fn_GetDateStamp(true)), *path);

    QString chosen = pb_fn_RunFileDialog(request);
    if (chosen.isEmpty()) {
        *path = pathBefore;
        return false;
    }

    // Not every platform's save dialog adds the filter's extension to a typed
    // name; add it here so files keep the type the caller asked for.
    if (!extensions.isEmpty()) {
        // The check ignores case: with extensions {".csv"}, "/d/out" becomes "/d/out.csv" while
        // "/d/OUT.CSV" is kept as typed.
        const QString name = pb_fn_GetFileName(chosen);
        bool named = false;
        for (const QString &extension : extensions)
            named = named || name.endsWith(extension, Qt::CaseInsensitive);
        if (!named)
            chosen += extensions.first();
    }
    *path = chosen;
    return true;
}

QString CL_FileManager::pb_fn_GetDesktopPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

bool CL_FileManager::pb_fn_CopyPath(const QString &source, const QString &destination)
{
    const QFileInfo sourceInfo(source);
    // A file, or a path that does not exist, goes to QFile::copy, which does not overwrite an
    // existing destination.
    if (!sourceInfo.isDir())
        return QFile::copy(source, destination);

    const QFileInfo destinationInfo(destination);
    QDir parent(destinationInfo.absolutePath());
    // mkdir creates only the last component inside an existing parent and fails when the target
    // already exists, so a folder copy never merges into one.
    if (!parent.mkdir(destinationInfo.fileName()))
        return false;

    // Hidden and system entries are copied too, while "." and ".." are left out. The first failing
    // entry stops the walk, and what was copied so far stays.
    const QStringList entries = QDir(source).entryList(QDir::AllEntries | QDir::Hidden |
                                                       QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (!pb_fn_CopyPath(source + QLatin1Char('/') + entry,
                            destination + QLatin1Char('/') + entry))
            return false;
    }
    return true;
}

QByteArray CL_FileManager::pb_fn_GetFileHash(const QString &path,
                                             QCryptographicHash::Algorithm algorithm, bool append)
{
    QFile file(path);
    const QIODevice::OpenMode mode =
        append ? (QIODevice::ReadWrite | QIODevice::Append) : QIODevice::ReadOnly;
    if (!file.open(mode))
        return QByteArray();
    // Append mode starts at the end; the digest covers the whole content.
    file.seek(0);
    QCryptographicHash hash(algorithm);
    while (!file.atEnd()) {
        // The file is read in blocks of 8192 bytes, so a large file is never held in memory whole.
        // An empty block, as from a read error, ends the loop.
        const QByteArray block = file.read(8192);
        if (block.isEmpty())
            break;
        hash.addData(block);
    }
    const QByteArray digest = hash.result();
    if (append) {
        file.write(digest);
        file.flush();
    }
    file.close();
    return digest;
}

QString CL_FileManager::pb_fn_FormatDateTime(const QDateTime &dateTime)
{
    // Milliseconds are truncated to tenths, so 457 ms gives ".4".
    return dateTime.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) + QLatin1Char('.') +
           QString::number(dateTime.time().msec() / 100);
}

QString CL_FileManager::pb_fn_GetCurrentDateTime()
{
    return pb_fn_FormatDateTime(QDateTime::currentDateTime());
}

QString CL_FileManager::pb_fn_RunFileDialog(const ST_FILE_DIALOG_REQUEST &request)
{
    // Once the chooser is answered the keyboard is back where it came from.
    const CL_KeyboardReturn keyboardReturn;
    // An empty std::function tests false, so the real dialogs are shown unless a hook is set.
    if (fileDialogHook())
        return fileDialogHook()(request);
    switch (request.kind) {
    case E_FILE_DIALOG_KIND::Open:
        return QFileDialog::getOpenFileName(request.parent, request.title, request.startPath,
                                            request.filter, nullptr, QFileDialog::Options());
    case E_FILE_DIALOG_KIND::Save:
        return QFileDialog::getSaveFileName(request.parent, request.title, request.startPath,
                                            request.filter, nullptr, QFileDialog::Options());
    case E_FILE_DIALOG_KIND::Directory:
        return QFileDialog::getExistingDirectory(request.parent, request.title, request.startPath);
    }
    // This is reached only for a kind value outside the three enumerators.
    return QString();
}

void CL_FileManager::pb_fn_SetFileDialogHook(T_FILE_DIALOG_HOOK hook)
{
    // Moving an empty function in clears the hook.
    fileDialogHook() = std::move(hook);
}
