// The one write path of the program: every byte on the disk, or the old file
// left as it was.
#include "core/checkedwrite.h"
#include "hexchild.h"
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
#include <grp.h>
#include <optional>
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

struct stat statOf(const QString &path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        info.st_mode = 0;
    return info;
}

// The one entry of folder that is not one of names (the file a write is
// filling), or "" when there is none or more than one.
QString onlyOtherEntry(const QString &folder, const QStringList &names)
{
    QStringList others = entries(folder);
    for (const QString &name : names)
        others.removeAll(name);
    return others.size() == 1 ? folder + QLatin1Char('/') + others.first() : QString();
}

// Sets the umask while it lives.
class UmaskGuard
{
public:
    explicit UmaskGuard(mode_t mask) : saved(::umask(mask)) {}
    ~UmaskGuard() { ::umask(saved); }
    UmaskGuard(const UmaskGuard &) = delete;
    UmaskGuard &operator=(const UmaskGuard &) = delete;

private:
    mode_t saved;
};

// The other user of a case run as root, who has the file, and the writer,
// a third one, who gives root up in a child.
constexpr uid_t kOwner = 4321;
constexpr gid_t kGroup = 4322;
constexpr uid_t kWriter = 4400;
constexpr gid_t kWriterGroup = 4401;
// The child's status where it cannot become the writer.
constexpr int kNoWriter = 10;

// In a child: becomes the writer, a member of the file's group when member
// is set, or ends with kNoWriter.
void becomeWriter(bool member)
{
    const gid_t groups[] = {member ? kGroup : kWriterGroup};
    if (::setgroups(1, groups) != 0 || ::setgid(kWriterGroup) != 0 || ::setuid(kWriter) != 0)
        ::_exit(kNoWriter);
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
    void existingFile_data();
    void existingFile();
    void failedWriteKeepsMode();
    void givenAwayFileKeepsOwner();
    void temporaryNeverWider_data();
    void temporaryNeverWider();
    void otherUsersFile_data();
    void otherUsersFile();
    void takenBackFile_data();
    void takenBackFile();
    void longNames_data();
    void longNames();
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

// A write reaches the disk in this order: its own file made (before any
// byte), the new bytes synced, the file renamed into place (the naming step
// right before), the folder synced; a power cut between two steps leaves
// the old file or the whole new one.
void TestCheckedWrite::stepsInOrder_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("throughLink");
    QTest::addColumn<bool>("neverReplacing");
    QTest::newRow("new file") << false << false << false;
    QTest::newRow("existing file") << true << false << false;
    QTest::newRow("through a link") << true << true << false;
    QTest::newRow("new file, never replacing") << false << false << true;
}

void TestCheckedWrite::stepsInOrder()
{
    QFETCH(bool, existing);
    QFETCH(bool, throughLink);
    QFETCH(bool, neverReplacing);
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
        const char *name = step == E_WRITE_STEP::Created      ? "created"
                           : step == E_WRITE_STEP::FileSynced ? "file synced"
                           : step == E_WRITE_STEP::Renaming   ? "naming"
                           : step == E_WRITE_STEP::Replaced   ? "renamed"
                                                              : "folder synced";
        steps << QStringLiteral("%1 %2").arg(QLatin1String(name), at);
        return QString();
    });
    const bool written = (neverReplacing ? writeNewFileChecked(path, "new")
                                         : writeFileChecked(path, "new")) == E_WRITE_RESULT::Done;
    setWriteProbeForTests(nullptr);
    QVERIFY(written);
    QCOMPARE(steps, (QStringList{"created " + file, "file synced " + file, "naming " + file,
                                 "renamed " + file, "folder synced " + folder}));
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
// mode. A file its user may not write (through a link, its target) is not
// replaced, though its folder would let the rename through: the write is
// refused with the system's reason and the file stays as it was, the same
// file, with nothing beside it. Root may write it, as it may open it for
// writing; the rows of the owner's rights run without root's override.
void TestCheckedWrite::existingFile_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("ownerRightsOnly");
    QTest::addColumn<bool>("throughLink");
    QTest::addColumn<bool>("written");

    QTest::newRow("0600") << 0600 << false << false << true;
    QTest::newRow("0640") << 0640 << false << false << true;
    QTest::newRow("0604") << 0604 << false << false << true;
    QTest::newRow("0644, the owner's rights") << 0644 << true << false << true;
    QTest::newRow("0444, the owner's rights") << 0444 << true << false << false;
    QTest::newRow("0400, the owner's rights") << 0400 << true << false << false;
    QTest::newRow("0444 through a link, the owner's rights") << 0444 << true << true << false;
    QTest::newRow("0444, root's rights") << 0444 << false << false << true;
}

