// The copy of the models and meshes delivered with the program into the
// data folder, as every start makes it.
#include "core/boundedread.h"
#include "core/checkedwrite.h"
#include "core/firststart.h"
#include "hexfilelimit.h"
#include "hexfiles.h"
#include "hexownerrights.h"
#include "hextest.h"
#include "logcapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool put(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

int modeOf(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777)
                                                                    : -1;
}

// A file one byte over the given bound, sparse so that it costs no disk.
bool putOversized(const QString &path, qint64 bound)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(bound + 1);
}

// Sets the umask for the life of the object.
class Umask
{
public:
    explicit Umask(mode_t mask) : m_saved(::umask(mask)) {}
    ~Umask() { ::umask(m_saved); }

private:
    mode_t m_saved;
};

} // namespace

class TestFirstStart : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;
    QString shared;
    QString data;

    // The shared folder an installed program brings: two models, the
    // meshes of both.
    void makeShared()
    {
        shared = tmp.filePath(QStringLiteral("share"));
        data = tmp.filePath(QStringLiteral("data"));
        QDir(shared).removeRecursively();
        QDir(data).removeRecursively();
        QVERIFY(put(shared + "/models/demo.vqm", "demo model"));
        QVERIFY(put(shared + "/models/other.vqm", "other model"));
        QVERIFY(put(shared + "/objects/demo/base.obj", "v 0 0 0\n"));
        QVERIFY(put(shared + "/objects/demo/top.obj", "v 1 1 1\n"));
        QVERIFY(put(shared + "/objects/other/leg.obj", "v 2 2 2\n"));
        QVERIFY(QDir().mkpath(data));
    }

    const QStringList fullCopy{"models",
                               "models/demo.vqm",
                               "models/other.vqm",
                               "objects",
                               "objects/demo",
                               "objects/demo/base.obj",
                               "objects/demo/top.obj",
                               "objects/other",
                               "objects/other/leg.obj"};

private slots:
    void init() { makeShared(); }

    void cases_data();
    void cases();
    void meshCopyMendedAtNextStart();
    void unsyncedCopyMadeAgainAtNextStart_data();
    void unsyncedCopyMadeAgainAtNextStart();
    void nameTakenDuringCopy_data();
    void nameTakenDuringCopy();
    void firstFailedCopySaysWhy_data();
    void firstFailedCopySaysWhy();
    void modes_data();
    void modes();
};

// What one call leaves in the data folder, from what was there before.
void TestFirstStart::cases_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("expected");

    const QStringList objectsOnly{
        "objects",       "objects/demo",         "objects/demo/base.obj", "objects/demo/top.obj",
        "objects/other", "objects/other/leg.obj"};
    QTest::newRow("new data folder") << "none" << true << fullCopy;
    QTest::newRow("models and meshes present: nothing done")
        << "complete" << true << QStringList{"models",
                                             "models/mine.vqm",
                                             "objects",
                                             "objects/demo",
                                             "objects/demo/own.obj",
                                             "objects/other",
                                             "objects/other/own.obj"};
    QTest::newRow("models present, meshes missing: only the meshes")
        << "models only" << true << QStringList{"models", "models/mine.vqm"} + objectsOnly;
    QTest::newRow("a shared model oversized: no models")
        << "oversized model" << false << objectsOnly;
    QTest::newRow("a shared model unreadable: no models")
        << "unreadable model" << false << objectsOnly;
    QTest::newRow("no shared folder") << "no shared" << true << QStringList{};
    QTest::newRow("new data folder, no rename flag and no hard links")
        << "plain rename" << true << fullCopy;
}

