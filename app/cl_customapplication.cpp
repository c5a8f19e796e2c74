#include "app/cl_customapplication.h"

#include "core/settingsglobals.h"
#include "core/temporaryfiles.h"

#include <QDir>
#include <QtDebug>

namespace {
const char *const kInstanceKey = "AieykzWfupzcRjnRzeiQtnTwryfegjHkGvvqEiyewywszYsmbuzqdtjs";
}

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
    instanceLock =
        std::make_unique<QLockFile>(QDir::tempPath() + QLatin1Char('/') +
                                    QString::fromLatin1(kInstanceKey) + QStringLiteral(".lock"));
    // Only a dead holder makes the lock stale, never its age.
    instanceLock->setStaleLockTime(0);
    if (!instanceLock->tryLock(0)) {
        instanceLock.reset();
        return false;
    }
    if (sharedMemory.attach(QSharedMemory::ReadOnly)) {
        // Left by an instance that was killed: the lock is ours, so nobody
        // else holds the segment; the last detach removes it.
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
