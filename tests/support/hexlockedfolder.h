// A folder that the test's own thread may not search, so that a name in it
// cannot be looked up (EACCES), also when the tests run as root: the
// folder's mode leaves out the search bits, and the thread keeps only the
// rights that modes give while the object lives. No other user and no other
// folder are involved, so it works wherever the temporary folder lies.
// Capabilities are per thread: the code under test must run on the thread
// that made the object. A case skips with HEX_SKIP_UNLESS_ACTIVE(lock) where
// the folder cannot be locked (hexownerrights.h).
#pragma once

#include "hexownerrights.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>

class HexLockedFolder
{
public:
    explicit HexLockedFolder(const QString &path) : folder(QFile::encodeName(path))
    {
        if (::chmod(folder.constData(), 0600) != 0) {
            why = QStringLiteral("the folder's mode cannot be set: %1").arg(errorText());
            return;
        }
        chmodded = true;
        rights.emplace();
        if (!rights->isActive()) {
            why = rights->reason();
            return;
        }
        struct stat info;
        const QByteArray inside = folder + "/.probe";
        if (::stat(inside.constData(), &info) == 0 || errno != EACCES) {
            why = QStringLiteral("a name in a folder of mode 0600 can still be looked up");
            return;
        }
        active = true;
    }
    ~HexLockedFolder()
    {
        rights.reset();
        if (chmodded)
            (void)::chmod(folder.constData(), 0700);
    }
    HexLockedFolder(const HexLockedFolder &) = delete;
    HexLockedFolder &operator=(const HexLockedFolder &) = delete;

    // Whether a name in the folder now fails to be looked up with EACCES.
    bool isActive() const { return active; }
    // Why not, for a skip.
    QString reason() const { return why; }

private:
    static QString errorText() { return QString::fromLocal8Bit(std::strerror(errno)); }

    QByteArray folder;
    std::optional<HexOwnerRightsOnly> rights;
    bool chmodded = false;
    bool active = false;
    QString why;
};
