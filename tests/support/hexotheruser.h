// Runs as another user for a test run as root: a forked child, or a
// started program, that gives root up for the unprivileged user, with the
// folders and the X server's cookie such a run needs.
#pragma once

#include "hexchild.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

// The unprivileged user, and the status of a child that cannot become it.
constexpr uid_t kHexNobody = 65534;
constexpr gid_t kHexNoGroup = 65534;
constexpr int kHexNoUser = 90;

// In a forked child (system calls only): gives root up for uid and gid,
// with no other groups, or ends with kHexNoUser.
inline void hexBecomeUser(uid_t uid, gid_t gid)
{
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
        ::_exit(kHexNoUser);
}

// A started program that runs as the unprivileged user: it gives root up
// between fork and exec; one that cannot ends with kHexNoUser.
class HexNobodyProcess : public QProcess
{
protected:
    void setupChildProcess() override { hexBecomeUser(kHexNobody, kHexNoGroup); }
};

// Gives path and, for a folder, all in it (links themselves, never what
// they name) to uid and gid; false when one could not be given.
inline bool hexGiveTree(const QString &path, uid_t uid, gid_t gid)
{
    bool ok = ::lchown(QFile::encodeName(path).constData(), uid, gid) == 0;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        ok = ::lchown(QFile::encodeName(it.next()).constData(), uid, gid) == 0 && ok;
    return ok;
}

// Whether the unprivileged user may search and read the folder at path
// (every folder above it searchable): asked of a child that becomes it.
inline bool hexNobodyReaches(const QString &path)
{
    const QByteArray local = QFile::encodeName(path);
    return hexInChild([&local] {
               hexBecomeUser(kHexNobody, kHexNoGroup);
               ::_exit(::access(local.constData(), R_OK | X_OK) == 0 ? 0 : 1);
           }) == 0;
}

// Copies the files under from to to, folders made as needed; false when one
// could not be copied.
inline bool hexCopyTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + file.mid(from.size());
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target))
            return false;
    }
    return true;
}

// The built program as the unprivileged user may start it: the program
// itself where that user reaches it, else (a build tree in a folder of mode
// 0700, as root's home is) a copy of the program's folder and of its shared
// data, laid out as in the build tree, in a folder of the test's own that
// the user reaches, made once a test process. Empty when neither can be had.
inline QString hexProgramForNobody(const QString &program)
{
    const QString programFolder = QFileInfo(program).absolutePath();
    if (hexNobodyReaches(programFolder))
        return program;
    static QTemporaryDir copy(QDir::tempPath() + QStringLiteral("/program-XXXXXX"));
    static QString copied;
    if (!copied.isEmpty() || !copy.isValid())
        return copied;
    const QString app = copy.path() + QStringLiteral("/app");
    const QString share = QStringLiteral("/../share/taloryn");
    if (::chmod(QFile::encodeName(copy.path()).constData(), 0755) != 0 ||
        !hexCopyTree(programFolder + QStringLiteral("/languages"), app + QStringLiteral("/languages")) ||
        !QFile::copy(program, app + QLatin1Char('/') + QFileInfo(program).fileName()) ||
        (QFileInfo(programFolder + share).isDir() &&
         !hexCopyTree(QDir::cleanPath(programFolder + share), QDir::cleanPath(app + share))) ||
        !hexNobodyReaches(app))
        return QString();
    copied = app + QLatin1Char('/') + QFileInfo(program).fileName();
    return copied;
}

// Makes base/home, base/tmp (also the program's temporary folder, where its
// single-instance lock lies) and base/tmp/runtime the unprivileged user's,
// puts a copy of the X server's cookie in its home, and points env there.
// Empty when done, else why not, for a skip.
inline QString hexPrepareNobodyRun(const QString &base, QProcessEnvironment &env)
{
    const QString home = base + QStringLiteral("/home");
    const QString tmp = base + QStringLiteral("/tmp");
    const QString runtime = tmp + QStringLiteral("/runtime");
    if (!QDir().mkpath(home) || !QDir().mkpath(runtime))
        return QStringLiteral("the folders of the run cannot be made");
    const QString cookie = home + QStringLiteral("/.Xauthority");
    const QString serverCookie = QString::fromLocal8Bit(qgetenv("XAUTHORITY"));
    if (!serverCookie.isEmpty()) {
        QFile::remove(cookie);
        if (!QFile::copy(serverCookie, cookie))
            return QStringLiteral("the X server's cookie cannot be copied");
        env.insert(QStringLiteral("XAUTHORITY"), cookie);
    }
    if (!hexGiveTree(home, kHexNobody, kHexNoGroup) || !hexGiveTree(tmp, kHexNobody, kHexNoGroup) ||
        ::chmod(QFile::encodeName(runtime).constData(), 0700) != 0)
        return QStringLiteral("the folders of the run cannot be given to the unprivileged user");
    if (!hexNobodyReaches(base))
        return QStringLiteral("the unprivileged user cannot reach the test's folder");
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("TMPDIR"), tmp);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.remove(QStringLiteral("XDG_CACHE_HOME"));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    return QString();
}
