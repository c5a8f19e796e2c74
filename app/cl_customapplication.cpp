#include "app/cl_customapplication.h"

#include "core/platform.h"
#include "core/settingsglobals.h"
#include "core/temporaryfiles.h"

#include <QDir>
#include <QFile>
#include <QtDebug>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char *const kInstanceKey = "AieykzWfupzcRjnRzeiQtnTwryfegjHkGvvqEiyewywszYsmbuzqdtjs";

// The key of this user's instances, for the lock file and the segment: what
// another user's run leaves in the temporary folder, alive or killed,
// readable or not, is never in their way.
QString userInstanceKey()
{
    return QString::fromLatin1(kInstanceKey) + QLatin1Char('.') + QString::number(::geteuid());
}

// Why what is at path cannot be this user's lock file, which this user's
// instances make as a regular file of this user's with one name; empty when
// it can be, or when nothing is there. What another user put at the name (a
// link, a FIFO, a file) is never opened: the lock follows links and a FIFO
// would block the start.
QString notOwnLockFile(const QString &path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT ? QString() : platformErrorText(errno);
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("it is a link");
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("it is not a regular file");
    if (info.st_uid != ::geteuid())
        return QStringLiteral("it belongs to %1").arg(platformAccountName(info.st_uid));
    if (info.st_nlink > 1)
        return QStringLiteral("it has more than one name");
    return QString();
}
} // namespace

CL_CustomApplication::CL_CustomApplication(int &argc, char **argv) : QApplication(argc, argv) {}

CL_CustomApplication::~CL_CustomApplication()
{
    if (sharedMemory != nullptr && sharedMemory->isAttached())
        sharedMemory->detach();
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
    instanceLock.reset();
    sharedMemory.reset();
    const QString path =
        QDir::tempPath() + QLatin1Char('/') + userInstanceKey() + QStringLiteral(".lock");
    QString unusable = notOwnLockFile(path);
    if (unusable.isEmpty()) {
        instanceLock = std::make_unique<QLockFile>(path);
        // Only a dead holder makes the lock stale, never its age.
        instanceLock->setStaleLockTime(0);
        if (!instanceLock->tryLock(0)) {
            const QLockFile::LockError error = instanceLock->error();
            // Only a holder that the file names refuses the start. One that
            // names none (cut short at a crash, or being written this instant
            // by a start beside, which the data folder's lock then sorts out)
            // is left as it is.
            qint64 pid = 0;
            const bool named = instanceLock->getLockInfo(&pid, nullptr, nullptr);
            instanceLock.reset();
            if (error == QLockFile::LockFailedError && named)
                return false;
            if (error == QLockFile::LockFailedError)
                unusable = QStringLiteral("it names no instance");
            else if (error == QLockFile::PermissionError)
                unusable = QStringLiteral("the temporary folder may not be written");
            else
                unusable = QStringLiteral("it cannot be made (a missing folder, a full disk)");
        }
    }
    if (!unusable.isEmpty()) {
        // Never refused for it: the data folder's lock still refuses a
        // second instance on the same data folder.
        qWarning().noquote() << QStringLiteral("The instance lock '%1' cannot be taken: %2; "
                                               "another instance of this user on another data "
                                               "folder is not refused")
                                    .arg(path, unusable);
    }

    sharedMemory = std::make_unique<QSharedMemory>(userInstanceKey());
    if (sharedMemory->attach(QSharedMemory::ReadOnly)) {
        // Left by an instance that was killed: the last detach removes it,
        // so one that a live instance still holds stays.
        sharedMemory->detach();
    }
    if (sharedMemory->create(1, QSharedMemory::ReadWrite))
        return true;
    if (sharedMemory->error() == QSharedMemory::AlreadyExists) {
        // A stale segment whose key file was deleted and whose key a new key
        // file now shares: take it over as above.
        if (sharedMemory->attach(QSharedMemory::ReadOnly))
            sharedMemory->detach();
        if (sharedMemory->create(1, QSharedMemory::ReadWrite))
            return true;
    }
    // The lock file, or without it the data folder's lock, tells whether
    // another instance runs: a segment that cannot be made does not refuse
    // the start.
    qDebug() << "Single-instance segment not created:" << sharedMemory->errorString();
    return true;
}
