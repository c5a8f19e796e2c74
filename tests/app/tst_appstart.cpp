// Black-box runs of the built program on the test's X server: the
// single-instance lock, the command-line project path, and where the window
// opens. Windows are found and closed through X itself, as a desktop would.
#include "hexdemo.h"
#include "hextest.h"

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <memory>

namespace {

const char *const kTitle = "Taloryn - 1.1";
const char *const kSecondInstance = "Multiple instances of Taloryn cannot be run at the same time.";
const char *const kSmallScreen = "Screen resolution is smaller than minimal resolution required by "
                                 "the software. Software may not be entirely visible.";

// How the message-box service logs a box it shows.
QString popupLine(const char *text)
{
    return QString("Info: Popup : \"%1\"\t").arg(text);
}

// The few X requests the cases need.
class XClient
{
public:
    XClient() : dpy(XOpenDisplay(nullptr)) {}
    ~XClient()
    {
        if (dpy != nullptr)
            XCloseDisplay(dpy);
    }
    bool ok() const { return dpy != nullptr; }

    // Top-level windows of a process, by _NET_WM_PID.
    QList<Window> windowsOf(qint64 pid)
    {
        QList<Window> found;
        Window rootReturn, parent, *children = nullptr;
        unsigned int count = 0;
        XQueryTree(dpy, DefaultRootWindow(dpy), &rootReturn, &parent, &children, &count);
        const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);
        for (unsigned int i = 0; i < count; ++i) {
            const QList<long> values = cardinals(children[i], pidAtom, XA_CARDINAL);
            if (!values.isEmpty() && values.first() == pid)
                found << children[i];
        }
        if (children != nullptr)
            XFree(children);
        return found;
    }

    QString name(Window w)
    {
        char *text = nullptr;
        QString result;
        if (XFetchName(dpy, w, &text) && text != nullptr) {
            result = QString::fromUtf8(text);
            XFree(text);
        }
        return result;
    }

    Window windowNamed(qint64 pid, const QString &title)
    {
        for (Window w : windowsOf(pid))
            if (name(w) == title)
                return w;
        return 0;
    }

    QStringList states(Window w)
    {
        QStringList names;
        for (long atom : cardinals(w, XInternAtom(dpy, "_NET_WM_STATE", False), XA_ATOM)) {
            char *text = XGetAtomName(dpy, static_cast<Atom>(atom));
            names << QString::fromLatin1(text);
            XFree(text);
        }
        return names;
    }

    QRect geometry(Window w)
    {
        XWindowAttributes attributes;
        XGetWindowAttributes(dpy, w, &attributes);
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
        return QRect(x, y, attributes.width, attributes.height);
    }

    // What a window manager sends when the user closes a window.
    void close(Window w)
    {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, w, False, NoEventMask, &event);
        XFlush(dpy);
    }

private:
    QList<long> cardinals(Window w, Atom property, Atom type)
    {
        QList<long> values;
        Atom actualType;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(dpy, w, property, 0, 64, False, type, &actualType, &format, &count,
                               &after, &data) == Success &&
            data != nullptr) {
            if (format == 32)
                for (unsigned long i = 0; i < count; ++i)
                    values << reinterpret_cast<long *>(data)[i];
            XFree(data);
        }
        return values;
    }

    Display *dpy;
};

// One start of the program with its own data and temporary folders.
struct Run
{
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QString output;

    void start(const QString &base, const QStringList &arguments = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TALORYN_DATA_DIR", base + "/data");
        env.insert("TMPDIR", base + "/tmp");
        env.insert("QT_QPA_PLATFORM", "xcb");
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(QStringLiteral(TALORYN_BINARY), arguments);
    }
    QString read()
    {
        output += QString::fromLocal8Bit(process->readAll());
        return output;
    }
    bool waitForText(const QString &text, int ms = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!read().contains(text) && timer.elapsed() < ms &&
               process->state() != QProcess::NotRunning)
            QTest::qWait(50);
        return read().contains(text);
    }
    Window waitForWindow(XClient &x, const QString &title, int ms = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms && process->state() != QProcess::NotRunning) {
            if (Window w = x.windowNamed(process->processId(), title))
                return w;
            QTest::qWait(50);
        }
        return 0;
    }
    // Closes every window of the process; true when it then ends by itself.
    bool closeAndWait(XClient &x, int ms = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (process->state() != QProcess::NotRunning && timer.elapsed() < ms) {
            for (Window w : x.windowsOf(process->processId()))
                x.close(w);
            process->waitForFinished(200);
        }
        read();
        return process->state() == QProcess::NotRunning;
    }
    ~Run()
    {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished();
        }
    }
};

} // namespace

class TestAppStart : public QObject
{
    Q_OBJECT

    QTemporaryDir root{QDir::tempPath() + "/appstart-XXXXXX"};
    XClient x;
    int counter = 0;

    // Fresh data folder with the demo model, and a temporary folder.
    QString newBase()
    {
        const QString base = root.path() + QString("/run%1").arg(++counter);
        QDir().mkpath(base + "/tmp");
        const QString keep = G_DataFolder;
        G_DataFolder = base + "/data";
        const bool installed = hexInstallDemo();
        G_DataFolder = keep;
        return installed ? base : QString();
    }
    bool bigScreen() const
    {
        const QSize size = QGuiApplication::primaryScreen()->size();
        return size.width() >= 1420 && size.height() >= 865;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(root.isValid());
        QVERIFY2(x.ok(), "no X display");
    }