void TestCheckedWrite::existingFile()
{
    QFETCH(int, mode);
    QFETCH(bool, ownerRightsOnly);
    QFETCH(bool, throughLink);
    QFETCH(bool, written);
    if (!ownerRightsOnly && (mode & 0200) == 0 && ::geteuid() != 0)
        QSKIP("only root may write a file whose mode keeps its owner from writing");

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QFileDevice::Permissions asked = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const QString fresh = tmp.filePath(QStringLiteral("new.txt"));
    QCOMPARE(writeFileChecked(fresh, "new", asked), E_WRITE_RESULT::Done);
    QCOMPARE(modeOf(fresh), 0644);
    QVERIFY(QFile::remove(fresh));

    const QString path = tmp.filePath(QStringLiteral("f.txt"));
    QString named = path;
    QStringList names{QStringLiteral("f.txt")};
    if (throughLink) {
        named = tmp.filePath(QStringLiteral("link.txt"));
        QVERIFY(QFile::link(path, named));
        names << QStringLiteral("link.txt");
    }
    QVERIFY(putFile(path, "old"));
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
    const ino_t inode = statOf(path).st_ino;

    LogCapture log;
    QString reason;
    E_WRITE_RESULT first = E_WRITE_RESULT::NotWritten;
    E_WRITE_RESULT second = E_WRITE_RESULT::NotWritten;
    {
        std::optional<HexOwnerRightsOnly> rights;
        if (ownerRightsOnly) {
            rights.emplace();
            HEX_SKIP_UNLESS_ACTIVE(*rights);
        }
        first = writeFileChecked(named, "new", asked, nullptr, &reason);
        if (first == E_WRITE_RESULT::Done)
            second = writeFileChecked(named, "newer");
    }
    QStringList left = entries(tmp.path());
    left.sort();
    QCOMPARE(left, names);
    QCOMPARE(modeOf(path), mode);
    if (throughLink)
        QCOMPARE(typeOf(named, false), mode_t(S_IFLNK));
    if (written) {
        QCOMPARE(first, E_WRITE_RESULT::Done);
        QCOMPARE(second, E_WRITE_RESULT::Done);
        QCOMPARE(readAll(path), QByteArray("newer"));
        QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warnings().join('\n')));
        return;
    }
    QCOMPARE(first, E_WRITE_RESULT::NotWritten);
    QCOMPARE(reason, systemText(EACCES));
    QCOMPARE(log.warnings().size(), 1);
    const QString warning = log.warnings().first();
    QVERIFY2(warning.contains(named) && warning.contains(systemText(EACCES)), qPrintable(warning));
    QCOMPARE(readAll(path), QByteArray("old"));
    QCOMPARE(statOf(path).st_ino, inode);
}

