// The one write path of the program: every byte on the disk, or the old file
// left as it was.
#include "hexfiles.h"
#include "core/checkedwrite.h"
#include "hexfilelimit.h"
#include "hextest.h"
#include "logcapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// A content whose every byte differs from its neighbours', so a cut or a
// shifted copy never passes for the whole.
QByteArray pattern(int size, char seed)
{
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i)
        out[i] = char(seed + i * 7 + i / 251);
    return out;
}

// Names in folder but the filler of a small disk.
QStringList entries(const QString &folder)
{
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeAll(QStringLiteral(".filler"));
    return names;
}

mode_t typeOf(const QString &path, bool follow)
{
    struct stat info;
    const QByteArray native = QFile::encodeName(path);
    const int rc = follow ? ::stat(native.constData(), &info) : ::lstat(native.constData(), &info);
    return rc == 0 ? (info.st_mode & S_IFMT) : 0;
}

} // namespace

class TestCheckedWrite : public QObject
{
    Q_OBJECT

private slots:
    void fullDisk_data();
    void fullDisk();
    void fileSizeLimit_data();
    void fileSizeLimit();
    void nonRegularTarget_data();
    void nonRegularTarget();
    void linkToRegularFile();
    void permissionsOnNewFileOnly();
    void missingFolder();
};

// Free space around the new content's size: below it the write must fail,
// from one page above it on it must succeed; in between either, but a true
// result always means the whole new content and a false one the whole old.
void TestCheckedWrite::fullDisk_data()
{
    QTest::addColumn<int>("oldSize");
    QTest::addColumn<int>("newSize");
    QTest::addColumn<int>("freePages");
    QTest::addColumn<int>("expected"); // 0 fails, 1 succeeds, -1 either

    const int newSize = 10 * 4096 + 123; // 11 pages
    for (int oldSize : {0, 9 * 4096, 20 * 4096}) {
        const QByteArray old = QByteArray::number(oldSize);
        QTest::newRow(old + " old, no room") << oldSize << newSize << 0 << 0;
        QTest::newRow(old + " old, 1 page") << oldSize << newSize << 1 << 0;
        QTest::newRow(old + " old, 5 pages") << oldSize << newSize << 5 << 0;
        QTest::newRow(old + " old, 10 pages") << oldSize << newSize << 10 << 0;
        QTest::newRow(old + " old, 11 pages") << oldSize << newSize << 11 << -1;
        QTest::newRow(old + " old, 12 pages") << oldSize << newSize << 12 << 1;
        QTest::newRow(old + " old, 20 pages") << oldSize << newSize << 20 << 1;
    }
}

void TestCheckedWrite::fullDisk()
{
    QFETCH(int, oldSize);
    QFETCH(int, newSize);
    QFETCH(int, freePages);
    QFETCH(int, expected);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    HexSmallDisk disk(tmp.filePath(QStringLiteral("disk")), 200 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.reason()));
    const QString path = disk.path(QStringLiteral("file.bin"));
    const QByteArray oldContent = pattern(oldSize, 'a');
    const QByteArray newContent = pattern(newSize, 'B');
    QVERIFY(putFile(path, oldContent));
    QVERIFY(disk.leaveFree(qint64(freePages) * HexSmallDisk::page));

    LogCapture log;
    const bool written = writeFileChecked(path, newContent);
    if (expected >= 0)
        QCOMPARE(written, expected == 1);
    QCOMPARE(readAll(path), written ? newContent : oldContent);
    if (!written) {
        QCOMPARE(log.warnings().size(), 1);
        QVERIFY2(log.warnings().first().contains(path), qPrintable(log.warnings().first()));
    }
    QCOMPARE(entries(disk.path(QString())), QStringList{QStringLiteral("file.bin")});
}

// RLIMIT_FSIZE holds for root too: a limit below the content's size cuts the
// temporary file; the rename must not happen.
void TestCheckedWrite::fileSizeLimit_data()
{
    QTest::addColumn<int>("newSize");
    QTest::addColumn<int>("limit");

    const int size = 50000;
    QTest::newRow("limit 0") << size << 0;
    QTest::newRow("one page") << size << 4096;
    QTest::newRow("half") << size << size / 2;
    QTest::newRow("one byte short") << size << size - 1;
    QTest::newRow("exactly the size") << size << size;
    QTest::newRow("one byte more") << size << size + 1;
    QTest::newRow("twice") << size << 2 * size;
}

