// The settings files as a whole: config.ini, projects and the standalone INI
// are read and written without leaving anything in the temporary folder, and
// a load whose repairs could not be written says what became of the file.
#include "core/appconfig.h"
#include "core/checkedwrite.h"
#include "core/projectfile.h"
#include "core/projectrecord.h"
#include "core/settingsglobals.h"
#include "gui/cl_popupmanager.h"
#include "hexfilelimit.h"
#include "hexfiles.h"
#include "hexlockedfolder.h"
#include "hextest.h"
#include "logcapture.h"
#include "storedini.h"

#include <QDir>
#include <QScopeGuard>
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
            QCOMPARE(saveProjectFile(project), E_WRITE_RESULT::Done);
            QVERIFY(
                setStoredIniValue(project, QStringLiteral("Configuration/Speed_Rot"), 250, false));
            QVERIFY(loadProjectFile(project)); // repaired
            QVERIFY(loadProjectFile(project)); // nothing to repair
            QCOMPARE(saveProjectFile(project), E_WRITE_RESULT::Done);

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
            QCOMPARE(saveProjectFile(path), E_WRITE_RESULT::Done);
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

    // A settings file in a folder that may not be searched is there all the
    // same: its load says it cannot be reached, with the reason, and neither
    // the load nor a save puts anything in its place. Before, it counted as
    // missing: the load tried to write the defaults there.
    void unreachableFileIsNeverWritten_data()
    {
        QTest::addColumn<bool>("project"); // else config.ini
        QTest::newRow("config.ini") << false;
        QTest::newRow("project") << true;
    }

    void unreachableFileIsNeverWritten()
    {
        QFETCH(bool, project);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString folder = root.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkdir(folder));
        const QString path =
            folder + (project ? QStringLiteral("/job.taloryn") : QStringLiteral("/config.ini"));
        const QString keepConfigPath = G_ConfigPath;
        // Put back however the case ends, a skip included, after the lock.
        const auto restore = qScopeGuard([&keepConfigPath] {
            CL_PopUpManager::pb_fn_SetPopUpHook({});
            G_ConfigPath = keepConfigPath;
        });
        if (project) {
            G_Project.Note = QStringLiteral("the user's");
            QCOMPARE(saveProjectFile(path), E_WRITE_RESULT::Done);
        } else {
            G_ConfigPath = path;
            G_AppConfig.Language = QStringLiteral("fr");
            saveConfig();
        }
        const QByteArray before = readAll(path);
        QVERIFY(before.contains(project ? "the user's" : "Language=fr"));
        G_Project = ST_PROJECT();
        G_AppConfig = ST_APP_CONFIG();

        QStringList popups;
        CL_PopUpManager::pb_fn_SetPopUpHook([&popups](const ST_POPUP_RECORD &box) {
            popups << box.text;
            return QMessageBox::Ok;
        });
        QStringList loadWarnings;
        QStringList infos;
        QStringList saveWarnings;
        bool loaded = true;
        bool saved = true;
        {
            HexLockedFolder lock(folder);
            HEX_SKIP_UNLESS_ACTIVE(lock);
            LogCapture log;
            if (project)
                loaded = loadProjectFile(path);
            else
                loadConfig();
            loadWarnings = log.warnings();
            infos = log.messages(QtInfoMsg);
            log.clear();
            if (project)
                saved = saveProjectFile(path) == E_WRITE_RESULT::Done;
            else
                saveConfig();
            saveWarnings = log.warnings();
        }

        const QString reason = QString::fromLocal8Bit(std::strerror(EACCES));
        QVERIFY2(!loadWarnings.isEmpty() && loadWarnings.first().contains(path) &&
                     loadWarnings.first().contains(QStringLiteral("cannot be reached")) &&
                     loadWarnings.first().contains(reason),
                 qPrintable(loadWarnings.join('\n')));
        QCOMPARE(infos.filter(QStringLiteral("did not exist")), QStringList());
        if (project) {
            QVERIFY(!loaded);
            QVERIFY(!saved);
            QCOMPARE(
                popups,
                QStringList{
                    QStringLiteral("The project file '%1' cannot be read: %2.").arg(path, reason)});
            QCOMPARE(G_Project.Note, QString());
            QVERIFY2(!saveWarnings.isEmpty() &&
                         saveWarnings.first().contains(QStringLiteral("cannot be reached")),
                     qPrintable(saveWarnings.join('\n')));
        } else {
            QCOMPARE(loadWarnings.size(), 1);
            QCOMPARE(G_AppConfig.Language, QStringLiteral("en"));
            QCOMPARE(saveWarnings,
                     QStringList{QStringLiteral("Configuration file '%1' was not written: it "
                                                "could not be read at start and is left as it is")
                                     .arg(path)});
        }
        QCOMPARE(readAll(path), before);
        QCOMPARE(namesIn(folder), QStringList{QFileInfo(path).fileName()});
    }
};

HEX_TEST_MAIN(TestSettingsFiles)
#include "tst_settingsfiles.moc"
