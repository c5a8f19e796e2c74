// The start's sweep of what a killed write leaves in the data folder: the
// names with the program's mark go, every other entry stays, whatever its
// name; and what each writer really leaves when it is killed carries that
// mark.
#include "core/checkedwrite.h"
#include "core/datafolderlock.h"
#include "core/firststart.h"
#include "core/temporaryfiles.h"
#include "hexchild.h"
#include "hexfiles.h"
#include "hexownerrights.h"
#include "hextest.h"
#include "logcapture.h"
#include "temporarymark.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What an entry is, whether or not it exists: "file", "link", "folder",
// "fifo", "other" or "none". Links are not followed.
QString kindOf(const QString &path)
{
    struct stat entry;
    if (::lstat(QFile::encodeName(path).constData(), &entry) != 0)
        return QStringLiteral("none");
    if (S_ISREG(entry.st_mode))
        return QStringLiteral("file");
    if (S_ISLNK(entry.st_mode))
        return QStringLiteral("link");
    if (S_ISDIR(entry.st_mode))
        return QStringLiteral("folder");
    if (S_ISFIFO(entry.st_mode))
        return QStringLiteral("fifo");
    return QStringLiteral("other");
}

// Makes an entry of a kind of kindOf's, or "dangling" (a link to nothing).
bool make(const QString &path, const QString &kind, const QString &linkTarget = QString())
{
    const QByteArray local = QFile::encodeName(path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    if (kind == "file")
        return putFile(path, "left " + local);
    if (kind == "folder")
        return QDir().mkpath(path) && putFile(path + "/inside", "kept") &&
               putFile(path + "/.hidden", "");
    if (kind == "folder with a folder")
        return QDir().mkpath(path + "/sub") && putFile(path + "/inside", "kept");
    if (kind == "folder with a link")
        return QDir().mkpath(path) && putFile(path + "/inside", "kept") &&
               ::symlink("inside", QFile::encodeName(path + "/link").constData()) == 0;
    if (kind == "empty folder")
        return QDir().mkpath(path);
    if (kind == "fifo")
        return ::mkfifo(local.constData(), 0600) == 0;
    if (kind == "link")
        return ::symlink(QFile::encodeName(linkTarget).constData(), local.constData()) == 0;
    if (kind == "dangling")
        return ::symlink("nothing-here", local.constData()) == 0;
    return false;
}

// Gives a folder its mode back when the case ends, a skip included.
class ModeGuard
{
public:
    ModeGuard(const QString &path, mode_t mode) : local(QFile::encodeName(path)), mode(mode) {}
    ~ModeGuard() { (void)::chmod(local.constData(), mode); }
    ModeGuard(const ModeGuard &) = delete;
    ModeGuard &operator=(const ModeGuard &) = delete;

private:
    QByteArray local;
    mode_t mode;
};

// The files the program keeps in a data folder, beside which it writes.
const QStringList kOwnFiles = {"project_autosave.taloryn",
                               "sequence_autosave.txt",
                               "unsaved_work.txt",
                               "clean_exit.txt",
                               "config.ini",
                               "models/VEKO.vqm"};

// The key the sweep is given here, and another one.
const QByteArray kKey = QByteArray::fromHex("00112233445566778899aabbccddeeff");
const QByteArray kOtherKey = QByteArray::fromHex("ffeeddccbbaa99887766554433221100");

// What of a final name a temporary name carries in a folder of 255-byte
// names: the whole name, or its first characters that take 232 bytes at
// most, so that the 23 bytes of the mark fit.
QString stemFor(const QString &finalName)
{
    QString stem;
    for (const uint c : finalName.toUcs4()) {
        const QString next = stem + QString::fromUcs4(&c, 1);
        if (finalName.toUtf8().size() <= 232 || next.toUtf8().size() <= 232)
            stem = next;
        else
            break;
    }
    return stem;
}

// "<folder>/<final name>" with the mark made with key: "config.ini" gives
// "config.ini.~Ab12Cd34-<check>", "models/VEKO.vqm" the same in models/; a
// name too long for the mark gives its stem with the mark.
QString marked(const QString &relative, const QByteArray &key = kKey,
               const QByteArray &letters = "Ab12Cd34")
{
    const int slash = relative.lastIndexOf('/');
    return relative.left(slash + 1) + hexMarkedName(key, stemFor(relative.mid(slash + 1)), letters);
}

// A name of 255 bytes, the longest most file systems take: 85 characters
// of three bytes each, so that the stem (77 of them) ends before a cut one.
const QString kLongName(85, QChar(0x8A9E));

// Names in folder, hidden ones too.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

constexpr int kKilledAtRename = 42;

} // namespace

