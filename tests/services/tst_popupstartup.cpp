// The debug-log service at program start: before the application object
// exists, and with a debug folder that cannot be created while the program's
// message handler forwards every line into the log.
#include "core/appconfig.h"
#include "core/settingsglobals.h"
#include "gui/cl_popupmanager.h"
#include "hextest.h"

#include <QFile>

namespace {

QStringList handled;         // every line the handler saw
int nullServiceCount = 0;    // lines for which no service was available
int depth = 0, maxDepth = 0; // nesting of the handler

// Same shape as the program's handler: prefix, text, tab; forwarded to the
// debug log when a service is available.
void forwardingHandler(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    ++depth;
    maxDepth = qMax(maxDepth, depth);
    const QString prefix =
        type == QtWarningMsg ? QStringLiteral("Warning: ") : QStringLiteral("Info: ");
    const QString line = prefix + text + QLatin1Char('\t');
    handled << line;
    if (CL_PopUpManager *service = CL_PopUpManager::pb_fn_GetInstance())
        service->pb_fn_WriteDebugLog(line);
    else
        ++nullServiceCount;
    --depth;
}

} // namespace

class TestPopUpStartup : public QObject
{
    Q_OBJECT
private slots:
    void unwritableDebugFolder();
};

void TestPopUpStartup::unwritableDebugFolder()
{
    // A plain file named "debug" blocks the debug folder.
    QFile blocker(G_DataFolder + QStringLiteral("/debug"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    G_AppConfig.Debug = true;
    handled.clear();
    maxDepth = 0;
    // The test runner installs its own handler; put the program's back.
    const QtMessageHandler runner = qInstallMessageHandler(forwardingHandler);
    qInfo() << "first line";
    qInfo() << "second line";
    qInstallMessageHandler(runner);

    // The service's own warnings never come back into the handler: only the
    // two lines were handled, once each, and nothing nested.
    QCOMPARE(maxDepth, 1);
    QCOMPARE(handled, (QStringList{QStringLiteral("Info: first line\t"),
                                   QStringLiteral("Info: second line\t")}));
    CL_PopUpManager *service = CL_PopUpManager::pb_fn_GetInstance();
    QVERIFY(service->pb_fn_GetDebugLogPath().isEmpty());

    // Called directly, as the handler would: still no recursion, no file.
    service->pb_fn_WriteDebugLog(QStringLiteral("Info: direct\t"));
    QVERIFY(service->pb_fn_GetDebugLogPath().isEmpty());

    // One attempt per run: the log stays closed even once the folder could be made.
    QVERIFY(QFile::remove(G_DataFolder + QStringLiteral("/debug")));
    service->pb_fn_WriteDebugLog(QStringLiteral("Info: later\t"));
    QVERIFY(service->pb_fn_GetDebugLogPath().isEmpty());
    QVERIFY(!QFileInfo::exists(G_DataFolder + QStringLiteral("/debug")));
}

int main(int argc, char **argv)
{
    hexRequireTestDataFolder();
    qInstallMessageHandler(forwardingHandler);

    // No application yet: no service, and logging must not crash.
    qWarning() << "before the application";
    if (CL_PopUpManager::pb_fn_GetInstance() != nullptr || nullServiceCount < 1) {
        std::fprintf(stderr, "service available before the application object\n");
        return 1;
    }

    int result = 0;
    {
        QApplication app(argc, argv);
        if (CL_PopUpManager::pb_fn_GetInstance() == nullptr) {
            std::fprintf(stderr, "no service once the application exists\n");
            return 1;
        }
        TestPopUpStartup tc;
        result = QTest::qExec(&tc, argc, argv);
    }
    // After the application is gone the handler must still be safe to call.
    qWarning() << "after the application";
    qInstallMessageHandler(nullptr);
    return result;
}

#include "tst_popupstartup.moc"
