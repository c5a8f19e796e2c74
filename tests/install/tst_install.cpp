// The install target: "cmake --install <build> --prefix P" lays out the
// program folder (P/bin/taloryn with languages/ and documentation/ beside
// it), and the installed program finds its translation and its manual there.
// The manual is opened from the menu (Help > Documentation) with the keyboard;
// a stand-in "xdg-open" first on PATH records what the program asked to open.
#include "hexdemo.h"
#include "hextest.h"
#include "storedini.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

// Last: the X11 headers define macros (Status, None) that break Qt headers.
#include "../journeys/journeyx.h"

namespace {

// The installed program started with no desktop, so documents open with the
// first xdg-open on PATH: the test's stand-in, which records what it opened.
struct Run : JourneyRun
{
    void start(const QString &program, const QString &base)
    {
        JourneyRun::start(program, base, {}, [base](QProcessEnvironment &env) {
            env.remove("XDG_CURRENT_DESKTOP");
            env.remove("DESKTOP_SESSION");
            env.remove("KDE_FULL_SESSION");
            env.remove("GNOME_DESKTOP_SESSION_ID");
            env.insert("PATH", base + "/fakebin:" + env.value("PATH"));
            env.insert("HEX_OPENED", base + "/opened.txt");
        });
    }
};

bool copyFile(const QString &from, const QString &to)
{
    QDir().mkpath(QFileInfo(to).path());
    QFile::remove(to);
    return QFile::copy(from, to);
}

} // namespace

class TestInstall : public QObject
{
    Q_OBJECT

    QTemporaryDir root{QDir::tempPath() + "/install-XXXXXX"};
    QString prefix;
    XClient x;
    int counter = 0;

    QString installedProgram() const { return prefix + "/bin/taloryn"; }

    // A data folder with the demo model and the whole configuration (written
    // by a first run), in the given language; and the stand-in xdg-open.
    QString newBase(const QString &program, const QString &language)
    {
        const QString base = root.path() + QString("/run%1").arg(++counter);
        const QString data = base + "/data";
        if (!copyFile(hexDemoModelPath(), data + "/models/VEKO.vqm"))
            return QString();
        for (const QString &mesh : hexDemoMeshNames())
            if (!copyFile(hexDemoMeshFolder() + "/" + mesh + ".obj",
                          data + "/objects/VEKO/" + mesh + ".obj"))
                return QString();
        QDir().mkpath(base + "/fakebin");
        QFile opener(base + "/fakebin/xdg-open");
        if (!opener.open(QIODevice::WriteOnly) ||
            opener.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$HEX_OPENED\"\n") < 0)
            return QString();
        opener.close();
        opener.setPermissions(opener.permissions() | QFile::ExeOwner);
        {
            Run first;
            first.start(program, base);
            const Window w = first.waitForWindow(x);
            if (!w || hexWaitForMachine(w).isNull() || !first.closeAndWait(x)) {
                qWarning("first run of %s did not start and end:\n%s", qPrintable(program),
                         qPrintable(first.read()));
                return QString();
            }
        }
        if (!setStoredIniValue(data + "/config.ini", "HMI/Language", language, true)) {
            qWarning("could not set the language in %s", qPrintable(data + "/config.ini"));
            return QString();
        }
        return base;
    }
    // A copy of the installed program folder without one of its folders.
    QString copyWithout(const QString &missing)
    {
        const QString folder = root.path() + "/without-" + missing + "/bin";
        QDirIterator it(prefix + "/bin", QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString relative = QDir(prefix + "/bin").relativeFilePath(file);
            if (relative.startsWith(missing + "/"))
                continue;
            if (!copyFile(file, folder + "/" + relative))
                return QString();
            QFile::setPermissions(folder + "/" + relative, QFile(file).permissions());
        }
        return folder + "/taloryn";
    }
    // Help > Documentation with the keyboard: the menu button is the first
    // control of the title bar, top left.
    void openManualFromMenu(Window w)
    {
        x.click(w, QPoint(58, 30));
        QTest::qWait(400);
        // File, Configuration, Language, Help; Help's first entry is Documentation.
        for (KeySym key : {XK_Down, XK_Down, XK_Down, XK_Down, XK_Right}) {
            x.key(w, key);
            QTest::qWait(150);
        }
        x.key(w, XK_Return);
    }
    static QStringList popups(const QString &output) { return hexx::popupTexts(output); }