class TestLeftovers : public QObject
{
    Q_OBJECT

private slots:
    void init() { setTemporaryKey(kKey); }

    void oneEntry_data()
    {
        QTest::addColumn<QString>("name"); // in the data folder
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("removed");

        // What the writers leave: the final name and the mark of this key.
        QTest::newRow("project autosave's") << marked("project_autosave.taloryn") << "file" << true;
        QTest::newRow("sequence autosave's") << marked("sequence_autosave.txt") << "file" << true;
        QTest::newRow("record's") << marked("unsaved_work.txt") << "file" << true;
        QTest::newRow("clean-exit mark's") << marked("clean_exit.txt") << "file" << true;
        QTest::newRow("config.ini's") << marked("config.ini", kKey, "zzzzzzzz") << "file" << true;
        QTest::newRow("installed model's") << marked("models/VEKO.vqm") << "file" << true;
        QTest::newRow("new model's")
            << marked("models/NOVA.vqm", kKey, "00000000") << "file" << true;
        QTest::newRow("recovered copy's")
            << marked("project_autosave.recovered-2.taloryn") << "file" << true;
        QTest::newRow("copy of the models") << marked("models") << "folder" << true;
        QTest::newRow("copy of a model's meshes") << marked("objects/VEKO") << "folder" << true;
        QTest::newRow("empty copy of the models") << marked("models") << "empty folder" << true;

        // The user's own copies, named as a user names them.
        for (const char *name :
             {"config.ini.backup", "config.ini.before", "models/VEKO.vqm.before",
              "models/VEKO.vqm.backup", "sequence_autosave.txt.orig01",
              "project_autosave.taloryn.final1", "unsaved_work.txt.Monday", "config.ini.bak",
              "clean_exit.txt.000000", "config.ini.QWERTY", "models/VEKO.vqm.a1B2c3",
              "config.ini.~", "config.ini.~backup", "config.ini.~Ab12Cd34-",
              "config.ini.~Ab12Cd34-0123456789ab", ".~Ab12Cd34-0123456789ab"})
            QTest::newRow(name) << QString::fromLatin1(name) << "file" << false;
        QTest::newRow("the user's folder named as an older copy's") << ".taloryn-copy-models-backup"
                                                                    << "folder" << false;
        QTest::newRow("the user's folder in objects") << "objects/VEKO-backup"
                                                      << "folder" << false;

        // Near the mark, but not made with this key for this name.
        QTest::newRow("mark of another key") << marked("config.ini", kOtherKey) << "file" << false;
        QTest::newRow("mark of another key, a folder")
            << marked("models", kOtherKey) << "folder" << false;
        QString otherName = marked("config.ini");
        otherName.replace(0, int(qstrlen("config.ini")), QStringLiteral("clean_exit.txt"));
        QTest::newRow("mark of another file's name") << otherName << "file" << false;
        QString upper = marked("config.ini");
        upper = upper.left(upper.size() - 12) + upper.right(12).toUpper();
        if (upper != marked("config.ini"))
            QTest::newRow("check in capitals") << upper << "file" << false;
        QString longer = marked("config.ini") + QStringLiteral("0");
        QTest::newRow("one digit more") << longer << "file" << false;
        QTest::newRow("seven letters") << marked("config.ini", kKey, "Ab12Cd3") << "file" << false;
        QTest::newRow("nine letters") << marked("config.ini", kKey, "Ab12Cd34e") << "file" << false;
        QTest::newRow("in sequence") << marked("sequence/moves.txt") << "file" << true;
        QTest::newRow("with the mark in another folder")
            << marked("debug/2024-05-01.log") << "file" << false;
        QTest::newRow("a folder with the mark in sequence")
            << marked("sequence/moves") << "folder" << false;
        QTest::newRow("a file with the mark in objects")
            << marked("objects/VEKO") << "file" << false;
        QTest::newRow("a folder with the mark in models")
            << marked("models/VEKO") << "folder" << false;

        // The mark, but not what a write or a copy leaves.
        QTest::newRow("link to a file") << marked("config.ini") << "link" << false;
        QTest::newRow("link to nothing") << marked("clean_exit.txt") << "dangling" << false;
        QTest::newRow("FIFO") << marked("models/VEKO.vqm") << "fifo" << false;
        QTest::newRow("a folder with a file's mark")
            << marked("sequence_autosave.txt") << "folder" << true;
        QTest::newRow("copy holding a folder")
            << marked("models") << "folder with a folder" << false;
        QTest::newRow("copy holding a link") << marked("models") << "folder with a link" << false;
    }
    void oneEntry()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString data = tmp.filePath("data");
        for (const QString &own : kOwnFiles)
            QVERIFY(make(data + "/" + own, "file"));
        QVERIFY(QDir().mkpath(data + "/objects"));
        const QString target = tmp.filePath("outside");
        QVERIFY(putFile(target, "the link's own file"));
        const QString path = data + "/" + name;
        QVERIFY(make(path, kind, target));
        const bool folder = kind.contains("folder");

