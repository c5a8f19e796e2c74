// The single-instance check in process: the lock file decides, a segment
// that cannot be made or taken over never refuses a start on its own; and
// the data folder's lock refuses a start whatever the temporary folder.
#include "app/cl_customapplication.h"
#include "core/datafolderlock.h"
#include "core/settingsglobals.h"
#include "hexownerrights.h"

#include <QDir>
#include <QLockFile>
#include <QScopeGuard>
#include <QSharedMemory>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {
const char *const kKey = "AieykzWfupzcRjnRzeiQtnTwryfegjHkGvvqEiyewywszYsmbuzqdtjs";
QString lockPath()
{
    return QDir::tempPath() + QLatin1Char('/') + QString::fromLatin1(kKey) +
           QStringLiteral(".lock");
}
} // namespace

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
};

int main(int argc, char **argv)
{
    CL_CustomApplication app(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
