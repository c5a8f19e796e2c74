#include "app/cl_customapplication.h"

#include <QDir>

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
    instanceLock->unlock();
    instanceLock.reset();
    return false;
}
