// The one write path of the program: every byte on the disk, or the old file
// left as it was.
#include "core/checkedwrite.h"
#include "hexfilelimit.h"
#include "hexfiles.h"
#include "hexlockedfolder.h"
#include "hextest.h"
#include "logcapture.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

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
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.removeAll(QStringLiteral(".filler"));
    return names;
}

int modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

QString systemText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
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
    void shortWriteReason_data();
    void shortWriteReason();
    void linkToRegularFile();
    void unreachableTarget();
    void linkIntoAnotherFolder();
    void stepsInOrder_data();
    void stepsInOrder();
    void failedSync_data();
    void failedSync();
    void existingFileKeepsModeAndOwner();
    void missingFolder();
    void copyNeverReplaces_data();
    void copyNeverReplaces();
    void copyWithFailedSync_data();
    void copyWithFailedSync();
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
    const bool written = writeFileChecked(path, newContent) == E_WRITE_RESULT::Done;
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

    E_WRITE_RESULT result = E_WRITE_RESULT::Done;
    LogCapture log;
    QVERIFY(
        hexWithFileSizeLimit(rlim_t(limit), [&] { result = writeFileChecked(path, newContent); }));
    // A cut file is never renamed into place.
    QVERIFY(result != E_WRITE_RESULT::InPlaceNotSynced);
    const bool written = result == E_WRITE_RESULT::Done;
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
    QCOMPARE(writeFileChecked(path, QByteArray("content\n"), QFileDevice::ReadOwner),
             E_WRITE_RESULT::NotWritten);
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
    QCOMPARE(writeFileChecked(link, "new content"), E_WRITE_RESULT::Done);
    QCOMPARE(typeOf(link, false), mode_t(S_IFLNK));
    QCOMPARE(readAll(real), QByteArray("new content"));
}

// A file in a folder that may not be searched is not taken for a new one:
// the write is refused with the system's reason, and the file stays.
void TestCheckedWrite::unreachableTarget()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString folder = tmp.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/f.txt");
    QVERIFY(putFile(path, "old"));
    LogCapture log;
    E_WRITE_RESULT result = E_WRITE_RESULT::Done;
    {
        HexLockedFolder lock(folder);
        HEX_SKIP_UNLESS_ACTIVE(lock);
        result = writeFileChecked(path, "new");
    }
    QCOMPARE(result, E_WRITE_RESULT::NotWritten);
    QCOMPARE(log.warnings().size(), 1);
    const QString warning = log.warnings().first();
    QVERIFY2(warning.contains(path) && warning.contains(QLatin1String("cannot be reached")) &&
                 warning.contains(systemText(EACCES)),
             qPrintable(warning));
    QCOMPARE(readAll(path), QByteArray("old"));
    QCOMPARE(entries(folder), QStringList{QStringLiteral("f.txt")});
}

// The warning names what the system said, and how far the write got when
// it came back short.
void TestCheckedWrite::shortWriteReason_data()
{
    QTest::addColumn<bool>("onDisk"); // a full tmpfs, else a file-size limit
    QTest::addColumn<int>("room");    // free pages, or the limit in bytes
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("count"); // empty where the file system decides

    const int size = 50000;
    QTest::newRow("full disk, nothing fits") << true << 0 << systemText(ENOSPC) << QString();
    QTest::newRow("full disk, part fits") << true << 3 << systemText(ENOSPC) << QString();
    QTest::newRow("size limit 0") << false << 0 << systemText(EFBIG)
                                  << QStringLiteral("wrote 0 of %1 bytes").arg(size);
    QTest::newRow("size limit 4096")
        << false << 4096 << systemText(EFBIG) << QStringLiteral("wrote 4096 of %1 bytes").arg(size);
    QTest::newRow("size limit one byte short")
        << false << size - 1 << systemText(EFBIG)
        << QStringLiteral("wrote %1 of %2 bytes").arg(size - 1).arg(size);
}