    void secondInstance()
    {
        if (!bigScreen())
            QSKIP("needs a screen of at least 1420 x 865");
        const QString base = newBase();
        QVERIFY(!base.isEmpty());
        Run first;
        first.start(base);
        QVERIFY2(first.waitForWindow(x, kTitle), qPrintable(first.read()));

        Run second;
        second.start(base);
        QVERIFY2(second.waitForText(popupLine(kSecondInstance)), qPrintable(second.read()));
        QVERIFY(second.closeAndWait(x));
        // -42, as a shell reports it.
        QCOMPARE(second.process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process->exitCode(), 214);
        QCOMPARE(x.windowNamed(second.process->processId(), kTitle), Window(0));

        // The first one still runs its event loop: it answers a close and ends normally.
        QCOMPARE(first.process->state(), QProcess::Running);
        QVERIFY(first.closeAndWait(x));
        QCOMPARE(first.process->exitCode(), 0);

        // Once it has ended, a new start succeeds.
        Run third;
        third.start(base);
        QVERIFY2(third.waitForWindow(x, kTitle), qPrintable(third.read()));
        QVERIFY(third.closeAndWait(x));
        QVERIFY(!third.output.contains(kSecondInstance));
        QCOMPARE(third.process->exitCode(), 0);
    }

    void newStartAfterKill()
    {
        if (!bigScreen())
            QSKIP("needs a screen of at least 1420 x 865");
        const QString base = newBase();
        QVERIFY(!base.isEmpty());
        Run killed;
        killed.start(base);
        QVERIFY(killed.waitForWindow(x, kTitle));
        killed.process->kill(); // SIGKILL: no clean-up of the lock or the segment
        QVERIFY(killed.process->waitForFinished());

        Run next;
        next.start(base);
        QVERIFY2(next.waitForWindow(x, kTitle), qPrintable(next.read()));
        QVERIFY(!next.read().contains(kSecondInstance));
        QVERIFY(next.closeAndWait(x));
        QCOMPARE(next.process->exitCode(), 0);
    }

    void commandLinePath_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("create");
        QTest::newRow("existing, with quote and backslash")
            << "my \"best\\ project.taloryn" << true;
        QTest::newRow("missing") << "nothing here.taloryn" << false;
    }
    void commandLinePath()
    {
        if (!bigScreen())
            QSKIP("needs a screen of at least 1420 x 865");
        QFETCH(QString, fileName);
        QFETCH(bool, create);
        const QString base = newBase();
        QVERIFY(!base.isEmpty());
        const QString path = base + "/" + fileName;
        if (create) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        Run run;
        run.start(base, {path});
        QVERIFY(run.waitForWindow(x, kTitle));
        QString quoted = path;
        quoted.replace("\\", "\\\\").replace("\"", "\\\"");
        const QString expected = "Info: Loading project file : \"" + quoted + "\"\t\n";
        QVERIFY2(run.waitForText(expected), qPrintable(run.read()));
        QVERIFY(run.closeAndWait(x));
    }

    void geometryRestore_data()
    {
        QTest::addColumn<bool>("sameDesktop");
        QTest::newRow("same desktop size: restored") << true;
        QTest::newRow("other desktop size: maximised") << false;
    }
    void geometryRestore()
    {
        if (!bigScreen())
            QSKIP("needs a screen of at least 1420 x 865");
        QFETCH(bool, sameDesktop);
        const QString base = newBase();
        QVERIFY(!base.isEmpty());
        const QRect placed(60, 50, 1500, 900);
        QByteArray geometry, state;
        {
            QMainWindow sample;
            sample.setGeometry(placed);
            sample.show();
            QVERIFY(QTest::qWaitForWindowExposed(&sample));
            geometry = sample.saveGeometry();
            state = sample.saveState(0);
        }
        const QSize desktop = QGuiApplication::primaryScreen()->virtualGeometry().size();
        {
            QSettings ini(base + "/data/config.ini", QSettings::IniFormat);
            ini.beginGroup("Misc");
            ini.setValue("mainWindowGeometry", geometry);
            ini.setValue("mainWindowState", state);
            ini.setValue("WindowSize", sameDesktop ? desktop : QSize(1024, 768));
            ini.endGroup();
        }
        Run run;
        run.start(base);
        const Window w = run.waitForWindow(x, kTitle);
        QVERIFY(w);
        QTest::qWait(300);
        const QStringList states = x.states(w);
        if (sameDesktop) {
            QCOMPARE(x.geometry(w), placed);
            QVERIFY2(!states.contains("_NET_WM_STATE_MAXIMIZED_HORZ"),
                     qPrintable(states.join(",")));
        } else {
            QVERIFY2(states.contains("_NET_WM_STATE_MAXIMIZED_HORZ") &&
                         states.contains("_NET_WM_STATE_MAXIMIZED_VERT"),
                     qPrintable(states.join(",")));
        }
        QVERIFY(!run.read().contains(kSmallScreen));
        QVERIFY(run.closeAndWait(x));
    }

    // Run by its own registration on a 1366 x 768 server.
    void smallScreen()
    {
        if (QGuiApplication::primaryScreen()->size() != QSize(1366, 768))
            QSKIP("needs a 1366 x 768 screen");
        for (int start = 0; start < 2; ++start) {
            const QString base = newBase();
            QVERIFY(!base.isEmpty());
            Run run;
            run.start(base);
            QVERIFY2(run.waitForText(popupLine(kSmallScreen)), qPrintable(run.read()));
            const Window w = run.waitForWindow(x, kTitle);
            QVERIFY(w);
            const QStringList states = x.states(w);
            QVERIFY2(states.contains("_NET_WM_STATE_MAXIMIZED_HORZ") &&
                         states.contains("_NET_WM_STATE_MAXIMIZED_VERT"),
                     qPrintable(states.join(",")));
            QVERIFY(run.closeAndWait(x));
        }
    }
};

HEX_TEST_MAIN(TestAppStart)
#include "tst_appstart.moc"
