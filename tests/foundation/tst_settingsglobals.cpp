// Data folder, standalone INI, languages, display units, the order of the
// settings globals and the platform layer beneath them.
#include "core/platform.h"
#include "core/settingsglobals.h"
#include "hextest.h"
#include "logcapture.h"
#include "storedini.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QVariantMap>

namespace {

// This suffix goes under the chosen base location in normal mode, as the expected results of
// resolveProgramDataFolder below show.
const QString kSuffix = QStringLiteral("/Corvane/Taloryn/1.1");

// Sets or unsets environment variables for one scope.
class EnvGuard
{
public:
    // A null saved value means the variable was unset before its first set, so it is unset again;
    // any other saved value is put back.
    ~EnvGuard()
    {
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
            if (it.value().isNull())
                qunsetenv(it.key().constData());
            else
                qputenv(it.key().constData(), it.value());
        }
    }
    // A null value unsets the variable, while any other value, an empty one included, sets it; the
    // "empty USERNAME skipped" row relies on that.
    void set(const char *name, const QByteArray &value)
    {
        remember(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

private:
    // Only the first set of a name is remembered, so the destructor brings back the state from
    // before the guard and not a value set in between.
    void remember(const char *name)
    {
        if (!m_saved.contains(name))
            m_saved.insert(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
    }
    QMap<QByteArray, QByteArray> m_saved;
};

// Missing parent folders are made first. A fixture that cannot be opened stops the whole run with
// qFatal, since no later check of the case would mean anything.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write fixture");
    file.write(content);
}

// A global of another translation unit, built from the settings globals
// during static initialisation.
const QString s_configPathAtStart = G_ConfigPath;

} // namespace

class TestSettingsGlobals : public QObject
{
    Q_OBJECT

private:
    // One temporary folder serves the whole test object; each case works in its own numbered
    // subfolder, so no case sees another's files.
    QTemporaryDir m_dir;
    int m_caseCount = 0;

    // Fresh user, base and program folders for one case.
    QStringList locations()
    {
        // The counter is raised before use, so the first call gives case1, the next case2, and so
        // on.
        const QString root = m_dir.filePath(QStringLiteral("case%1").arg(++m_caseCount));
        QDir().mkpath(root + QStringLiteral("/user"));
        QDir().mkpath(root + QStringLiteral("/base"));
        QDir().mkpath(root + QStringLiteral("/prog"));
        // The order matters to resolveProgramDataFolder: index 0 is the user location, 1 the base
        // and 2 the program folder that holds the standalone INI.
        return {root + QStringLiteral("/user"), root + QStringLiteral("/base"),
                root + QStringLiteral("/prog")};
    }

private slots:
    void globalsOfThisRun()
    {
        // The run is expected to take its data folder from TALORYN_DATA_DIR; cleanPath removes a
        // trailing slash or dot parts so the value compares equal to G_DataFolder.
        const QString testFolder =
            QDir::cleanPath(QString::fromLocal8Bit(qgetenv("TALORYN_DATA_DIR")));
        QCOMPARE(G_DataFolder, testFolder);
        QVERIFY(QFileInfo(G_DataFolder).isDir());
        QCOMPARE(G_ConfigPath, testFolder + QStringLiteral("/config.ini"));
        // s_configPathAtStart was copied during static initialisation; equality shows G_ConfigPath
        // already held its final value then, whatever the order in which the translation units
        // start.
        QCOMPARE(s_configPathAtStart, G_ConfigPath);
        QCOMPARE(G_AutosavePath, testFolder + QStringLiteral("/project_autosave.taloryn"));
        QCOMPARE(G_Project.Model, QStringLiteral("VEKO"));
        QCOMPARE(G_AppConfig.Unit_trans, QStringLiteral("mm"));
        QCOMPARE(G_DisplayScale, 1.0f);
        // This is the same as a default-constructed QSize.
        QCOMPARE(G_DesktopSize, QSize(-1, -1));
    }

    void languages()
    {
        // Exactly two languages, English first, each with a code, a Windows LCID and a display
        // name.
        QCOMPARE(G_Languages.size(), 2);
        QCOMPARE(G_Languages.at(0).code, QStringLiteral("en"));
        QCOMPARE(G_Languages.at(0).windowsLcid, QStringLiteral("1033"));
        QCOMPARE(G_Languages.at(0).displayName, QStringLiteral("English"));
        QCOMPARE(G_Languages.at(1).code, QStringLiteral("fr"));
        QCOMPARE(G_Languages.at(1).windowsLcid, QStringLiteral("1036"));
        // The French name is built from its code point, so the check does not rest on how this
        // source's own literals are decoded.
        QCOMPARE(G_Languages.at(1).displayName,
                 QString(QStringLiteral("Fran") + QChar(0x00E7) + QStringLiteral("ais")));
    }