void TestCheckedWrite::shortWriteReason()
{
    QFETCH(bool, onDisk);
    QFETCH(int, room);
    QFETCH(QString, reason);
    QFETCH(QString, count);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QByteArray content = pattern(50000, 'r');
    LogCapture log;
    bool written = true;
    if (onDisk) {
        HexSmallDisk disk(tmp.filePath(QStringLiteral("disk")), 200 * 1024);
        if (!disk.isMounted())
            QSKIP(qPrintable(disk.reason()));
        QVERIFY(disk.leaveFree(qint64(room) * HexSmallDisk::page));
        written = writeFileChecked(disk.path(QStringLiteral("file.bin")), content) ==
                  E_WRITE_RESULT::Done;
    } else {
        const QString path = tmp.filePath(QStringLiteral("file.bin"));
        QVERIFY(hexWithFileSizeLimit(rlim_t(room), [&] {
            written = writeFileChecked(path, content) == E_WRITE_RESULT::Done;
        }));
    }
    QVERIFY(!written);
    QCOMPARE(log.warnings().size(), 1);
    const QString warning = log.warnings().first();
    QVERIFY2(warning.contains(reason), qPrintable(warning));
    QVERIFY2(!warning.contains(QLatin1String("Unknown error")), qPrintable(warning));
    if (!count.isEmpty())
        QVERIFY2(warning.contains(count), qPrintable(warning));
}

// A link in one folder to a file in another: the target is replaced, and
// the folder synced after the rename is the target's, where the rename was.
void TestCheckedWrite::linkIntoAnotherFolder()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QVERIFY(QDir().mkpath(tmp.filePath(QStringLiteral("links"))));
    QVERIFY(QDir().mkpath(tmp.filePath(QStringLiteral("files"))));
    const QString real = tmp.filePath(QStringLiteral("files/real.txt"));
    const QString link = tmp.filePath(QStringLiteral("links/link.txt"));
    QVERIFY(putFile(real, "old"));
    QVERIFY(QFile::link(real, link));

    QStringList synced;
    setWriteProbeForTests([&synced](E_WRITE_STEP step, const QString &path) {
        if (step == E_WRITE_STEP::FolderSynced)
            synced << path;
        return QString();
    });
    const bool written = writeFileChecked(link, "new content") == E_WRITE_RESULT::Done;
    setWriteProbeForTests(nullptr);
    QVERIFY(written);
    QCOMPARE(synced,
             QStringList{QFileInfo(tmp.filePath(QStringLiteral("files"))).canonicalFilePath()});
    QCOMPARE(typeOf(link, false), mode_t(S_IFLNK));
    QCOMPARE(readAll(real), QByteArray("new content"));
    QCOMPARE(entries(tmp.filePath(QStringLiteral("links"))),
             QStringList{QStringLiteral("link.txt")});
    QCOMPARE(entries(tmp.filePath(QStringLiteral("files"))),
             QStringList{QStringLiteral("real.txt")});
}

// A write reaches the disk in this order: the new bytes synced, the file
// renamed into place (the naming step right before), the folder synced; a
// power cut between two steps leaves the old file or the whole new one.
void TestCheckedWrite::stepsInOrder_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("new file") << false << false;
    QTest::newRow("existing file") << true << false;
    QTest::newRow("through a link") << true << true;
}

void TestCheckedWrite::stepsInOrder()
{
    QFETCH(bool, existing);
    QFETCH(bool, throughLink);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString folder = QFileInfo(tmp.path()).canonicalFilePath();
    const QString file = folder + QStringLiteral("/file.txt");
    QString path = file;
    if (existing)
        QVERIFY(putFile(file, "old"));
    if (throughLink) {
        path = folder + QStringLiteral("/link.txt");
        QVERIFY(QFile::link(file, path));
    }
    QStringList steps;
    setWriteProbeForTests([&steps](E_WRITE_STEP step, const QString &at) {
        const char *name = step == E_WRITE_STEP::FileSynced ? "file synced"
                           : step == E_WRITE_STEP::Renaming ? "naming"
                           : step == E_WRITE_STEP::Replaced ? "renamed"
                                                            : "folder synced";
        steps << QStringLiteral("%1 %2").arg(QLatin1String(name), at);
        return QString();
    });
    const bool written = writeFileChecked(path, "new") == E_WRITE_RESULT::Done;
    setWriteProbeForTests(nullptr);
    QVERIFY(written);
    QCOMPARE(steps, (QStringList{"file synced " + file, "naming " + file, "renamed " + file,
                                 "folder synced " + folder}));
    QCOMPARE(readAll(file), QByteArray("new"));
}

