// The data folder after a run as root (sudo with the user's environment):
// the program's files that run left are the user's again after the start
// of the lock holder, what cannot be taken back is listed, and nothing else
// is touched. Run as root; the user is the unprivileged one, in a child.
#include "core/checkedwrite.h"
#include "core/datafolderowner.h"
#include "core/filebounds.h"
#include "hexchild.h"
#include "hexfilelimit.h"
#include "hexfiles.h"
#include "hexotheruser.h"
#include "hextest.h"
#include "logcapture.h"

#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray local(const QString &path)
{
    return QFile::encodeName(path);
}

struct stat statOf(const QString &path)
{
    struct stat info = {};
    if (::lstat(local(path).constData(), &info) != 0)
        info.st_mode = 0;
    return info;
}

QString systemText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The program's files as the start names them to the take-back.
const QStringList kNames = {"config.ini",
                            "project_autosave.taloryn",
                            "sequence_autosave.txt",
                            "unsaved_work.txt",
                            "clean_exit.txt",
                            "project_autosave.recovered.taloryn",
                            "project_autosave.recovered-2.taloryn",
                            "sequence_autosave.recovered-100.txt"};

// What a start as the unprivileged user found and logged.
struct ST_START
{
    int status = -1; // the child's
    QStringList files;
    QStringList folders;
    QStringList unwritten; // "path: reason"
    QStringList infos;
    QStringList warnings;
};

QDataStream &operator<<(QDataStream &out, const ST_START &start)
{
    return out << start.status << start.files << start.folders << start.unwritten << start.infos
               << start.warnings;
}

QDataStream &operator>>(QDataStream &in, ST_START &start)
{
    return in >> start.status >> start.files >> start.folders >> start.unwritten >> start.infos >>
           start.warnings;
}

// No limit on the size of the files a start writes.
constexpr rlim_t kNoLimit = RLIM_INFINITY;

// The take-back of a start as the unprivileged user on data, under a limit
// on the size of the files it writes.
ST_START startAsUser(const QString &data, bool takeBack, rlim_t fileSizeLimit = kNoLimit)
{
    HexChild child([&](const HexChild &self) {
        hexBecomeUser(kHexNobody, kHexNoGroup);
        LogCapture log;
        ST_FOREIGN_ENTRIES foreign;
        const auto takeBackNow = [&] { foreign = takeBackDataFolder(data, kNames, takeBack); };
        if (fileSizeLimit == kNoLimit)
            takeBackNow();
        else if (!hexWithFileSizeLimit(fileSizeLimit, takeBackNow))
            ::_exit(4);
        ST_START start;
        start.status = 0;
        start.files = foreign.files;
        start.folders = foreign.folders;
        for (const ST_UNWRITTEN_FILE &file : foreign.unwritten)
            start.unwritten << file.path + ": " + file.reason;
        start.infos = log.messages(QtInfoMsg);
        start.warnings = log.warnings();
        QByteArray said;
        QDataStream out(&said, QIODevice::WriteOnly);
        out << start;
        self.send(said);
        ::_exit(0);
    });
    ST_START start;
    const QByteArray said = child.receiveAll();
    const int status = child.wait();
    QDataStream in(said);
    in >> start;
    start.status = status;
    return start;
}

// A checked write of the unprivileged user's: the writer's result, or -1.
int writeAsUser(const QString &path, const QByteArray &bytes)
{
    return hexInChild([&] {
        hexBecomeUser(kHexNobody, kHexNoGroup);
        ::_exit(int(writeFileChecked(path, bytes)));
    });
}

// The give-back command for folder that a start as uid gives, and the
// status of the child that became uid.
QString giveBackCommandAs(uid_t uid, const QString &folder, int &status)
{
    HexChild child([&](const HexChild &self) {
        hexBecomeUser(uid, kHexNoGroup);
        self.send(giveBackCommand(folder).toUtf8());
        ::_exit(0);
    });
    const QString command = QString::fromUtf8(child.receiveAll());
    status = child.wait();
    return command;
}

#define SKIP_UNLESS_STARTED_AS_USER(start)                                                         \
    do {                                                                                           \
        if ((start).status == kHexNoUser)                                                          \
            QSKIP("cannot be tested here: a child cannot become the unprivileged user");           \
        QCOMPARE((start).status, 0);                                                               \
    } while (false)

