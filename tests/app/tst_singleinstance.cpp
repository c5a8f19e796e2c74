// The single-instance check in process: the lock file decides, a segment
// that cannot be made or taken over never refuses a start on its own; and
// the data folder's lock refuses a start whatever the temporary folder. A
// lock file that a killed run as root left where the user cannot remove it
// does not lock the user out.
#include "app/cl_customapplication.h"
#include "core/datafolderlock.h"
#include "core/settingsglobals.h"
#include "hexotheruser.h"
#include "hexownerrights.h"

#include <QDir>
#include <QLockFile>
#include <QScopeGuard>
#include <QSharedMemory>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace {
const char *const kKey = "AieykzWfupzcRjnRzeiQtnTwryfegjHkGvvqEiyewywszYsmbuzqdtjs";
QString lockPath(const QString &folder = QDir::tempPath())
{
    return folder + QLatin1Char('/') + QString::fromLatin1(kKey) + QStringLiteral(".lock");
}
// The lock a user's instances take instead when the shared one is in the way.
QString userLockPath(const QString &folder, uid_t uid)
{
    return folder + QLatin1Char('/') + QString::fromLatin1(kKey) + QLatin1Char('.') +
           QString::number(uid) + QStringLiteral(".lock");
}

// A user besides the unprivileged one.
constexpr uid_t kThirdUser = 65533;

QStringList *g_childWarnings = nullptr;
void keepWarning(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg && g_childWarnings != nullptr)
        g_childWarnings->append(text);
}

// A start of the program as uid, in a child that gives up root, with tmp as
// its temporary folder and a data folder of its own in base. The child then
// stays, holding what it took, until the object goes.
struct ST_START
{
    std::unique_ptr<HexChild> child;
    int status = -1; // the child's, once it has ended
    QString verdict; // "unique", "refused", or empty when the child said nothing
    QStringList warnings;
};

