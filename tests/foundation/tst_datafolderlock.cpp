// The lock an instance holds on its data folder: one holder at a time, in
// this process or another, freed by the kernel when its holder dies; the
// key its file keeps; and where it cannot be had.
#include "core/datafolderlock.h"
#include "hexfiles.h"
#include "hexownerrights.h"
#include "hextest.h"
#include "logcapture.h"
#include "temporarymark.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using E_STATE = DataFolderLock::E_STATE;
Q_DECLARE_METATYPE(DataFolderLock::E_STATE)

namespace {

QString systemText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

class TestDataFolderLock : public QObject
{
    Q_OBJECT

private slots:
    // A second holder is refused while the first holds the lock, through
    // another open of the file in this process as from another process.
    void oneHolderAtATime()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        QByteArray key;
        {
            DataFolderLock first;
            QCOMPARE(first.take(tmp.path()), E_STATE::Held);
            key = first.key();
            QCOMPARE(key.size(), 16);
            DataFolderLock second;
            QCOMPARE(second.take(tmp.path()), E_STATE::Taken);
            QVERIFY(second.key().isEmpty());
        }
        // Freed with its holder; the key stays the folder's.
        DataFolderLock again;
        QCOMPARE(again.take(tmp.path()), E_STATE::Held);
        QCOMPARE(again.key(), key);
        QCOMPARE(readAll(tmp.filePath(".taloryn.lock")), hexStoredKey(key));
    }

    // A holder killed outright leaves nothing stale: the next one takes the
    // lock at once. While it lives, it is refused.
    void freedWhenItsHolderIsKilled()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            DataFolderLock held;
            const char answer = held.take(tmp.path()) == E_STATE::Held ? 'y' : 'n';
            (void)!::write(ready[1], &answer, 1);
            // Until killed; bounded all the same.
            ::sleep(120);
            ::_exit(0);
        }
        QVERIFY(child > 0);
        bool reaped = false;
        const auto reap = qScopeGuard([&] {
            if (!reaped) {
                ::kill(child, SIGKILL);
                ::waitpid(child, nullptr, 0);
            }
        });
        ::close(ready[1]);
        char answer = 0;
        QCOMPARE(::read(ready[0], &answer, 1), ssize_t(1));
        ::close(ready[0]);
        QCOMPARE(answer, 'y');
        DataFolderLock next;
        QCOMPARE(next.take(tmp.path()), E_STATE::Taken);
        QCOMPARE(::kill(child, SIGKILL), 0);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        reaped = true;
        QCOMPARE(next.take(tmp.path()), E_STATE::Held);
    }

    // A key in the file is used as it is; anything else there is replaced
    // by a new one, which the file then keeps.
    void keyKeptOrReplaced_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("kept");
        const QByteArray valid =
            hexStoredKey(QByteArray::fromHex("0f1e2d3c4b5a69788796a5b4c3d2e1f0"));
        QTest::newRow("a key") << valid << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("short") << valid.left(20) + '\n' << false;
        QTest::newRow("no line end") << valid.left(32) << false;
        QTest::newRow("one digit more") << valid.left(32) + "0\n" << false;
        QTest::newRow("a line more") << valid + valid << false;
        QTest::newRow("capitals") << valid.toUpper() << false;
        QTest::newRow("not hex") << QByteArray(32, 'g') + '\n' << false;
        QTest::newRow("text") << QByteArray("the user's notes\n") << false;
    }
    void keyKeptOrReplaced()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, kept);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString path = tmp.filePath(".taloryn.lock");
        QVERIFY(putFile(path, stored));
        LogCapture log;
        DataFolderLock lock;
        QCOMPARE(lock.take(tmp.path()), E_STATE::Held);
        QCOMPARE(lock.key().size(), 16);
        if (kept)
            QCOMPARE(hexStoredKey(lock.key()), stored);
        else
            QVERIFY(hexStoredKey(lock.key()) != stored);
        QCOMPARE(readAll(path), hexStoredKey(lock.key()));
        QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warnings().join('\n')));
    }

    // Where the lock cannot be had, the reason says why, and what is at the
    // name stays as it is.
    void unavailable_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a link at the name") << "link"
                                            << "it is a link";
        QTest::newRow("a FIFO at the name") << "fifo"
                                            << "it is not a regular file";
        QTest::newRow("a folder at the name") << "folder" << systemText(EISDIR);
        QTest::newRow("no data folder") << "missing" << systemText(ENOENT);
        QTest::newRow("a file in the data folder's place") << "file" << systemText(ENOTDIR);
        QTest::newRow("a read-only data folder") << "read-only" << systemText(EACCES);
    }
    void unavailable()
    {
        QFETCH(QString, setup);
        QFETCH(QString, reason);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        QString folder = tmp.filePath("data");
        QVERIFY(QDir().mkpath(folder));
        const QString name = folder + "/.taloryn.lock";
        const QString outside = tmp.filePath("outside");
        QVERIFY(putFile(outside, "the user's"));
        if (setup == "link")
            QVERIFY(QFile::link(outside, name));
        else if (setup == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(name).constData(), 0600), 0);
        else if (setup == "folder")
            QVERIFY(QDir().mkpath(name + "/inside"));
        else if (setup == "missing")
            folder = tmp.filePath("nothing");
        else if (setup == "file")
            folder = outside;
        else if (setup == "read-only")
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0555), 0);

        E_STATE state = E_STATE::Held;
        DataFolderLock lock;
        {
            std::optional<HexOwnerRightsOnly> rights;
            if (setup == "read-only") {
                rights.emplace();
                HEX_SKIP_UNLESS_ACTIVE(*rights);
            }
            state = lock.take(folder);
        }
        QCOMPARE(state, E_STATE::Unavailable);
        QCOMPARE(lock.reason(), reason);
        QVERIFY(lock.key().isEmpty());
        QCOMPARE(readAll(outside), QByteArray("the user's"));
        if (setup == "folder")
            QVERIFY(QFileInfo(name + "/inside").isDir());
        if (setup == "read-only")
            QVERIFY(!QFileInfo::exists(name));
    }
};

HEX_TEST_MAIN_CORE(TestDataFolderLock)
#include "tst_datafolderlock.moc"