    void unitLists()
    {
        const QChar micro(0x00B5);
        QCOMPARE(G_LengthUnits, (QStringList{"m", "mm", QString(micro) + "m"}));
        QCOMPARE(G_AngleUnits,
                 (QStringList{"rad", "mrad", QString(micro) + "rad", "deg", "mdeg", "sec"}));
    }

    void sourceEncoding()
    {
        // The sources are UTF-8: a literal micro sign must arrive as U+00B5,
        // not as two Latin-1 characters or the Greek mu.
        const QString literal = QStringLiteral("µm");
        // A size of 2 rules out a micro sign decoded as two Latin-1 characters, which would make
        // the string three long.
        QCOMPARE(literal.size(), 2);
        QCOMPARE(literal.at(0).unicode(), ushort(0x00B5));
        QCOMPARE(G_LengthUnits.at(2).at(0).unicode(), ushort(0x00B5));
        QCOMPARE(G_AngleUnits.at(2).at(0).unicode(), ushort(0x00B5));
    }

    // Only an exact code or LCID is found; a different case, a display name, an empty key or a
    // trailing blank each fall back to English with one warning.
    void findLanguage_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("warned");
        QTest::newRow("en") << "en"
                            << "en" << false;
        QTest::newRow("1033") << "1033"
                              << "en" << false;
        QTest::newRow("fr") << "fr"
                            << "fr" << false;
        QTest::newRow("1036") << "1036"
                              << "fr" << false;
        QTest::newRow("FR") << "FR"
                            << "en" << true;
        QTest::newRow("de") << "de"
                            << "en" << true;
        QTest::newRow("empty") << ""
                               << "en" << true;
        QTest::newRow("display name") << "English"
                                      << "en" << true;
        QTest::newRow("LCID with blank") << "1036 "
                                         << "en" << true;
    }

    void findLanguage()
    {
        QFETCH(QString, key);
        QFETCH(QString, code);
        QFETCH(bool, warned);
        LogCapture capture;
        const ST_LANGUAGE language = ::findLanguage(key);
        QCOMPARE(language.code, code);
        // The quotes around the message are part of the expected logged text.
        QCOMPARE(capture.warnings(),
                 warned ? QStringList{QStringLiteral("\"Error : couldn't find language from '%1'\"")
                                          .arg(key)}
                        : QStringList());
    }

    // With no INI and no override, the folder is the base location plus the suffix; it is created,
    // and that is logged as the only message.
    void normalMode()
    {
        const QStringList where = locations();
        ST_APP_CONFIG config;
        LogCapture capture;
        const QString folder = resolveProgramDataFolder(where, QString(), config);
        QCOMPARE(folder, where.at(1) + kSuffix);
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(capture.messages(QtInfoMsg),
                 QStringList{QStringLiteral("\"Creating folder : %1\"").arg(folder)});
        QCOMPARE(capture.count(), 1);
        // With no INI to read, config keeps its defaults: user 0, an empty ip and a white color.
        QCOMPARE(config.user, 0);
        QCOMPARE(config.ip, QString());
        QCOMPARE(config.color, QStringLiteral("#FFFFFF"));

        // Second start: the folder exists, nothing is logged.
        capture.clear();
        // The second call returns the same folder and logs nothing, because the folder now exists.
        QCOMPARE(resolveProgramDataFolder(where, QString(), config), folder);
        QCOMPARE(capture.count(), 0);
    }

    void standaloneIni_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("standalone");
        QTest::addColumn<int>("user");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QStringList>("warnings");
        // This holds the text of the key as stored after the call, which shows whether a repaired
        // value was written back.
        QTest::addColumn<QString>("standaloneAfter"); // the key's text in the file afterwards
        QTest::addColumn<QString>("userAfter");

