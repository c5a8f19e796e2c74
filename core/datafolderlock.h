// The lock a running instance holds on its data folder for the whole run, so
// that a second one on the same folder is refused wherever its temporary
// folder is; the lock's file also keeps the key of the data folder's
// temporary names.
#pragma once

#include <QByteArray>
#include <QString>

// The lock's file in the data folder.
extern const char *const K_DATA_FOLDER_LOCK_NAME; // ".taloryn.lock"

class DataFolderLock
{
public:
    enum class E_STATE
    {
        Held,       // this object holds the lock
        Taken,      // another holder (another instance) has it
        Unavailable // it cannot be had here (see reason())
    };

    DataFolderLock() = default;
    // Closing the file frees the lock; so does the end of the process,
    // however it ends: nothing stale is left.
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock &) = delete;
    DataFolderLock &operator=(const DataFolderLock &) = delete;

    // Opens (or creates) the lock's file in folder, which must exist, and
    // takes its lock without waiting. A file this user may not write (left
    // by a run as root) in a folder this user may write is replaced, when no
    // holder has it, by a new one of this user's with a new key, as if it
    // had been deleted by hand. Unavailable where the file cannot be opened
    // for writing nor replaced (a folder that may not be written or
    // searched, a read-only file system, a name that is no folder), is no
    // regular file (a link included), has more than one name (a hard link:
    // the other name's bytes are never written) or the file system has no
    // locks; reason() then says why, in the system's words where it is the
    // system's. Once held, the key is read from the file; a missing or
    // damaged one is replaced by a new random key, which is kept for this
    // run even when it cannot be stored (a warning says so). The key of
    // another user's file so replaced, when it can be read, goes to
    // setReplacedTemporaryKey() once the lock is held, for the start's
    // sweep, until this object lets the lock go; where it cannot, a warning
    // says that what that run left stays.
    E_STATE take(const QString &folder);

    E_STATE state() const { return m_state; }
    // The file's path.
    QString path() const { return m_path; }
    // Why the lock is unavailable; empty otherwise.
    QString reason() const { return m_reason; }
    // The key of the temporary names while the lock is held; empty
    // otherwise.
    QByteArray key() const { return m_key; }
    // The key of another user's lock file this take() replaced, when it
    // could be read and the lock is held; empty otherwise.
    QByteArray replacedKey() const { return m_replacedKey; }

private:
    void forgetReplacedKey();

    int m_fd = -1;
    E_STATE m_state = E_STATE::Unavailable;
    QString m_path;
    QString m_reason;
    QByteArray m_key;
    QByteArray m_replacedKey;
};
