// The temporary files and folders the program's writes make beside what they
// put in place, and the start's sweep of the ones a cut write left (the
// program killed, the machine down).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The bytes of a key that marks temporary names.
constexpr int K_TEMPORARY_KEY_BYTES = 16;

// A new random key, from the system's source.
QByteArray newTemporaryKey();

// Sets the key that marks the temporary names this process makes and that
// the sweep recognises: the data folder's own, kept in its lock file. Until
// it is set the process has a random key of its own, so that nothing a tool
// or a test leaves is ever taken for a leftover. A key of another size is
// ignored.
void setTemporaryKey(const QByteArray &key);

// Sets the key of the lock file of another user's run (root's, through
// sudo) that this start replaced with its own (see DataFolderLock), or none
// (an empty key, or one of another size): no instance can hold that key any
// more, so the sweep of the data folder (removeWriteLeftovers) also removes
// what that run's cut writes left. Nothing else takes it for the program's
// own.
void setReplacedTemporaryKey(const QByteArray &key);

// The bytes the mark adds to a name.
constexpr int K_TEMPORARY_MARK_BYTES = 23;

// The longest name the open folder takes (its file system's), NAME_MAX
// where the system does not say.
long nameMaxOf(int folder);
// The same for the folder at folderPath.
long nameMaxAt(const QByteArray &folderPath);

// What of finalName a temporary name beside it carries: all of it, or,
// where the marked name would be longer than nameMax bytes, its first bytes,
// cut before a UTF-8 character, so that the marked name fits.
QByteArray temporaryStemFor(const QByteArray &finalName, long nameMax);

// A name for a file or folder that is to take finalName, in a folder whose
// names have at most nameMax bytes, that carries the program's mark:
// "<stem>.~<8 letters or digits>-<12 hex digits>", the stem that of
// temporaryStemFor, the hex digits made from the key, the stem and the
// random letters. Each call gives another one; the caller creates it
// exclusively (O_EXCL, mkdir) and tries again when it is taken.
QByteArray temporaryNameFor(const QByteArray &finalName, long nameMax);

// The same beside finalPath, for its folder's longest name.
QByteArray temporaryPathFor(const QByteArray &finalPath);
QString temporaryPathFor(const QString &finalPath);

// Whether a folder entry's name carries the mark made with the current key.
bool isOwnTemporaryName(const QByteArray &name);

// Removes from the open folder (at folderPath, for the log) what a cut
// write of finalName left there: the regular files whose name carries the
// mark of the current key for finalName, as temporaryNameFor names them
// with nameMax (for a name cut to fit, also those of a name cut to the same
// stem). Links, folders, anything else, and the marks of other names or
// keys stay. For the writer, before it writes: a process writes one file at
// a time, and the key is that of the data folder's one holder. Each removal
// is logged, as is an entry that could not be removed. Returns the paths
// removed.
QStringList removeOwnTemporariesOf(int folder, const QString &folderPath,
                                   const QByteArray &finalName, long nameMax);

// Removes what cut writes left in dataFolder, marked with the current key
// or with the replaced one (setReplacedTemporaryKey): regular files (never
// links, folders or anything else) in the data folder and its models/ and
// sequence/ folders; and, in the data folder and its objects/
// folder, the folders with the mark that a first start's copy was building,
// when they hold nothing but regular files. Every other entry stays, whatever its
// name. Only the instance that holds the data folder's lock may call it,
// before it writes: another one's write in progress would lose its file.
// Each removal is logged, as is an entry that could not be removed. Returns
// the paths removed.
QStringList removeWriteLeftovers(const QString &dataFolder);