std::unique_ptr<ST_START> startAs(uid_t uid, const QString &base, const QString &tmp)
{
    auto start = std::make_unique<ST_START>();
    const QString data = QDir(base).filePath(
        QStringLiteral("data-%1-%2")
            .arg(uid)
            .arg(QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()));
    if (!QDir().mkpath(data) || ::chown(QFile::encodeName(data).constData(), uid, uid) != 0)
        return start;
    start->child = std::make_unique<HexChild>([=](const HexChild &self) {
        hexBecomeUser(uid, uid);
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
    const int size = start->child->receive(8).toInt();
    const QStringList said =
        QString::fromUtf8(start->child->receive(size)).split(QLatin1Char('\n'));
    if (said.first().isEmpty()) {
        start->status = start->child->wait();
        return start;
    }
    start->verdict = said.first();
    // Only what concerns tmp: the child lets go of the copy of this process's
    // own lock, which it may not remove.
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

// A holder of the shared lock in tmp, as uid (root when 0), that stays until
// the object goes or is killed; nullptr when it could not take the lock.
std::unique_ptr<HexChild> holdSharedLock(uid_t uid, const QString &tmp)
{
    auto holder = std::make_unique<HexChild>([=](const HexChild &self) {
        if (uid != 0)
            hexBecomeUser(uid, uid);
        QLockFile lock(lockPath(tmp));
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

// The owner of the file at path (no link followed), or -1.
qint64 ownerOf(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? qint64(info.st_uid) : -1;
}

// A temporary folder as /tmp is: root's, sticky, open to all, in base (which
// the unprivileged user must reach). Empty when it cannot be made, or, with
// why set to the reason to skip, when the case cannot run here.
QString stickyFolder(const QTemporaryDir &base, QString &why)
{
    if (::geteuid() != 0) {
        why = QStringLiteral("cannot be tested here: needs root, to leave a file of another "
                             "user's");
        return QString();
    }
    const QString tmp = base.filePath(QStringLiteral("tmp"));
    if (!base.isValid() || ::chmod(QFile::encodeName(base.path()).constData(), 0755) != 0 ||
        !QDir().mkpath(tmp) || ::chmod(QFile::encodeName(tmp).constData(), 01777) != 0)
        return QString();
    if (!hexNobodyReaches(tmp)) {
        why = QStringLiteral("cannot be tested here: the unprivileged user cannot reach the "
                             "test's folder");
        return QString();
    }
    return tmp;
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
        QSharedMemory squatter(QString::fromLatin1(kKey));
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

    // The lock file in a sticky temporary folder, as a run as root or as
    // the user left it, and what the user's start then does: one that
    // nobody holds any more does not refuse it, even where the user may not
    // remove it; a live holder of any user does. Run as root, the user
    // being the unprivileged one.
    void lockLeftInTheTemporaryFolder_data()
    {
        QTest::addColumn<uid_t>("leftBy");
        QTest::addColumn<bool>("killed");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<bool>("ownLock"); // the start holds a lock of the user's own
        QTest::newRow("root's, its run killed") << uid_t(0) << true << "unique" << true;
        QTest::newRow("root's, its run alive") << uid_t(0) << false << "refused" << false;
        QTest::newRow("the user's, its run killed") << kHexNobody << true << "unique" << false;
    }
    void lockLeftInTheTemporaryFolder()
    {
        QFETCH(uid_t, leftBy);
        QFETCH(bool, killed);
        QFETCH(QString, verdict);
        QFETCH(bool, ownLock);
        QTemporaryDir base;
        QString why;
        const QString tmp = stickyFolder(base, why);
        SKIP_OR_FAIL_UNLESS_MADE(tmp, why);

        const auto holder = holdSharedLock(leftBy, tmp);
        QVERIFY2(holder != nullptr, "the lock could not be left");
        if (killed)
            holder->kill();
        QCOMPARE(ownerOf(lockPath(tmp)), qint64(leftBy));
        const QByteArray left = bytesOf(lockPath(tmp));

        const auto start = startAs(kHexNobody, base.path(), tmp);
        SKIP_UNLESS_STARTED(start);
        QCOMPARE(start->verdict, verdict);
        const QString own = userLockPath(tmp, kHexNobody);
        QCOMPARE(QFileInfo::exists(own), ownLock);
        if (ownLock) {
            // Root's file stays as it was; the user's own lock is the user's.
            QCOMPARE(bytesOf(lockPath(tmp)), left);
            QCOMPARE(ownerOf(own), qint64(kHexNobody));
            QVERIFY2(start->warnings.size() == 1, qPrintable(start->warnings.join("\n")));
            const QString said = start->warnings.first();
            QVERIFY2(said.contains(QStringLiteral("'%1' was left by a run of root that has ended")
                                       .arg(lockPath(tmp))),
                     qPrintable(said));
            QVERIFY2(said.contains(QStringLiteral("sticky folder '%1'").arg(tmp)),
                     qPrintable(said));
            QVERIFY2(said.contains(own), qPrintable(said));
        } else if (verdict == QLatin1String("unique")) {
            // The user's own stale file is taken over as it always was.
            qint64 pid = 0;
            QVERIFY(QLockFile(lockPath(tmp)).getLockInfo(&pid, nullptr, nullptr));
            QCOMPARE(pid, qint64(start->child->pid()));
            QCOMPARE(ownerOf(lockPath(tmp)), qint64(kHexNobody));
        }
    }

    // While the user's instance runs under a lock of its own beside root's
    // dead one: a second start of the user's is refused, also once root's
    // file has gone; a start of a third user's takes a lock of its own too;
    // once the instance has gone, the user's next start takes the shared
    // lock and leaves no lock of its own behind.
    void userLockWhileRootsIsLeft()
    {
        QTemporaryDir base;
        QString why;
        const QString tmp = stickyFolder(base, why);
        SKIP_OR_FAIL_UNLESS_MADE(tmp, why);
        const auto holder = holdSharedLock(0, tmp);
        QVERIFY2(holder != nullptr, "the lock could not be left");
        holder->kill();

        auto first = startAs(kHexNobody, base.path(), tmp);
        SKIP_UNLESS_STARTED(first);
        QCOMPARE(first->verdict, QStringLiteral("unique"));
        const auto second = startAs(kHexNobody, base.path(), tmp);
        SKIP_UNLESS_STARTED(second);
        QCOMPARE(second->verdict, QStringLiteral("refused"));
        QCOMPARE(second->warnings, QStringList());

        const auto third = startAs(kThirdUser, base.path(), tmp);
        SKIP_UNLESS_STARTED(third);
        QCOMPARE(third->verdict, QStringLiteral("unique"));
        QCOMPARE(ownerOf(userLockPath(tmp, kThirdUser)), qint64(kThirdUser));

        QVERIFY(QFile::remove(lockPath(tmp)));
        const auto afterRoots = startAs(kHexNobody, base.path(), tmp);
        SKIP_UNLESS_STARTED(afterRoots);
        QCOMPARE(afterRoots->verdict, QStringLiteral("refused"));
        QVERIFY(!QFileInfo::exists(lockPath(tmp)));

        first->child->kill();
        const auto next = startAs(kHexNobody, base.path(), tmp);
        SKIP_UNLESS_STARTED(next);
        QCOMPARE(next->verdict, QStringLiteral("unique"));
        QCOMPARE(ownerOf(lockPath(tmp)), qint64(kHexNobody));
        QVERIFY(!QFileInfo::exists(userLockPath(tmp, kHexNobody)));
    }
};

int main(int argc, char **argv)
{
    CL_CustomApplication app(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
