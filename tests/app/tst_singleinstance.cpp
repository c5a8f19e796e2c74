// The single-instance check in process: the lock file decides, a segment
// that cannot be made or taken over never refuses a start on its own; and
// the data folder's lock refuses a start whatever the temporary folder. The
// lock in the temporary folder is the user's own: what a run of another
// user (root) left or holds there never refuses the user's start, and
// whatever is at the lock's name, the start is never refused for it.
#include "app/cl_customapplication.h"
#include "core/datafolderlock.h"
#include "core/platform.h"
#include "core/settingsglobals.h"
#include "hexotheruser.h"
#include "hexownerrights.h"

#include <QDir>
#include <QLockFile>
#include <QMap>
#include <QScopeGuard>
#include <QSharedMemory>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>

namespace {
const char *const kKey = "AieykzWfupzcRjnRzeiQtnTwryfegjHkGvvqEiyewywszYsmbuzqdtjs";
// The lock of uid's instances in folder.
QString lockPath(const QString &folder, uid_t uid)
{
    return folder + QLatin1Char('/') + QString::fromLatin1(kKey) + QLatin1Char('.') +
           QString::number(uid) + QStringLiteral(".lock");
}
// This process's own.
QString lockPath()
{
    return lockPath(QDir::tempPath(), ::geteuid());
}

// A user besides the unprivileged one.
constexpr uid_t kThirdUser = 65533;

// The children the cases started, whose leftovers the sweep may remove.
QList<pid_t> g_children;

// A child killed outright leaves its single-instance segment and the
// semaphore that guards it: removed when the case ends, from the key files
// in folder, and only those that one of the cases' children made or last
// used.
struct ST_IPC_SWEEP
{
    QString folder;
    ~ST_IPC_SWEEP()
    {
        const QStringList names = QDir(folder).entryList({QStringLiteral("qipc_*")},
                                                         QDir::Files | QDir::System | QDir::Hidden);
        for (const QString &name : names) {
            const key_t key = ::ftok(QFile::encodeName(folder + '/' + name).constData(), 'Q');
            if (key == key_t(-1))
                continue;
            if (name.startsWith(QLatin1String("qipc_sharedmemory_"))) {
                const int id = ::shmget(key, 0, 0);
                shmid_ds info;
                if (id >= 0 && ::shmctl(id, IPC_STAT, &info) == 0 && info.shm_nattch == 0 &&
                    g_children.contains(info.shm_cpid))
                    ::shmctl(id, IPC_RMID, nullptr);
            } else if (name.startsWith(QLatin1String("qipc_systemsem_"))) {
                const int id = ::semget(key, 0, 0);
                if (id >= 0 && g_children.contains(pid_t(::semctl(id, 0, GETPID))))
                    ::semctl(id, 0, IPC_RMID);
            }
        }
    }
};

QStringList *g_childWarnings = nullptr;
void keepWarning(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg && g_childWarnings != nullptr)
        g_childWarnings->append(text);
}

// A start of the program as uid (root when 0) under umask mask, in a child,
// with tmp as its temporary folder and data as its data folder, else one of
// its own made in base. The child then stays, holding what it took, until
// the object goes or it is killed.
struct ST_START
{
    std::unique_ptr<HexChild> child;
    int status = -1; // the child's, once it has ended
    QString verdict; // "unique", "refused", or empty when the child said nothing
    QStringList warnings;
};

std::unique_ptr<ST_START> startAs(uid_t uid, const QString &base, const QString &tmp,
                                  QString data = QString(), mode_t mask = 022)
{
    auto start = std::make_unique<ST_START>();
    if (data.isEmpty()) {
        data = QDir(base).filePath(
            QStringLiteral("data-%1-%2")
                .arg(uid)
                .arg(QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()));
        if (!QDir().mkpath(data) || ::chown(QFile::encodeName(data).constData(), uid, uid) != 0)
            return start;
    }
    start->child = std::make_unique<HexChild>([=](const HexChild &self) {
        hexBecomeUser(uid, uid);
        ::umask(mask);
        qputenv("TMPDIR", QFile::encodeName(tmp));
        G_DataFolder = data;
        QStringList warnings;
        g_childWarnings = &warnings;
        qInstallMessageHandler(keepWarning);
        auto *app = static_cast<CL_CustomApplication *>(QCoreApplication::instance());
        QStringList said;
        said << (app->pb_fn_IsUniqueInstance() ? QStringLiteral("unique")
                                               : QStringLiteral("refused"));
        said << warnings;
        const QByteArray bytes = said.join(QLatin1Char('\n')).toUtf8();
        self.send(QByteArray::number(bytes.size()).rightJustified(8, '0') + bytes);
        // Until ended; bounded all the same.
        ::sleep(120);
    });
    g_children << start->child->pid();
    const int size = start->child->receive(8).toInt();
    const QStringList said =
        QString::fromUtf8(start->child->receive(size)).split(QLatin1Char('\n'));
    if (said.first().isEmpty()) {
        start->status = start->child->wait();
        return start;
    }
    start->verdict = said.first();
    for (const QString &warning : said.mid(1)) {
        if (warning.contains(tmp))
            start->warnings << warning;
    }
    return start;
}