void TestCheckedWrite::fileSizeLimit()
{
    QFETCH(int, newSize);
    QFETCH(int, limit);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString path = tmp.filePath(QStringLiteral("file.bin"));
    const QByteArray oldContent = pattern(3 * newSize, 'x'); // bigger than any limit
    const QByteArray newContent = pattern(newSize, 'N');
    QVERIFY(putFile(path, oldContent));

    bool written = true;
    LogCapture log;
    QVERIFY(hexWithFileSizeLimit(rlim_t(limit), [&] { written = writeFileChecked(path, newContent); }));
    QCOMPARE(written, limit >= newSize);
    QCOMPARE(readAll(path), written ? newContent : oldContent);
    QCOMPARE(log.warnings().size(), written ? 0 : 1);
    QCOMPARE(entries(tmp.path()), QStringList{QStringLiteral("file.bin")});
}

// Names that are not a regular file of the program's own are never
// written, followed or replaced; what they are stays as it was.
void TestCheckedWrite::nonRegularTarget_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("link to a FIFO") << "link-fifo";
    QTest::newRow("character device") << "chardev";
    QTest::newRow("link to a character device") << "link-chardev";
    QTest::newRow("folder") << "folder";
    QTest::newRow("link to a folder") << "link-folder";
    QTest::newRow("link to nothing") << "link-nothing";
}

void TestCheckedWrite::nonRegularTarget()
{
    QFETCH(QString, kind);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString path = tmp.filePath(QStringLiteral("target"));
    const QString other = tmp.filePath(QStringLiteral("other"));
    const bool link = kind.startsWith(QLatin1String("link-"));
    const QString node = link ? other : path;
    const QByteArray nodeName = QFile::encodeName(node);
    const QString what = link ? kind.mid(5) : kind;
    mode_t nodeType = 0;
    if (what == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(nodeName.constData(), 0644), 0);
        nodeType = S_IFIFO;
    } else if (what == QLatin1String("chardev")) {
        // A node of the test's own (the numbers of the null device), never
        // the system's.
        if (::mknod(nodeName.constData(), S_IFCHR | 0644, makedev(1, 3)) != 0)
            QSKIP("no character device can be made here (needs root)");
        nodeType = S_IFCHR;
    } else if (what == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(node));
        nodeType = S_IFDIR;
    }
    if (link)
        QVERIFY(QFile::link(other, path));

    LogCapture log;
    QVERIFY(!writeFileChecked(path, QByteArray("content\n"), QFileDevice::ReadOwner));
    QCOMPARE(log.warnings().size(), 1);
    QVERIFY2(log.warnings().first().contains(path), qPrintable(log.warnings().first()));

    QCOMPARE(typeOf(path, false), link ? mode_t(S_IFLNK) : nodeType);
    QCOMPARE(typeOf(node, false), nodeType);
    if (nodeType != 0) {
        struct stat info;
        QCOMPARE(::lstat(nodeName.constData(), &info), 0);
        if (nodeType != S_IFDIR)
            QCOMPARE(int(info.st_mode & 07777), 0644);
    }
    QStringList expected{QStringLiteral("target")};
    if (link && nodeType != 0)
        expected.prepend(QStringLiteral("other"));
    QCOMPARE(entries(tmp.path()), expected);
}

// A link to a regular file writes that file and keeps the link.
void TestCheckedWrite::linkToRegularFile()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString real = tmp.filePath(QStringLiteral("real.txt"));
    const QString link = tmp.filePath(QStringLiteral("link.txt"));
    QVERIFY(putFile(real, "old"));
    QVERIFY(QFile::link(real, link));
    QVERIFY(writeFileChecked(link, "new content"));
    QCOMPARE(typeOf(link, false), mode_t(S_IFLNK));
    QCOMPARE(readAll(real), QByteArray("new content"));
}

void TestCheckedWrite::permissionsOnNewFileOnly()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString path = tmp.filePath(QStringLiteral("f.txt"));
    QVERIFY(putFile(path, "old"));
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    const QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QVERIFY(writeFileChecked(path, "new", mode));
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 07777), 0644);

    // A failed write leaves the old file's mode too.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    bool written = true;
    QVERIFY(hexWithFileSizeLimit(1, [&] { written = writeFileChecked(path, "longer content", mode); }));
    QVERIFY(!written);
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 07777), 0600);
    QCOMPARE(readAll(path), QByteArray("new"));
}

void TestCheckedWrite::missingFolder()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    LogCapture log;
    QVERIFY(!writeFileChecked(tmp.filePath(QStringLiteral("no/such/folder/f.txt")), "x"));
    QCOMPARE(log.warnings().size(), 1);
}

HEX_TEST_MAIN_CORE(TestCheckedWrite)
#include "tst_checkedwrite.moc"
