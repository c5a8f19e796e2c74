// The lock an instance holds on its data folder: one holder at a time, in
// this process or another, freed by the kernel when its holder dies; the
// key its file keeps; and where it cannot be had.
#include "core/datafolderlock.h"
#include "core/temporaryfiles.h"
#include "hexchild.h"
#include "hexfiles.h"
#include "hexotheruser.h"
#include "hexownerrights.h"
#include "hextest.h"
#include "logcapture.h"
#include "temporarymark.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using E_STATE = DataFolderLock::E_STATE;
Q_DECLARE_METATYPE(DataFolderLock::E_STATE)

namespace {

QString systemText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QByteArray local(const QString &path)
{
    return QFile::encodeName(path);
}

// The unprivileged user a child of a test run as root becomes, and the
// child's statuses where it cannot.
constexpr uid_t kNobody = kHexNobody;
constexpr int kNoUser = kHexNoUser;
constexpr int kUnreachable = 91;

#define SKIP_UNLESS_BECAME_NOBODY(status)                                                          \
    do {                                                                                           \
        if ((status) == kNoUser)                                                                   \
            QSKIP("cannot be tested here: a child cannot become the unprivileged user");           \
        if ((status) == kUnreachable)                                                              \
            QSKIP("cannot be tested here: the unprivileged user cannot reach the temporary "       \
                  "folder");                                                                       \
    } while (false)

// In a forked child: gives up root for the unprivileged user, who must
// reach folder, or ends.
void becomeNobody(const QString &folder)
{
    hexBecomeUser(kNobody, kHexNoGroup);
    struct stat info;
    if (::stat(local(folder).constData(), &info) != 0)
        ::_exit(kUnreachable);
}

// Until the other end of the pipe is closed, within the bound.
void waitForClose(int fd)
{
    pollfd ready = {fd, POLLIN, 0};
    char byte = 0;
    if (::poll(&ready, 1, HEX_HANG_MS) > 0)
        (void)!::read(fd, &byte, 1);
}

// What a start as the unprivileged user found, and what its sweep removed
// and logged as warnings.
struct ST_TAKING
{
    int status = -1; // the child's
    E_STATE state = E_STATE::Unavailable;
    QByteArray key; // in hex
    QString reason;
    QStringList removed;
    QStringList warnings;
};

// As the program's start does it: the lock, and where it is held, the
// sweep of what cut writes left, with the lock's key.
ST_TAKING takeAsNobody(const QString &folder)
{
    HexChild child([&](const HexChild &self) {
        becomeNobody(folder);
        LogCapture log;
        DataFolderLock lock;
        const E_STATE state = lock.take(folder);
        QStringList removed;
        if (state == E_STATE::Held) {
            setTemporaryKey(lock.key());
            removed = removeWriteLeftovers(folder);
        }
        self.send(QByteArray::number(int(state)) + '\n' + lock.key().toHex() + '\n' +
                  lock.reason().toUtf8() + '\n' + removed.join('\t').toUtf8() + '\n' +
                  log.warnings().join('\t').toUtf8());
        ::_exit(0);
    });
    ST_TAKING taking;
    const QList<QByteArray> said = child.receiveAll().split('\n');
    taking.status = child.wait();
    const auto listed = [](const QByteArray &line) {
        return line.isEmpty() ? QStringList() : QString::fromUtf8(line).split('\t');
    };
    if (said.size() == 5) {
        taking.state = E_STATE(said.at(0).toInt());
        taking.key = said.at(1);
        taking.reason = QString::fromUtf8(said.at(2));
        taking.removed = listed(said.at(3));
        taking.warnings = listed(said.at(4));
    }
    return taking;
}

// Everything in a folder, hidden entries included.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

const QByteArray kRootsKeyBytes = QByteArray::fromHex("a1b2c3d4e5f60718293a4b5c6d7e8f90");
const QByteArray kRootsKey = hexStoredKey(kRootsKeyBytes);

// A data folder as a run as root leaves it: the user's (or as setup says),
// reachable by the unprivileged user, with a lock file of root's of mode
// 0644 (root's umask) or 0600 ("unreadable"), holding root's key (none for
// "no key"). Empty when it could not be made.
QString makeRootsLockFile(const QTemporaryDir &tmp, const QString &setup)
{
    const QString data = tmp.filePath("data");
    if (::chmod(local(tmp.path()).constData(), 0755) != 0 || !QDir().mkpath(data))
        return QString();
    bool made = true;
    if (setup == "root's folder")
        made = ::chmod(local(data).constData(), 0755) == 0;
    else if (setup == "sticky")
        made = ::chmod(local(data).constData(), 01777) == 0;
    else
        made = ::chown(local(data).constData(), kNobody, kNobody) == 0;
    const QString name = data + "/.taloryn.lock";
    made = made && putFile(name, setup == "no key" ? QByteArray("root's notes\n") : kRootsKey) &&
           ::chmod(local(name).constData(), setup == "unreadable" ? 0600 : 0644) == 0;
    return made ? data : QString();
}

// What root's run's writes, cut, left beside its lock file, marked with its
// key, relative to the data folder.
struct ST_ROOTS_LEFTOVERS
{
    QStringList removable; // by the user's sweep with root's key
    QString rootsCopy;     // a copy's folder of root's, which the user may not empty
};

// Makes them in data (models/, sequence/, objects/ and debug/ the user's),
// by root unless said, and beside them entries near them that are no such
// thing, which stay whatever the key; empty lists when they could not be
// made.
ST_ROOTS_LEFTOVERS makeRootsLeftovers(const QString &data, const QString &outside)
{
    const QByteArray key = kRootsKeyBytes;
    const QByteArray otherKey = QByteArray::fromHex("ffeeddccbbaa99887766554433221100");
    ST_ROOTS_LEFTOVERS left;
    const QStringList removableFiles = {hexMarkedName(key, "config.ini"),
                                        "models/" + hexMarkedName(key, "VEKO.vqm"),
                                        "sequence/" + hexMarkedName(key, "moves.txt")};
    const QString usersCopy = "objects/" + hexMarkedName(key, "DEMO");
    left.removable = removableFiles + QStringList{usersCopy};
    left.rootsCopy = "objects/" + hexMarkedName(key, "VEKO");
    // The user's files with names like the mark's, and root's files with
    // the mark of its key for no name (an empty stem), for another name
    // than theirs, in a folder the sweep does not look in, and with the
    // mark of another key.
    const QStringList usersFiles = {"config.ini.~backup", "config.ini.~Ab12Cd34-0123456789ab"};
    QString otherName = hexMarkedName(key, "config.ini");
    otherName.replace(0, int(qstrlen("config.ini")), QStringLiteral("clean_exit.txt"));
    const QStringList rootsFiles = {hexMarkedName(key, ""), otherName,
                                    "debug/" + hexMarkedName(key, "2024-05-01.log"),
                                    hexMarkedName(otherKey, "config.ini")};
    const QString link = hexMarkedName(key, "config.ini", "LinkLink");
    const QString fifo = "models/" + hexMarkedName(key, "VEKO.vqm", "FifoFifo");
    const QString deeper = "objects/" + hexMarkedName(key, "VEKO", "FoldFold");

    bool made = true;
    for (const char *folder : {"models", "sequence", "objects", "debug"}) {
        const QString path = data + "/" + folder;
        made =
            made && QDir().mkpath(path) && ::chown(local(path).constData(), kNobody, kNobody) == 0;
    }
    for (const QString &file : removableFiles + usersFiles + rootsFiles)
        made = made && putFile(data + "/" + file, "left");
    for (const QString &user : usersFiles)
        made = made && ::chown(local(data + "/" + user).constData(), kNobody, kNobody) == 0;
    // A copy's folder of the user's and one of root's, holding files only;
    // and one holding a folder.
    const QString copy = data + "/" + usersCopy;
    made = made && QDir().mkpath(copy) && putFile(copy + "/base.obj", "mesh") &&
           hexGiveTree(copy, kNobody, kNobody);
    made = made && QDir().mkpath(data + "/" + left.rootsCopy) &&
           putFile(data + "/" + left.rootsCopy + "/base.obj", "mesh");
    made = made && QDir().mkpath(data + "/" + deeper + "/sub") &&
           putFile(data + "/" + deeper + "/base.obj", "mesh");
    made = made && ::symlink(local(outside).constData(), local(data + "/" + link).constData()) == 0;
    made = made && ::mkfifo(local(data + "/" + fifo).constData(), 0600) == 0;
    return made ? left : ST_ROOTS_LEFTOVERS();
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

    // The lock file a run makes under any umask may be read by every user,
    // so that a start of another user on the folder (the user's after a
    // run as root with the user's umask 077) can tell whether it is held.
    void readableWhateverTheUmask_data()
    {
        QTest::addColumn<int>("mask");
        QTest::newRow("umask 022") << 022;
        QTest::newRow("umask 027") << 027;
        QTest::newRow("umask 077") << 077;
    }
    void readableWhateverTheUmask()
    {
        QFETCH(int, mask);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        HexChild child([&](const HexChild &self) {
            ::umask(mode_t(mask));
            DataFolderLock held;
            self.send(held.take(tmp.path()) == E_STATE::Held ? "y" : "n");
        }, 0);
        QVERIFY(child.started());
        QCOMPARE(child.receive(1), QByteArray("y"));
        QCOMPARE(child.wait(), 0);
        struct stat info;
        QCOMPARE(::lstat(local(tmp.filePath(".taloryn.lock")).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 07777), 0644);
    }

    // A holder killed outright leaves nothing stale: the next one takes the
    // lock at once. While it lives, it is refused.
    void freedWhenItsHolderIsKilled()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        HexChild child([&](const HexChild &self) {
            DataFolderLock held;
            self.send(held.take(tmp.path()) == E_STATE::Held ? "y" : "n");
            // Until killed; bounded all the same.
            ::sleep(120);
        });
        QVERIFY(child.started());
        QCOMPARE(child.receive(1), QByteArray("y"));
        DataFolderLock next;
        QCOMPARE(next.take(tmp.path()), E_STATE::Taken);
        child.kill();
        QCOMPARE(next.take(tmp.path()), E_STATE::Held);
    }

