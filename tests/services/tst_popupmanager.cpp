/*
 * Tests the pop-up service: one message box per type with its answer code, button captions taken
 * from the text table, logging of each pop-up, the parent window, requests from another thread,
 * the debug log file and its roll-over, the directory and input dialogs, and screenshots. Tests
 * that create a PopUpAnswers put the button to press into its queue and read each pop-up's details
 * from its records. realBoxAnswers and the input tests show real modal dialogs instead and drive
 * them from timers. G_AppConfig.Debug and the service's current debug log file carry over between
 * test functions, so the debug log tests depend on running in the order they are declared.
 */
#include "app/cl_mainwindow.h"
#include "core/appconfig.h"
#include "core/settingsglobals.h"
#include "gui/cl_filemanager.h"
#include "gui/cl_generic.h"
#include "gui/cl_popupmanager.h"
#include "hextest.h"
#include "servicestest.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

// Declaring these enum types as metatypes lets them be used as QTest data columns and read back
// with QFETCH.
Q_DECLARE_METATYPE(QMessageBox::Icon)
Q_DECLARE_METATYPE(QMessageBox::StandardButtons)
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

namespace {

// Stands in for the main window: registers itself as its constructor does.
class TestWindow : public CL_MainWindow
{
public:
    // Registering the window lets pb_fn_GetInstance and the parent queries return it for as long
    // as it exists.
    TestWindow() : CL_MainWindow(nullptr, ST_BARE_WINDOW()) { pv_fn_SetInstance(this); }
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A fixed placeholder instead of empty bytes makes a missing file fail the endsWith checks
    // with a readable failure message.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Clicks a button of the next modal message box and notes what it showed.
struct BoxInspector
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    // Captions of every button, in the order the box lists them.
    QStringList texts;
    // Set only once a message box has actually been found, so a test can tell that the box
    // appeared.
    bool seen = false;

    void clickWhenShown(QMessageBox::StandardButton which)
    {
        // A zero timer fires only once the event loop runs, which is inside the modal loop of the
        // box that opens next; it must therefore be armed before the blocking pop-up call.
        QTimer::singleShot(0, [this, which]() { poll(which); });
    }

private:
    void poll(QMessageBox::StandardButton which)
    {
        // The box may not be open yet, or the active modal widget may be something else, so it
        // checks again every 10 ms until a message box appears.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box == nullptr) {
            QTimer::singleShot(10, [this, which]() { poll(which); });
            return;
        }
        seen = true;
        icon = box->icon();
        buttons = box->standardButtons();
        for (QAbstractButton *button : box->buttons())
            texts << button->text();
        // A box without the requested button is closed with done(0), without pressing any of its
        // buttons.
        QAbstractButton *target = box->button(which);
        if (target != nullptr)
            target->click();
        else
            box->done(0);
    }
};

} // namespace

class TestPopUpManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void boxPerType_data();
    void boxPerType();
    void buttonTextsFromTable();
    void realBoxAnswers_data();
    void realBoxAnswers();
    void everyPopUpIsLogged();
    void parentIsTheMainWindow();
    void popUpFromAnotherThread();
    void debugLogOffThenOn();
    void debugLogRollOver();
    void popUpLineReachesDebugLog();
    void selectDirectoryAndInput();
    void screenshot();
};

void TestPopUpManager::initTestCase()
{
    CL_Generic::pb_fn_InitGenericTexts();
    G_AppConfig.Debug = false;
}

void TestPopUpManager::boxPerType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::addColumn<QMessageBox::StandardButtons>("buttons");
    QTest::addColumn<QMessageBox::StandardButton>("press");
    QTest::addColumn<int>("answer");
    using B = QMessageBox;
    // Pressing Yes or Ok answers 0, No answers -2, Cancel -1, and a box closed without a button
    // answers 1. Types 7 and -1 lie outside 0 to 5, so they get no icon and no buttons and still
    // answer 0.
    QTest::newRow("critical") << 0 << B::Critical << B::StandardButtons(B::Ok) << B::Ok << 0;
    QTest::newRow("information") << 1 << B::Information << B::StandardButtons(B::Ok) << B::Ok << 0;
    QTest::newRow("warning") << 2 << B::Warning << B::StandardButtons(B::Ok) << B::Ok << 0;
    QTest::newRow("question yes") << 3 << B::Question << (B::Yes | B::No) << B::Yes << 0;
    QTest::newRow("question no") << 3 << B::Question << (B::Yes | B::No) << B::No << -2;
    QTest::newRow("warning question no") << 4 << B::Warning << (B::Yes | B::No) << B::No << -2;
    QTest::newRow("three-way yes")
        << 5 << B::Question << (B::Yes | B::No | B::Cancel) << B::Yes << 0;
    QTest::newRow("three-way no") << 5 << B::Question << (B::Yes | B::No | B::Cancel) << B::No
                                  << -2;
    QTest::newRow("three-way cancel")
        << 5 << B::Question << (B::Yes | B::No | B::Cancel) << B::Cancel << -1;
    QTest::newRow("closed otherwise")
        << 5 << B::Question << (B::Yes | B::No | B::Cancel) << B::NoButton << 1;
    QTest::newRow("unknown type") << 7 << B::NoIcon << B::StandardButtons() << B::Ok << 0;
    QTest::newRow("negative type") << -1 << B::NoIcon << B::StandardButtons() << B::Ok << 0;
}

