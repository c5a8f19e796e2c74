// The single-instance check in process: the lock file decides, a segment
// that cannot be made or taken over never refuses a start on its own.
#include "app/cl_customapplication.h"

#include <QDir>
#include <QLockFile>
#include <QSharedMemory>
#include <QTest>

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
        QSharedMemory squatter(QString::fromLatin1(kKey));
        QVERIFY2(squatter.create(1), qPrintable(squatter.errorString()));
        QVERIFY(app->pb_fn_IsUniqueInstance());
        // The lock is ours now: a second look is refused.
        QLockFile other(lockPath());
        QVERIFY(!other.tryLock(0));
    }
};

int main(int argc, char **argv)
{
    CL_CustomApplication app(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
