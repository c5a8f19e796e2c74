#pragma once

#include "core/datafolderlock.h"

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

    // True when no other instance of this user runs with this temporary
    // folder, nor any instance on the data folder G_DataFolder; this process
    // is then the running one until the application object goes. The lock in
    // the temporary folder is this user's own (its name carries the user's
    // id), so what another user's run leaves there never refuses a start.
    // Where it cannot be had (something else at its name, a folder it cannot
    // be made in), the start goes on and the log says why.
    bool pb_fn_IsUniqueInstance();

    // Whether this instance holds the data folder's lock, under which alone
    // it may remove what cut writes left there. Where the lock cannot be had
    // (see DataFolderLock), the instance runs without it.
    bool pb_fn_HoldsDataFolder() const;

    // Why the data folder's lock cannot be had at all (a file system without
    // locks, a folder that may not be written), for the start to say so;
    // empty when this instance holds it or before the check.
    QString pb_fn_DataFolderLockProblem() const;

private:
    // The check of this user's instances in the temporary folder.
    bool pv_fn_IsUniqueOnThisMachine();

    // Both made at the check, under the key of the user that runs it and
    // in its temporary folder. A segment outlives a holder killed outright;
    // the lock file, which knows its holder's process, tells a live instance
    // from such a leftover.
    std::unique_ptr<QSharedMemory> sharedMemory;
    std::unique_ptr<QLockFile> instanceLock;
    // Another launcher, login or machine has another temporary folder: the
    // data folder's own lock refuses a second instance there too.
    std::unique_ptr<DataFolderLock> dataFolderLock;
};