        LogCapture log;
        const QStringList gone = removeWriteLeftovers(data);
        QCOMPARE(gone, removed ? QStringList{path} : QStringList());
        const QString left = kind == "dangling" ? QStringLiteral("link")
                             : folder           ? QStringLiteral("folder")
                                                : kind;
        QCOMPARE(kindOf(path), removed ? QStringLiteral("none") : left);
        QCOMPARE(log.messages(QtInfoMsg),
                 removed ? QStringList{QStringLiteral("Removed '%1', left by a %2 that did not end")
                                           .arg(path, folder ? "copy" : "write")}
                         : QStringList());
        QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warnings().join('\n')));
        // The files themselves, a link's target and a kept folder's content
        // stay.
        for (const QString &own : kOwnFiles)
            QCOMPARE(readAll(data + "/" + own), "left " + QFile::encodeName(data + "/" + own));
        QCOMPARE(readAll(target), QByteArray("the link's own file"));
        if (folder && !removed && kind != "empty folder")
            QCOMPARE(readAll(path + "/inside"), QByteArray("kept"));
    }

    // Several left at once, beside names that stay: each of ours goes.
    void severalAtOnce()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString data = tmp.filePath("data");
        const QStringList ours = {marked("config.ini", kKey, "aaaaaaaa"),
                                  marked("config.ini", kKey, "bbbbbbbb"),
                                  marked("sequence_autosave.txt"), marked("models/NOVA.vqm")};
        const QStringList others = {"config.ini", "sequence_autosave.txt.bak", "models/NOVA.vqm",
                                    marked("my.txt", kOtherKey)};
        for (const QString &name : ours + others)
            QVERIFY(make(data + "/" + name, "file"));
        QStringList expected;
        for (const QString &name : ours)
            expected << data + "/" + name;
        QStringList gone = removeWriteLeftovers(data);
        gone.sort();
        expected.sort();
        QCOMPARE(gone, expected);
        for (const QString &name : ours)
            QCOMPARE(kindOf(data + "/" + name), QStringLiteral("none"));
        for (const QString &name : others)
            QCOMPARE(kindOf(data + "/" + name), QStringLiteral("file"));
    }

    // No data folder (a first start) or no models folder: nothing to do.
    void missingFolders()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        LogCapture log;
        QCOMPARE(removeWriteLeftovers(tmp.filePath("nothing")), QStringList());
        const QString left = tmp.filePath("data/" + marked("config.ini"));
        QVERIFY(make(left, "file"));
        QCOMPARE(removeWriteLeftovers(tmp.filePath("data")), QStringList{left});
        QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warnings().join('\n')));
    }

    // A left file the program may not remove stays, and the log says why.
    void removalRefused()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString data = tmp.filePath("data");
        const QString path = data + "/" + marked("sequence_autosave.txt");
        QVERIFY(make(path, "file"));
        ModeGuard restore(data, 0700);
        QVERIFY(::chmod(QFile::encodeName(data).constData(), 0500) == 0);
        QStringList gone;
        LogCapture log;
        {
            HexOwnerRightsOnly rights;
            HEX_SKIP_UNLESS_ACTIVE(rights);
            gone = removeWriteLeftovers(data);
        }
        QCOMPARE(gone, QStringList());
        QCOMPARE(kindOf(path), QStringLiteral("file"));
        QCOMPARE(log.warnings(),
                 QStringList{QStringLiteral("File '%1', left by a write that did not end, could "
                                            "not be removed: %2")
                                 .arg(path, QString::fromLocal8Bit(std::strerror(EACCES)))});
    }

    // Each writer killed at its rename, as a power cut or a kill leaves it,
    // in a process that holds the data folder's lock as the program does:
    // what it really left beside its file is removed by the next holder's
    // sweep, and nothing else. A writer whose temporary name drifts from
    // the mark the sweep checks leaves something here.
    void killedWriteRemovedAtNextStart_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("killedAt"); // the path named at the rename, in data
        QTest::newRow("replacing write") << "replace"
                                         << "config.ini";
        QTest::newRow("replacing write of a 255-byte name") << "replace" << kLongName;
        QTest::newRow("new-file write") << "new"
                                        << "models/NOVA.vqm";
        QTest::newRow("new-file write, hard links but no rename flag") << "new, link"
                                                                       << "models/NOVA.vqm";
        QTest::newRow("first start's copy of the models") << "copy"
                                                          << "models";
        QTest::newRow("a model file in the first start's copy") << "copy"
                                                                << "models.~/demo.vqm";
        QTest::newRow("first start's copy of a model's meshes") << "copy"
                                                                << "objects/demo";
    }
    void killedWriteRemovedAtNextStart()
    {
        QFETCH(QString, writer);
        QFETCH(QString, killedAt);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString data = tmp.filePath("data");
        const QString shared = tmp.filePath("share");
        QVERIFY(make(data + "/config.ini", "file"));
        QVERIFY(make(data + "/models/VEKO.vqm", "file"));
        QVERIFY(QDir().mkpath(data + "/objects"));
        QVERIFY(make(shared + "/models/demo.vqm", "file"));
        QVERIFY(make(shared + "/objects/demo/base.obj", "file"));
        if (writer == "replace")
            QVERIFY(make(data + "/" + killedAt, "file"));
        if (writer == "copy" && !killedAt.startsWith("objects"))
            QVERIFY(QDir(data + "/models").removeRecursively());
        {
            // The lock's file and its key, as an earlier start left them.
            DataFolderLock earlier;
            QCOMPARE(earlier.take(data), DataFolderLock::E_STATE::Held);
        }
        const QStringList before = fileTree(data);

        const int status = hexInChild([&] {
            DataFolderLock lock;
            if (lock.take(data) != DataFolderLock::E_STATE::Held)
                ::_exit(2);
            setTemporaryKey(lock.key());
            const QString at = data + "/" + killedAt;
            setWriteProbeForTests([at](E_WRITE_STEP step, const QString &path) {
                const bool here = at.contains(".~/")
                                      ? path.contains(".~") && path.endsWith(at.section(".~", 1))
                                      : path == at;
                if (step == E_WRITE_STEP::Renaming && here)
                    ::_exit(kKilledAtRename);
                return QString();
            });
            if (writer.endsWith(", link"))
                setRenameSupportForTests({false, true});
            if (writer == "replace")
                writeFileChecked(data + "/" + killedAt, "new settings");
            else if (writer.startsWith("new"))
                writeNewFileChecked(data + "/models/NOVA.vqm", "new model");
            else
                fillDataFolderFromShared(data, shared);
        });
        QCOMPARE(status, kKilledAtRename);
        QStringList left = fileTree(data);
        for (const QString &entry : before)
            left.removeOne(entry);
        // One file or folder beside the final name, and what it holds.
        QVERIFY2(!left.isEmpty(), "nothing left by the killed write");
        const QString leftover = left.first();
        QVERIFY2(
            QFileInfo(data + "/" + leftover)
                .fileName()
                .startsWith(stemFor(QFileInfo(killedAt.section(".~", 0, 0)).fileName()) + ".~"),
            qPrintable(left.join(' ')));
        for (const QString &inner : left)
            QVERIFY2(inner.startsWith(leftover), qPrintable(left.join(' ')));

        DataFolderLock next;
        QCOMPARE(next.take(data), DataFolderLock::E_STATE::Held);
        setTemporaryKey(next.key());
        LogCapture log;
        QCOMPARE(removeWriteLeftovers(data), QStringList{data + "/" + leftover});
        QCOMPARE(fileTree(data), before);
        QCOMPARE(readAll(data + "/config.ini"), "left " + QFile::encodeName(data + "/config.ini"));
        QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warnings().join('\n')));
    }

    // A write killed beside a user's file, outside the data folder or in
    // its sequence/ folder: the next save of that name by the holder of the same key removes
    // what the killed one left, and nothing else. A user's file with a mark
    // near it, the mark of another key or of another name, and anything but
    // a regular file stay, whatever their name.
    void killedWriteRemovedAtNextSave_data()
    {
        QTest::addColumn<QString>("writer"); // "replace" or "new"
        QTest::addColumn<QString>("folder"); // "outside" or "sequence"
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("step"); // E_WRITE_STEP the child is killed at

        const int created = int(E_WRITE_STEP::Created);
        const int naming = int(E_WRITE_STEP::Renaming);
        QTest::newRow("project saved outside, killed at the naming") << "replace"
                                                                     << "outside"
                                                                     << "job.taloryn" << naming;
        QTest::newRow("project saved outside, killed before the first byte")
            << "replace"
            << "outside"
            << "job.taloryn" << created;
        QTest::newRow("new file outside, killed at the naming") << "new"
                                                                << "outside"
                                                                << "copy.taloryn" << naming;
        QTest::newRow("sequence saved in sequence, killed at the naming") << "replace"
                                                                          << "sequence"
                                                                          << "moves.txt" << naming;
        QTest::newRow("255-byte name outside, killed at the naming")
            << "replace"
            << "outside" << kLongName << naming;
    }
    void killedWriteRemovedAtNextSave()
    {
        QFETCH(QString, writer);
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(int, step);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString data = tmp.filePath("data");
        QVERIFY(QDir().mkpath(data));
        const QString at = folder == "outside" ? tmp.filePath("projects") : data + "/sequence";
        const QString path = at + "/" + name;
        if (writer == "replace")
            QVERIFY(make(path, "file"));
        else
            QVERIFY(QDir().mkpath(at));
        // The user's own entries, which stay.
        const QString stem = stemFor(name);
        QString wrongCheck = marked(name);
        wrongCheck.replace(wrongCheck.size() - 12, 12, QStringLiteral("0123456789ab"));
        QString capitals = marked(name);
        capitals = capitals.left(capitals.size() - 12) + capitals.right(12).toUpper();
        QList<QPair<QString, QString>> kept = {{stem + ".bak", "file"},
                                               {stem + ".~backup", "file"},
                                               {wrongCheck, "file"},
                                               {marked(name, kKey, "Ab12Cd3"), "file"},
                                               {marked(name, kOtherKey), "file"},
                                               {marked(stem.chopped(1) + "x"), "file"},
                                               {marked(name, kKey, "LinkLink"), "link"},
                                               {marked(name, kKey, "DangLing"), "dangling"},
                                               {marked(name, kKey, "FifoFifo"), "fifo"},
                                               {marked(name, kKey, "FoldFold"), "folder"}};
        if (capitals != marked(name))
            kept.append({capitals, "file"});
        const QString linked = tmp.filePath("linked");
        QVERIFY(putFile(linked, "the link's own file"));
        for (const auto &entry : kept)
            QVERIFY2(make(at + "/" + entry.first, entry.second, linked), qPrintable(entry.first));
        // The data folder's key is the one the kept entries are marked
        // with, so that each of them stays for its own reason, not for its
        // key.
        QVERIFY(putFile(data + "/" + K_DATA_FOLDER_LOCK_NAME, kKey.toHex() + '\n'));
        {
            DataFolderLock earlier;
            QCOMPARE(earlier.take(data), DataFolderLock::E_STATE::Held);
            QCOMPARE(earlier.key(), kKey);
        }
        const QStringList before = entries(at);
        QCOMPARE(before.size(), kept.size() + (writer == "replace" ? 1 : 0));

        const int status = hexInChild([&] {
            DataFolderLock lock;
            if (lock.take(data) != DataFolderLock::E_STATE::Held)
                ::_exit(2);
            setTemporaryKey(lock.key());
            setWriteProbeForTests([&](E_WRITE_STEP now, const QString &written) {
                if (int(now) == step && QFileInfo(written).fileName() == name)
                    ::_exit(kKilledAtRename);
                return QString();
            });
            if (writer == "replace")
                writeFileChecked(path, "killed save");
            else
                writeNewFileChecked(path, "killed save");
        });
        QCOMPARE(status, kKilledAtRename);
        QStringList left = entries(at);
        for (const QString &entry : before)
            left.removeOne(entry);
        QCOMPARE(left.size(), 1);
        QVERIFY2(left.first().startsWith(stemFor(name) + ".~"), qPrintable(left.first()));

        DataFolderLock next;
        QCOMPARE(next.take(data), DataFolderLock::E_STATE::Held);
        QCOMPARE(next.key(), kKey);
        setTemporaryKey(next.key());
        LogCapture log;
        const E_WRITE_RESULT saved = writer == "replace" ? writeFileChecked(path, "saved")
                                                         : writeNewFileChecked(path, "saved");
        QCOMPARE(saved, E_WRITE_RESULT::Done);
        QCOMPARE(readAll(path), QByteArray("saved"));
        QStringList expected = before;
        if (writer == "new")
            expected << name;
        expected.sort();
        QStringList after = entries(at);
        after.sort();
        QCOMPARE(after, expected);
        QCOMPARE(log.messages(QtInfoMsg),
                 QStringList{QStringLiteral("Removed '%1', left by a write that did not end")
                                 .arg(at + "/" + left.first())});
        QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warnings().join('\n')));
        QCOMPARE(readAll(linked), QByteArray("the link's own file"));
        const QString bak = at + "/" + stem + ".bak";
        QCOMPARE(readAll(bak), "left " + QFile::encodeName(bak));
    }
};

HEX_TEST_MAIN_CORE(TestLeftovers)
#include "tst_leftovers.moc"