void TestFirstStart::cases()
{
    QFETCH(QString, setup);
    QFETCH(bool, result);
    QFETCH(QStringList, expected);

    if (setup == QLatin1String("complete") || setup == QLatin1String("models only"))
        QVERIFY(put(data + "/models/mine.vqm", "my model"));
    if (setup == QLatin1String("complete")) {
        QVERIFY(put(data + "/objects/demo/own.obj", "mine"));
        QVERIFY(put(data + "/objects/other/own.obj", "mine"));
    }
    if (setup == QLatin1String("oversized model"))
        QVERIFY(putOversized(shared + "/models/other.vqm", K_MODEL_MAX_BYTES));
    // Root keeps only the rights the file modes give, so a file of mode 0000
    // cannot be read by it either.
    std::optional<HexOwnerRightsOnly> ownerRights;
    if (setup == QLatin1String("unreadable model")) {
        ownerRights.emplace();
        HEX_SKIP_UNLESS_ACTIVE(*ownerRights);
        QVERIFY(QFile::setPermissions(shared + "/models/other.vqm", QFileDevice::Permissions()));
    }
    const QString from =
        setup == QLatin1String("no shared") ? tmp.filePath(QStringLiteral("none")) : shared;
    // Some FUSE file systems and shared folders of a virtual machine.
    if (setup == QLatin1String("plain rename"))
        setRenameSupportForTests({false, false});
    const auto restore = qScopeGuard([] { setRenameSupportForTests({}); });

    LogCapture log;
    QCOMPARE(fillDataFolderFromShared(data, from), result);
    setRenameSupportForTests({});
    ownerRights.reset();
    QCOMPARE(fileTree(data), expected);
    QCOMPARE(log.warnings().isEmpty(), result);
    if (expected.contains(QStringLiteral("models/demo.vqm"))) {
        QCOMPARE(readAll(data + "/models/demo.vqm"), QByteArray("demo model"));
        QCOMPARE(readAll(data + "/objects/demo/top.obj"), QByteArray("v 1 1 1\n"));
    }
    if (setup == QLatin1String("complete"))
        QCOMPARE(log.count(), 0);
}

// A mesh that cannot be copied keeps only its model's mesh folder out; once
// the cause is gone the next start adds it, and leaves the models as the
// user has them.
void TestFirstStart::meshCopyMendedAtNextStart()
{
    QVERIFY(putOversized(shared + "/objects/demo/top.obj", K_MESH_MAX_BYTES));
    {
        LogCapture log;
        QVERIFY(!fillDataFolderFromShared(data, shared));
        QCOMPARE(log.warnings().size(), 1);
        QVERIFY2(log.warnings().first().contains(QLatin1String("demo")),
                 qPrintable(log.warnings().first()));
    }
    QCOMPARE(fileTree(data), (QStringList{"models", "models/demo.vqm", "models/other.vqm",
                                          "objects", "objects/other", "objects/other/leg.obj"}));

    // The user drops a model meanwhile: a later start does not bring it back.
    QVERIFY(QFile::remove(data + "/models/other.vqm"));
    QVERIFY(QFile::remove(shared + "/objects/demo/top.obj"));
    QVERIFY(put(shared + "/objects/demo/top.obj", "v 1 1 1\n"));

    QVERIFY(fillDataFolderFromShared(data, shared));
    QStringList expected = fullCopy;
    expected.removeAll(QStringLiteral("models/other.vqm"));
    QCOMPARE(fileTree(data), expected);
    QCOMPARE(readAll(data + "/objects/demo/top.obj"), QByteArray("v 1 1 1\n"));
}

// A folder whose sync fails once a file is in it is not put in place: a
// present folder is never added to, so one that a power cut could leave
// without that file would stay so. Nothing of it is left, the reason is
// logged, and the next start makes the whole copy.
void TestFirstStart::unsyncedCopyMadeAgainAtNextStart_data()
{
    QTest::addColumn<QString>("file"); // its folder's sync fails once it is written
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("left");
    const QStringList noModels{
        "objects",       "objects/demo",         "objects/demo/base.obj", "objects/demo/top.obj",
        "objects/other", "objects/other/leg.obj"};
    const QStringList noDemoMeshes{"models",  "models/demo.vqm", "models/other.vqm",
                                   "objects", "objects/other",   "objects/other/leg.obj"};
    QTest::newRow("a model") << "demo.vqm"
                             << "models" << noModels;
    QTest::newRow("a mesh") << "top.obj"
                            << "demo" << noDemoMeshes;
}

void TestFirstStart::unsyncedCopyMadeAgainAtNextStart()
{
    QFETCH(QString, file);
    QFETCH(QString, folder);
    QFETCH(QStringList, left);

    // The writer syncs a file's folder right after the file is put in place.
    bool failNext = false;
    setWriteProbeForTests([&](E_WRITE_STEP step, const QString &path) {
        if (step == E_WRITE_STEP::Replaced)
            failNext = QFileInfo(path).fileName() == file;
        if (step == E_WRITE_STEP::FolderSynced && failNext)
            return QStringLiteral("Input/output error");
        return QString();
    });
    bool result = true;
    {
        LogCapture log;
        result = fillDataFolderFromShared(data, shared);
        setWriteProbeForTests(nullptr);
        const QString warnings = log.warnings().join(QLatin1Char('|'));
        // The writer's warning, then the copy's, naming the folder not made.
        QCOMPARE(log.warnings().size(), 2);
        QVERIFY2(log.warnings().at(0).contains(file) &&
                     log.warnings().at(0).contains(QLatin1String("Input/output error")),
                 qPrintable(warnings));
        QVERIFY2(log.warnings().at(1).contains(folder) &&
                     log.warnings().at(1).contains(QLatin1String("cannot be synced")),
                 qPrintable(warnings));
    }
    QVERIFY(!result);
    QCOMPARE(fileTree(data), left);

    QVERIFY(fillDataFolderFromShared(data, shared));
    QCOMPARE(fileTree(data), fullCopy);
    QCOMPARE(readAll(data + "/models/demo.vqm"), QByteArray("demo model"));
    QCOMPARE(readAll(data + "/objects/demo/top.obj"), QByteArray("v 1 1 1\n"));
}

