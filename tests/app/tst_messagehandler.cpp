// The message handler: its line on standard output, the debug log of the GUI
// thread only, and nothing built before the application object exists.
#include "app/messagehandler.h"
#include "core/appconfig.h"
#include "core/settingsglobals.h"
#include "gui/cl_popupmanager.h"
#include "hextest.h"

#include <QFile>
#include <QThread>

#include <cstdio>
#include <unistd.h>

namespace {
QString g_stdoutPath;
QString g_earlyWidgetState;

QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
} // namespace

class TestMessageHandler : public QObject
{
    Q_OBJECT

    QtMessageHandler testLogHandler = nullptr;

private slots:
    // The test library puts its own handler in place while it runs.
    void initTestCase() { testLogHandler = qInstallMessageHandler(messageHandler); }
    void cleanupTestCase() { qInstallMessageHandler(testLogHandler); }

    void earlyMessageBuildsNothing()
    {
        // Logged in main before the application object existed.
        QCOMPARE(g_earlyWidgetState, QStringLiteral("no widget"));
        QVERIFY(readFile(g_stdoutPath).contains("Warning: early message\t\n"));
    }

    void linesAndDebugLog()
    {
        // config.ini read after the early message switches the log on.
        G_AppConfig.Debug = true;
        qWarning("gui thread line");
        QThread *worker = QThread::create([]() { qWarning("worker thread line"); });
        worker->start();
        QVERIFY(worker->wait(5000));
        delete worker;
        qInfo("second gui line");
        std::fflush(stdout);

        const QString out = readFile(g_stdoutPath);
        QVERIFY(out.contains("Warning: gui thread line\t\n"));
        QVERIFY(out.contains("Warning: worker thread line\t\n"));
        QVERIFY(out.contains("Info: second gui line\t\n"));

        CL_PopUpManager *log = CL_PopUpManager::pb_fn_GetInstance();
        QVERIFY(log);
        const QString path = log->pb_fn_GetDebugLogPath();
        QVERIFY2(!path.isEmpty(), "debug log not opened");
        const QString debug = readFile(path);
        QVERIFY(debug.contains(";Warning: gui thread line\t\r\n"));
        QVERIFY(debug.contains(";Info: second gui line\t\r\n"));
        QVERIFY(!debug.contains("worker thread line"));
        QVERIFY(!debug.contains("\t\n"));
    }
};

int main(int argc, char **argv)
{
    hexRequireTestDataFolder();
    // Standard output goes to a file the cases read back.
    g_stdoutPath = QString::fromLocal8Bit(qgetenv("TALORYN_DATA_DIR")) + "/stdout.txt";
    const int saved = dup(fileno(stdout));
    if (std::freopen(g_stdoutPath.toLocal8Bit().constData(), "w", stdout) == nullptr)
        return 2;
    G_MainThread = QThread::currentThread();
    qInstallMessageHandler(messageHandler);
    qWarning("early message");
    g_earlyWidgetState = CL_PopUpManager::pb_fn_GetInstance() == nullptr ? "no widget" : "widget";
    int result = 0;
    {
        QApplication app(argc, argv);
        initConfig();
        G_AppConfig.Debug = false;
        TestMessageHandler tc;
        result = QTest::qExec(&tc, argc, argv);
    }
    qInstallMessageHandler(nullptr);
    std::fflush(stdout);
    dup2(saved, fileno(stdout));
    std::fputs(readFile(g_stdoutPath).toLocal8Bit().constData(), stdout);
    return result;
}

#include "tst_messagehandler.moc"
