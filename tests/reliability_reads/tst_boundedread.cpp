// The regular-file check and bounded read that every reader goes through.
#include "core/boundedread.h"
#include "core/checkedwrite.h"
#include "hexlockedfolder.h"
#include "hextest.h"
#include "hostilefiles.h"

#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

Q_DECLARE_METATYPE(E_HOSTILE)
Q_DECLARE_METATYPE(E_READ_STATUS)

class TestBoundedRead : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void hostileEntries_data()
    {
        QTest::addColumn<E_HOSTILE>("kind");
        QTest::addColumn<E_READ_STATUS>("status");
        QTest::newRow("FIFO") << E_HOSTILE_FIFO << E_READ_NOT_REGULAR;
        QTest::newRow("folder") << E_HOSTILE_FOLDER << E_READ_NOT_REGULAR;
        QTest::newRow("link to /dev/zero") << E_HOSTILE_LINK_TO_ZERO << E_READ_NOT_REGULAR;
        QTest::newRow("link to a FIFO") << E_HOSTILE_LINK_TO_FIFO << E_READ_NOT_REGULAR;
        QTest::newRow("link to nothing") << E_HOSTILE_BROKEN_LINK << E_READ_NOT_REGULAR;
        QTest::newRow("oversized file") << E_HOSTILE_OVERSIZED << E_READ_TOO_LARGE;
    }
    // No open blocks, no read runs past the bound, nothing is changed.
    void hostileEntries()
    {
        QFETCH(E_HOSTILE, kind);
        QFETCH(E_READ_STATUS, status);
        const QString path = dir.filePath("entry");
        QVERIFY(makeHostile(path, kind, 1001));
        const QString before = entryKind(path);
        QByteArray bytes("old");
        {
            HangGuard guard(QStringLiteral("bounded read of a %1").arg(hostileName(kind)));
            QCOMPARE(readRegularFile(path, 1000, bytes), status);
        }
        QVERIFY(bytes.isEmpty());
        QCOMPARE(checkRegularFile(path), status == E_READ_TOO_LARGE ? E_READ_OK : status);
        QCOMPARE(entryKind(path), before);
        QVERIFY(readProblemText(status, path, 1000).contains(path));
    }

    // A link to a regular file is read like the file; the bound is inclusive.
    void regularFilesAndTheirLinks()
    {
        const QString path = dir.filePath("plain");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("0123456789"), qint64(10));
        file.close();
        const QString link = dir.filePath("link");
        QVERIFY(QFile::link(path, link));
        QByteArray bytes;
        QCOMPARE(readRegularFile(link, 10, bytes), E_READ_OK);
        QCOMPARE(bytes, QByteArray("0123456789"));
        QCOMPARE(readRegularFile(path, 9, bytes), E_READ_TOO_LARGE);
        QVERIFY(bytes.isEmpty());
        QCOMPARE(readRegularFile(dir.filePath("none"), 9, bytes), E_READ_MISSING);
        QCOMPARE(regularFileSize(link), qint64(10));
        QCOMPARE(regularFileSize(dir.path()), qint64(-1));
    }

    // Only a name that is not there is missing. A folder on the way that may
    // not be searched hides what is there: a file that cannot be read, with
    // the system's reason, and that the writer never replaces.
    void unreachableIsNotMissing_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<E_READ_STATUS>("status");
        QTest::newRow("file in a folder that may not be searched")
            << "locked/file" << E_READ_UNREACHABLE;
        QTest::newRow("free name in a folder that may not be searched")
            << "locked/none" << E_READ_UNREACHABLE;
        QTest::newRow("link to a file in such a folder") << "link" << E_READ_UNREACHABLE;
        QTest::newRow("a name below a regular file") << "plain/file" << E_READ_MISSING;
        QTest::newRow("free name in a folder that may be searched") << "none" << E_READ_MISSING;
    }
    void unreachableIsNotMissing()
    {
        QFETCH(QString, entry);
        QFETCH(E_READ_STATUS, status);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QVERIFY(QDir().mkdir(root.filePath("locked")));
        for (const char *name : {"locked/file", "plain"}) {
            QFile file(root.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write("held"), qint64(4));
        }
        QVERIFY(QFile::link(root.filePath("locked/file"), root.filePath("link")));
        const QString path = root.filePath(entry);

        QByteArray bytes("old");
        E_READ_STATUS checked = E_READ_OK;
        E_READ_STATUS read = E_READ_OK;
        QString text;
        QString refusal;
        {
            HexLockedFolder lock(root.filePath("locked"));
            HEX_SKIP_UNLESS_ACTIVE(lock);
            checked = checkRegularFile(path);
            read = readRegularFile(path, 100, bytes);
            text = readProblemText(checked, path, 100);
            refusal = nonRegularFileReason(path);
        }
        QCOMPARE(checked, status);
        QCOMPARE(read, status);
        QVERIFY(bytes.isEmpty());
        if (status == E_READ_UNREACHABLE) {
            const QString reason = QString::fromLocal8Bit(std::strerror(EACCES));
            QVERIFY2(text.contains(path) && text.contains(reason), qPrintable(text));
            QVERIFY2(refusal.contains(reason), qPrintable(refusal));
        } else {
            QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
        }
        QFile held(root.filePath("locked/file"));
        QVERIFY(held.open(QIODevice::ReadOnly));
        QCOMPARE(held.readAll(), QByteArray("held"));
    }

    // A FIFO put in place of the file between the check of the path and its
    // open is refused by the check of the open file; isRegularOpenFile tells
    // the same apart on files opened elsewhere.
    void openFileIsCheckedAgain()
    {
        const QString path = dir.filePath("swapped");
        QFile plant(path);
        QVERIFY(plant.open(QIODevice::WriteOnly));
        QCOMPARE(plant.write("regular"), qint64(7));
        plant.close();

        QFile opened;
        QCOMPARE(openRegularFile(path, opened), E_READ_OK);
        QVERIFY(opened.isOpen());
        opened.close();

        int swaps = 0;
        setOpenRaceProbeForTests([&swaps](const QString &at) {
            ++swaps;
            QFile::remove(at);
            makeHostile(at, E_HOSTILE_FIFO);
        });
        QFile raced;
        E_READ_STATUS status = E_READ_OK;
        {
            HangGuard guard(QStringLiteral("open of a FIFO swapped in after the check"));
            status = openRegularFile(path, raced);
        }
        setOpenRaceProbeForTests(nullptr);
        QCOMPARE(swaps, 1);
        QCOMPARE(entryKind(path), QStringLiteral("FIFO"));
        QCOMPARE(status, E_READ_NOT_REGULAR);
        QVERIFY(!raced.isOpen());

        QFile fifo(path);
        {
            HangGuard guard(QStringLiteral("open of a FIFO for reading and writing"));
            QVERIFY(fifo.open(QIODevice::ReadWrite)); // does not block on Linux
        }
        QVERIFY(!isRegularOpenFile(fifo));
        fifo.close();
        QFile plain(dir.filePath("plain-open"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        QVERIFY(isRegularOpenFile(plain));
    }

    // A device with no end: the read stops one byte past the bound.
    void endlessDeviceStopsAtTheBound()
    {
        QFile zero(QStringLiteral("/dev/zero"));
        QVERIFY(zero.open(QIODevice::ReadOnly));
        QByteArray bytes;
        QCOMPARE(readAtMost(zero, 100000, bytes), E_READ_TOO_LARGE);
        QVERIFY(bytes.isEmpty());
    }
};

HEX_TEST_MAIN_CORE(TestBoundedRead)
#include "tst_boundedread.moc"