// A failed write leaves the old file's mode too.
void TestCheckedWrite::failedWriteKeepsMode()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString path = tmp.filePath(QStringLiteral("f.txt"));
    QVERIFY(putFile(path, "newer"));
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    E_WRITE_RESULT result = E_WRITE_RESULT::Done;
    QVERIFY(hexWithFileSizeLimit(
        1, [&] { result = writeFileChecked(path, "longer content", QFileDevice::ReadOwner); }));
    QCOMPARE(result, E_WRITE_RESULT::NotWritten);
    QCOMPARE(modeOf(path), 0600);
    QCOMPARE(readAll(path), QByteArray("newer"));
    QCOMPARE(entries(tmp.path()), QStringList{QStringLiteral("f.txt")});
}

// Where the writer may give files away (as root), an existing file keeps its
// owner and group.
void TestCheckedWrite::givenAwayFileKeepsOwner()
{
    if (::geteuid() != 0)
        QSKIP("only root may give a file away");
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString path = tmp.filePath(QStringLiteral("f.txt"));
    QVERIFY(putFile(path, "old"));
    const QByteArray native = QFile::encodeName(path);
    QCOMPARE(::chmod(native.constData(), 0600), 0);
    QCOMPARE(::chown(native.constData(), 4321, 4322), 0);
    QCOMPARE(writeFileChecked(path, "given away"), E_WRITE_RESULT::Done);
    const struct stat info = statOf(path);
    QCOMPARE(int(info.st_uid), 4321);
    QCOMPARE(int(info.st_gid), 4322);
    QCOMPARE(int(info.st_mode & 07777), 0600);
    QCOMPARE(readAll(path), QByteArray("given away"));
}

// The write's own file never has more rights than the file it becomes:
// beside an existing file it has that file's mode, owner and group before
// its first byte, and a new file's has no more than the new file's mode
// from the start. The write's first step comes before any byte is there.
void TestCheckedWrite::temporaryNeverWider_data()
{
    QTest::addColumn<int>("oldMode"); // -1: no file there
    QTest::addColumn<int>("asked");   // -1: no mode asked
    QTest::addColumn<bool>("givenAway");
    QTest::addColumn<int>("finalMode");

    QTest::newRow("existing 0600") << 0600 << -1 << false << 0600;
    QTest::newRow("existing 0600, 0644 asked") << 0600 << 0644 << false << 0600;
    QTest::newRow("existing 0640") << 0640 << -1 << false << 0640;
    QTest::newRow("existing 0600 of another owner and group") << 0600 << -1 << true << 0600;
    QTest::newRow("new file, 0600 asked") << -1 << 0600 << false << 0600;
    QTest::newRow("new file, 0400 asked") << -1 << 0400 << false << 0400;
    QTest::newRow("new file, 0640 asked") << -1 << 0640 << false << 0640;
    QTest::newRow("new file, no mode asked") << -1 << -1 << false << 0644;
}

