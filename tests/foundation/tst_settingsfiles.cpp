// The settings files as a whole: config.ini, projects and the standalone INI
// are read and written without leaving anything in the temporary folder, and
// a load whose repairs could not be written says what became of the file.
#include "core/appconfig.h"
#include "core/checkedwrite.h"
#include "core/projectfile.h"
#include "core/projectrecord.h"
#include "core/settingsglobals.h"
#include "hexfilelimit.h"
#include "hexfiles.h"
#include "hextest.h"
#include "logcapture.h"
#include "storedini.h"

#include <QDir>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

namespace {

QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// Points TMPDIR (and so QDir::tempPath()) at folder for one scope.
class TempFolderGuard
{
public:
    explicit TempFolderGuard(const QString &folder)
        : m_wasSet(qEnvironmentVariableIsSet("TMPDIR")), m_saved(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~TempFolderGuard()
    {
        if (m_wasSet)
            qputenv("TMPDIR", m_saved);
        else
            qunsetenv("TMPDIR");
    }

private:
    bool m_wasSet;
    QByteArray m_saved;
};

const QString kLeftAsItWas =
    QStringLiteral("Repaired values could not be written to '%1'; the file is left as it was");
const QString kInPlace = QStringLiteral("Repaired values were put in '%1', but the file may not "
                                        "be on the disk yet");

} // namespace

class TestSettingsFiles : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        G_AppConfig = ST_APP_CONFIG();
        G_Project = ST_PROJECT();
    }

    // Every read and write of a settings file went through a settings
    // object whose file name lay in a folder of its own in the temporary
    // folder; the object made that folder when it went away.
    void nothingLeftInTheTemporaryFolder()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString temp = root.filePath(QStringLiteral("tmp"));
        const QString data = root.filePath(QStringLiteral("data"));
        const QString program = root.filePath(QStringLiteral("program"));
        for (const QString &folder : {temp, data, program})
            QVERIFY(QDir().mkpath(folder));
        const QString keepConfigPath = G_ConfigPath;
        G_ConfigPath = data + QStringLiteral("/config.ini");
        const QString project = data + QStringLiteral("/job.taloryn");
        const QString ini = program + QStringLiteral("/Taloryn.ini");
        {
            TempFolderGuard guard(temp);
            QCOMPARE(QDir(QDir::tempPath()).canonicalPath(), QDir(temp).canonicalPath());

            loadConfig(); // missing: written with the defaults
            saveConfig();
            QVERIFY(setStoredIniValue(G_ConfigPath, QStringLiteral("HMI/Digit_rot"), 99, true));
            loadConfig(); // repaired
            loadConfig(); // nothing to repair

            QVERIFY(loadProjectFile(project)); // missing: written with the defaults
            G_Project.Payload_Mass = 12;
            QVERIFY(saveProjectFile(project));
            QVERIFY(
                setStoredIniValue(project, QStringLiteral("Configuration/Speed_Rot"), 250, false));
            QVERIFY(loadProjectFile(project)); // repaired
            QVERIFY(loadProjectFile(project)); // nothing to repair
            QVERIFY(saveProjectFile(project));

            QVERIFY(putFile(ini, "user=1\n")); // "standalone" missing: repaired
            ST_APP_CONFIG config;
            const QStringList where{root.filePath(QStringLiteral("home")),
                                    root.filePath(QStringLiteral("shared")), program};
            QCOMPARE(resolveProgramDataFolder(where, data, config), data);
            QCOMPARE(config.user, 1);
            QCOMPARE(storedIniValue(ini, QStringLiteral("standalone"), true).toString(),
                     QStringLiteral("false"));
            QCOMPARE(resolveProgramDataFolder(where, data, config), data);
        }
        G_ConfigPath = keepConfigPath;
        QCOMPARE(namesIn(temp), QStringList());
    }

    // The checked writer also fails when the new file is in place and only
    // the sync of its folder failed: the load then says so, rather than that
    // the file was left as it was. What it says comes from the writer, not
    // from what the file holds afterwards: another program may have changed
    // it meanwhile.
    void failedWriteBackSaysWhatHappened_data()
    {
        QTest::addColumn<bool>("existed");
        QTest::addColumn<QString>("fault");
        QTest::newRow("repair, folder sync fails") << true << "folder sync";
        QTest::newRow("repair, refused before the rename") << true << "size limit";
        QTest::newRow("repair, refused before the rename, file changed meanwhile")
            << true << "changed";
        QTest::newRow("missing file, folder sync fails") << false << "folder sync";
        QTest::newRow("missing file, refused before the rename") << false << "size limit";
        QTest::newRow("missing file, refused before the rename, file made meanwhile")
            << false << "changed";
    }

    void failedWriteBackSaysWhatHappened()
    {
        QFETCH(bool, existed);
        QFETCH(QString, fault);
        const bool folderSyncFails = fault == "folder sync";
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("job.taloryn"));
        if (existed) {
            QVERIFY(saveProjectFile(path));
            QVERIFY(setStoredIniValue(path, QStringLiteral("Configuration/Speed_Rot"), 250, false));
        }
        const QByteArray other("[General]\nNote=another program's\n");
        const QByteArray before = fault == "changed" ? other : readAll(path);

        LogCapture log;
        bool loaded = false;
        if (fault == "size limit") {
            QVERIFY(hexWithFileSizeLimit(16, [&] { loaded = loadProjectFile(path); }));
        } else {
            const E_WRITE_STEP failing =
                folderSyncFails ? E_WRITE_STEP::FolderSynced : E_WRITE_STEP::FileSynced;
            setWriteProbeForTests([&](E_WRITE_STEP step, const QString &) {
                if (step != failing)
                    return QString();
                if (!folderSyncFails)
                    putFile(path, other);
                return QString::fromLocal8Bit(std::strerror(EIO));
            });
            loaded = loadProjectFile(path);
            setWriteProbeForTests(nullptr);
        }
        QVERIFY(loaded);
        const double speedRot = existed ? 100.0 : ST_PROJECT().Speed_Rot;
        QCOMPARE(G_Project.Speed_Rot, speedRot);

        const QStringList said = log.warnings().filter(QStringLiteral("Repaired values"));
        QCOMPARE(said, QStringList{(folderSyncFails ? kInPlace : kLeftAsItWas).arg(path)});
        if (folderSyncFails) {
            QVERIFY(readAll(path) != before);
            QCOMPARE(
                storedIniValue(path, QStringLiteral("Configuration/Speed_Rot"), false).toDouble(),
                speedRot);
        } else {
            QCOMPARE(readAll(path), before);
        }
        QCOMPARE(namesIn(folder.path()), existed || fault != "size limit"
                                             ? QStringList{QStringLiteral("job.taloryn")}
                                             : QStringList());
    }
};

HEX_TEST_MAIN(TestSettingsFiles)
#include "tst_settingsfiles.moc"
