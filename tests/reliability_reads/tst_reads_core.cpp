// The file readers of the core and the scene against hostile files: the
// project file, "config.ini", the standalone INI beside the program, model
// files and meshes. Each case ends with the reader answering, nothing read
// into the program's state, the message naming the problem and the entry
// left as it was.
#include "../foundation/logcapture.h"
#include "core/appconfig.h"
#include "core/boundedread.h"
#include "core/cl_kinematicfile.h"
#include "core/projectfile.h"
#include "core/projectrecord.h"
#include "core/settingsglobals.h"
#include "gui/cl_generic.h"
#include "gui/cl_popupmanager.h"
#include "hextest.h"
#include "hostilefiles.h"
#include "scene3d/objgeometry.h"
#include "storedini.h"

#include <QTemporaryDir>

Q_DECLARE_METATYPE(E_HOSTILE)

namespace {

bool anyContains(const QStringList &lines, const QString &part)
{
    for (const QString &line : lines)
        if (line.contains(part))
            return true;
    return false;
}

// The problem, as the readers log it.
QString problemOf(E_HOSTILE kind, const QString &path)
{
    return kind == E_HOSTILE_OVERSIZED
               ? QStringLiteral("File '%1' is larger than").arg(path)
               : QStringLiteral("File '%1' is not a regular file").arg(path);
}

class PopUpTexts
{
public:
    PopUpTexts()
    {
        CL_PopUpManager::pb_fn_SetPopUpHook([this](const ST_POPUP_RECORD &record) {
            texts << record.text;
            return QMessageBox::Ok;
        });
    }
    ~PopUpTexts() { CL_PopUpManager::pb_fn_SetPopUpHook({}); }
    QStringList texts;
};

void addKinds(const QList<E_HOSTILE> &kinds)
{
    QTest::addColumn<E_HOSTILE>("kind");
    for (E_HOSTILE kind : kinds)
        QTest::newRow(hostileName(kind)) << kind;
}

const QList<E_HOSTILE> kAllKinds{E_HOSTILE_FIFO,         E_HOSTILE_FOLDER,
                                 E_HOSTILE_LINK_TO_ZERO, E_HOSTILE_LINK_TO_FIFO,
                                 E_HOSTILE_BROKEN_LINK,  E_HOSTILE_OVERSIZED};

} // namespace