// A data folder of the user's (nobody's) that the user reaches, in tmp.
QString usersDataFolder(const QTemporaryDir &tmp)
{
    const QString data = tmp.filePath("data");
    if (::chmod(local(tmp.path()).constData(), 0755) != 0 || !QDir().mkpath(data) ||
        ::chown(local(data).constData(), kHexNobody, kHexNoGroup) != 0 || !hexNobodyReaches(data))
        return QString();
    return data;
}

// A file of root's (the test's) with that mode.
bool putRootsFile(const QString &path, const QByteArray &bytes, mode_t mode)
{
    return putFile(path, bytes) && ::chmod(local(path).constData(), mode) == 0;
}

// Everything in a folder, hidden entries included.
QStringList entriesOf(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// What a file is, to show it untouched.
struct ST_FILE
{
    ino_t inode;
    uid_t owner;
    int mode;
    QByteArray bytes;
    bool operator==(const ST_FILE &other) const
    {
        return inode == other.inode && owner == other.owner && mode == other.mode &&
               bytes == other.bytes;
    }
};

ST_FILE fileAt(const QString &path)
{
    const struct stat info = statOf(path);
    return {info.st_ino, info.st_uid, int(info.st_mode & 07777), readAll(path)};
}

QDataStream &operator<<(QDataStream &out, const ST_FILE &file)
{
    return out << quint64(file.inode) << quint32(file.owner) << file.mode << file.bytes;
}

QDataStream &operator>>(QDataStream &in, ST_FILE &file)
{
    quint64 inode = 0;
    quint32 owner = 0;
    in >> inode >> owner >> file.mode >> file.bytes;
    file.inode = ino_t(inode);
    file.owner = uid_t(owner);
    return in;
}

char *toString(const ST_FILE &file)
{
    return QTest::toString(QStringLiteral("inode %1, owner %2, mode %3, %4 bytes")
                               .arg(file.inode)
                               .arg(file.owner)
                               .arg(file.mode, 4, 8, QLatin1Char('0'))
                               .arg(file.bytes.size()));
}

} // namespace

class TestDataFolderOwner : public QObject
{
    Q_OBJECT

    // Each case's temporary folder, and the user's data folder in it.
    std::unique_ptr<QTemporaryDir> tmp;
    QString data;

private slots:
    void init()
    {
        if (::geteuid() != 0)
            QSKIP("cannot be tested here: needs root, to leave files of another user's");
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
        data = usersDataFolder(*tmp);
        if (data.isEmpty())
            QSKIP("cannot be tested here: the unprivileged user cannot reach the temporary "
                  "folder");
    }
    void cleanup() { tmp.reset(); }