private slots:
    void initTestCase()
    {
        QVERIFY(root.isValid());
        QVERIFY2(x.ok(), "no X display");
        prefix = root.path() + "/prefix";
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(HEX_CMAKE),
                      {"--install", qEnvironmentVariable("HEX_BINARY_DIR"), "--prefix", prefix});
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitCode() == 0, install.readAll().constData());
    }

    void layout()
    {
        QFileInfo program(installedProgram());
        QVERIFY(program.isFile());
        QVERIFY(program.isExecutable());
        QFile qm(prefix + "/bin/languages/Taloryn_fr.qm");
        QVERIFY(qm.open(QIODevice::ReadOnly));
        // The magic number every compiled Qt translation starts with.
        QCOMPARE(qm.read(16).toHex(), QByteArray("3cb86418caef9c95cd211cbf60a1bddd"));
        QFile manual(prefix + "/bin/documentation/Manual_Taloryn.pdf");
        QVERIFY(manual.open(QIODevice::ReadOnly));
        QCOMPARE(manual.read(5), QByteArray("%PDF-"));
        QVERIFY(manual.size() > 1000);
        // The demo model and its meshes, laid out as in a data folder.
        QFile model(prefix + "/share/taloryn/models/VEKO.vqm");
        QVERIFY(model.open(QIODevice::ReadOnly));
        QFile built(hexDemoModelPath());
        QVERIFY(built.open(QIODevice::ReadOnly));
        QCOMPARE(model.readAll(), built.readAll());
        for (const QString &mesh : hexDemoMeshNames())
            QVERIFY(QFileInfo(prefix + "/share/taloryn/objects/VEKO/" + mesh + ".obj").isFile());
        // Nothing but the program folder (the program, its translations and
        // its manual) and the shared models; no libraries, headers, tools or
        // tests.
        QStringList unexpected;
        QDirIterator it(prefix, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString relative = QDir(prefix).relativeFilePath(it.next());
            const bool expected =
                relative == "bin/taloryn" ||
                (relative.startsWith("bin/languages/") && relative.endsWith(".qm")) ||
                (relative.startsWith("bin/documentation/") && relative.endsWith(".pdf")) ||
                (relative.startsWith("share/taloryn/models/") && relative.endsWith(".vqm")) ||
                (relative.startsWith("share/taloryn/objects/VEKO/") && relative.endsWith(".obj"));
            if (!expected)
                unexpected << relative;
        }
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(", ")));
    }

    // A first start on an empty data folder: the installed program copies the
    // models and meshes it brings into the data folder and opens on VEKO.
    void firstStartOnAnEmptyDataFolder()
    {
        const QString base = root.path() + "/empty";
        QVERIFY(QDir().mkpath(base + "/data"));
        Run run;
        run.start(installedProgram(), base);
        const Window w = run.waitForWindow(x);
        QVERIFY2(w, qPrintable(run.read()));
        QVERIFY(!hexWaitForMachine(w).isNull());
        QVERIFY(run.closeAndWait(x));
        QCOMPARE(run.process->exitCode(), 0);
        QCOMPARE(popups(run.output), QStringList{"Do you really want to exit the software?"});

        const QString shared = prefix + "/share/taloryn";
        QStringList copied = QDir(shared + "/objects/VEKO").entryList(QDir::Files);
        QCOMPARE(QDir(base + "/data/objects/VEKO").entryList(QDir::Files), copied);
        copied.prepend("../../models/VEKO.vqm");
        for (const QString &file : copied) {
            QFile a(shared + "/objects/VEKO/" + file), b(base + "/data/objects/VEKO/" + file);
            QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            QVERIFY2(a.readAll() == b.readAll(), qPrintable(file));
        }
        // Nothing left under a temporary name; the one hidden entry is the
        // data folder's lock.
        for (const QString &folder :
             {base + "/data", base + "/data/objects", base + "/data/models"})
            QCOMPARE(QDir(folder)
                         .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                         .filter(QRegularExpression("^\\.|\\.~")),
                     folder == base + "/data" ? QStringList{".taloryn.lock"} : QStringList());
        QCOMPARE(
            storedIniValue(base + "/data/project_autosave.taloryn", "Configuration/Model", false)
                .toString(),
            QStringLiteral("VEKO"));
    }

    // Started in French, the installed program loads languages/Taloryn_fr.qm
    // beside it; a copy without that folder says it found no translation.
    void findsItsTranslation()
    {
        const QString base = newBase(installedProgram(), "fr");
        QVERIFY(!base.isEmpty());
        Run run;
        run.start(installedProgram(), base);
        const Window w = run.waitForWindow(x);
        QVERIFY2(w, qPrintable(run.read()));
        QVERIFY(!hexWaitForMachine(w).isNull());
        QVERIFY(run.closeAndWait(x));
        QCOMPARE(run.process->exitCode(), 0);
        // The exit question comes in French: the translation was loaded.
        QCOMPARE(popups(run.output),
                 QStringList{QString::fromUtf8("Voulez-vous vraiment quitter le logiciel\u00a0?")});
        QVERIFY(!run.output.contains("Failed to load language"));

        const QString bare = copyWithout("languages");
        QVERIFY(!bare.isEmpty());
        const QString other = newBase(bare, "fr");
        QVERIFY(!other.isEmpty());
        Run missing;
        missing.start(bare, other);
        // The box comes while the window is being built; Return answers it.
        QVERIFY(missing.waitForText("Popup :"));
        QElapsedTimer timer;
        timer.start();
        Window shown = 0;
        while (!shown && timer.elapsed() < 60000) {
            for (Window box : x.windowsOf(missing.process->processId()))
                if (x.name(box) != hexx::kMainTitle)
                    x.key(box, XK_Return);
            shown = missing.waitForWindow(x, 500);
        }
        QVERIFY(shown);
        QVERIFY(!hexWaitForMachine(shown).isNull());
        QVERIFY(missing.closeAndWait(x));
        QCOMPARE(popups(missing.output),
                 (QStringList{"The demanded language resource file could not be found. The default "
                              "language (ie English) will be used.",
                              "Do you really want to exit the software?"}));
    }

    // Help > Documentation opens documentation/Manual_Taloryn.pdf beside the
    // installed program; a copy without that folder shows the missing-file
    // message instead.
    void findsItsManual()
    {
        const QString base = newBase(installedProgram(), "en");
        QVERIFY(!base.isEmpty());
        Run run;
        run.start(installedProgram(), base);
        const Window w = run.waitForWindow(x);
        QVERIFY2(w, qPrintable(run.read()));
        QVERIFY(!hexWaitForMachine(w).isNull());
        openManualFromMenu(w);
        QFile opened(base + "/opened.txt");
        QTRY_VERIFY_WITH_TIMEOUT(opened.exists() && opened.size() > 0, HEX_HANG_MS);
        QVERIFY(opened.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLocal8Bit(opened.readAll()),
                 prefix + "/bin/documentation/Manual_Taloryn.pdf\n");
        QVERIFY(run.closeAndWait(x));
        QCOMPARE(popups(run.output), QStringList{"Do you really want to exit the software?"});

        const QString bare = copyWithout("documentation");
        QVERIFY(!bare.isEmpty());
        const QString other = newBase(bare, "en");
        QVERIFY(!other.isEmpty());
        Run missing;
        missing.start(bare, other);
        const Window w2 = missing.waitForWindow(x);
        QVERIFY(w2);
        QVERIFY(!hexWaitForMachine(w2).isNull());
        openManualFromMenu(w2);
        QVERIFY2(missing.waitForText("could not be found."), qPrintable(missing.read()));
        QVERIFY(!QFile::exists(other + "/opened.txt"));
        QVERIFY(missing.closeAndWait(x));
    }
};

HEX_TEST_MAIN(TestInstall)
#include "tst_install.moc"
