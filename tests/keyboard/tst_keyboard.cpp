// The keyboard alone in the real main window: Tab and Shift+Tab out of the
// 3D view (reached by Tab or by a click), one walk of the whole Tab chain
// per page in reading order and back, the sequence dock docked beside the
// 3D view with either shown, then floating, opened from its button and
// walked in turn, and where the keyboard goes after the modal windows of
// the dock and of the menu, another program's window shown or not. Keys
// go to the window that has the keyboard focus, as the X keyboard sends
// them; a click in the 3D view goes through the X server, which gives that
// window the focus as a real click does. A walk that goes wrong fails at its
// first wrong step, within seconds.
#include "hexkeyboardwindow.h"
#include "core/settingsglobals.h"
#include "gui/cl_filemanager.h"
#include "gui/cl_generic.h"
#include "gui/cl_popupmanager.h"
#include "hextest.h"
#include "scene3d/cl_scenemodifier.h"
#include "scene3d/cl_subwin3dview.h"
#include "sequence/cl_subwin_sequence.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDockWidget>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <Qt3DExtras/Qt3DWindow>

// Xlib's macros after every Qt header.
#include "hexxclient.h"

#include <memory>

namespace {

const QString kView = HexKeyboardWindow::kView;

// The controls every page shares, before and after the page's own.
const QStringList kHead = {"Menu",
                           "comboBox_model",
                           "toolButton_load",
                           "toolButton_Mounting",
                           "toolButton_pivot",
                           "toolButton_project",
                           "toolButton_cmd",
                           "toolButton_sequence"};
const QStringList kTail = {kView,        "tbtn_CubeMiddle", "tbtn_ObjLeft",   "tbtn_ObjRight",
                           "tbtn_ObjUp", "tbtn_ViewMode",   "tbtn_RotateHexa"};

// The sequence dock's controls in reading order: the file buttons over the
// table, the row buttons beside it, then the run settings.
const QStringList kSequence = {"pushButton_New",        "pushButton_Open",
                               "pushButton_Save",       "table",
                               "toolButton_AddLine",    "toolButton_DeleteLine",
                               "toolButton_Up",         "toolButton_Down",
                               "toolButton_Duplicate",  "doubleSpinBox_PauseDuration",
                               "spinBox_NumberOfCycle", "pushButton_Validate",
                               "pushButton_Start"};
// The bar of the docks that share the right area, below them.
const QString kDockTabs = HexKeyboardWindow::kDockTabs;

// Two rows the machine reaches, in mm and degrees.
const QString kTwoRows = QStringLiteral("0\t0\t0\t0\t0\t0\r\n0\t0\t5\t0\t0\t0");
const QString kChooser = QStringLiteral("file chooser");
const QString kReplace = QStringLiteral("replace question");
const QString kMenu = HexKeyboardWindow::kMenu;

// One Tab moves the keyboard within milliseconds, one X round trip at most,
// even on a loaded machine: a walk that goes wrong fails at its first wrong
// step within this bound instead of waiting out the case's limit.
constexpr int kStepMs = HexKeyboardWindow::kStepMs;


// Presses Enter in a modal window once it has the keyboard, as a user does,
// and notes it in answered; one that never gets it is closed after the
// bound, unanswered. Enter goes to the window itself, or through the given
// function (by the X server).
void answerWithEnter(QDialog *modal, bool *answered,
                     const std::function<void(QWindow *)> &pressEnter = {})
{
    *answered = false;
    auto *poll = new QTimer(modal);
    const QDeadlineTimer deadline(kStepMs);
    QObject::connect(poll, &QTimer::timeout, modal, [modal, poll, deadline, answered, pressEnter] {
        if (QGuiApplication::focusWindow() == modal->windowHandle()) {
            poll->stop();
            *answered = true;
            if (pressEnter)
                pressEnter(modal->windowHandle());
            else
                QTest::keyClick(modal->windowHandle(), Qt::Key_Return);
        } else if (deadline.hasExpired()) {
            poll->stop();
            modal->reject();
        }
    });
    poll->start(10);
}

// Chooses the entries of the path, one menu after the other, in the menu
// that opens next, by keys as a user does: Down until the entry is the
// active one, then Return (which opens a sub-menu or runs the entry). Gives
// up, closing the menus, after the bound.
void chooseInMenu(const QStringList &path)
{
    auto *poll = new QTimer(qApp);
    auto level = std::make_shared<int>(0);
    const QDeadlineTimer deadline(kStepMs);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, path, level, deadline] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (deadline.hasExpired()) {
            poll->deleteLater();
            poll->stop();
            if (menu != nullptr)
                menu->close();
            return;
        }
        if (menu == nullptr || !menu->isVisible())
            return;
        QAction *entry = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == path.value(*level))
                entry = action;
        if (entry == nullptr)
            return; // the sub-menu of the last entry is not open yet
        if (menu->activeAction() != entry) {
            QTest::keyClick(menu, Qt::Key_Down);
            return;
        }
        if (++*level == path.size()) {
            // The entry runs inside this key press.
            poll->stop();
            poll->deleteLater();
        }
        QTest::keyClick(menu, Qt::Key_Return);
    });
    poll->start(10);
}