// What takes a name of the copy while its files are written stays, and the
// copy is not made: a model file's name in the folder being built, or the
// models folder's own name in the data folder, each taken after the copy
// looked at it.
void TestFirstStart::nameTakenDuringCopy_data()
{
    QTest::addColumn<QString>("at"); // "file" or "folder"
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("plainRename"); // no rename flag, no hard links

    for (bool plain : {false, true}) {
        const QByteArray way = plain ? ", no rename flag and no hard links" : "";
        QTest::newRow("a file at the model's name" + way) << "file"
                                                          << "file" << plain;
        QTest::newRow("a link at the model's name" + way) << "file"
                                                          << "link" << plain;
    }
    QTest::newRow("a file at the models folder's name") << "folder"
                                                        << "file" << false;
    QTest::newRow("a link at the models folder's name") << "folder"
                                                        << "link" << false;
    QTest::newRow("a link to nothing at the models folder's name") << "folder"
                                                                   << "link-nothing" << false;
    QTest::newRow("an empty folder at the models folder's name") << "folder"
                                                                 << "folder" << false;
}

void TestFirstStart::nameTakenDuringCopy()
{
    QFETCH(QString, at);
    QFETCH(QString, kind);
    QFETCH(bool, plainRename);

    // A file and a folder of the user's, outside the data folder.
    const QString outsideFile = tmp.filePath(QStringLiteral("outside.txt"));
    const QString outsideFolder = tmp.filePath(QStringLiteral("outside"));
    QDir(outsideFolder).removeRecursively();
    QVERIFY(put(outsideFile, "the user's"));
    QVERIFY(put(outsideFolder + "/keep.vqm", "the user's"));
    const QString models = data + QStringLiteral("/models");

    QString taken;
    setWriteProbeForTests([&](E_WRITE_STEP step, const QString &path) {
        if (step != E_WRITE_STEP::FileSynced || !taken.isEmpty() ||
            QFileInfo(path).fileName() != QLatin1String("demo.vqm"))
            return QString();
        taken = at == QLatin1String("file") ? path : models;
        const QString linked = at == QLatin1String("file") ? outsideFile : outsideFolder;
        if (kind == QLatin1String("file"))
            put(taken, "put there");
        else if (kind == QLatin1String("folder"))
            QDir().mkdir(taken);
        else if (kind == QLatin1String("link"))
            QFile::link(linked, taken);
        else
            QFile::link(tmp.filePath(QStringLiteral("nothing")), taken);
        return QString();
    });
    setRenameSupportForTests({!plainRename, !plainRename});
    const auto restore = qScopeGuard([] {
        setWriteProbeForTests(nullptr);
        setRenameSupportForTests({});
    });

    LogCapture log;
    QVERIFY(!fillDataFolderFromShared(data, shared));
    setWriteProbeForTests(nullptr);
    QVERIFY(!taken.isEmpty());
    const QString warnings = log.warnings().join(QLatin1Char('|'));
    QVERIFY2(log.warnings().last().contains(QLatin1String("Cannot install the models")),
             qPrintable(warnings));

    // The meshes are made all the same; of the models, only what was put
    // there is left.
    QStringList expected{
        "objects",       "objects/demo",         "objects/demo/base.obj", "objects/demo/top.obj",
        "objects/other", "objects/other/leg.obj"};
    if (at == QLatin1String("folder"))
        expected.prepend(QStringLiteral("models"));
    QCOMPARE(fileTree(data), expected);
    QCOMPARE(readAll(outsideFile), QByteArray("the user's"));
    QCOMPARE(QDir(outsideFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("keep.vqm")});
    if (at == QLatin1String("file")) {
        // The model file was refused by the writer, the name being taken.
        QVERIFY2(warnings.contains(QLatin1String("something is there already")),
                 qPrintable(warnings));
        return;
    }
    const QFileInfo there(models);
    QCOMPARE(there.isSymLink(), kind.startsWith(QLatin1String("link")));
    if (kind == QLatin1String("file"))
        QCOMPARE(readAll(models), QByteArray("put there"));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir(models).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    else if (kind == QLatin1String("link"))
        QCOMPARE(there.symLinkTarget(), outsideFolder);
    else
        QVERIFY(!there.exists());
}