    // A program the holder starts (the manual's viewer) does not hold the
    // lock: once the holder has let it go, the next start takes it while
    // that program still runs.
    void notHeldByStartedPrograms()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        std::optional<HexChild> started;
        {
            DataFolderLock holder;
            QCOMPARE(holder.take(tmp.path()), E_STATE::Held);
            started.emplace([] {
                ::execlp("sleep", "sleep", "60", static_cast<char *>(nullptr));
                ::_exit(127);
            });
            QVERIFY(started->started());
            // The child's end of its pipe closes at the exec.
            QVERIFY(started->receive(1).isEmpty());
            QVERIFY(started->closedByChild());
        }
        DataFolderLock next;
        QCOMPARE(next.take(tmp.path()), E_STATE::Held);
        QVERIFY2(started->running(), "sleep did not start");
    }

    // A lock file a run as root left in the user's data folder (sudo once),
    // which the user may not write: the user's next start puts a file of its
    // own in its place and holds it, unless a holder has the old one or the
    // folder keeps another user's file. Before, every later start of the
    // user's ran without the lock. Where it replaces root's file, its sweep
    // also removes what root's run's cut writes left, marked with the key it
    // read there; before, they stayed for good, as the key was lost. Run as
    // root, the user being the unprivileged one.
    void rootsLockFile_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<E_STATE>("state");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no holder: replaced") << "free" << E_STATE::Held << QString();
        QTest::newRow("no holder, no key in it: replaced")
            << "no key" << E_STATE::Held << QString();
        QTest::newRow("held by a run as root") << "held" << E_STATE::Taken << QString();
        QTest::newRow("in a folder the user may not write")
            << "root's folder" << E_STATE::Unavailable << systemText(EACCES);
        QTest::newRow("in a sticky folder of root's")
            << "sticky" << E_STATE::Unavailable << systemText(EACCES);
        QTest::newRow("a file the user may not read either: a holder cannot be told")
            << "unreadable" << E_STATE::Unavailable << systemText(EACCES);
    }
    void rootsLockFile()
    {
        QFETCH(QString, setup);
        QFETCH(E_STATE, state);
        QFETCH(QString, reason);
        if (::geteuid() != 0)
            QSKIP("cannot be tested here: needs root, to leave a file of another user's");
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString data = makeRootsLockFile(tmp, setup);
        QVERIFY(!data.isEmpty());
        const QString outside = tmp.filePath("outside");
        QVERIFY(putFile(outside, "the link's own file"));
        const ST_ROOTS_LEFTOVERS left = makeRootsLeftovers(data, outside);
        QVERIFY(!left.removable.isEmpty());
        const QString name = data + "/.taloryn.lock";
        struct stat before;
        QCOMPARE(::lstat(local(name).constData(), &before), 0);
        const QStringList treeBefore = fileTree(data);
        std::optional<DataFolderLock> root;
        if (setup == "held") {
            root.emplace();
            QCOMPARE(root->take(data), E_STATE::Held);
        }

        const ST_TAKING first = takeAsNobody(data);
        SKIP_UNLESS_BECAME_NOBODY(first.status);
        QCOMPARE(first.status, 0);
        QCOMPARE(first.state, state);
        QCOMPARE(first.reason, reason);
        // Where the start read root's key, what carries its mark goes: root's
        // files and the copy the user may empty; a copy's folder of root's
        // stays, and the log says why. Elsewhere nothing goes.
        const bool swept = setup == "free";
        QStringList removed;
        if (swept) {
            for (const QString &entry : left.removable)
                removed << data + "/" + entry;
        }
        QStringList gone = first.removed;
        gone.sort();
        removed.sort();
        QCOMPARE(gone, removed);
        QStringList warnings;
        if (swept)
            warnings << QStringLiteral("Folder '%1', left by a copy that did not end, could not be "
                                       "removed: %2")
                            .arg(data + "/" + left.rootsCopy, systemText(EACCES));
        if (setup == "no key")
            warnings << QStringLiteral("The lock file '%1' of another user's run was replaced "
                                       "without its key (it holds no key): what that run's cut "
                                       "writes left stays, to be deleted by hand")
                            .arg(name);
        QCOMPARE(first.warnings, warnings);
        // Nothing else goes, and nothing is left beside the lock under a
        // temporary name.
        QStringList treeAfter = treeBefore;
        for (const QString &entry : removed) {
            const QString relative = entry.mid(data.size() + 1);
            treeAfter.removeAll(relative);
            treeAfter.removeAll(relative + "/base.obj");
        }
        QCOMPARE(fileTree(data), treeAfter);
        QCOMPARE(readAll(outside), QByteArray("the link's own file"));
        struct stat after;
        QCOMPARE(::lstat(local(name).constData(), &after), 0);
        if (state != E_STATE::Held) {
            QCOMPARE(after.st_ino, before.st_ino);
            QCOMPARE(after.st_uid, uid_t(0));
            QCOMPARE(readAll(name), kRootsKey);
            return;
        }
        // A new file of the user's with a new key, as if root's had been
        // deleted by hand.
        QVERIFY(after.st_ino != before.st_ino);
        QCOMPARE(after.st_uid, kNobody);
        QCOMPARE(first.key.size(), 32);
        QCOMPARE(readAll(name), first.key + '\n');
        QVERIFY(readAll(name) != kRootsKey);
        // The user's later starts hold that one, with its key, and no longer
        // know root's.
        const ST_TAKING later = takeAsNobody(data);
        QCOMPARE(later.status, 0);
        QCOMPARE(later.state, E_STATE::Held);
        QCOMPARE(later.key, first.key);
        QCOMPARE(later.removed, QStringList());
        QCOMPARE(later.warnings, QStringList());
        QCOMPARE(fileTree(data), treeAfter);
        struct stat again;
        QCOMPARE(::lstat(local(name).constData(), &again), 0);
        QCOMPARE(again.st_ino, after.st_ino);
    }

    // Starts of the user's that race for the folder after a run as root
    // all find root's file free; one of them holds the folder, the others
    // are refused, and one file of the user's is left at the name.
    void racingStartsAfterRoot()
    {
        if (::geteuid() != 0)
            QSKIP("cannot be tested here: needs root, to leave a file of another user's");
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString data = makeRootsLockFile(tmp, "free");
        QVERIFY(!data.isEmpty());
        // All go at once when the gate closes, and end when the release does.
        int gate[2] = {-1, -1};
        int release[2] = {-1, -1};
        QCOMPARE(::pipe(gate), 0);
        QCOMPARE(::pipe(release), 0);
        const auto closeAll = qScopeGuard([&] {
            for (int fd : {gate[0], gate[1], release[0], release[1]})
                if (fd >= 0)
                    ::close(fd);
        });
        const auto closeEnd = [](int &fd) {
            ::close(fd);
            fd = -1;
        };
        constexpr int kStarts = 6;
        std::vector<std::unique_ptr<HexChild>> starts;
        for (int i = 0; i < kStarts; ++i) {
            starts.push_back(std::make_unique<HexChild>([&](const HexChild &self) {
                ::close(gate[1]);
                ::close(release[1]);
                becomeNobody(data);
                waitForClose(gate[0]);
                DataFolderLock lock;
                self.send(QByteArray::number(int(lock.take(data))));
                waitForClose(release[0]);
                ::_exit(0);
            }));
            QVERIFY(starts.back()->started());
        }
        closeEnd(gate[0]);
        closeEnd(release[0]);
        closeEnd(gate[1]);
        QList<E_STATE> states;
        for (const auto &start : starts) {
            const QByteArray said = start->receive(1);
            states << (said.isEmpty() ? E_STATE(-1) : E_STATE(said.toInt()));
        }
        closeEnd(release[1]);
        for (const auto &start : starts) {
            const int status = start->wait();
            SKIP_UNLESS_BECAME_NOBODY(status);
            QCOMPARE(status, 0);
        }
        QCOMPARE(states.count(E_STATE::Held), 1);
        QCOMPARE(states.count(E_STATE::Taken), kStarts - 1);
        QCOMPARE(entriesOf(data), QStringList{".taloryn.lock"});
        struct stat after;
        QCOMPARE(::lstat(local(data + "/.taloryn.lock").constData(), &after), 0);
        QCOMPARE(after.st_uid, kNobody);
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
        QTest::newRow("a hard link to a user's file") << "hard link"
                                                      << "it has more than one name";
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
        else if (setup == "hard link")
            QCOMPARE(
                ::link(QFile::encodeName(outside).constData(), QFile::encodeName(name).constData()),
                0);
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
