// The start's sweep of the temporary files a killed write leaves in the data
// folder: the writer's own names go, every other entry stays.
#include "core/leftovers.h"
#include "hexfiles.h"
#include "hexownerrights.h"
#include "hextest.h"
#include "logcapture.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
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
        return QDir().mkpath(path) && putFile(path + "/inside", "kept");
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

} // namespace

class TestLeftovers : public QObject
{
    Q_OBJECT

private slots:
    void oneEntry_data()
    {
        QTest::addColumn<QString>("name"); // in the data folder
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("removed");

        // Six letters (QSaveFile's) or letters and digits (the checked writer's).
        QTest::newRow("project autosave's") << "project_autosave.taloryn.AbCdEf"
                                            << "file" << true;
        QTest::newRow("sequence autosave's") << "sequence_autosave.txt.Xq7Lm2"
                                             << "file" << true;
        QTest::newRow("record's") << "unsaved_work.txt.zzzzzz"
                                  << "file" << true;
        QTest::newRow("clean-exit mark's") << "clean_exit.txt.000000"
                                           << "file" << true;
        QTest::newRow("config.ini's") << "config.ini.QWERTY"
                                      << "file" << true;
        QTest::newRow("installed model's") << "models/VEKO.vqm.a1B2c3"
                                           << "file" << true;
        QTest::newRow("new model's") << "models/NOVA.vqm.Tt9Tt9"
                                     << "file" << true;
        QTest::newRow("recovered project's") << "project_autosave.recovered.taloryn.Qz81Kp"
                                             << "file" << true;
        QTest::newRow("second recovered rows'") << "sequence_autosave.recovered-2.txt.ab12CD"
                                                << "file" << true;

        // Names of the user's, or of no writer of ours.
        QTest::newRow("backup") << "sequence_autosave.txt.bak"
                                << "file" << false;
        QTest::newRow("seven letters") << "sequence_autosave.txt.ABCDEFG"
                                       << "file" << false;
        QTest::newRow("five letters") << "sequence_autosave.txt.ABCDE"
                                      << "file" << false;
        QTest::newRow("not a letter or digit") << "sequence_autosave.txt.AB-DEF"
                                               << "file" << false;
        QTest::newRow("not an ASCII letter") << "sequence_autosave.txt.ABCDÉ1"
                                             << "file" << false;
        QTest::newRow("nothing after the dot") << "config.ini."
                                               << "file" << false;
        QTest::newRow("another file's") << "my.txt.ABCDEF"
                                        << "file" << false;
        QTest::newRow("longer name") << "xconfig.ini.ABCDEF"
                                     << "file" << false;
        QTest::newRow("other case") << "Config.ini.ABCDEF"
                                    << "file" << false;
        QTest::newRow("a data-folder name in models") << "models/config.ini.ABCDEF"
                                                      << "file" << false;
        QTest::newRow("a model name in the data folder") << "VEKO.vqm.ABCDEF"
                                                         << "file" << false;
        QTest::newRow("model name with a dot") << "models/A.B.vqm.ABCDEF"
                                               << "file" << false;
        QTest::newRow("model name empty") << "models/.vqm.ABCDEF"
                                          << "file" << false;
        QTest::newRow("not a model") << "models/NOVA.txt.ABCDEF"
                                     << "file" << false;
        QTest::newRow("recovered copy itself") << "project_autosave.recovered.taloryn"
                                               << "file" << false;
        QTest::newRow("recovered copy, no number") << "sequence_autosave.recovered-.txt.ABCDEF"
                                                   << "file" << false;
        QTest::newRow("in another folder") << "sequence/sequence_autosave.txt.ABCDEF"
                                           << "file" << false;

        // Right names, but not a regular file.
        QTest::newRow("link to a file") << "config.ini.LINKED"
                                        << "link" << false;
        QTest::newRow("link to nothing") << "clean_exit.txt.NOWHER"
                                         << "dangling" << false;
        QTest::newRow("folder") << "sequence_autosave.txt.FOLDER"
                                << "folder" << false;
        QTest::newRow("FIFO") << "models/VEKO.vqm.FIFO00"
                              << "fifo" << false;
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
        const QString target = tmp.filePath("outside");
        QVERIFY(putFile(target, "the link's own file"));
        const QString path = data + "/" + name;
        QVERIFY(make(path, kind, target));

        LogCapture log;
        const QStringList gone = removeWriteLeftovers(data);
        QCOMPARE(gone, removed ? QStringList{path} : QStringList());
        QCOMPARE(kindOf(path), removed              ? QStringLiteral("none")
                               : kind == "dangling" ? QStringLiteral("link")
                                                    : kind);
        QCOMPARE(log.messages(QtInfoMsg),
                 removed
                     ? QStringList{QStringLiteral("Removed '%1', left by a write that did not end")
                                       .arg(path)}
                     : QStringList());
        QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warnings().join('\n')));
        // The files themselves, a link's target and a folder's content stay.
        for (const QString &own : kOwnFiles)
            QCOMPARE(readAll(data + "/" + own), "left " + QFile::encodeName(data + "/" + own));
        QCOMPARE(readAll(target), QByteArray("the link's own file"));
        if (kind == "folder")
            QCOMPARE(readAll(path + "/inside"), QByteArray("kept"));
    }

    // Several left at once, beside names that stay: each of ours goes.
    void severalAtOnce()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString data = tmp.filePath("data");
        const QStringList ours = {"config.ini.aaaaaa", "config.ini.bbbbbb",
                                  "sequence_autosave.txt.Ab12Cd", "models/NOVA.vqm.QwErTy"};
        const QStringList others = {"config.ini", "sequence_autosave.txt.bak", "models/NOVA.vqm",
                                    "my.txt.ABCDEF"};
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
        QVERIFY(make(tmp.filePath("data/config.ini.ABCDEF"), "file"));
        QCOMPARE(removeWriteLeftovers(tmp.filePath("data")),
                 QStringList{tmp.filePath("data/config.ini.ABCDEF")});
        QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warnings().join('\n')));
    }

    // A left file the program may not remove stays, and the log says why.
    void removalRefused()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString data = tmp.filePath("data");
        const QString path = data + "/sequence_autosave.txt.Ab12Cd";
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
};

HEX_TEST_MAIN_CORE(TestLeftovers)
#include "tst_leftovers.moc"