#define SKIP_UNLESS_STARTED(start)                                                                 \
    do {                                                                                           \
        if ((start)->status == kHexNoUser)                                                         \
            QSKIP("cannot be tested here: a child cannot give up root");                           \
        QVERIFY2(!(start)->verdict.isEmpty(), "the start said nothing");                           \
    } while (false)

// A holder of a lock at path, as uid, that stays until the object goes;
// nullptr when it could not take the lock.
std::unique_ptr<HexChild> holdLock(uid_t uid, const QString &path)
{
    auto holder = std::make_unique<HexChild>([=](const HexChild &self) {
        hexBecomeUser(uid, uid);
        QLockFile lock(path);
        lock.setStaleLockTime(0);
        self.send(lock.tryLock(0) ? "y" : "n");
        ::sleep(120);
    });
    if (holder->receive(1) != "y")
        return nullptr;
    return holder;
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What lstat gives for path (no link followed), the mode with the type.
struct ST_ENTRY
{
    qint64 owner = -1;
    mode_t mode = 0;
    ino_t inode = 0;
    bool operator==(const ST_ENTRY &other) const
    {
        return owner == other.owner && mode == other.mode && inode == other.inode;
    }
};
ST_ENTRY entryAt(const QString &path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {qint64(info.st_uid), info.st_mode, info.st_ino};
}

// Every entry of folder with its owner, mode and bytes.
QMap<QString, QByteArray> folderState(const QString &folder)
{
    QMap<QString, QByteArray> state;
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                      QDir::System | QDir::NoDotAndDotDot)) {
        const QString path = folder + QLatin1Char('/') + name;
        const ST_ENTRY entry = entryAt(path);
        state[name] = QByteArray::number(entry.owner) + ' ' + QByteArray::number(entry.mode, 8) +
                      '\n' + bytesOf(path);
    }
    return state;
}

// The holder that the lock at path names, or 0.
qint64 holderOf(const QString &path)
{
    qint64 pid = 0;
    return QLockFile(path).getLockInfo(&pid, nullptr, nullptr) ? pid : 0;
}

// The lock file in folder that names pid as its holder, or empty.
QString lockHeldBy(const QString &folder, qint64 pid)
{
    for (const QString &name :
         QDir(folder).entryList({QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden)) {
        if (holderOf(folder + QLatin1Char('/') + name) == pid)
            return folder + QLatin1Char('/') + name;
    }
    return QString();
}

// A temporary folder in base (which the unprivileged user must reach): as
// /tmp is (root's, sticky, open to all), or the unprivileged user's own of
// mode 0700 (TMPDIR=$HOME/tmp, /tmp/user/<uid>). Empty when it cannot be
// made, or, with why set to the reason to skip, when the case cannot run
// here.
QString temporaryFolder(const QTemporaryDir &base, bool usersOwn, QString &why)
{
    if (::geteuid() != 0) {
        why = QStringLiteral("cannot be tested here: needs root, to leave a file of another "
                             "user's");
        return QString();
    }
    const QString tmp = base.filePath(QStringLiteral("tmp"));
    const QByteArray local = QFile::encodeName(tmp);
    if (!base.isValid() || ::chmod(QFile::encodeName(base.path()).constData(), 0755) != 0 ||
        !QDir().mkpath(tmp))
        return QString();
    if (usersOwn ? ::chown(local.constData(), kHexNobody, kHexNoGroup) != 0 ||
                       ::chmod(local.constData(), 0700) != 0
                 : ::chmod(local.constData(), 01777) != 0)
        return QString();
    if (!hexNobodyReaches(tmp)) {
        why = QStringLiteral("cannot be tested here: the unprivileged user cannot reach the "
                             "test's folder");
        return QString();
    }
    return tmp;
}

// A data folder of the unprivileged user's in base.
QString usersDataFolder(const QTemporaryDir &base)
{
    const QString data = base.filePath(QStringLiteral("data"));
    if (!QDir().mkpath(data) ||
        ::chown(QFile::encodeName(data).constData(), kHexNobody, kHexNoGroup) != 0)
        return QString();
    return data;
}
} // namespace