// A sync that fails is a failed write like any other: before the rename the
// old file stays and nothing is left beside it (not written); after it the
// new file is in place but the write is not vouched for (in place, not
// synced). The reason is logged, or given to a caller that asks for it, and
// then not logged.
void TestCheckedWrite::failedSync_data()
{
    QTest::addColumn<int>("failing"); // E_WRITE_STEP
    QTest::addColumn<bool>("askWhy");
    for (bool why : {false, true}) {
        const QString tail = why ? QStringLiteral(", reason asked") : QString();
        QTest::newRow(qPrintable("file sync" + tail)) << int(E_WRITE_STEP::FileSynced) << why;
        QTest::newRow(qPrintable("folder sync" + tail)) << int(E_WRITE_STEP::FolderSynced) << why;
    }
}

void TestCheckedWrite::failedSync()
{
    QFETCH(int, failing);
    QFETCH(bool, askWhy);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString path = tmp.filePath(QStringLiteral("f.txt"));
    QVERIFY(putFile(path, "old"));
    setWriteProbeForTests([failing](E_WRITE_STEP step, const QString &) {
        return int(step) == failing ? systemText(EIO) : QString();
    });
    LogCapture log;
    QString why;
    const E_WRITE_RESULT result =
        writeFileChecked(path, "content", std::nullopt, askWhy ? &why : nullptr);
    setWriteProbeForTests(nullptr);
    const bool beforeRename = failing == int(E_WRITE_STEP::FileSynced);
    QCOMPARE(result, beforeRename ? E_WRITE_RESULT::NotWritten : E_WRITE_RESULT::InPlaceNotSynced);
    const QStringList said = askWhy ? QStringList{why} : log.warnings();
    QCOMPARE(log.warnings().size(), askWhy ? 0 : 1);
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.first().contains(path), qPrintable(said.first()));
    QVERIFY2(said.first().contains(systemText(EIO)), qPrintable(said.first()));
    // The message says what happened: after the rename the new file is there.
    QVERIFY2(said.first().contains(beforeRename ? "could not be written" : "is in place"),
             qPrintable(said.first()));
    QCOMPARE(readAll(path), beforeRename ? QByteArray("old") : QByteArray("content"));
    QCOMPARE(entries(tmp.path()), QStringList{QStringLiteral("f.txt")});
}

// The mode asked for is that of a new file; an existing file keeps its own
// mode, and (where the writer may give files away, as root) its owner.
void TestCheckedWrite::existingFileKeepsModeAndOwner()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QFileDevice::Permissions asked = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const QString fresh = tmp.filePath(QStringLiteral("new.txt"));
    QCOMPARE(writeFileChecked(fresh, "new", asked), E_WRITE_RESULT::Done);
    QCOMPARE(modeOf(fresh), 0644);

    const QString path = tmp.filePath(QStringLiteral("f.txt"));
    for (int mode : {0600, 0640, 0604}) {
        QVERIFY(putFile(path, "old"));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        QCOMPARE(writeFileChecked(path, "new", asked), E_WRITE_RESULT::Done);
        QCOMPARE(modeOf(path), mode);
        QCOMPARE(writeFileChecked(path, "newer"), E_WRITE_RESULT::Done);
        QCOMPARE(modeOf(path), mode);
        QCOMPARE(readAll(path), QByteArray("newer"));
    }

    // A failed write leaves the old file's mode too.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    E_WRITE_RESULT result = E_WRITE_RESULT::Done;
    QVERIFY(
        hexWithFileSizeLimit(1, [&] { result = writeFileChecked(path, "longer content", asked); }));
    QCOMPARE(result, E_WRITE_RESULT::NotWritten);
    QCOMPARE(modeOf(path), 0600);
    QCOMPARE(readAll(path), QByteArray("newer"));

    if (::geteuid() != 0)
        return;
    const QByteArray native = QFile::encodeName(path);
    QCOMPARE(::chown(native.constData(), 4321, 4322), 0);
    QCOMPARE(writeFileChecked(path, "given away"), E_WRITE_RESULT::Done);
    struct stat info;
    QCOMPARE(::stat(native.constData(), &info), 0);
    QCOMPARE(int(info.st_uid), 4321);
    QCOMPARE(int(info.st_gid), 4322);
    QCOMPARE(int(info.st_mode & 07777), 0600);
}