void TestCheckedWrite::temporaryNeverWider()
{
    QFETCH(int, oldMode);
    QFETCH(int, asked);
    QFETCH(bool, givenAway);
    QFETCH(int, finalMode);
    if (givenAway && ::geteuid() != 0)
        QSKIP("only root may give a file away");

    const UmaskGuard mask(022);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString folder = QFileInfo(tmp.path()).canonicalFilePath();
    const QString path = folder + QStringLiteral("/f.txt");
    const QByteArray native = QFile::encodeName(path);
    uid_t owner = ::geteuid();
    gid_t group = ::getegid();
    if (oldMode >= 0) {
        QVERIFY(putFile(path, "old"));
        QCOMPARE(::chmod(native.constData(), mode_t(oldMode)), 0);
        if (givenAway) {
            owner = 4321;
            group = 4322;
            QCOMPARE(::chown(native.constData(), owner, group), 0);
        }
    }
    std::optional<QFileDevice::Permissions> permissions;
    if (asked >= 0) {
        const QFileDevice::Permissions bits[] = {
            QFileDevice::ExeOther, QFileDevice::WriteOther, QFileDevice::ReadOther,
            QFileDevice::ExeGroup, QFileDevice::WriteGroup, QFileDevice::ReadGroup,
            QFileDevice::ExeOwner, QFileDevice::WriteOwner, QFileDevice::ReadOwner};
        permissions = QFileDevice::Permissions();
        for (int bit = 0; bit < 9; ++bit) {
            if (asked & (1 << bit))
                *permissions |= bits[bit];
        }
    }

    // What the write's own file is at each step until it takes the name.
    struct ST_SEEN
    {
        bool found;
        qint64 size;
        int mode;
        uid_t uid;
        gid_t gid;
    };
    QList<ST_SEEN> seen;
    setWriteProbeForTests([&](E_WRITE_STEP step, const QString &) {
        if (step == E_WRITE_STEP::Replaced || step == E_WRITE_STEP::FolderSynced)
            return QString();
        const QString own = onlyOtherEntry(folder, {QStringLiteral("f.txt")});
        const struct stat info = statOf(own);
        seen << ST_SEEN{!own.isEmpty() && S_ISREG(info.st_mode), qint64(info.st_size),
                        int(info.st_mode & 07777), info.st_uid, info.st_gid};
        return QString();
    });
    const E_WRITE_RESULT result = writeFileChecked(path, "new content", permissions);
    setWriteProbeForTests(nullptr);
    QCOMPARE(result, E_WRITE_RESULT::Done);
    QVERIFY(!seen.isEmpty());
    for (const ST_SEEN &at : seen) {
        QVERIFY(at.found);
        QVERIFY2((at.mode & ~finalMode) == 0, qPrintable(QString::number(at.mode, 8)));
    }
    QCOMPARE(seen.first().size, qint64(0));
    if (oldMode >= 0) {
        QCOMPARE(seen.first().mode, oldMode);
        QCOMPARE(seen.first().uid, owner);
        QCOMPARE(seen.first().gid, group);
    }
    QCOMPARE(modeOf(path), finalMode);
    QCOMPARE(statOf(path).st_uid, owner);
    QCOMPARE(statOf(path).st_gid, group);
    QCOMPARE(readAll(path), QByteArray("new content"));
    QCOMPARE(entries(folder), QStringList{QStringLiteral("f.txt")});
}

// A file of another user, saved by a writer that is not root (a child that
// gives root up): a member of the file's group who may write it through the
// group keeps the file's group and mode; one the writer may not write is
// refused and stays; one anybody may write, saved by a writer outside its
// group, is saved with the writer's own group.
void TestCheckedWrite::otherUsersFile_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("member");
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("fileGroup"); // else the writer's own

    QTest::newRow("0664, a member of its group") << 0664 << true << true << true;
    QTest::newRow("0660, a member of its group") << 0660 << true << true << true;
    QTest::newRow("0664, not a member of its group") << 0664 << false << false << true;
    QTest::newRow("0644, a member of its group") << 0644 << true << false << true;
    QTest::newRow("0666, not a member of its group") << 0666 << false << true << false;
}