#define SKIP_OR_FAIL_UNLESS_MADE(tmp, why)                                                         \
    do {                                                                                           \
        if (!(why).isEmpty())                                                                      \
            QSKIP(qPrintable(why));                                                                \
        QVERIFY2(!(tmp).isEmpty(), "the temporary folder could not be made");                      \
    } while (false)

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    // The cases in children come first: a child is a copy of this process,
    // and lets go of the copies of what this process took, which as root it
    // would remove.

    // A run of root's or of the user's, alive or killed, in a sticky
    // temporary folder or in one of the user's own, and what the user's
    // start then does: only a live run of the user's refuses it, or one of
    // any user's on the user's data folder, which is then left as it was.
    // What another user's run left is never touched, and nothing is said of
    // it. Run as root, the user being the unprivileged one.
    void runInTheTemporaryFolder_data()
    {
        QTest::addColumn<uid_t>("leftBy");
        QTest::addColumn<mode_t>("mask");
        QTest::addColumn<bool>("killed");
        QTest::addColumn<bool>("usersFolder"); // else a sticky one, as /tmp
        QTest::addColumn<bool>("sameData");    // the run on the user's data folder
        QTest::addColumn<QString>("verdict");
        const uid_t root = 0;
        const uid_t user = kHexNobody;
        QTest::newRow("root's killed, sticky, umask 022")
            << root << mode_t(022) << true << false << false << "unique";
        QTest::newRow("root's killed, sticky, umask 077")
            << root << mode_t(077) << true << false << false << "unique";
        QTest::newRow("root's killed, the user's folder, umask 022")
            << root << mode_t(022) << true << true << false << "unique";
        QTest::newRow("root's killed, the user's folder, umask 077")
            << root << mode_t(077) << true << true << false << "unique";
        QTest::newRow("root's alive, another data folder")
            << root << mode_t(022) << false << false << false << "unique";
        QTest::newRow("root's alive, the user's data folder")
            << root << mode_t(022) << false << false << true << "refused";
        QTest::newRow("root's alive, the user's data folder, umask 077")
            << root << mode_t(077) << false << false << true << "refused";
        QTest::newRow("the user's alive, another data folder")
            << user << mode_t(022) << false << false << false << "refused";
        QTest::newRow("the user's killed")
            << user << mode_t(022) << true << false << false << "unique";
    }
    void runInTheTemporaryFolder()
    {
        QFETCH(uid_t, leftBy);
        QFETCH(mode_t, mask);
        QFETCH(bool, killed);
        QFETCH(bool, usersFolder);
        QFETCH(bool, sameData);
        QFETCH(QString, verdict);
        QTemporaryDir base;
        QString why;
        const QString tmp = temporaryFolder(base, usersFolder, why);
        SKIP_OR_FAIL_UNLESS_MADE(tmp, why);
        const ST_IPC_SWEEP sweep{tmp};
        const QString data = usersDataFolder(base);
        QVERIFY(!data.isEmpty());

        const auto run = startAs(leftBy, base.path(), tmp, sameData ? data : QString(), mask);
        SKIP_UNLESS_STARTED(run);
        QCOMPARE(run->verdict, QStringLiteral("unique"));
        const QString left = lockHeldBy(tmp, run->child->pid());
        QVERIFY(!left.isEmpty());
        // As the run makes it.
        QCOMPARE(entryAt(left).owner, qint64(leftBy));
        QCOMPARE(entryAt(left).mode & 07777, 0666 & ~mask);
        if (killed)
            run->child->kill();
        const ST_ENTRY leftEntry = entryAt(left);
        const QByteArray leftBytes = bytesOf(left);
        const auto dataBefore = folderState(data);

        const auto start = startAs(kHexNobody, base.path(), tmp, data);
        SKIP_UNLESS_STARTED(start);
        QCOMPARE(start->verdict, verdict);
        QCOMPARE(start->warnings, QStringList());
        if (leftBy != kHexNobody) {
            QVERIFY(entryAt(left) == leftEntry);
            QCOMPARE(bytesOf(left), leftBytes);
        }
        if (verdict == QLatin1String("unique")) {
            // The start holds a lock of the user's, a killed run's taken over.
            const QString own = lockHeldBy(tmp, start->child->pid());
            QVERIFY(!own.isEmpty());
            QCOMPARE(entryAt(own).owner, qint64(kHexNobody));
        } else if (sameData) {
            QCOMPARE(folderState(data), dataBefore);
        } else {
            QCOMPARE(lockHeldBy(tmp, run->child->pid()), left);
        }
    }

    // Something else at the name of the user's lock (put there by another
    // user in a sticky folder, or cut short at a crash), or a temporary
    // folder where the lock cannot be made: the start goes on, says why, and
    // leaves what is at the name as it was, what a link names included.
    void lockNotToBeHad_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a link of another user's") << "link" << "it is a link";
        QTest::newRow("a FIFO of another user's") << "fifo" << "it is not a regular file";
        QTest::newRow("a lock held by another user")
            << "held" << QStringLiteral("it belongs to %1").arg(platformAccountName(kThirdUser));
        QTest::newRow("an empty file of the user's") << "empty" << "it names no instance";
        QTest::newRow("a folder the user may not write")
            << "unwritable" << "the temporary folder may not be written";
    }
    void lockNotToBeHad()
    {
        QFETCH(QString, what);
        QFETCH(QString, reason);
        QTemporaryDir base;
        QString why;
        const QString tmp = temporaryFolder(base, false, why);
        SKIP_OR_FAIL_UNLESS_MADE(tmp, why);
        const ST_IPC_SWEEP sweep{tmp};
        const QString own = lockPath(tmp, kHexNobody);
        const QByteArray local = QFile::encodeName(own);

        // A file of the user's that a link could lead the lock to.
        const QString target = base.filePath(QStringLiteral("target"));
        const QByteArray targetBytes = "the user's\n";
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(targetBytes) == targetBytes.size());
        file.close();
        QCOMPARE(::chown(QFile::encodeName(target).constData(), kHexNobody, kHexNoGroup), 0);
        const QByteArray targetLocal = QFile::encodeName(target);
        std::unique_ptr<HexChild> holder;
        const auto asUser = [&local, &targetLocal](uid_t uid, char kind) {
            return hexInChild([&local, &targetLocal, uid, kind] {
                hexBecomeUser(uid, uid);
                int rc = -1;
                if (kind == 'l')
                    rc = ::symlink(targetLocal.constData(), local.constData());
                else if (kind == 'f')
                    rc = ::mkfifo(local.constData(), 0644);
                else
                    rc = ::close(::open(local.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644));
                ::_exit(rc == 0 ? 0 : 1);
            });
        };
        QString tmpOfStart = tmp;
        if (what == QLatin1String("link")) {
            QCOMPARE(asUser(kThirdUser, 'l'), 0);
        } else if (what == QLatin1String("fifo")) {
            QCOMPARE(asUser(kThirdUser, 'f'), 0);
        } else if (what == QLatin1String("held")) {
            holder = holdLock(kThirdUser, own);
            QVERIFY(holder != nullptr);
        } else if (what == QLatin1String("empty")) {
            QCOMPARE(asUser(kHexNobody, 'e'), 0);
        } else {
            tmpOfStart = base.filePath(QStringLiteral("root"));
            QVERIFY(QDir().mkpath(tmpOfStart));
        }
        const QString path = lockPath(tmpOfStart, kHexNobody);
        const ST_ENTRY before = entryAt(path);
        const bool fifo = what == QLatin1String("fifo");
        const QByteArray bytes = fifo ? QByteArray() : bytesOf(path);

        const auto start = startAs(kHexNobody, base.path(), tmpOfStart);
        SKIP_UNLESS_STARTED(start);
        QCOMPARE(start->verdict, QStringLiteral("unique"));
        QVERIFY2(start->warnings.size() == 1, qPrintable(start->warnings.join("\n")));
        const QString said = start->warnings.first();
        QVERIFY2(said.contains(QStringLiteral("The instance lock '%1' cannot be taken: %2")
                                   .arg(path, reason)),
                 qPrintable(said));
        QVERIFY(entryAt(path) == before);
        if (!fifo)
            QCOMPARE(bytesOf(path), bytes);
        QCOMPARE(bytesOf(target), targetBytes);
        QCOMPARE(entryAt(target).owner, qint64(kHexNobody));
    }

    // Another instance holds the lock: refused, whatever the segment.
    void lockHeldElsewhereRefuses()
    {
        auto *app = static_cast<CL_CustomApplication *>(QCoreApplication::instance());
        QLockFile other(lockPath());
        QVERIFY(other.tryLock(0));
        QVERIFY(!app->pb_fn_IsUniqueInstance());
        other.unlock();
    }

    // A segment under the key that this process cannot remove (a stale one
    // whose key a new key file shares, here held by a second handle): with
    // the lock taken, the start goes on.
    void segmentInTheWayDoesNotRefuse()
    {
        auto *app = static_cast<CL_CustomApplication *>(QCoreApplication::instance());
        // The system's key of a segment is made of 16 bits of its key file's
        // inode, whatever the folder: one that an instance killed anywhere on
        // the machine left, or that a program running beside holds, can
        // already be under it when the key file here reuses such an inode.
        // That one is in the way as well, and is held here in the same way.
        QSharedMemory squatter(QString::fromLatin1(kKey) + QLatin1Char('.') +
                               QString::number(::geteuid()));
        if (!squatter.create(1)) {
            QVERIFY2(squatter.error() == QSharedMemory::AlreadyExists,
                     qPrintable(squatter.errorString()));
            QVERIFY2(squatter.attach(), qPrintable(squatter.errorString()));
            qInfo("a segment was already under the key: held as it is");
        }
        QVERIFY(app->pb_fn_IsUniqueInstance());
        // The lock is ours now: a second look is refused.
        QLockFile other(lockPath());
        QVERIFY(!other.tryLock(0));
    }

    // Another instance on the data folder, with a temporary folder of its
    // own: refused, though the temporary folder's lock is free. Once it has
    // gone, the start holds the data folder, and a later one is refused.
    void dataFolderHeldElsewhereRefuses()
    {
        auto *app = static_cast<CL_CustomApplication *>(QCoreApplication::instance());
        QTemporaryDir data;
        QVERIFY(data.isValid());
        const QString kept = G_DataFolder;
        G_DataFolder = data.path();
        const auto restore = qScopeGuard([kept] { G_DataFolder = kept; });
        {
            DataFolderLock other;
            QCOMPARE(other.take(data.path()), DataFolderLock::E_STATE::Held);
            QVERIFY(!app->pb_fn_IsUniqueInstance());
            QVERIFY(!app->pb_fn_HoldsDataFolder());
        }
        QVERIFY(app->pb_fn_IsUniqueInstance());
        QVERIFY(app->pb_fn_HoldsDataFolder());
        DataFolderLock later;
        QCOMPARE(later.take(data.path()), DataFolderLock::E_STATE::Taken);
    }

    // A data folder where no lock can be had (one the program may not
    // write): the start goes on without it, and has the reason for the box
    // that says so. Another instance's lock is no such problem: that start
    // is refused instead.
    void unlockableDataFolderGoesOn()
    {
        auto *app = static_cast<CL_CustomApplication *>(QCoreApplication::instance());
        QTemporaryDir data;
        QVERIFY(data.isValid());
        const QString kept = G_DataFolder;
        G_DataFolder = data.path();
        const QByteArray local = QFile::encodeName(data.path());
        const auto restore = qScopeGuard([kept, local] {
            G_DataFolder = kept;
            ::chmod(local.constData(), 0700);
        });
        QCOMPARE(::chmod(local.constData(), 0555), 0);
        {
            HexOwnerRightsOnly rights;
            HEX_SKIP_UNLESS_ACTIVE(rights);
            QVERIFY(app->pb_fn_IsUniqueInstance());
        }
        QVERIFY(!app->pb_fn_HoldsDataFolder());
        QCOMPARE(app->pb_fn_DataFolderLockProblem(), QString::fromLocal8Bit(std::strerror(EACCES)));

        QCOMPARE(::chmod(local.constData(), 0700), 0);
        {
            DataFolderLock other;
            QCOMPARE(other.take(data.path()), DataFolderLock::E_STATE::Held);
            QVERIFY(!app->pb_fn_IsUniqueInstance());
            QCOMPARE(app->pb_fn_DataFolderLockProblem(), QString());
        }
        QVERIFY(app->pb_fn_IsUniqueInstance());
        QVERIFY(app->pb_fn_HoldsDataFolder());
        QCOMPARE(app->pb_fn_DataFolderLockProblem(), QString());
    }
};

int main(int argc, char **argv)
{
    CL_CustomApplication app(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