    // Root's files in the user's folder, each of the program's names: the
    // start of the lock holder makes each the user's, with the same bytes
    // and the old mode with the owner's read and write bits, logged once a
    // file, and
    // the next write of the user's takes its change. Before, that write was
    // refused ("Permission denied") at every run.
    void rootsFilesTakenBack_data()
    {
        QTest::addColumn<int>("oldMode");
        QTest::addColumn<bool>("usersGroup"); // the file's group that of the user
        QTest::addColumn<int>("newMode");
        QTest::newRow("0644, root's umask") << 0644 << false << 0644;
        QTest::newRow("0444") << 0444 << false << 0644;
        QTest::newRow("0404") << 0404 << false << 0604;
        QTest::newRow("0440 of the user's group: its group kept") << 0440 << true << 0640;
        // The owner's read bit too: the user reads what it takes back.
        QTest::newRow("0044") << 0044 << false << 0644;
        QTest::newRow("0064") << 0064 << false << 0664;
        QTest::newRow("0204") << 0204 << false << 0604;
    }
    void rootsFilesTakenBack()
    {
        QFETCH(int, oldMode);
        QFETCH(bool, usersGroup);
        QFETCH(int, newMode);
        QMap<QString, ST_FILE> before;
        for (const QString &name : kNames) {
            const QString path = data + "/" + name;
            QVERIFY(putRootsFile(path, "root's " + name.toUtf8() + "\n", mode_t(oldMode)));
            if (usersGroup)
                QCOMPARE(::chown(local(path).constData(), 0, kHexNoGroup), 0);
            before.insert(name, fileAt(path));
        }

        const ST_START start = startAsUser(data, true);
        SKIP_UNLESS_STARTED_AS_USER(start);
        QVERIFY2(start.files.isEmpty(), qPrintable(start.files.join(", ")));
        QVERIFY(start.folders.isEmpty());
        QVERIFY(start.unwritten.isEmpty());
        QVERIFY2(start.warnings.isEmpty(), qPrintable(start.warnings.join('\n')));
        QCOMPARE(start.infos.size(), kNames.size());
        for (const QString &name : kNames) {
            const QString path = data + "/" + name;
            const struct stat after = statOf(path);
            QVERIFY2(S_ISREG(after.st_mode), qPrintable(name));
            QCOMPARE(after.st_uid, kHexNobody);
            QCOMPARE(after.st_gid, kHexNoGroup);
            QCOMPARE(int(after.st_mode & 07777), newMode);
            QVERIFY(after.st_ino != before.value(name).inode);
            QCOMPARE(readAll(path), before.value(name).bytes);
            const QString logged = QStringLiteral("File '%1', left by root, is nobody's again, "
                                                  "with mode %2")
                                       .arg(path)
                                       .arg(newMode, 4, 8, QLatin1Char('0'));
            QCOMPARE(start.infos.count(logged), 1);
        }
        // Nothing left beside them.
        QStringList names = kNames;
        names.sort();
        QCOMPARE(entriesOf(data), names);
        // The user's writes after the start take their change.
        for (const QString &name : kNames) {
            const QString path = data + "/" + name;
            QCOMPARE(writeAsUser(path, "the user's\n"), int(E_WRITE_RESULT::Done));
            QCOMPARE(readAll(path), QByteArray("the user's\n"));
        }
        // A later start finds nothing to do.
        const ST_START again = startAsUser(data, true);
        QCOMPARE(again.status, 0);
        QVERIFY(again.infos.isEmpty());
        QVERIFY(again.warnings.isEmpty());
    }