void TestCheckedWrite::otherUsersFile()
{
    QFETCH(int, mode);
    QFETCH(bool, member);
    QFETCH(bool, written);
    QFETCH(bool, fileGroup);
    if (::geteuid() != 0)
        QSKIP("needs root, to make a file of another user and to write as a third one");

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QCOMPARE(::chmod(QFile::encodeName(tmp.path()).constData(), 0777), 0);
    const QString path = tmp.filePath(QStringLiteral("f.txt"));
    const QByteArray native = QFile::encodeName(path);
    QVERIFY(putFile(path, "old"));
    QCOMPARE(::chown(native.constData(), kOwner, kGroup), 0);
    QCOMPARE(::chmod(native.constData(), mode_t(mode)), 0);
    const ino_t inode = statOf(path).st_ino;
    const QByteArray folder = QFile::encodeName(tmp.path());

    constexpr int kUnreachable = 11;
    constexpr int kRefused = 20;
    const int status = hexInChild([&] {
        becomeWriter(member);
        if (::access(folder.constData(), W_OK | X_OK) != 0)
            ::_exit(kUnreachable);
        QString why;
        QString reason;
        const E_WRITE_RESULT result = writeFileChecked(path, "saved", std::nullopt, &why, &reason);
        if (result == E_WRITE_RESULT::Done)
            ::_exit(0);
        ::_exit(result == E_WRITE_RESULT::NotWritten && reason == systemText(EACCES) ? kRefused
                                                                                     : 21);
    });
    if (status == kUnreachable)
        QSKIP("the test's folder cannot be reached by another user");
    QCOMPARE(status, written ? 0 : kRefused);
    const struct stat info = statOf(path);
    QCOMPARE(int(info.st_mode & 07777), mode);
    QCOMPARE(info.st_gid, written && !fileGroup ? kWriterGroup : kGroup);
    if (written) {
        QCOMPARE(info.st_uid, kWriter);
        QCOMPARE(readAll(path), QByteArray("saved"));
    } else {
        QCOMPARE(info.st_uid, kOwner);
        QCOMPARE(info.st_ino, inode);
        QCOMPARE(readAll(path), QByteArray("old"));
    }
    QCOMPARE(entries(tmp.path()), QStringList{QStringLiteral("f.txt")});
}

// The start's take-back of a file that another user left, by a writer that
// is not root (a child that gives root up): the entry itself becomes the
// writer's, with the old permission bits and the owner's read and write
// bits, and the old group where the writer is a member of it; its own file
// has them before its first byte. Anything but a regular file of one name
// of another user's is refused and stays as it is.
void TestCheckedWrite::takenBackFile_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("mode"); // of the file at the name
    QTest::addColumn<bool>("member");
    QTest::addColumn<int>("finalMode"); // -1: refused
    QTest::addColumn<QString>("reason");

    QTest::newRow("0444") << "file" << 0444 << false << 0644 << QString();
    QTest::newRow("0640, a member of its group") << "file" << 0640 << true << 0640 << QString();
    QTest::newRow("04755: no set-id bits") << "file" << 04755 << false << 0755 << QString();
    // The owner's read bit too: the writer reads what it took back.
    QTest::newRow("0044") << "file" << 0044 << false << 0644 << QString();
    QTest::newRow("0064") << "file" << 0064 << false << 0664 << QString();
    QTest::newRow("0204") << "file" << 0204 << false << 0604 << QString();
    QTest::newRow("a link to another user's file")
        << "link" << 0444 << false << -1 << QStringLiteral("it is a link");
    QTest::newRow("a second name of another user's file")
        << "hard link" << 0444 << false << -1 << QStringLiteral("it has more than one name");
    QTest::newRow("the writer's own file")
        << "own" << 0444 << false << -1 << QStringLiteral("it is this user's own");
    QTest::newRow("a folder") << "folder" << 0755 << false << -1
                              << QStringLiteral("it is not a regular file");
    QTest::newRow("nothing there") << "missing" << 0 << false << -1 << systemText(ENOENT);
}

