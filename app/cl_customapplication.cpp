#include "app/cl_customapplication.h"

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
