// Reading files of outside origin. Only a regular file is read: the open of
// a FIFO blocks until a writer comes, and a device such as /dev/zero never
// ends. A read never takes more than the caller's bound, so a file larger
// than anything the program writes cannot exhaust the memory.
#pragma once

#include "core/filebounds.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

class QFile;
class QIODevice;

enum E_READ_STATUS
{
    E_READ_OK,
    E_READ_MISSING,     // nothing at the path
    E_READ_NOT_REGULAR, // folder, FIFO, device, socket, or a link to one (or to nothing)
    E_READ_OPEN_FAILED, // a regular file that cannot be opened
    E_READ_TOO_LARGE,   // more bytes than the bound
    E_READ_FAILED,      // the read itself failed
    E_READ_UNREACHABLE  // the path cannot be looked up (a folder on the way that may not be
                        // searched, an I/O error): what is there is unknown
};

// What is at the path, links followed: E_READ_OK for a regular file,
// E_READ_MISSING when nothing is there (no such name, or a file where a
// folder on the way should be), E_READ_UNREACHABLE when the system cannot
// tell, else E_READ_NOT_REGULAR.
E_READ_STATUS checkRegularFile(const QString &path);
// Why the path cannot be looked up, in the system's words.
QString lookupFailureText(const QString &path);
// The size of the regular file at the path, or -1.
qint64 regularFileSize(const QString &path);
// Opens a regular file for reading. The open cannot block, and the file is
// checked again once open, so a FIFO put in its place meanwhile is refused.
E_READ_STATUS openRegularFile(const QString &path, QFile &file);
// For tests only (the program never sets it): called by openRegularFile
// between the check of the path and its open, to change what is there.
void setOpenRaceProbeForTests(std::function<void(const QString &path)> probe);
// Whether an open file is a regular file.
bool isRegularOpenFile(const QFile &file);
// Reads what is left of an open file or device; E_READ_TOO_LARGE (and no
// bytes) when more than maxBytes are left.
E_READ_STATUS readAtMost(QIODevice &device, qint64 maxBytes, QByteArray &bytes);
// openRegularFile and readAtMost; bytes is empty unless the result is E_READ_OK.
E_READ_STATUS readRegularFile(const QString &path, qint64 maxBytes, QByteArray &bytes);
// A log text naming the problem with the file; for E_READ_UNREACHABLE with
// the system's reason.
QString readProblemText(E_READ_STATUS status, const QString &path, qint64 maxBytes);