void TestCheckedWrite::takenBackFile()
{
    QFETCH(QString, setup);
    QFETCH(int, mode);
    QFETCH(bool, member);
    QFETCH(int, finalMode);
    QFETCH(QString, reason);
    if (::geteuid() != 0)
        QSKIP("needs root, to make a file of another user and to write as a third one");

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString folder = QFileInfo(tmp.path()).canonicalFilePath();
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    const QString path = folder + QStringLiteral("/f.txt");
    const QString other = folder + QStringLiteral("/other.txt");
    const QByteArray native = QFile::encodeName(path);
    const auto plant = [&](const QString &at, uid_t uid) {
        return putFile(at, "old") && ::chown(QFile::encodeName(at).constData(), uid, kGroup) == 0 &&
               ::chmod(QFile::encodeName(at).constData(), mode_t(mode)) == 0;
    };
    if (setup == "file" || setup == "own") {
        QVERIFY(plant(path, setup == "own" ? kWriter : kOwner));
    } else if (setup == "link") {
        QVERIFY(plant(other, kOwner));
        QVERIFY(QFile::link(other, path));
    } else if (setup == "hard link") {
        QVERIFY(plant(other, kOwner));
        QCOMPARE(::link(QFile::encodeName(other).constData(), native.constData()), 0);
    } else if (setup == "folder") {
        QVERIFY(QDir().mkpath(path));
        QCOMPARE(::chown(native.constData(), kOwner, kGroup), 0);
    }
    const QStringList before = entries(folder);
    const struct stat old = statOf(path);

    // The kWriter's result, its reason, and its own file at its first step.
    struct ST_SEEN
    {
        int result = -1;
        bool found = false;
        qint64 size = -1;
        int mode = -1;
        uid_t uid = 0;
        gid_t gid = 0;
    };
    constexpr int kUnreachable = 11;
    HexChild child([&](const HexChild &self) {
        becomeWriter(member);
        if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
            ::_exit(kUnreachable);
        ST_SEEN seen;
        setWriteProbeForTests([&](E_WRITE_STEP step, const QString &) {
            if (step != E_WRITE_STEP::Created)
                return QString();
            const QString own = onlyOtherEntry(folder, before);
            const struct stat info = statOf(own);
            seen.found = !own.isEmpty() && S_ISREG(info.st_mode);
            seen.size = qint64(info.st_size);
            seen.mode = int(info.st_mode & 07777);
            seen.uid = info.st_uid;
            seen.gid = info.st_gid;
            return QString();
        });
        QString why;
        QString bare;
        seen.result = int(writeTakenBackFileChecked(path, "taken back", &why, &bare));
        self.send(QByteArray(reinterpret_cast<const char *>(&seen), sizeof seen) + bare.toUtf8());
        ::_exit(0);
    });
    const QByteArray said = child.receiveAll();
    const int status = child.wait();
    if (status == kUnreachable)
        QSKIP("the test's folder cannot be reached by another user");
    QCOMPARE(status, 0);
    QVERIFY(said.size() >= int(sizeof(ST_SEEN)));
    ST_SEEN seen;
    std::memcpy(&seen, said.constData(), sizeof seen);
    const QString bare = QString::fromUtf8(said.mid(int(sizeof seen)));

    QCOMPARE(entries(folder), before);
    if (finalMode < 0) {
        QCOMPARE(seen.result, int(E_WRITE_RESULT::NotWritten));
        QCOMPARE(bare, reason);
        QVERIFY(!seen.found);
        const struct stat after = statOf(path);
        QCOMPARE(after.st_ino, old.st_ino);
        QCOMPARE(after.st_uid, old.st_uid);
        QCOMPARE(after.st_mode, old.st_mode);
        if (setup == "link")
            QCOMPARE(QFileInfo(path).symLinkTarget(), other);
        if (QFileInfo(other).exists())
            QCOMPARE(readAll(other), QByteArray("old"));
        if (setup == "own")
            QCOMPARE(readAll(path), QByteArray("old"));
        return;
    }
    QCOMPARE(seen.result, int(E_WRITE_RESULT::Done));
    const gid_t finalGroup = member ? kGroup : kWriterGroup;
    QVERIFY(seen.found);
    QCOMPARE(seen.size, qint64(0));
    QCOMPARE(seen.mode, finalMode);
    QCOMPARE(seen.uid, kWriter);
    QCOMPARE(seen.gid, finalGroup);
    const struct stat after = statOf(path);
    QVERIFY(after.st_ino != old.st_ino);
    QCOMPARE(int(after.st_mode & 07777), finalMode);
    QCOMPARE(after.st_uid, kWriter);
    QCOMPARE(after.st_gid, finalGroup);
    QCOMPARE(readAll(path), QByteArray("taken back"));
}