void TestCheckedWrite::missingFolder()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    LogCapture log;
    QCOMPARE(writeFileChecked(tmp.filePath(QStringLiteral("no/such/folder/f.txt")), "x"),
             E_WRITE_RESULT::NotWritten);
    QCOMPARE(log.warnings().size(), 1);
}

// The copy helper takes only a free name: whatever is there, before the
// copy or put there while its bytes are written, stays. So it is with the
// kernel's rename flag, with hard links in its place, and with neither,
// where the name is looked at again right before the rename. With the flag
// or hard links, also what is put there right before the call that names
// the file: only the look and a plain rename would replace that, so a
// writer that took that way where a refusing call exists fails here.
void TestCheckedWrite::copyNeverReplaces_data()
{
    QTest::addColumn<bool>("renameFlag");
    QTest::addColumn<bool>("hardLinks");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("when"); // "before", "write" or "naming"

    const struct
    {
        const char *name;
        bool renameFlag;
        bool hardLinks;
    } ways[] = {{"rename flag", true, true},
                {"no rename flag, hard links", false, true},
                {"no rename flag, no hard links", false, false}};
    for (const auto &way : ways) {
        const QByteArray prefix = QByteArray(way.name) + ", ";
        QTest::newRow(prefix + "free name") << way.renameFlag << way.hardLinks << "none"
                                            << "before";
        const struct
        {
            const char *name;
            const char *kind;
        } taken[] = {{"a file", "file"},
                     {"a folder", "folder"},
                     {"a link to a file", "link-file"},
                     {"a link to nothing", "link-nothing"}};
        const bool refusingCall = way.renameFlag || way.hardLinks;
        for (const auto &what : taken) {
            for (const char *when : {"before", "write", "naming"}) {
                if (!refusingCall && qstrcmp(when, "naming") == 0)
                    continue;
                const QByteArray said = qstrcmp(when, "before") == 0 ? " there before"
                                        : qstrcmp(when, "write") == 0
                                            ? " put there during the write"
                                            : " put there right before the naming";
                QTest::newRow(prefix + what.name + said)
                    << way.renameFlag << way.hardLinks << QString::fromLatin1(what.kind)
                    << QString::fromLatin1(when);
            }
        }
    }
}

