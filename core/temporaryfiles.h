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

// A name beside finalPath (a file or a folder that is to take that name)
// that carries the program's mark: "<final name>.~<8 letters or digits>-<12
// hex digits>", the hex digits made from the key, the final name and the
// random letters. Each call gives another one; the caller creates it
// exclusively (O_EXCL, mkdir) and tries again when it is taken.
QByteArray temporaryPathFor(const QByteArray &finalPath);
QString temporaryPathFor(const QString &finalPath);

// Whether a folder entry's name carries the mark made with the current key.
bool isOwnTemporaryName(const QByteArray &name);

// Removes what cut writes left in dataFolder: regular files with the mark
// (never links, folders or anything else) in the data folder and its
// models/ folder; and, in the data folder and its objects/ folder, the
// folders with the mark that a first start's copy was building, when they
// hold nothing but regular files. Every other entry stays, whatever its
// name. Only the instance that holds the data folder's lock may call it,
// before it writes: another one's write in progress would lose its file.
// Each removal is logged, as is an entry that could not be removed. Returns
// the paths removed.
QStringList removeWriteLeftovers(const QString &dataFolder);