void TestPopUpManager::boxPerType()
{
    QFETCH(int, type);
    QFETCH(QMessageBox::Icon, icon);
    QFETCH(QMessageBox::StandardButtons, buttons);
    QFETCH(QMessageBox::StandardButton, press);
    QFETCH(int, answer);

    PopUpAnswers answers;
    answers.queue << press;
    QCOMPARE(CL_PopUpManager::pb_fn_PopUp(QStringLiteral("message"), type), answer);
    QCOMPARE(answers.records.size(), 1);
    const ST_POPUP_RECORD &record = answers.records.first();
    QCOMPARE(record.text, QStringLiteral("message"));
    QCOMPARE(record.type, type);
    QCOMPARE(record.icon, icon);
    QCOMPARE(record.buttons, buttons);
    // The box is a fixed-size dialog with a title bar and a close button, and the comparison is
    // masked so that extra flags added by Qt pass.
    const Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                  Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                                  Qt::WindowCloseButtonHint;
    // Qt adds the system-menu hint that goes with a close button.
    QCOMPARE(record.flags & flags, flags);
    QVERIFY(!(record.flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
}

void TestPopUpManager::buttonTextsFromTable()
{
    // Captions are read from the generic table (-1 Yes, -2 No, -3 Ok, -4 Cancel) when a box is
    // built, so the overridden entries show up on both boxes.
    G_GenericTexts.insert(-1, QStringLiteral("Oui"));
    G_GenericTexts.insert(-2, QStringLiteral("Non"));
    G_GenericTexts.insert(-4, QStringLiteral("Annuler"));
    G_GenericTexts.insert(-3, QStringLiteral("D'accord"));
    PopUpAnswers answers;
    CL_PopUpManager::pb_fn_PopUp(QStringLiteral("q"), 5);
    CL_PopUpManager::pb_fn_PopUp(QStringLiteral("w"), 2);
    // Restoring the English table before the comparisons keeps a failed comparison from leaving
    // French captions for later tests.
    CL_Generic::pb_fn_InitGenericTexts();
    QCOMPARE(answers.records.at(0).buttonTexts.value(QMessageBox::Yes), QStringLiteral("Oui"));
    QCOMPARE(answers.records.at(0).buttonTexts.value(QMessageBox::No), QStringLiteral("Non"));
    QCOMPARE(answers.records.at(0).buttonTexts.value(QMessageBox::Cancel),
             QStringLiteral("Annuler"));
    QCOMPARE(answers.records.at(1).buttonTexts.value(QMessageBox::Ok), QStringLiteral("D'accord"));
}

void TestPopUpManager::realBoxAnswers_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QMessageBox::StandardButton>("press");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::addColumn<QStringList>("texts");
    // Captions come from the text table, which is why "Ok" is expected here rather than Qt's own
    // "OK".
    QTest::newRow("question no") << 3 << QMessageBox::No << -2 << QMessageBox::Question
                                 << QStringList{"Yes", "No"};
    QTest::newRow("three-way cancel") << 5 << QMessageBox::Cancel << -1 << QMessageBox::Question
                                      << QStringList{"Yes", "No", "Cancel"};
    QTest::newRow("information ok")
        << 1 << QMessageBox::Ok << 0 << QMessageBox::Information << QStringList{"Ok"};
    // No buttons of its own: the box's acknowledge button counts as Ok.
    QTest::newRow("no icon") << 7 << QMessageBox::Ok << 0 << QMessageBox::NoIcon
                             << QStringList{"OK"};
}

void TestPopUpManager::realBoxAnswers()
{
    QFETCH(int, type);
    QFETCH(QMessageBox::StandardButton, press);
    QFETCH(int, answer);
    QFETCH(QMessageBox::Icon, icon);
    QFETCH(QStringList, texts);

    BoxInspector inspector;
    inspector.clickWhenShown(press);
    QCOMPARE(CL_PopUpManager::pb_fn_PopUp(QStringLiteral("real"), type), answer);
    QVERIFY(inspector.seen);
    QCOMPARE(inspector.icon, icon);
    QStringList shown = inspector.texts;
    // Both lists are sorted because message box buttons are laid out in an order that depends on
    // the platform.
    shown.sort();
    texts.sort();
    // Button texts may carry a mnemonic ampersand on some styles.
    shown.replaceInStrings(QStringLiteral("&"), QString());
    QCOMPARE(shown, texts);
}

void TestPopUpManager::everyPopUpIsLogged()
{
    PopUpAnswers answers;
    LogCapture capture;
    // Each pop-up writes one info line containing its text in quotes, even for type 9, which has
    // no box type of its own.
    CL_PopUpManager::pb_fn_PopUp(QStringLiteral("Model file missing"), 0);
    CL_PopUpManager::pb_fn_PopUp(QStringLiteral("Second"), 9);
    QCOMPARE(capture.messages, (QStringList{QStringLiteral("info|Popup : \"Model file missing\""),
                                            QStringLiteral("info|Popup : \"Second\"")}));
}

void TestPopUpManager::parentIsTheMainWindow()
{
    PopUpAnswers answers;
    // This needs no earlier test to have left a main window registered.
    QVERIFY(CL_MainWindow::pb_fn_GetInstance() == nullptr);
    CL_PopUpManager::pb_fn_PopUp(QStringLiteral("before"), 1);
    QVERIFY(answers.records.last().parent == nullptr);
    {
        TestWindow window;
        QCOMPARE(CL_MainWindow::pb_fn_GetInstance(), &window);
        QCOMPARE(CL_MainWindow::pb_fn_GetMainWidget(), static_cast<QWidget *>(&window));
        QCOMPARE(CL_MainWindow::pb_fn_GetParentWidget(), static_cast<QWidget *>(&window));
        CL_PopUpManager::pb_fn_PopUp(QStringLiteral("during"), 1);
        QCOMPARE(answers.records.last().parent, static_cast<QWidget *>(&window));
    }
    // A window that is gone is not handed out as a parent.
    QVERIFY(CL_MainWindow::pb_fn_GetParentWidget() == nullptr);
    CL_PopUpManager::pb_fn_PopUp(QStringLiteral("after"), 1);
    QVERIFY(answers.records.last().parent == nullptr);
}

void TestPopUpManager::popUpFromAnotherThread()
{
    CL_PopUpManager *service = CL_PopUpManager::pb_fn_GetInstance();
    QVERIFY(service != nullptr);
    QThread *shownOn = nullptr;
    QStringList shown;
    // The hook replaces the box entirely and records which thread the request reached.
    CL_PopUpManager::pb_fn_SetPopUpHook([&](const ST_POPUP_RECORD &record) {
        shownOn = QThread::currentThread();
        shown << record.text;
        return QMessageBox::Ok;
    });
    QThread *worker = QThread::create(
        [service]() { service->pb_fn_PopUp_NoReturn_Emit(QStringLiteral("from worker"), 2); });
    worker->start();
    QVERIFY(worker->wait(5000));
    delete worker;
    // The worker may finish before the request is handled, so QTRY_COMPARE spins the event loop
    // until the hook has run.
    QTRY_COMPARE(shown, QStringList{QStringLiteral("from worker")});
    QCOMPARE(shownOn, QCoreApplication::instance()->thread());
    // Clearing the hook lets later tests show real boxes again.
    CL_PopUpManager::pb_fn_SetPopUpHook({});
}

void TestPopUpManager::debugLogOffThenOn()
{
    CL_PopUpManager *service = CL_PopUpManager::pb_fn_GetInstance();
    QVERIFY(service != nullptr);
    QCOMPARE(CL_PopUpManager::pb_fn_GetInstance(), service);
    const QString folder = G_DataFolder + QStringLiteral("/debug");
    QCOMPARE(service->pb_fn_GetDebugFolder(), folder);

    // Debug off (the default before config.ini is read): nothing is created.
    service->pb_fn_WriteDebugLog(QStringLiteral("Info: early\t"));
    // Nothing is written and no file path is chosen while Debug is false.
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(service->pb_fn_GetDebugLogPath().isEmpty());

    // config.ini switches it on after the service exists: it takes effect.
    G_AppConfig.Debug = true;
    // The file name carries a stamp that can change between two reads, so a name built from either
    // the earlier or the later stamp is accepted.
    const QString before = CL_FileManager::pb_fn_GetDateStamp(true);
    service->pb_fn_WriteDebugLog(QStringLiteral("Info: \"hello\"\t"));
    const QString after = CL_FileManager::pb_fn_GetDateStamp(true);
    const QString path = service->pb_fn_GetDebugLogPath();
    QVERIFY2(path == folder + "/debug_" + before + ".csv" ||
                 path == folder + "/debug_" + after + ".csv",
             qPrintable(path));
    service->pb_fn_WriteDebugLog(QStringLiteral("Warning: second\t"));

    const QString content = QString::fromUtf8(readAll(path));
    // Each line ends in CR LF, so two lines split into three pieces and the last one is empty.
    const QStringList lines = content.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 3); // two lines, each ended by CR LF
    QVERIFY(lines.last().isEmpty());
    // Each line has the form date dd/MM/yyyy, then ';', then the time hh:mm:ss, then ';', then the
    // message exactly as given, including its trailing tab.
    const QRegularExpression shape(
        QStringLiteral("^(\\d\\d/\\d\\d/\\d{4});(\\d\\d:\\d\\d:\\d\\d);(.*)$"));
    const QRegularExpressionMatch first = shape.match(lines.at(0));
    QVERIFY2(first.hasMatch(), qPrintable(lines.at(0)));
    QCOMPARE(first.captured(1), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    QCOMPARE(first.captured(3), QStringLiteral("Info: \"hello\"\t"));
    QVERIFY(shape.match(lines.at(1)).hasMatch());
    QVERIFY(lines.at(1).endsWith(QStringLiteral(";Warning: second\t")));
    // The line written while Debug was off was dropped rather than kept for later.
    QVERIFY(!content.contains(QStringLiteral("early")));
}

void TestPopUpManager::debugLogRollOver()
{
    CL_PopUpManager *service = CL_PopUpManager::pb_fn_GetInstance();
    G_AppConfig.Debug = true;
    service->pb_fn_WriteDebugLog(QStringLiteral("start"));
    const QString path = service->pb_fn_GetDebugLogPath();
    QVERIFY(!path.isEmpty());

    // Exactly 1,999,999 bytes: the next line still goes into this file.
    QVERIFY(QFile::resize(path, 1999999));
    service->pb_fn_WriteDebugLog(QStringLiteral("fills"));
    QCOMPARE(service->pb_fn_GetDebugLogPath(), path);
    QVERIFY(readAll(path).endsWith(";fills\r\n"));
    QVERIFY(QFileInfo(path).size() > 1999999);

    // Past the limit: the next line opens a new dated file.
    QTest::qWait(1100);
    service->pb_fn_WriteDebugLog(QStringLiteral("next"));
    const QString rolled = service->pb_fn_GetDebugLogPath();
    QVERIFY(rolled != path);
    QVERIFY(readAll(path).endsWith(";fills\r\n"));
    QVERIFY(readAll(rolled).endsWith(";next\r\n"));
    // The new file holds only the single "next" line.
    QVERIFY(QFileInfo(rolled).size() < 100);
    QVERIFY(QFileInfo(rolled).permissions().testFlag(QFile::ReadOwner));
}

namespace {
// The program's handler in short: prefix, text, tab, into the debug log.
void forwardToDebugLog(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    const QString prefix = type == QtInfoMsg ? QStringLiteral("Info: ") : QStringLiteral("Other: ");
    if (CL_PopUpManager *service = CL_PopUpManager::pb_fn_GetInstance())
        service->pb_fn_WriteDebugLog(prefix + text + QLatin1Char('\t'));
}
} // namespace

void TestPopUpManager::popUpLineReachesDebugLog()
{
    G_AppConfig.Debug = true;
    CL_PopUpManager *service = CL_PopUpManager::pb_fn_GetInstance();
    service->pb_fn_WriteDebugLog(QStringLiteral("open"));
    const QString path = service->pb_fn_GetDebugLogPath();
    QVERIFY(!path.isEmpty());

    PopUpAnswers answers;
    // The previous handler is saved and put back, so that later tests keep their normal message
    // output.
    const QtMessageHandler runner = qInstallMessageHandler(forwardToDebugLog);
    // The pop-up's info log line goes through the handler, so it must appear in the debug log with
    // the "Info: " prefix and a trailing tab.
    CL_PopUpManager::pb_fn_PopUp(QStringLiteral("Saved to C:/p/a.taloryn"), 1);
    qInstallMessageHandler(runner);
    QVERIFY2(readAll(path).endsWith(";Info: Popup : \"Saved to C:/p/a.taloryn\"\t\r\n"),
             readAll(path).right(80).constData());
}

void TestPopUpManager::selectDirectoryAndInput()
{
    QList<ST_FILE_DIALOG_REQUEST> requests;
    // The hook stands in for the file dialog: it records each request and returns a fixed path.
    CL_FileManager::pb_fn_SetFileDialogHook([&](const ST_FILE_DIALOG_REQUEST &request) {
        requests << request;
        return QStringLiteral("/picked");
    });
    QCOMPARE(CL_PopUpManager::pb_fn_PopUp_SelectDirectory(QStringLiteral("Pick"), QString()),
             QStringLiteral("/picked"));
    QVERIFY(requests.first().kind == E_FILE_DIALOG_KIND::Directory);
    QCOMPARE(requests.first().title, QStringLiteral("Pick"));
    // An empty start path makes the dialog open on the desktop.
    QCOMPARE(requests.first().startPath, CL_FileManager::pb_fn_GetDesktopPath());
    CL_PopUpManager::pb_fn_PopUp_SelectDirectory(QStringLiteral("Pick"), QStringLiteral("/start"));
    QCOMPARE(requests.last().startPath, QStringLiteral("/start"));
    CL_FileManager::pb_fn_SetFileDialogHook({});

    // The input pop-up hands back the typed text only when accepted.
    QString output = QStringLiteral("untouched");
    // This timer fires inside the dialog's modal loop and finds the line edit and the OK button by
    // their object names.
    QTimer::singleShot(0, []() {
        QWidget *dialog = QApplication::activeModalWidget();
        QVERIFY(dialog != nullptr);
        dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit_output"))
            ->setText(QStringLiteral("typed"));
        dialog->findChild<QAbstractButton *>(QStringLiteral("pushButton_ok"))->click();
    });
    // Accepting returns true and writes the typed text through the output pointer.
    QVERIFY(CL_PopUpManager::pb_fn_PopUp_Input(QStringLiteral("T"), QStringLiteral("F"),
                                               QStringLiteral("d"), &output, nullptr, {}));
    QCOMPARE(output, QStringLiteral("typed"));

    QTimer::singleShot(0, []() {
        QWidget *dialog = QApplication::activeModalWidget();
        QVERIFY(dialog != nullptr);
        dialog->findChild<QAbstractButton *>(QStringLiteral("pushButton_cancel"))->click();
    });
    // Cancelling returns false and leaves the earlier output as it was.
    QVERIFY(!CL_PopUpManager::pb_fn_PopUp_Input(QStringLiteral("T"), QStringLiteral("F"),
                                                QStringLiteral("d"), &output, nullptr, {}));
    QCOMPARE(output, QStringLiteral("typed"));
}

void TestPopUpManager::screenshot()
{
    QWidget widget;
    widget.resize(120, 80);
    widget.show();
    // The widget has to be shown and exposed before it can be grabbed into an image.
    QVERIFY(QTest::qWaitForWindowExposed(&widget));

    QTemporaryDir tmp;
    const QString good = tmp.filePath(QStringLiteral("shot.png"));
    PopUpAnswers answers;
    CL_PopUpManager::pb_fn_SaveScreenshot(good, &widget);
    QVERIFY(QFileInfo(good).size() > 0);
    // A successful save shows no pop-up.
    QVERIFY(answers.records.isEmpty());

    const QString bad = tmp.filePath(QStringLiteral("missing/shot.png"));
    // The "missing" subfolder does not exist, so saving fails and shows one warning (type 2): text
    // 211 with the path in native separators.
    CL_PopUpManager::pb_fn_SaveScreenshot(bad, &widget);
    QCOMPARE(answers.records.size(), 1);
    QCOMPARE(answers.records.first().type, 2);
    QCOMPARE(answers.records.first().text,
             QStringLiteral("The screenshot could not be saved to \"%1\".")
                 .arg(QDir::toNativeSeparators(bad)));
}

HEX_TEST_MAIN(TestPopUpManager)
#include "tst_popupmanager.moc"