class TestReadsCore : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        CL_Generic::pb_fn_InitGenericTexts();
    }

    void projectFile_data() { addKinds(kAllKinds); }
    // A project named on the command line, the project autosave and Open
    // project all read through loadProjectFile. Before: a FIFO blocked, a
    // link to /dev/zero aborted, a link to nothing got a project created at
    // its target.
    void projectFile()
    {
        QFETCH(E_HOSTILE, kind);
        const QString path = dir.filePath("hostile.taloryn");
        QVERIFY(makeHostile(path, kind, K_PROJECT_MAX_BYTES + 1));
        const QString before = entryKind(path);
        G_Project = ST_PROJECT();
        G_Project.Note = QStringLiteral("kept");
        PopUpTexts popUps;
        LogCapture log;
        {
            HangGuard guard(QStringLiteral("project read from a %1").arg(hostileName(kind)));
            QVERIFY(!loadProjectFile(path));
        }
        QCOMPARE(popUps.texts, QStringList{QStringLiteral("Invalid project file: '%1'").arg(path)});
        QVERIFY2(anyContains(log.warnings(), problemOf(kind, path)),
                 qPrintable(log.warnings().join('\n')));
        QCOMPARE(G_Project.Note, QStringLiteral("kept"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(entryKind(path), before);
        QVERIFY(!QFileInfo::exists(path + ".nowhere"));
    }

    void configFile_data() { addKinds(kAllKinds); }
    // config.ini is read at every start. Before: a FIFO blocked the start.
    void configFile()
    {
        QFETCH(E_HOSTILE, kind);
        const QString keep = G_ConfigPath;
        G_ConfigPath = dir.filePath("config.ini");
        QVERIFY(makeHostile(G_ConfigPath, kind, K_SETTINGS_MAX_BYTES + 1));
        const QString before = entryKind(G_ConfigPath);
        G_AppConfig = ST_APP_CONFIG();
        G_AppConfig.Digit_rot = 7;
        LogCapture log;
        {
            HangGuard guard(QStringLiteral("config.ini read from a %1").arg(hostileName(kind)));
            loadConfig();
        }
        QVERIFY2(anyContains(log.warnings(), problemOf(kind, G_ConfigPath)),
                 qPrintable(log.warnings().join('\n')));
        QCOMPARE(G_AppConfig.Digit_rot, 7);
        QCOMPARE(entryKind(G_ConfigPath), before);
        QVERIFY(!QFileInfo::exists(G_ConfigPath + ".nowhere"));
        G_ConfigPath = keep;
        G_AppConfig = ST_APP_CONFIG();
    }

    // A section name of half the file over short keys. Before: config.ini
    // at its bound took all the memory there was at each start, until it
    // was removed by hand. It is read as damaged: the defaults, in memory
    // and written in its place.
    void configOfLongSection()
    {
        const QString keep = G_ConfigPath;
        G_ConfigPath = dir.filePath("long-section.ini");
        QVERIFY(putFile(G_ConfigPath, longSectionText(K_SETTINGS_MAX_BYTES)));
        G_AppConfig = ST_APP_CONFIG();
        G_AppConfig.Digit_rot = 7;
        LogCapture log;
        loadConfig();
        const QString problem = QStringLiteral("File '%1' is read as damaged").arg(G_ConfigPath);
        QVERIFY2(anyContains(log.warnings(), problem), qPrintable(log.warnings().join('\n')));
        QCOMPARE(G_AppConfig.Digit_rot, 3);
        const QVariantMap stored = storedIni(G_ConfigPath, true);
        QCOMPARE(stored.value("Version").toString(), QStringLiteral("1.1"));
        QCOMPARE(stored.value("HMI/Digit_rot").toString(), QStringLiteral("3"));
        QCOMPARE(stored.value("3D/3D_UserCS").toString(), QStringLiteral("true"));
        G_ConfigPath = keep;
        G_AppConfig = ST_APP_CONFIG();
    }

    // The same shape as a project of 16 MiB: refused as an invalid project,
    // the file left as it is. Before: the memory ran out.
    void projectOfLongSection()
    {
        const QString path = dir.filePath("long-section.taloryn");
        QVERIFY(putFile(path, longSectionText(16 * 1024 * 1024, "Version=1.1\n")));
        const QString before = entryKind(path);
        G_Project = ST_PROJECT();
        G_Project.Note = QStringLiteral("kept");
        PopUpTexts popUps;
        LogCapture log;
        QVERIFY(!loadProjectFile(path));
        QCOMPARE(popUps.texts, QStringList{QStringLiteral("Invalid project file: '%1'").arg(path)});
        const QString problem = QStringLiteral("File '%1' is read as damaged").arg(path);
        QVERIFY2(anyContains(log.warnings(), problem), qPrintable(log.warnings().join('\n')));
        QCOMPARE(G_Project.Note, QStringLiteral("kept"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(entryKind(path), before);
    }

    void standaloneIni_data() { addKinds(kAllKinds); }
    // The INI beside the program: not read, normal mode, its fields kept.
    // Before: an oversized file was read whole and written back into.
    void standaloneIni()
    {
        QFETCH(E_HOSTILE, kind);
        const QString base = dir.filePath("base");
        const QString program = dir.filePath("program");
        QVERIFY(QDir().mkpath(program));
        const QString ini = program + "/Taloryn.ini";
        QVERIFY(makeHostile(ini, kind, K_SETTINGS_MAX_BYTES + 1));
        const QString before = entryKind(ini);
        ST_APP_CONFIG config;
        config.user = 2;
        config.ip = QStringLiteral("kept");
        LogCapture log;
        QString folder;
        {
            HangGuard guard(QStringLiteral("standalone INI read from a %1").arg(hostileName(kind)));
            folder = resolveProgramDataFolder({QString(), base, program}, QString(), config);
        }
        QCOMPARE(folder, QDir::cleanPath(base + "/Corvane/Taloryn/1.1"));
        QCOMPARE(config.user, 2);
        QCOMPARE(config.ip, QStringLiteral("kept"));
        QVERIFY2(anyContains(log.warnings(), problemOf(kind, ini)),
                 qPrintable(log.warnings().join('\n')));
        QCOMPARE(entryKind(ini), before);
    }

    // The standalone INI of that shape: read as damaged, said in the log, the
    // normal data folder used. Before: the memory ran out. Read as no keys,
    // it is written back with the one default it is given, so the file says
    // what the program did.
    void standaloneIniOfLongSection()
    {
        const QString base = dir.filePath("base-long");
        const QString program = dir.filePath("program-long");
        QVERIFY(QDir().mkpath(program));
        const QString ini = program + "/Taloryn.ini";
        QVERIFY(putFile(ini, longSectionText(K_SETTINGS_MAX_BYTES, "standalone=true\n")));
        ST_APP_CONFIG config;
        LogCapture log;
        const QString folder =
            resolveProgramDataFolder({QString(), base, program}, QString(), config);
        const QString normal = QDir::cleanPath(base + "/Corvane/Taloryn/1.1");
        QCOMPARE(folder, normal);
        QVERIFY(QFileInfo(normal).isDir());
        QVERIFY(!QFileInfo::exists(program + "/_ProgramData"));
        const QString problem = QStringLiteral("File '%1' is read as damaged").arg(ini);
        QVERIFY2(anyContains(log.warnings(), problem), qPrintable(log.warnings().join('\n')));
        QCOMPARE(readAll(ini), QByteArray("[General]\nstandalone=false\n"));
    }

    void modelFile_data()
    {
        addKinds({E_HOSTILE_FIFO, E_HOSTILE_FOLDER, E_HOSTILE_LINK_TO_ZERO, E_HOSTILE_LINK_TO_FIFO,
                  E_HOSTILE_BROKEN_LINK});
    }
    // The scene's model list reads every file of the models folder, the
    // model install the file the user picks. Before: a FIFO blocked.
    void modelFile()
    {
        QFETCH(E_HOSTILE, kind);
        const QString path = dir.filePath("hostile.vqm");
        QVERIFY(makeHostile(path, kind));
        const QString before = entryKind(path);
        LogCapture log;
        {
            HangGuard guard(QStringLiteral("model read from a %1").arg(hostileName(kind)));
            QCOMPARE(readVqmFile(path), -1);
        }
        QVERIFY2(anyContains(log.warnings(), "Error -1 : Failed to read vqm file !"),
                 qPrintable(log.warnings().join('\n')));
        if (kind != E_HOSTILE_BROKEN_LINK)
            QVERIFY2(anyContains(log.warnings(), problemOf(kind, path)),
                     qPrintable(log.warnings().join('\n')));
        QCOMPARE(entryKind(path), before);
    }

    void mesh_data() { addKinds(kAllKinds); }
    // A mesh reaches the mesh loader only once this check has passed.
    // Before: a FIFO blocked, a link to /dev/zero read until bad_alloc.
    void mesh()
    {
        QFETCH(E_HOSTILE, kind);
        const QString path = dir.filePath("hostile.obj");
        QVERIFY(makeHostile(path, kind, K_MESH_MAX_BYTES + 1));
        const QString before = entryKind(path);
        LogCapture log;
        {
            HangGuard guard(QStringLiteral("mesh read from a %1").arg(hostileName(kind)));
            QVERIFY(!objFileHasGeometry(path));
        }
        QVERIFY2(anyContains(log.warnings(), problemOf(kind, path)),
                 qPrintable(log.warnings().join('\n')));
        QCOMPARE(entryKind(path), before);
    }
};

HEX_TEST_MAIN(TestReadsCore)
#include "tst_reads_core.moc"
