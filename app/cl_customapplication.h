#pragma once

#include <QApplication>
#include <QLockFile>
#include <QSharedMemory>

#include <memory>

// The application object, which also tells whether another instance runs.
class CL_CustomApplication : public QApplication
{
public:
    CL_CustomApplication(int &argc, char **argv);
    ~CL_CustomApplication() override;

    // True when no other instance runs; this process is then the running one
    // until the application object goes.
    bool pb_fn_IsUniqueInstance();

private:
    QSharedMemory sharedMemory;
    // A segment outlives a holder killed outright; the lock file, which knows
    // its holder's process, tells a live instance from such a leftover.
    std::unique_ptr<QLockFile> instanceLock;
};