// A copy that fails gives the first failure's reason in the system's words
// (the start shows it to the user), and leaves nothing.
void TestFirstStart::firstFailedCopySaysWhy_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("reason"); // empty: the read problem of the shared model
    QTest::newRow("a read-only data folder")
        << "read-only" << QString::fromLocal8Bit(std::strerror(EACCES));
    QTest::newRow("a file in the data folder's place")
        << "file" << QString::fromLocal8Bit(std::strerror(ENOTDIR));
    QTest::newRow("a full disk") << "full" << QString::fromLocal8Bit(std::strerror(ENOSPC));
    QTest::newRow("a shared model over its bound") << "oversized" << QString();
}

void TestFirstStart::firstFailedCopySaysWhy()
{
    QFETCH(QString, setup);
    QFETCH(QString, reason);
    std::unique_ptr<HexSmallDisk> disk;
    std::optional<HexOwnerRightsOnly> rights;
    const auto restore = qScopeGuard([this, setup] {
        if (setup == QLatin1String("file"))
            QFile::remove(data);
        else
            ::chmod(QFile::encodeName(data).constData(), 0755);
    });
    if (setup == QLatin1String("file")) {
        QVERIFY(QDir(data).removeRecursively());
        QVERIFY(put(data, "in the way"));
    } else if (setup == QLatin1String("full")) {
        disk = std::make_unique<HexSmallDisk>(tmp.filePath(QStringLiteral("disk")), 128 * 1024);
        if (!disk->isMounted())
            QSKIP(qPrintable(disk->reason()));
        data = disk->path(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(data));
        QVERIFY(disk->leaveFree(0));
    } else if (setup == QLatin1String("oversized")) {
        QVERIFY(putOversized(shared + "/models/other.vqm", K_MODEL_MAX_BYTES));
        reason = readProblemText(E_READ_TOO_LARGE, shared + "/models/other.vqm", K_MODEL_MAX_BYTES);
    } else {
        QCOMPARE(::chmod(QFile::encodeName(data).constData(), 0555), 0);
        rights.emplace();
        HEX_SKIP_UNLESS_ACTIVE(*rights);
    }
    LogCapture log;
    QString why = QStringLiteral("untouched");
    QVERIFY(!fillDataFolderFromShared(data, shared, &why));
    rights.reset();
    QCOMPARE(why, reason);
    if (setup == QLatin1String("file"))
        QCOMPARE(readAll(data), QByteArray("in the way"));
    else if (setup == QLatin1String("oversized"))
        QCOMPARE(fileTree(data),
                 (QStringList{"objects", "objects/demo", "objects/demo/base.obj",
                              "objects/demo/top.obj", "objects/other", "objects/other/leg.obj"}));
    else
        QCOMPARE(fileTree(data).filter(QStringLiteral(".~")), QStringList());
}

// The copied folders and files get what mkdir and a new file get under the
// umask, as every other entry of the data folder does.
void TestFirstStart::modes_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("fileMode");
    QTest::newRow("umask 022") << 022 << 0755 << 0644;
    QTest::newRow("umask 027") << 027 << 0750 << 0640;
    QTest::newRow("umask 002") << 002 << 0775 << 0664;
}

void TestFirstStart::modes()
{
    QFETCH(int, mask);
    QFETCH(int, folderMode);
    QFETCH(int, fileMode);

    {
        const Umask masked{mode_t(mask)};
        QVERIFY(fillDataFolderFromShared(data, shared));
    }
    for (const QString &entry : fullCopy) {
        const QString path = data + QLatin1Char('/') + entry;
        const int expected = QFileInfo(path).isDir() ? folderMode : fileMode;
        QVERIFY2(modeOf(path) == expected,
                 qPrintable(QStringLiteral("%1: %2").arg(entry).arg(modeOf(path), 0, 8)));
    }
}

HEX_TEST_MAIN_CORE(TestFirstStart)
#include "tst_firststart.moc"
