// One way for every file the program writes to reach the disk.
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <functional>
#include <optional>

// What a checked write did, and what its caller does with it.
enum class E_WRITE_RESULT
{
    // Nothing changed: the old file (or no file) is there byte for byte,
    // and nothing is left beside it. The caller counts nothing as written
    // and tells the user (or logs, for a file the user never named).
    NotWritten,
    // The new file took the old one's place, but the sync of its folder
    // failed: a power cut may still bring the old file back. The whole new
    // file is there, so the caller counts it as written (saved, installed)
    // and says that its folder could not be synced. A file that vouches for
    // another (a record of what an autosave holds) counts on either of the
    // two being there after a power cut.
    InPlaceNotSynced,
    // The new file is in place and on the disk.
    Done
};

// Puts content in place of the file at path. Done only once every byte has
// been written and flushed to the disk and the folder that holds the file
// has been synced; the old file is replaced only after the bytes are there.
// The bytes go first to a file of the call's own beside the file replaced,
// under a temporary name that carries the program's mark (see
// core/temporaryfiles.h), which a rename then puts in its place.
// A failure before the rename gives NotWritten; a failed sync of the folder
// after it gives InPlaceNotSynced. On either a warning naming path and
// reason is logged (the caller shows its own message), or, when why is
// given, put there instead, for a caller that says a repeated failure once.
// A path that is, or links to, anything but a regular file (a FIFO, a
// device, a folder, a link to nothing), or that the system cannot look up
// (a folder on the way that may not be searched), is never written or
// followed. A link to a regular file is written through: the link stays,
// its target is replaced.
// An existing file that the user running the program may not write
// (through a link, its target) is refused with the system's reason
// ("Permission denied"), as an open of it for writing would be; root may
// write it, as it may open it. An existing file keeps its mode and, where
// the system permits, its owner and group (root gives both, a member of the
// file's group the group): the file of the call's own gets them before its
// first byte, so it never has more rights than the file it becomes.
// permissions, when given, are the mode of a file the call creates, whose
// own file has no more than them until it gets them at the end; without
// them a new file gets 0666 less the umask.
// Before it writes, the call removes what a cut write of the same name left
// beside the file: regular files with the mark of the current key for that
// name (removeOwnTemporariesOf in core/temporaryfiles.h). A name the file
// system takes is written, however long: where the mark would make its own
// file's name too long, that name carries the final name's first whole
// characters (temporaryStemFor); a longer name is refused ("File name too
// long").
// reason, when given, gets the bare reason of a failure or of a failed
// sync, for a message to the user: the system's words ("Permission
// denied") where the system gave them.
E_WRITE_RESULT writeFileChecked(const QString &path, const QByteArray &content,
                                std::optional<QFileDevice::Permissions> permissions = std::nullopt,
                                QString *why = nullptr, QString *reason = nullptr);

// Puts content at path as a new file: the name must be free, and a file, a
// folder or a link there (even one to nothing), also one that appears while
// the bytes are written, is never replaced. The bytes go to a file of its
// own beside path first (named with the program's mark, as writeFileChecked
// names its own), checked as writeFileChecked checks them, and that
// file takes the name only while it is still free: through a rename that
// refuses a taken name, else a hard link. Where the system has neither
// (some FUSE file systems, a virtual machine's shared folder), the name is
// looked at again right before a plain rename; only there can something
// that appears between that look and the rename be replaced. The results,
// the warnings and why are those of writeFileChecked, as are the removal of
// what a cut write of the name left and the rule for long names;
// NotWritten leaves nothing at path and nothing beside it. A new file gets
// 0666 less the umask.
E_WRITE_RESULT writeNewFileChecked(const QString &path, const QByteArray &content,
                                   QString *why = nullptr);

// For the start's take-back of the program's files that a run as another
// user (root) left in the data folder (core/datafolderowner.h): puts
// content in place of the entry at path itself, never through a link,
// although the user running the program may not write it. Only a regular
// file of one name that is not the user's is replaced; anything else is
// refused (NotWritten). The new file is the user's, with the old file's
// permission bits and the owner's read and write bits, and the old group
// where the user may give it that group (a member); its own file has them
// before its first byte. Otherwise as writeFileChecked: the same one write,
// its results, why and reason. Where the system has no POSIX calls, refused
// as a file the user may not write.
E_WRITE_RESULT writeTakenBackFileChecked(const QString &path, const QByteArray &content,
                                         QString *why = nullptr, QString *reason = nullptr);

// Copies the regular file at from to the name to, which must be free: a
// file, a folder or a link there (even one to nothing) is never replaced.
// The source is read through the bounded reader (at most maxBytes) and the
// copy written through writeNewFileChecked, with its results: NotWritten
// leaves nothing at to, and gives the reason in why (the writer logs its
// own failures); InPlaceNotSynced leaves the whole copy at to, its folder
// not synced (the writer's warning logged).
// reason, when given, gets the bare reason of a failure or of a failed
// sync: the system's words ("No space left on device") where the system
// gave them.
E_WRITE_RESULT copyFileChecked(const QString &from, const QString &to, qint64 maxBytes,
                               QString *why = nullptr, QString *reason = nullptr);

// Gives the file or folder at from the name to only while nothing has it,
// in the ways the writer of a new file gives its file the name: 0, or -1
// with errno (EEXIST when the name is taken). The probe's naming step comes
// with to.
int renameWithoutReplacing(const QString &from, const QString &to);

// Empty when path is missing or a regular file (or a link to one), else why
// the program must not replace what is there: something else, or something
// it cannot look up.
QString nonRegularFileReason(const QString &path);

// A write past a file-size limit then fails with an error that the writer
// reports, instead of the signal ending the process.
void ignoreFileSizeLimitSignal();

// The steps of a write that reach the disk, in their order.
enum class E_WRITE_STEP
{
    Created,     // the file of the write's own, its owner, group and mode set, before any byte
    FileSynced,  // the new bytes, before the rename
    Renaming,    // right before each call that would give the new file its name
    Replaced,    // the rename that puts the new file in place
    FolderSynced // the folder that holds the file, after the rename
};
// For tests only (the program never sets it): called at each step of a
// write, with the file replaced (through a link, its target) or, for the
// folder sync, the folder; at a sync it is called first, and a non-empty
// result stands for the error of that sync. At the naming step it is called
// before each way the writer of a new file tries in turn (the rename flag,
// a hard link, the look and a plain rename), after the look in the last.
void setWriteProbeForTests(std::function<QString(E_WRITE_STEP step, const QString &path)> probe);

// What the system offers the writer of a new file for giving it a name that
// must be free: the kernel's rename that refuses a taken name, the file
// system's hard links.
struct ST_RENAME_SUPPORT
{
    bool renameFlag = true;
    bool hardLinks = true;
};
// For tests only (the program never sets it): the writer of a new file acts
// as if the kernel lacked the rename flag (EINVAL) or the file system hard
// links (EPERM) where the member is false. By default it uses what the
// system has.
void setRenameSupportForTests(const ST_RENAME_SUPPORT &support);