QStringList reversed(QStringList list)
{
    std::reverse(list.begin(), list.end());
    return list;
}

QStringList positioningPage()
{
    // The six command fields top to bottom, Reset below them, then each
    // axis row: its slider, and under it the min, value and max fields.
    QStringList page = {"lineEdit_tx", "lineEdit_ty", "lineEdit_tz",        "lineEdit_rx",
                        "lineEdit_ry", "lineEdit_rz", "pushButton_ResetPos"};
    int slider = 1;
    for (const char *axis : {"tx", "ty", "tz", "rx", "ry", "rz"}) {
        page << QString("Sliders%1").arg(slider++);
        for (const char *part : {"min", "val", "max"})
            page << QString("lineEdit_%1_%2").arg(axis, part);
    }
    return page;
}

} // namespace

class TestKeyboard : public QObject
{
    Q_OBJECT

    HexKeyboardWindow kb;
    hexx::XClient x;
    CL_MainWindow *w = nullptr;

    CL_SubWin3DView *viewDock() const { return kb.viewDock(); }
    QWindow *view() const { return kb.view(); }
    CL_SubWin_Sequence *sequenceDock() const { return kb.sequenceDock(); }
    QWidget *named(const QString &name) const { return kb.named(name); }
    QString keyboardAt() const { return kb.keyboardAt(); }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWindow *window = QGuiApplication::focusWindow();
        QVERIFY(window);
        QTest::keyClick(window, key, modifiers);
    }

    // Gives the keyboard to a control of the main window, as a click would.
    void focusOn(const QString &name)
    {
        QWidget *control = named(name);
        QVERIFY2(control, qPrintable(name));
        control->window()->activateWindow();
        control->setFocus(Qt::MouseFocusReason);
        QTRY_COMPARE(keyboardAt(), name);
    }

    // A left click in the middle of the 3D window, sent through the X server.
    void clickInView()
    {
        x.click(static_cast<Window>(view()->winId()),
                QPoint(view()->width() / 2, view()->height() / 2));
    }

    // Presses the key once per expected stop and checks each; the keyboard
    // moves to the 3D window and back through the X server, hence the waits.
    // False, with the step and where the keyboard stopped, at the first stop
    // not reached.
    bool walk(const QStringList &expected, bool backwards)
    {
        const char *key = backwards ? "Shift+Tab" : "Tab";
        QString at = keyboardAt();
        for (int step = 0; step < expected.size(); ++step) {
            QWindow *window = QGuiApplication::focusWindow();
            if (window == nullptr) {
                QTest::qFail(qPrintable(QString("%1 %2 from %3: no window has the keyboard")
                                            .arg(step + 1)
                                            .arg(key, at)),
                             __FILE__, __LINE__);
                return false;
            }
            if (backwards)
                QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
            else
                QTest::keyClick(window, Qt::Key_Tab);
            const QString &stop = expected.at(step);
            if (!QTest::qWaitFor([&] { return keyboardAt() == stop; }, kStepMs)) {
                QTest::qFail(qPrintable(QString("%1 %2 from %3: the keyboard is at %4, not %5")
                                            .arg(step + 1)
                                            .arg(key, at, keyboardAt(), stop)),
                             __FILE__, __LINE__);
                return false;
            }
            at = stop;
        }
        return true;
    }

    // The whole chain from the Menu button round to it, then back.
    void walkRound(const QStringList &chain)
    {
        focusOn("Menu");
        if (walk(chain.mid(1) + QStringList{"Menu"}, false))
            walk(reversed(chain.mid(1)) + QStringList{"Menu"}, true);
    }

    // The dock's table holds these rows, saved.
    void fillTable(const QString &rows)
    {
        sequenceDock()->pb_sl_InsertSequence(rows);
        QCOMPARE(sequenceDock()->findChild<QTableView *>()->model()->rowCount(),
                 rows.count('\n') + 1);
    }

    void showPage(const char *button)
    {
        focusOn(QString::fromLatin1(button));
        press(Qt::Key_Space);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(x.ok());
        const QString failed = kb.open();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        w = kb.window();
    }

    void cleanupTestCase()
    {
        kb.close();
    }

    void init() { showPage("toolButton_cmd"); }

    // A case that stopped half-way leaves the dock as the next one expects
    // it: idle, floating and closed, with the seams back as they were.
    void cleanup()
    {
        CL_SubWin_Sequence *dock = sequenceDock();
        if (dock->state != SEQ_IDLE) {
            CL_PopUpManager::pb_fn_SetPopUpHook(
                [](const ST_POPUP_RECORD &) { return QMessageBox::Yes; });
            QAbstractButton *stop = dock->state == SEQ_VALIDATING ? dock->ui.pushButton_Validate
                                                                  : dock->ui.pushButton_Start;
            stop->click();
            QTRY_COMPARE(dock->state, SEQ_IDLE);
        }
        CL_PopUpManager::pb_fn_SetPopUpHook(HexKeyboardWindow::unexpectedBox);
        CL_FileManager::pb_fn_SetFileDialogHook({});
        G_Project.Sequence_NumberOfCycle = 1;
        if (!dock->isFloating())
            dock->setFloating(true);
        qobject_cast<QAbstractButton *>(named("toolButton_sequence"))->setChecked(false);
        QTRY_VERIFY(!dock->isVisible());
    }

    // The 3D view is left by Tab for the camera buttons beside it and by
    // Shift+Tab for the last field of the page, whether Tab or a click
    // brought the keyboard there; the camera's keys leave it there.
    void leaveTheView_data()
    {
        QTest::addColumn<bool>("byClick");
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<QString>("next");
        QTest::newRow("reached by Tab, Tab") << false << false << "tbtn_CubeMiddle";
        QTest::newRow("reached by Tab, Shift+Tab") << false << true << "lineEdit_rz_max";
        QTest::newRow("clicked, Tab") << true << false << "tbtn_CubeMiddle";
        QTest::newRow("clicked, Shift+Tab") << true << true << "lineEdit_rz_max";
    }
    void leaveTheView()
    {
        QFETCH(bool, byClick);
        QFETCH(bool, backwards);
        QFETCH(QString, next);
        if (byClick) {
            // From a field far from the view: the next control is the view's.
            focusOn("lineEdit_tx_val");
            clickInView();
        } else {
            focusOn("lineEdit_rz_max");
            press(Qt::Key_Tab);
        }
        QTRY_COMPARE(keyboardAt(), kView);

        // The camera's keys stay with the view.
        for (Qt::Key key : {Qt::Key_Right, Qt::Key_Up, Qt::Key_PageUp})
            press(key);
        QCOMPARE(keyboardAt(), kView);

        walk({next}, backwards);
    }

    // The whole chain of each page from the Menu button round to it again,
    // then back: every enabled control shown, in reading order (title bar,
    // model, page buttons top to bottom, the page, the 3D view and the
    // camera buttons on its right). The mounting choices are one stop, the
    // chosen one, as in any group of radio buttons (arrows choose).
    void walkTheChain_data()
    {
        QTest::addColumn<QString>("pageButton");
        QTest::addColumn<QString>("mounting");
        QTest::addColumn<QStringList>("page");
        QTest::newRow("positioning") << "toolButton_cmd" << QString() << positioningPage();
        QTest::newRow("mounting, vertical") << "toolButton_Mounting"
                                            << "radioButton_ver" << QStringList{"radioButton_ver"};
        QTest::newRow("mounting, custom gravity")
            << "toolButton_Mounting"
            << "radioButton_free"
            << QStringList{"radioButton_free", "lineEdit_ga_x", "lineEdit_ga_y", "lineEdit_ga_z"};
        QTest::newRow("pivot point")
            << "toolButton_pivot" << QString()
            << QStringList{"lineEdit_pivot_x", "lineEdit_pivot_y", "lineEdit_pivot_z",
                           "toolButton_AdvancedCS", "pushButton_ResetCS"};
        QTest::newRow("payload") << "toolButton_load" << QString()
                                 << QStringList{"lineEdit_mass", "lineEdit_cog_tx",
                                                "lineEdit_cog_ty", "lineEdit_cog_tz"};
        QTest::newRow("notes") << "toolButton_project" << QString()
                               << QStringList{"textEdit_project"};
    }
    void walkTheChain()
    {
        QFETCH(QString, pageButton);
        QFETCH(QString, mounting);
        QFETCH(QStringList, page);
        showPage(qPrintable(pageButton));
        if (!mounting.isEmpty()) {
            focusOn(mounting);
            press(Qt::Key_Space);
            QTRY_VERIFY(qobject_cast<QRadioButton *>(named(mounting))->isChecked());
        }
        walkRound(kHead + page + kTail);
        if (!mounting.isEmpty()) {
            focusOn("radioButton_ver");
            press(Qt::Key_Space);
        }
    }

    // Docked, the sequence dock shares the right area with the 3D view, one
    // shown at a time over the bar of their tabs: Tab and Shift+Tab meet the
    // shown dock's controls, then the bar, never the other dock's.
    void walkTheDockedChain_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("dockStops");
        QTest::newRow("3D view shown") << "View3D" << kTail;
        QTest::newRow("sequence shown") << "Sequence" << kSequence;
    }
    void walkTheDockedChain()
    {
        QFETCH(QString, shown);
        QFETCH(QStringList, dockStops);
        CL_SubWin_Sequence *dock = sequenceDock();
        focusOn("toolButton_sequence");
        press(Qt::Key_Space);
        QTRY_VERIFY(dock->isVisible());
        fillTable(kTwoRows);
        auto *floatButton = dock->findChild<QAbstractButton *>("qt_dockwidget_floatbutton");
        QVERIFY(floatButton);
        floatButton->click();
        QTRY_VERIFY(!dock->isFloating());
        auto *front = w->findChild<QDockWidget *>(shown);
        QVERIFY(front);
        front->raise();
        // The other dock is moved off the window, the bar shows both.
        QDockWidget *back = front == dock ? static_cast<QDockWidget *>(viewDock()) : dock;
        QTRY_VERIFY(w->rect().contains(front->geometry()) &&
                    !w->rect().intersects(back->geometry()));
        QTabBar *bar = nullptr;
        for (QTabBar *each : w->findChildren<QTabBar *>(QString(), Qt::FindDirectChildrenOnly))
            if (each->count() == 2)
                bar = each;
        QVERIFY(bar);
        QTRY_VERIFY(bar->focusPolicy() & Qt::TabFocus);

        walkRound(kHead + positioningPage() + dockStops + QStringList{kDockTabs});
    }

    // Floating again (as the next cases find it after the docked walk), Tab
    // reaches the Sequence button and Space opens the dock, which takes the
    // keyboard; its controls read from the file buttons over the table
    // and the row buttons beside it to the run settings, Tab leaves the
    // table (rows in it, as arrows move between its cells), and Space on the
    // button closes the dock again.
    void openAndWalkTheSequenceDock()
    {
        CL_SubWin_Sequence *dock = sequenceDock();
        QVERIFY(dock && !dock->isVisible());
        focusOn("toolButton_pivot");
        QVERIFY(walk({"toolButton_project", "toolButton_cmd", "toolButton_sequence"}, false));
        press(Qt::Key_Space);
        QTRY_VERIFY(dock->isVisible());
        QTRY_COMPARE(QGuiApplication::focusWindow(), dock->windowHandle());
        fillTable(kTwoRows);

        focusOn(kSequence.first());
        if (walk(kSequence.mid(1) + kSequence.mid(0, 1), false))
            walk(reversed(kSequence.mid(1)) + kSequence.mid(0, 1), true);

        focusOn("toolButton_sequence");
        press(Qt::Key_Space);
        QTRY_VERIFY(!dock->isVisible());
    }

    // A box or chooser opened from the dock or the menu and answered with
    // Enter gives the keyboard back to the window and the control it was
    // opened from, and so does the last of a chain of them: the next Tab goes
    // on from there. Floating, the dock is a window of its own; docked, it is
    // the main window's. Each stands in for the program's own window through
    // its test seam, built as the program asks (parent, flags), and is
    // answered once it has the keyboard. Start's chain asks where to start
    // (the added row is the selected one), whether to validate, then refuses
    // the row out of reach after the validation; Save's chooser is given a
    // file in a folder that does not exist. Over an existing file the
    // chooser asks its own question whether to replace it, a box of its own
    // that the program does not show. With another program's window, the
    // window manager gives that window the keyboard as the chooser closes,
    // with the time of the key that answered the question, as one does when
    // the window it had goes: the program takes the keyboard back. Save
    // project is chosen in the menu by keys.
    void modalWindows_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("added");
        QTest::addColumn<bool>("docked");
        QTest::addColumn<QStringList>("presses");
        QTest::addColumn<QStringList>("menu"); // entries chosen in the menu the presses open
        QTest::addColumn<QStringList>("windows");
        QTest::addColumn<QString>("fileName"); // given in the chooser, laid there with these rows
        QTest::addColumn<QString>("fileRows");
        QTest::addColumn<bool>("otherProgram");
        QTest::addColumn<QString>("keyboard"); // where the keyboard is then
        QTest::addColumn<QString>("next");
        const QString red = QStringLiteral("0\t0\t0\t0\t0\t0\r\n0\t0\t900\t0\t0\t0");
        const QString refusal =
            QStringLiteral("One or several positions in the sequence are not valid. Sequence "
                           "execution has been cancelled.");
        const QStringList startChain = {
            "Do you want to start the sequence from the selected line (YES) or from the first "
            "line (NO)?",
            "The sequence must be validated before being played. Proceed to validation?", refusal};
        const QStringList saveChain = {kChooser,
                                       "The sequence file '<path>' could not be written.\n"
                                       "No such file or directory"};
        const QStringList replaced = {kReplace, kChooser};
        const QString outOfReach = QStringLiteral("38\t0\t0\t0\t0\t0");
        const QString missing = QStringLiteral("missing/rows.txt");
        const QStringList none;
        QTest::newRow("refusal of a red row")
            << red << QString() << false << QStringList{"pushButton_Validate", "pushButton_Start"}
            << none << QStringList{refusal} << QString() << QString() << false << "pushButton_Start"
            << "pushButton_New";
        QTest::newRow("question on Stop")
            << kTwoRows << QString() << false
            << QStringList{"pushButton_Validate", "pushButton_Start", "pushButton_Start"} << none
            << QStringList{"Do you really want to stop the sequence procedure?"} << QString()
            << QString() << false << "pushButton_Start"
            << "pushButton_New";
        QTest::newRow("file chooser of Save")
            << kTwoRows << QString() << false << QStringList{"pushButton_Save"} << none
            << QStringList{kChooser} << "rows.txt" << QString() << false << "pushButton_Save"
            << "table";
        // The rows read take the keyboard, as the program gives it them.
        QTest::newRow("file chooser of Open")
            << kTwoRows << QString() << false << QStringList{"pushButton_Open"} << none
            << QStringList{kChooser} << "rows.txt" << red << false << "table"
            << "toolButton_AddLine";
        QTest::newRow("Start's chain, floating")
            << kTwoRows << outOfReach << false << QStringList{"pushButton_Start"} << none
            << startChain << QString() << QString() << false << "pushButton_Start"
            << "pushButton_New";
        QTest::newRow("Start's chain, docked")
            << kTwoRows << outOfReach << true << QStringList{"pushButton_Start"} << none
            << startChain << QString() << QString() << false << "pushButton_Start" << kDockTabs;
        QTest::newRow("Save's chooser and failure, floating")
            << kTwoRows << QString() << false << QStringList{"pushButton_Save"} << none << saveChain
            << missing << QString() << false << "pushButton_Save"
            << "table";
        QTest::newRow("Save's chooser and failure, docked")
            << kTwoRows << QString() << true << QStringList{"pushButton_Save"} << none << saveChain
            << missing << QString() << false << "pushButton_Save"
            << "table";
        QTest::newRow("Save over a file, another program's window")
            << kTwoRows << QString() << false << QStringList{"pushButton_Save"} << none << replaced
            << "rows.txt" << red << true << "pushButton_Save"
            << "table";
        QTest::newRow("Save project over a file, another program's window")
            << kTwoRows << QString() << false << QStringList{kMenu}
            << QStringList{"File", "Save project"} << replaced << "project.taloryn" << red << true
            << kMenu << "comboBox_model";
    }
    void modalWindows()
    {
        QFETCH(QString, rows);
        QFETCH(QString, added);
        QFETCH(bool, docked);
        QFETCH(QStringList, presses);
        QFETCH(QStringList, menu);
        QFETCH(QStringList, windows);
        QFETCH(QString, fileName);
        QFETCH(QString, fileRows);
        QFETCH(bool, otherProgram);
        QFETCH(QString, keyboard);
        QFETCH(QString, next);
        CL_SubWin_Sequence *dock = sequenceDock();
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(fileName);
        windows.replaceInStrings("<path>", path);
        if (!fileRows.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(fileRows.toUtf8()), qint64(fileRows.toUtf8().size()));
        }
        // Another program's window, away from the program's own.
        Window other = 0;
        if (otherProgram) {
            other = x.createWindow(QRect(1700, 900, 150, 100));
            QVERIFY(other != 0);
        }
        const auto destroyOther = qScopeGuard([&] {
            if (other != 0)
                x.destroyWindow(other);
        });
        // What each modal window showed, and whether it had the keyboard.
        QStringList shown;
        CL_PopUpManager::pb_fn_SetPopUpHook([&shown](const ST_POPUP_RECORD &record) {
            QMessageBox box(record.icon, QString(), record.text, record.buttons, record.parent,
                            record.flags);
            bool answered = false;
            answerWithEnter(&box, &answered);
            box.exec();
            shown << record.text + (answered ? "" : " (never had the keyboard)");
            return box.clickedButton() != nullptr ? box.standardButton(box.clickedButton())
                                                  : QMessageBox::NoButton;
        });
        CL_FileManager::pb_fn_SetFileDialogHook(
            [this, &shown, &path, other](const ST_FILE_DIALOG_REQUEST &request) {
                QDialog chooser(request.parent);
                auto *name = new QLineEdit(path, &chooser);
                // Over an existing file, a save asks whether to replace it in
                // a box of the chooser's own (Yes the default here), answered
                // through the X server. With another program's window, the
                // window manager gives that window the keyboard as the chooser
                // closes, with the time of that key.
                Time answeredAt = CurrentTime;
                if (other != 0)
                    QObject::connect(&chooser, &QDialog::finished, &chooser, [&, other] {
                        x.focusAt(other, answeredAt);
                        if (x.focused() != other)
                            shown << "the other program's window never had the keyboard";
                    });
                QObject::connect(name, &QLineEdit::returnPressed, &chooser, [&] {
                    if (request.kind != E_FILE_DIALOG_KIND::Save || !QFileInfo::exists(path)) {
                        chooser.accept();
                        return;
                    }
                    QMessageBox question(QMessageBox::Warning, request.title, kReplace,
                                         QMessageBox::Yes | QMessageBox::No, &chooser);
                    question.setDefaultButton(QMessageBox::Yes);
                    bool answered = false;
                    answerWithEnter(&question, &answered, [this, &answeredAt](QWindow *window) {
                        answeredAt = x.keyStroke(Window(window->winId()), XK_Return);
                    });
                    question.exec();
                    shown << kReplace + (answered ? "" : " (never had the keyboard)");
                    if (question.clickedButton() == question.button(QMessageBox::Yes))
                        chooser.accept();
                });
                bool answered = false;
                answerWithEnter(&chooser, &answered);
                const bool accepted = chooser.exec() == QDialog::Accepted;
                shown << kChooser + (answered ? "" : " (never had the keyboard)");
                return accepted ? name->text() : QString();
            });
        // Long enough that the playback still runs when Stop is pressed.
        G_Project.Sequence_NumberOfCycle = 1000;

        focusOn("toolButton_sequence");
        press(Qt::Key_Space);
        QTRY_COMPARE(QGuiApplication::focusWindow(), dock->windowHandle());
        fillTable(rows);
        if (!added.isEmpty()) {
            dock->pb_sl_InsertSequence(added, false, true);
            QCOMPARE(dock->findChild<QTableView *>()->currentIndex().row(), rows.count('\n') + 1);
        }
        if (docked) {
            auto *floatButton = dock->findChild<QAbstractButton *>("qt_dockwidget_floatbutton");
            QVERIFY(floatButton);
            floatButton->click();
            QTRY_VERIFY(!dock->isFloating());
            dock->raise();
            QTRY_VERIFY(w->rect().contains(dock->geometry()));
        }
        for (const QString &button : presses) {
            // Validation ends, and playback starts, on the program's clock.
            QTRY_VERIFY(named(button)->isEnabled());
            focusOn(button);
            if (button == presses.last() && !menu.isEmpty())
                chooseInMenu(menu);
            press(Qt::Key_Space);
        }
        // The last box of Start's chain comes once the validation has ended.
        QTRY_COMPARE_WITH_TIMEOUT(shown, windows, kStepMs * windows.size());
        QWindow *home = named(keyboard)->window()->windowHandle();
        QVERIFY2(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == home; }, kStepMs),
                 qPrintable("the keyboard is at " + keyboardAt()));
        QVERIFY2(QTest::qWaitFor([&] { return QApplication::focusWidget() == named(keyboard); },
                                 kStepMs),
                 qPrintable("the keyboard is at " + keyboardAt()));
        QCOMPARE(keyboardAt(), keyboard);
        // The X server sends the keys there too.
        if (other != 0)
            QVERIFY2(QTest::qWaitFor([&] { return x.focused() == Window(home->winId()); }, kStepMs),
                     "the other program's window keeps the X keyboard focus");
        QVERIFY(walk({next}, false));
        if (!fileName.isEmpty()) {
            QCOMPARE(QFileInfo::exists(path), windows.last() == kChooser);
            if (windows.contains(kReplace)) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                QVERIFY2(file.readAll() != fileRows.toUtf8(), "the file was not replaced");
            }
        }
        QTRY_COMPARE(dock->state, SEQ_IDLE);
        focusOn("toolButton_sequence");
        press(Qt::Key_Space);
        QTRY_VERIFY(!dock->isVisible());
    }
};

HEX_TEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