void TestCheckedWrite::copyNeverReplaces()
{
    QFETCH(bool, renameFlag);
    QFETCH(bool, hardLinks);
    QFETCH(QString, kind);
    QFETCH(QString, when);
    const bool duringWrite = when != QLatin1String("before");
    const E_WRITE_STEP step =
        when == QLatin1String("naming") ? E_WRITE_STEP::Renaming : E_WRITE_STEP::FileSynced;

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString source = tmp.filePath(QStringLiteral("source"));
    const QString target = tmp.filePath(QStringLiteral("target"));
    const QString other = tmp.filePath(QStringLiteral("other"));
    QVERIFY(putFile(source, "copied bytes"));
    const auto occupy = [&] {
        if (kind == QLatin1String("file"))
            return putFile(target, "there before");
        if (kind == QLatin1String("folder"))
            return QDir().mkdir(target);
        if (kind == QLatin1String("link-file"))
            return putFile(other, "there before") && QFile::link(other, target);
        if (kind == QLatin1String("link-nothing"))
            return QFile::link(other, target);
        return true;
    };
    if (!duringWrite)
        QVERIFY(occupy());

    // The bytes are synced last before the rename, and the naming step
    // comes right before the call that gives the name: it is taken then.
    bool occupied = !duringWrite;
    const QString absolute = QFileInfo(target).absoluteFilePath();
    setWriteProbeForTests([&](E_WRITE_STEP at, const QString &path) {
        if (!occupied && at == step && path == absolute)
            occupied = occupy();
        return QString();
    });
    setRenameSupportForTests({renameFlag, hardLinks});
    const auto restore = qScopeGuard([] {
        setWriteProbeForTests(nullptr);
        setRenameSupportForTests({});
    });
    LogCapture log;
    QString why;
    const E_WRITE_RESULT result = copyFileChecked(source, target, 100, &why);
    QVERIFY(occupied);
    const bool free = kind == QLatin1String("none");
    QCOMPARE(result, free ? E_WRITE_RESULT::Done : E_WRITE_RESULT::NotWritten);
    QStringList expected{QStringLiteral("source"), QStringLiteral("target")};
    if (kind == QLatin1String("link-file"))
        expected.prepend(QStringLiteral("other"));
    // Nothing is left beside the name.
    QCOMPARE(entries(tmp.path()), expected);
    if (free) {
        QCOMPARE(readAll(target), QByteArray("copied bytes"));
        QCOMPARE(typeOf(target, false), mode_t(S_IFREG));
        QVERIFY(log.warnings().isEmpty());
        return;
    }
    QVERIFY2(why.contains(target), qPrintable(why));
    if (duringWrite) {
        // Refused by the writer, which says why.
        QCOMPARE(log.warnings().size(), 1);
        QVERIFY2(log.warnings().first().contains(target) &&
                     log.warnings().first().contains(QLatin1String("something is there already")),
                 qPrintable(log.warnings().first()));
    }
    const mode_t type = kind == QLatin1String("file")     ? S_IFREG
                        : kind == QLatin1String("folder") ? S_IFDIR
                                                          : S_IFLNK;
    QCOMPARE(typeOf(target, false), type);
    if (kind == QLatin1String("file"))
        QCOMPARE(readAll(target), QByteArray("there before"));
    if (kind == QLatin1String("link-file"))
        QCOMPARE(readAll(other), QByteArray("there before"));
    if (kind == QLatin1String("link-nothing"))
        QVERIFY(!QFileInfo::exists(other));
    if (type == S_IFLNK)
        QCOMPARE(QFileInfo(target).symLinkTarget(), other);

    // A source over the bound is not copied either, and leaves nothing.
    QCOMPARE(copyFileChecked(source, tmp.filePath(QStringLiteral("fresh")), 5, &why),
             E_WRITE_RESULT::NotWritten);
    QVERIFY2(why.contains(source), qPrintable(why));
    QVERIFY(!QFileInfo::exists(tmp.filePath(QStringLiteral("fresh"))));
}

// A copy whose sync fails says what became of it as the writer does: before
// the rename nothing is left at the new name; after it the whole copy is
// there, its folder not synced.
void TestCheckedWrite::copyWithFailedSync_data()
{
    QTest::addColumn<int>("failing"); // E_WRITE_STEP
    QTest::newRow("file sync") << int(E_WRITE_STEP::FileSynced);
    QTest::newRow("folder sync") << int(E_WRITE_STEP::FolderSynced);
}

void TestCheckedWrite::copyWithFailedSync()
{
    QFETCH(int, failing);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString source = tmp.filePath(QStringLiteral("source"));
    const QString target = tmp.filePath(QStringLiteral("target"));
    QVERIFY(putFile(source, "copied bytes"));
    setWriteProbeForTests([failing](E_WRITE_STEP step, const QString &) {
        return int(step) == failing ? systemText(EIO) : QString();
    });
    LogCapture log;
    QString why;
    const E_WRITE_RESULT result = copyFileChecked(source, target, 100, &why);
    setWriteProbeForTests(nullptr);
    const bool beforeRename = failing == int(E_WRITE_STEP::FileSynced);
    QCOMPARE(result, beforeRename ? E_WRITE_RESULT::NotWritten : E_WRITE_RESULT::InPlaceNotSynced);
    // The writer's own warning, with the system's reason.
    QCOMPARE(log.warnings().size(), 1);
    QVERIFY2(log.warnings().first().contains(systemText(EIO)), qPrintable(log.warnings().first()));
    if (beforeRename) {
        QVERIFY2(why.contains(source) && why.contains(target), qPrintable(why));
        QCOMPARE(entries(tmp.path()), QStringList{QStringLiteral("source")});
    } else {
        QVERIFY2(log.warnings().first().contains("is in place"),
                 qPrintable(log.warnings().first()));
        QCOMPARE(readAll(target), QByteArray("copied bytes"));
        QCOMPARE(entries(tmp.path()),
                 (QStringList{QStringLiteral("source"), QStringLiteral("target")}));
    }
}

HEX_TEST_MAIN_CORE(TestCheckedWrite)
#include "tst_checkedwrite.moc"