// A name the file system takes is written, however long: where the mark
// would make the name of the write's own file too long, that file carries
// the name's first whole characters. A longer name is refused with the
// system's reason.
void TestCheckedWrite::longNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("written");

    const QString clef = QString::fromUcs4(U"\U0001D11E"); // four bytes
    QTest::newRow("232 bytes") << QString(232, QLatin1Char('a')) << true;
    QTest::newRow("233 bytes") << QString(233, QLatin1Char('b')) << true;
    QTest::newRow("248 bytes") << QString(248, QLatin1Char('c')) << true;
    QTest::newRow("255 bytes") << QString(255, QLatin1Char('d')) << true;
    QTest::newRow("233 bytes, two-byte characters")
        << QStringLiteral("a") + QString(116, QChar(0xE9)) << true;
    QTest::newRow("248 bytes, three-byte characters")
        << QStringLiteral("ab") + QString(82, QChar(0x65E5)) << true;
    QTest::newRow("255 bytes, three-byte characters") << QString(85, QChar(0x65E5)) << true;
    QTest::newRow("255 bytes, four-byte characters")
        << QStringLiteral("abc") + clef.repeated(63) << true;
    QTest::newRow("256 bytes") << QString(256, QLatin1Char('e')) << false;
    QTest::newRow("256 bytes, two-byte characters") << QString(128, QChar(0xE9)) << false;
}

void TestCheckedWrite::longNames()
{
    QFETCH(QString, name);
    QFETCH(bool, written);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString folder = QFileInfo(tmp.path()).canonicalFilePath();
    if (::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX) != 255)
        QSKIP("the test's folder does not take names of 255 bytes");
    if (QFile::encodeName(name) != name.toUtf8())
        QSKIP("file names are not UTF-8 here");
    const QString path = folder + QLatin1Char('/') + name;

    // The first whole characters that leave room for the 23 bytes of the
    // mark in 255.
    QString stem;
    for (const uint c : name.toUcs4()) {
        const QString next = stem + QString::fromUcs4(&c, 1);
        if (name.toUtf8().size() > 232 && next.toUtf8().size() > 232)
            break;
        stem = next;
    }
    QStringList own;
    setWriteProbeForTests([&](E_WRITE_STEP step, const QString &) {
        if (step != E_WRITE_STEP::Replaced && step != E_WRITE_STEP::FolderSynced)
            own << QFileInfo(onlyOtherEntry(folder, {name})).fileName();
        return QString();
    });
    const auto restore = qScopeGuard([] { setWriteProbeForTests(nullptr); });

    LogCapture log;
    QString reason;
    QString why;
    const E_WRITE_RESULT created = writeNewFileChecked(path, "first", &why);
    if (!written) {
        QCOMPARE(created, E_WRITE_RESULT::NotWritten);
        QVERIFY2(why.contains(systemText(ENAMETOOLONG)), qPrintable(why));
        QCOMPARE(writeFileChecked(path, "second", std::nullopt, nullptr, &reason),
                 E_WRITE_RESULT::NotWritten);
        QCOMPARE(reason, systemText(ENAMETOOLONG));
        QCOMPARE(entries(folder), QStringList());
        return;
    }
    QCOMPARE(created, E_WRITE_RESULT::Done);
    QCOMPARE(readAll(path), QByteArray("first"));
    QCOMPARE(writeFileChecked(path, "second"), E_WRITE_RESULT::Done);
    QCOMPARE(readAll(path), QByteArray("second"));
    QCOMPARE(entries(folder), QStringList{name});
    QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warnings().join('\n')));
    QVERIFY(!own.isEmpty());
    for (const QString &temporary : own) {
        QVERIFY2(temporary.startsWith(stem + QStringLiteral(".~")), qPrintable(temporary));
        QCOMPARE(QFile::encodeName(temporary).size(), stem.toUtf8().size() + 23);
    }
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