        const QStringList none;
        QTest::newRow("standalone true")
            << QByteArray("standalone=true\nuser=1\nip=10.0.0.2\ncolor=#123456\n") << true << 1
            << "10.0.0.2"
            << "#123456" << none << "true"
            << "1";
        // A missing standalone key is warned about and written back as false, while user=2 is
        // still read; in this case ip and color come back empty.
        QTest::newRow("only user 2")
            << QByteArray("user=2\n") << false << 2 << ""
            << ""
            << QStringList{QStringLiteral(
                   "\"Value of 'standalone' is 'invalid' and has been set to default\"")}
            << "false"
            << "2";
        // A user of 7 comes back as 2, yet the file still says 7, so that value is not written
        // back.
        QTest::newRow("user 7 kept in file")
            << QByteArray("standalone=false\nuser=7\n") << false << 2 << ""
            << "" << none << "false"
            << "7";
        // Text that is not a number gives user 0 and stays in the file unchanged.
        QTest::newRow("user not a number")
            << QByteArray("standalone=false\nuser=two\n") << false << 0 << ""
            << "" << none << "false"
            << "two";
        QTest::newRow("standalone false") << QByteArray("standalone=false\n") << false << 0 << ""
                                          << "" << none << "false"
                                          << "<none>";
    }

    void standaloneIni()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, standalone);
        QFETCH(int, user);
        QFETCH(QString, ip);
        QFETCH(QString, color);
        QFETCH(QStringList, warnings);
        QFETCH(QString, standaloneAfter);
        QFETCH(QString, userAfter);

        const QStringList where = locations();
        const QString iniPath = where.at(2) + QStringLiteral("/Taloryn.ini");
        writeFile(iniPath, ini);

        ST_APP_CONFIG config;
        LogCapture capture;
        const QString folder = resolveProgramDataFolder(where, QString(), config);
        // With standalone true the folder is _ProgramData beside the INI; otherwise it is the base
        // location plus the suffix.
        QCOMPARE(folder, standalone ? where.at(2) + QStringLiteral("/_ProgramData")
                                    : where.at(1) + kSuffix);
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(config.user, user);
        QCOMPARE(config.ip, ip);
        QCOMPARE(config.color, color);
        QCOMPARE(capture.warnings(), warnings);

        const QVariantMap check = storedIni(iniPath, true);
        QCOMPARE(check.value(QStringLiteral("standalone")).toString(), standaloneAfter);
        QCOMPARE(check.value(QStringLiteral("user"), QStringLiteral("<none>")).toString(),
                 userAfter);
        // An ip key may stay in the file only when a non-empty ip was read, so a repair never adds
        // one.
        QVERIFY(!check.contains(QStringLiteral("ip")) || !ip.isEmpty());
    }

    void variantFormIsOnlyText()
    {
        // Qt's variant form with a huge element count: decoded, it would ask
        // for an allocation of that count.
        const QByteArray bomb("@Variant(\\0\\0\\0\\t\\x10\\0\\0\\0)");
        const QStringList where = locations();
        const QString iniPath = where.at(2) + QStringLiteral("/Taloryn.ini");
        // Both user and ip carry the form, so that a number and a text value are each read from
        // it.
        const QByteArray text = "standalone=false\nuser=" + bomb + "\nip=" + bomb + "\n";
        writeFile(iniPath, text);
        ST_APP_CONFIG config;
        QCOMPARE(resolveProgramDataFolder(where, QString(), config), where.at(1) + kSuffix);
        QCOMPARE(config.user, 0); // not a number
        // The ip keeps the form as plain text instead of a decoded value.
        QVERIFY2(config.ip.startsWith(QStringLiteral("@Variant(")), qPrintable(config.ip));
        QFile file(iniPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file is byte for byte the same, which shows it was not written.
        QCOMPARE(file.readAll(), text); // nothing to repair, nothing written

        // The same line read during static initialisation, before main: a
        // copy of this program beside such an INI must start and list its
        // cases.
        const QString copy = where.at(2) + QStringLiteral("/tst_copy");
        // The copy sits in the program folder, which is its executable folder, so when it starts
        // it reads the INI written beside it.
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
        // The owner's execute bit is added so that the copy can be started.
        QVERIFY(QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ExeOwner));
        // This time standalone itself carries the form, so the very first key read meets it.
        writeFile(iniPath, "standalone=" + bomb + "\nuser=" + bomb + "\n");
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The copy gets its own data folder, so it writes nothing into this run's data folder.
        env.insert(QStringLiteral("TALORYN_DATA_DIR"), m_dir.filePath(QStringLiteral("copydata")));
        process.setProcessEnvironment(env);
        // -functions makes the copy list its test functions and exit, so finding this case's name
        // in the output shows it got through static initialisation.
        process.start(copy, {QStringLiteral("-functions")});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(process.readAllStandardOutput().contains("variantFormIsOnlyText"));
    }

    void overrideWinsOverStandalone()
    {
        const QStringList where = locations();
        writeFile(where.at(2) + QStringLiteral("/Taloryn.ini"), "standalone=true\nuser=1\n");
        const QString forced = m_dir.filePath(QStringLiteral("forced/data"));
        ST_APP_CONFIG config;
        // The override beats standalone=true and loses its trailing slash; _ProgramData is not
        // made, yet user=1 shows the INI is still read.
        QCOMPARE(resolveProgramDataFolder(where, forced + QStringLiteral("/"), config), forced);
        QVERIFY(QFileInfo(forced).isDir());
        QVERIFY(!QFileInfo::exists(where.at(2) + QStringLiteral("/_ProgramData")));
        QCOMPARE(config.user, 1); // the standalone INI is still read
    }

    void shortLocationLists()
    {
        // The platform may offer fewer locations: never index past the end.
        EnvGuard env;
        const QString xdg = m_dir.filePath(QStringLiteral("xdg"));
        env.set("XDG_DATA_HOME", xdg.toLocal8Bit());
        const QStringList where = locations();
        ST_APP_CONFIG config;

        // With no locations at all, the base comes from XDG_DATA_HOME, which is why it is pointed
        // at a temporary folder first.
        QCOMPARE(resolveProgramDataFolder(QStringList(), QString(), config), xdg + kSuffix);
        // A single location is used as the base.
        QCOMPARE(resolveProgramDataFolder(QStringList{where.at(0)}, QString(), config),
                 where.at(0) + kSuffix);

        LogCapture capture;
        QCOMPARE(resolveProgramDataFolder(QStringList{where.at(0), where.at(1)}, QString(), config),
                 where.at(1) + kSuffix);
        // With two locations, the second is the base; the one warning is for the program folder
        // that the list does not give.
        QCOMPARE(capture.warnings().size(), 1); // program folder unknown
    }

    void uncreatableFolder()
    {
        const QStringList where = locations();
        // A file stands where the first folder of the suffix should be, so the folder cannot be
        // made.
        writeFile(where.at(1) + QStringLiteral("/Corvane"), "a file where a folder should be");
        ST_APP_CONFIG config;
        LogCapture capture;
        const QString folder = resolveProgramDataFolder(where, QString(), config);
        // The path is still returned even though making it failed, and only a critical message
        // reports the failure.
        QCOMPARE(folder, where.at(1) + kSuffix);
        QCOMPARE(capture.messages(QtCriticalMsg),
                 QStringList{QStringLiteral(
                     "Critical error: failed to create \"ProgramData\" directory !")});
    }

    // The name comes from USERNAME, then USER, then LOGNAME, and a set but empty value counts as
    // absent.
    void userName_data()
    {
        QTest::addColumn<QByteArray>("username");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("logname");
        QTest::addColumn<QString>("expected");
        QTest::newRow("USERNAME first")
            << QByteArray("ada") << QByteArray("bob") << QByteArray("cy") << "ada";
        QTest::newRow("then USER")
            << QByteArray() << QByteArray("bob") << QByteArray("cy") << "bob";
        QTest::newRow("then LOGNAME") << QByteArray() << QByteArray() << QByteArray("cy") << "cy";
        QTest::newRow("empty USERNAME skipped")
            << QByteArray("") << QByteArray("bob") << QByteArray() << "bob";
        QTest::newRow("none") << QByteArray() << QByteArray() << QByteArray() << "";
    }

    void userName()
    {
        QFETCH(QByteArray, username);
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, logname);
        QFETCH(QString, expected);
        EnvGuard env;
        env.set("USERNAME", username);
        env.set("USER", user);
        env.set("LOGNAME", logname);
        QCOMPARE(platformUserName(), expected);
    }

    void platformFolders()
    {
        // The executable folder is the application's folder.
        QCOMPARE(platformExecutableFolder(), QCoreApplication::applicationDirPath());

        EnvGuard env;
        const QString xdg = m_dir.filePath(QStringLiteral("xdg2"));
        env.set("XDG_DATA_HOME", xdg.toLocal8Bit());
        const QStringList list = platformGenericDataLocations();
        // With XDG_DATA_HOME set, that folder comes first and second, followed by the executable
        // folder, matching the user, base and program order used above.
        QCOMPARE(list, (QStringList{xdg, xdg, QCoreApplication::applicationDirPath()}));

        // Without XDG_DATA_HOME the base is ~/.local/share.
        const QString home = m_dir.filePath(QStringLiteral("home"));
        env.set("HOME", home.toLocal8Bit());
        // A null value unsets XDG_DATA_HOME, so the base falls back to .local/share under HOME.
        env.set("XDG_DATA_HOME", QByteArray());
        QCOMPARE(platformUserDataLocation(), home + QStringLiteral("/.local/share"));
        ST_APP_CONFIG config;
        QCOMPARE(resolveProgramDataFolder(platformGenericDataLocations(), QString(), config),
                 home + QStringLiteral("/.local/share") + kSuffix);

        env.set("TALORYN_DATA_DIR", QByteArray());
        // An unset override and an empty one both give an empty string, which means there is no
        // override.
        QCOMPARE(platformDataFolderOverride(), QString());
        env.set("TALORYN_DATA_DIR", QByteArray(""));
        QCOMPARE(platformDataFolderOverride(), QString());
        env.set("TALORYN_DATA_DIR", QByteArray("rel/dir/"));
        // A relative override is made absolute against the current folder, and its trailing slash
        // is removed.
        QCOMPARE(platformDataFolderOverride(), QDir::currentPath() + QStringLiteral("/rel/dir"));
    }
};

HEX_TEST_MAIN_CORE(TestSettingsGlobals)
#include "tst_settingsglobals.moc"
