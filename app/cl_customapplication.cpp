#include "app/cl_customapplication.h"

#include "core/platform.h"
#include "core/settingsglobals.h"
#include "core/temporaryfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QtDebug>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char *const kInstanceKey = "AieykzWfupzcRjnRzeiQtnTwryfegjHkGvvqEiyewywszYsmbuzqdtjs";

// The instance lock in folder: the one all users share, or with a user id
// the one of that user alone.
QString instanceLockPath(const QString &folder, const QString &uid = QString())
{
    QString name = QString::fromLatin1(kInstanceKey);
    if (!uid.isEmpty())
        name += QLatin1Char('.') + uid;
    return folder + QLatin1Char('/') + name + QStringLiteral(".lock");
}

std::unique_ptr<QLockFile> newInstanceLock(const QString &path)
{
    auto lock = std::make_unique<QLockFile>(path);
    // Only a dead holder makes the lock stale, never its age.
    lock->setStaleLockTime(0);
    return lock;
}

// Why this user may not remove the file that lstat gave as file from
// folder; empty when it may.
QString whyNotRemovable(const QString &folder, const struct stat &file)
{
    const QByteArray local = QFile::encodeName(folder);
    if (::faccessat(AT_FDCWD, local.constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return platformErrorText(errno);
    struct stat info;
    if (::stat(local.constData(), &info) != 0)
        return platformErrorText(errno);
    if ((info.st_mode & S_ISVTX) != 0 && info.st_uid != ::geteuid() && file.st_uid != ::geteuid())
        return QStringLiteral("in the sticky folder '%1' only its owner may remove it").arg(folder);
    return QString();
}

// The lock file that lock failed to take, when it is one that a run as
// another user (root) left on this machine in a folder where this user
// cannot remove it, and whose holder has ended: why it stays, for the log;
// empty for any other file (a live holder's above all).
QString deadForeignLock(const QLockFile &lock, const QString &path)
{
    qint64 pid = 0;
    QString host;
    QString name;
    if (lock.error() != QLockFile::LockFailedError || !lock.getLockInfo(&pid, &host, &name) ||
        pid <= 0 || pid > std::numeric_limits<pid_t>::max() || host != QSysInfo::machineHostName())
        return QString();
    struct stat file;
    if (::lstat(QFile::encodeName(path).constData(), &file) != 0 || !S_ISREG(file.st_mode) ||
        file.st_uid == ::geteuid())
        return QString();
    // EPERM is a live process of another user.
    if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
        return QString();
    const QFileInfo info(path);
    const QString why = whyNotRemovable(info.path(), file);
    if (why.isEmpty())
        return QString();
    return QStringLiteral("The instance lock '%1' was left by a run of %2 that has ended; it "
                          "cannot be removed by this user: %3")
        .arg(path, platformAccountName(file.st_uid), why);
}
} // namespace

CL_CustomApplication::CL_CustomApplication(int &argc, char **argv)
    : QApplication(argc, argv), sharedMemory(QString::fromLatin1(kInstanceKey), this)
{}

CL_CustomApplication::~CL_CustomApplication()
{
    if (sharedMemory.isAttached())
        sharedMemory.detach();
    if (instanceLock != nullptr)
        instanceLock->unlock();
}

bool CL_CustomApplication::pb_fn_IsUniqueInstance()
{
    dataFolderLock.reset();
    if (!pv_fn_IsUniqueOnThisMachine())
        return false;
    dataFolderLock = std::make_unique<DataFolderLock>();
    switch (dataFolderLock->take(G_DataFolder)) {
    case DataFolderLock::E_STATE::Held:
        setTemporaryKey(dataFolderLock->key());
        return true;
    case DataFolderLock::E_STATE::Taken:
        dataFolderLock.reset();
        return false;
    case DataFolderLock::E_STATE::Unavailable:
        // A folder the program cannot write, or a file system without locks:
        // the start goes on (its writes there say why they fail, and the
        // start says what the missing lock means), but removes nothing.
        qWarning().noquote() << QStringLiteral("The data folder's lock '%1' cannot be taken: %2; "
                                               "what cut writes left there is not removed")
                                    .arg(dataFolderLock->path(), dataFolderLock->reason());
        return true;
    }
    return true;
}

bool CL_CustomApplication::pb_fn_HoldsDataFolder() const
{
    return dataFolderLock != nullptr && dataFolderLock->state() == DataFolderLock::E_STATE::Held;
}

QString CL_CustomApplication::pb_fn_DataFolderLockProblem() const
{
    if (dataFolderLock == nullptr ||
        dataFolderLock->state() != DataFolderLock::E_STATE::Unavailable)
        return QString();
    return dataFolderLock->reason();
}

bool CL_CustomApplication::pv_fn_IsUniqueOnThisMachine()
{
    const QString folder = QDir::tempPath();
    const QString shared = instanceLockPath(folder);
    const QString own = instanceLockPath(folder, QString::number(::geteuid()));
    instanceLock = newInstanceLock(shared);
    if (!instanceLock->tryLock(0)) {
        // What a killed run as root left here would refuse every start of
        // this user until root removes it: this user's instances take a lock
        // of their own instead.
        const QString left = deadForeignLock(*instanceLock, shared);
        instanceLock.reset();
        if (left.isEmpty())
            return false;
        instanceLock = newInstanceLock(own);
        if (!instanceLock->tryLock(0)) {
            instanceLock.reset();
            return false;
        }
        qWarning().noquote()
            << QStringLiteral("%1; this user's instances use '%2' meanwhile").arg(left, own);
    } else {
        // One of this user's instances may have started while such a file
        // was in the way, and runs under its own lock.
        struct stat info;
        if (::lstat(QFile::encodeName(own).constData(), &info) == 0) {
            const auto running = newInstanceLock(own);
            if (!running->tryLock(0)) {
                instanceLock->unlock();
                instanceLock.reset();
                return false;
            }
            running->unlock();
        }
    }
    if (sharedMemory.attach(QSharedMemory::ReadOnly)) {
        // Left by an instance that was killed: the last detach removes it,
        // so one that a live instance still holds (another user's, under a
        // lock of its own) stays.
        sharedMemory.detach();
    }
    if (sharedMemory.create(1, QSharedMemory::ReadWrite))
        return true;
    if (sharedMemory.error() == QSharedMemory::AlreadyExists) {
        // A stale segment whose key file was deleted and whose key a new key
        // file now shares: take it over as above.
        if (sharedMemory.attach(QSharedMemory::ReadOnly))
            sharedMemory.detach();
        if (sharedMemory.create(1, QSharedMemory::ReadWrite))
            return true;
    }
    // Every instance takes the lock file first, so holding it means no other
    // instance runs: a segment that cannot be made does not refuse the start.
    qDebug() << "Single-instance segment not created:" << sharedMemory.errorString();
    return true;
}