    // What is not the program's to take stays as it is, byte for byte; what
    // stays another user's out of the user's reach is listed with why, so
    // that the start can say so.
    void leftAsItIs_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("why"); // in the warning; empty: none logged
        QTest::newRow("root's 0600 config.ini: not read, not taken")
            << "root's 0600" << true << "it may not be read: " + systemText(EACCES);
        QTest::newRow("the user's own read-only config.ini") << "user's 0444" << false << QString();
        QTest::newRow("a link to another user's file elsewhere") << "link" << false << QString();
        QTest::newRow("a second name of another user's file")
            << "hard link" << true << "it has more than one name";
        QTest::newRow("larger than the program reads")
            << "too large" << true << "it is larger than";
        QTest::newRow("another user's file the user may write")
            << "root's 0666" << false << QString();
        QTest::newRow("without the data folder's lock")
            << "no lock" << true << "this start does not hold the data folder's lock";
    }
    void leftAsItIs()
    {
        QFETCH(QString, setup);
        QFETCH(bool, listed);
        QFETCH(QString, why);
        const QString path = data + "/config.ini";
        const QString elsewhere = tmp->filePath("elsewhere.ini");
        QVERIFY(putRootsFile(elsewhere, "kept elsewhere\n", 0644));
        if (setup == "root's 0600") {
            QVERIFY(putRootsFile(path, "root's\n", 0600));
        } else if (setup == "user's 0444") {
            QVERIFY(putRootsFile(path, "pinned\n", 0444));
            QCOMPARE(::chown(local(path).constData(), kHexNobody, kHexNoGroup), 0);
        } else if (setup == "link") {
            QVERIFY(QFile::link(elsewhere, path));
        } else if (setup == "hard link") {
            QCOMPARE(::link(local(elsewhere).constData(), local(path).constData()), 0);
        } else if (setup == "too large") {
            QVERIFY(putRootsFile(path, "", 0644));
            QCOMPARE(::truncate(local(path).constData(), K_PROJECT_MAX_BYTES * 2), 0);
        } else if (setup == "root's 0666") {
            QVERIFY(putRootsFile(path, "root's\n", 0666));
        } else {
            QVERIFY(putRootsFile(path, "root's\n", 0644));
        }
        const ST_FILE before = fileAt(path);
        const ST_FILE target = fileAt(elsewhere);
        const QStringList entries = entriesOf(data);

        const ST_START start = startAsUser(data, setup != "no lock");
        SKIP_UNLESS_STARTED_AS_USER(start);
        QCOMPARE(fileAt(path), before);
        QCOMPARE(fileAt(elsewhere), target);
        QCOMPARE(entriesOf(data), entries);
        if (setup == "link")
            QCOMPARE(QFileInfo(path).symLinkTarget(), elsewhere);
        QCOMPARE(start.files, listed ? QStringList{path} : QStringList());
        QVERIFY(start.folders.isEmpty());
        QVERIFY(start.unwritten.isEmpty());
        QVERIFY(start.infos.isEmpty());
        if (why.isEmpty()) {
            QVERIFY2(start.warnings.isEmpty(), qPrintable(start.warnings.join('\n')));
        } else {
            QCOMPARE(start.warnings.size(), 1);
            const QString warning = start.warnings.first();
            QVERIFY2(warning.startsWith(QStringLiteral("File '%1' belongs to root and may not be "
                                                       "written by nobody; it stays root's: ")
                                            .arg(path)) &&
                         warning.contains(why),
                     qPrintable(warning));
        }
    }

    // The data folder and its folders models, objects and sequence, where
    // another user has them and the user may not write in them, are listed;
    // so are the program's files of another user's in a folder where none
    // can be taken back. The user's own folders, folders the user may
    // write, and links stay unlisted.
    void foreignFolders_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("folders"); // relative to the data folder, "." itself
        QTest::addColumn<QStringList>("files");
        QTest::newRow("a data folder of root's, root's config.ini in it")
            << "root's folder" << QStringList{"."} << QStringList{"config.ini"};
        // The user may write there, but not replace root's file.
        QTest::newRow("a data folder of root's that anybody may write, root's config.ini in it")
            << "sticky root's folder" << QStringList() << QStringList{"config.ini"};
        QTest::newRow("models of root's") << "models" << QStringList{"models"} << QStringList();
        QTest::newRow("objects and sequence of root's")
            << "objects sequence" << QStringList{"objects", "sequence"} << QStringList();
        QTest::newRow("models of root's that anybody may write")
            << "sticky models" << QStringList() << QStringList();
        QTest::newRow("models, a link to a folder of root's")
            << "linked models" << QStringList() << QStringList();
        QTest::newRow("the user's own read-only models")
            << "read-only models" << QStringList() << QStringList();
    }
    void foreignFolders()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, folders);
        QFETCH(QStringList, files);
        const auto folderOf = [this](const QString &name) {
            return name == "." ? data : data + "/" + name;
        };
        if (setup == "root's folder" || setup == "sticky root's folder") {
            QCOMPARE(::chown(local(data).constData(), 0, 0), 0);
            if (setup.startsWith("sticky"))
                QCOMPARE(::chmod(local(data).constData(), 01777), 0);
            QVERIFY(putRootsFile(data + "/config.ini", "root's\n", 0644));
        } else if (setup == "linked models") {
            QVERIFY(QDir().mkpath(tmp->filePath("shared")));
            QVERIFY(QFile::link(tmp->filePath("shared"), data + "/models"));
        } else {
            for (const char *name : {"models", "objects", "sequence"}) {
                if (!setup.contains(name))
                    continue;
                const QString folder = data + "/" + name;
                QVERIFY(QDir().mkpath(folder));
                if (setup.startsWith("sticky"))
                    QCOMPARE(::chmod(local(folder).constData(), 01777), 0);
                if (setup.startsWith("read-only")) {
                    QCOMPARE(::chown(local(folder).constData(), kHexNobody, kHexNoGroup), 0);
                    QCOMPARE(::chmod(local(folder).constData(), 0555), 0);
                }
            }
        }
        const QStringList entries = entriesOf(data);

        const ST_START start = startAsUser(data, true);
        SKIP_UNLESS_STARTED_AS_USER(start);
        QStringList expectedFolders;
        for (const QString &name : folders)
            expectedFolders << folderOf(name);
        QStringList expectedFiles;
        for (const QString &name : files)
            expectedFiles << data + "/" + name;
        QCOMPARE(start.folders, expectedFolders);
        QCOMPARE(start.files, expectedFiles);
        QVERIFY(start.unwritten.isEmpty());
        QCOMPARE(entriesOf(data), entries);
    }

    // Root's file whose new file cannot be written, on a full disk or past
    // a limit on the size of the user's files: listed as unwritten with the
    // system's reason (which no change of owner mends), not as another
    // user's, and left whole, with its owner, nothing left beside it. The
    // next start, with room, takes it back. Before, it was listed as one
    // that only root could give back.
    void unwrittenFiles_data()
    {
        QTest::addColumn<bool>("fullDisk"); // else a file-size limit
        QTest::addColumn<int>("code");
        QTest::newRow("a full disk") << true << ENOSPC;
        QTest::newRow("a file-size limit") << false << EFBIG;
    }
    void unwrittenFiles()
    {
        QFETCH(bool, fullDisk);
        QFETCH(int, code);
        const QString path = data + "/config.ini";
        const QByteArray bytes = QByteArray("root's settings\n").repeated(1024); // 16 KiB
        constexpr rlim_t limit = 4096;

        // All in a child of root's, in a mount namespace of its own, so that
        // the small disk goes with it.
        HexChild child([&](const HexChild &self) {
            QByteArray said;
            QDataStream out(&said, QIODevice::WriteOnly);
            const auto skip = [&](const QString &why) {
                out << why;
                self.send(said);
                ::_exit(0);
            };
            std::unique_ptr<HexSmallDisk> disk;
            if (fullDisk) {
                if (::unshare(CLONE_NEWNS) != 0 ||
                    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                    skip("a mount namespace of the test's own cannot be made: " +
                         systemText(errno));
                disk = std::make_unique<HexSmallDisk>(data, 64 * 1024);
                if (!disk->isMounted())
                    skip(disk->reason());
                if (::chown(local(data).constData(), kHexNobody, kHexNoGroup) != 0 ||
                    ::chmod(local(data).constData(), 0755) != 0)
                    ::_exit(5);
            }
            if (!putRootsFile(path, bytes, 0644) || (disk && !disk->leaveFree(0)))
                ::_exit(6);
            const ST_FILE before = fileAt(path);
            const QStringList entries = entriesOf(data);
            const ST_START start = startAsUser(data, true, fullDisk ? kNoLimit : limit);
            const ST_FILE after = fileAt(path);
            const QStringList entriesAfter = entriesOf(data);
            if (disk && ::unlink(local(disk->path(".filler")).constData()) != 0)
                ::_exit(7);
            const ST_START again = startAsUser(data, true);
            out << QString() << before << entries << start << after << entriesAfter << again
                << fileAt(path);
            self.send(said);
            ::_exit(0);
        });
        const QByteArray said = child.receiveAll();
        QCOMPARE(child.wait(), 0);
        QDataStream in(said);
        QString skipped;
        in >> skipped;
        if (!skipped.isEmpty())
            QSKIP(qPrintable("cannot be tested here: " + skipped));
        ST_FILE before;
        ST_FILE after;
        ST_FILE taken;
        QStringList entries;
        QStringList entriesAfter;
        ST_START start;
        ST_START again;
        in >> before >> entries >> start >> after >> entriesAfter >> again >> taken;
        QCOMPARE(in.status(), QDataStream::Ok);
        SKIP_UNLESS_STARTED_AS_USER(start);

        QCOMPARE(start.unwritten, QStringList{path + ": " + systemText(code)});
        QVERIFY2(start.files.isEmpty(), qPrintable(start.files.join(", ")));
        QVERIFY(start.folders.isEmpty());
        QVERIFY(start.infos.isEmpty());
        QCOMPARE(start.warnings.size(), 1);
        QVERIFY2(start.warnings.first().startsWith("File '" + path + "'") &&
                     start.warnings.first().endsWith(": " + systemText(code)),
                 qPrintable(start.warnings.first()));
        QCOMPARE(before.owner, uid_t(0));
        QCOMPARE(before.bytes, bytes);
        QCOMPARE(after, before);
        QCOMPARE(entriesAfter, entries);

        QCOMPARE(again.status, 0);
        QVERIFY(again.files.isEmpty());
        QVERIFY(again.unwritten.isEmpty());
        QCOMPARE(again.infos.size(), 1);
        QCOMPARE(taken.owner, kHexNobody);
        QCOMPARE(taken.bytes, bytes);
    }

    // The command the start gives, run as root, gives the user back every
    // file and folder listed, also where the data folder is a link to a
    // folder (chown changes a link named to it, not its folder), and never
    // follows a link inside it. Before, through a link it changed the link
    // alone.
    void giveBackCommandGivesBack_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::newRow("a folder") << false;
        QTest::newRow("a link to a folder") << true;
    }
    void giveBackCommandGivesBack()
    {
        QFETCH(bool, linked);
        // Root's folder with root's files and folders, a link in it to
        // root's folder elsewhere.
        const QString folder = tmp->filePath("real");
        const QString elsewhere = tmp->filePath("elsewhere");
        QVERIFY(QDir().mkpath(folder + "/models") && QDir().mkpath(folder + "/objects"));
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(putRootsFile(folder + "/config.ini", "root's\n", 0644));
        QVERIFY(putRootsFile(folder + "/models/m.zip", "root's model\n", 0644));
        QVERIFY(putRootsFile(elsewhere + "/shared.zip", "root's shared\n", 0644));
        QVERIFY(QFile::link(elsewhere, folder + "/models/shared"));
        const QString dataFolder = linked ? tmp->filePath("linked") : folder;
        if (linked)
            QVERIFY(QFile::link(folder, dataFolder));

        const ST_START start = startAsUser(dataFolder, true);
        SKIP_UNLESS_STARTED_AS_USER(start);
        const QStringList listed = start.folders + start.files;
        QCOMPARE(listed, QStringList({dataFolder, dataFolder + "/models", dataFolder + "/objects",
                                      dataFolder + "/config.ini"}));
        int status = -1;
        const QString command = giveBackCommandAs(kHexNobody, dataFolder, status);
        QCOMPARE(status, 0);

        QProcess shell;
        shell.start("/bin/sh", {"-c", command});
        QVERIFY(shell.waitForFinished(HEX_HANG_MS));
        QVERIFY2(shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0,
                 qPrintable(command + ": " + shell.readAllStandardError()));
        for (const QString &path : listed) {
            struct stat info;
            QCOMPARE(::stat(local(path).constData(), &info), 0);
            QVERIFY2(info.st_uid == kHexNobody, qPrintable(path));
        }
        // Everything in the folder, links themselves, is the user's; what a
        // link in it names stays root's.
        QDirIterator it(folder,
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QVERIFY2(statOf(path).st_uid == kHexNobody, qPrintable(path));
        }
        QCOMPARE(statOf(elsewhere).st_uid, uid_t(0));
        QCOMPARE(statOf(elsewhere + "/shared.zip").st_uid, uid_t(0));
        if (linked)
            QCOMPARE(QFileInfo(dataFolder).symLinkTarget(), folder);
        const ST_START after = startAsUser(dataFolder, true);
        QCOMPARE(after.status, 0);
        QVERIFY(after.folders.isEmpty() && after.files.isEmpty() && after.unwritten.isEmpty());
    }

    // The command that gives the data folder back pastes into a POSIX
    // shell as the words it stands for, whatever the folder's name, and
    // names the user by the system's user database, or by number where it
    // has no entry.
    void giveBackCommand_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("uid");
        QTest::addColumn<QString>("user");
        QTest::newRow("a plain folder")
            << "/home/nobody/.local/share/Corvane/Taloryn/1.1" << int(kHexNobody) << "nobody";
        QTest::newRow("spaces and a quote")
            << "/data/l'atelier de Zoé/1.1" << int(kHexNobody) << "nobody";
        QTest::newRow("what a shell expands")
            << "/d/$HOME/`id`/*/\"x\"\\/a b" << int(kHexNobody) << "nobody";
        QTest::newRow("a line end") << "/d/two\nlines" << int(kHexNobody) << "nobody";
        QTest::newRow("a user the database does not know") << "/d/data" << 54321 << "54321";
    }
    void giveBackCommand()
    {
        QFETCH(QString, folder);
        QFETCH(int, uid);
        QFETCH(QString, user);
        int status = -1;
        const QString command = giveBackCommandAs(uid_t(uid), folder, status);
        if (status == kHexNoUser)
            QSKIP("cannot be tested here: a child cannot become another user");
        QCOMPARE(status, 0);
        // The words a shell makes of it, one a line.
        QProcess shell;
        shell.start("/bin/sh", {"-c", "eval \"set -- $1\"; printf '%s\\n' \"$@\"", "sh", command});
        QVERIFY(shell.waitForFinished(HEX_HANG_MS));
        QCOMPARE(shell.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()),
                 "chown\n-R\n" + user + "\n" + folder + "\n");
        QVERIFY2(command.endsWith('\''), qPrintable(command));
    }
};

HEX_TEST_MAIN_CORE(TestDataFolderOwner)
#include "tst_datafolderowner.moc"
