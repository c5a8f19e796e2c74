// The keyboard alone in the real main window: Tab and Shift+Tab out of the
// 3D view (reached by Tab or by a click), one walk of the whole Tab chain
// per page in reading order and back, the sequence dock opened from its
// button and walked in turn. Keys go to the window that has the keyboard
// focus, as the X keyboard sends them; a click in the 3D view goes through
// the X server, which gives that window the focus as a real click does.
#include "app/cl_mainwindow.h"
#include "app/cl_menu.h"
#include "core/appconfig.h"
#include "gui/cl_generic.h"
#include "gui/cl_popupmanager.h"
#include "hexdemo.h"
#include "hextest.h"
#include "scene3d/cl_scenemodifier.h"
#include "scene3d/cl_subwin3dview.h"
#include "sequence/cl_subwin_sequence.h"

#include <QAbstractButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QWindow>
#include <Qt3DExtras/Qt3DWindow>

// Xlib's macros after every Qt header.
#include "hexxclient.h"

#include <memory>

namespace {

const QString kView = QStringLiteral("3D view");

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

    std::unique_ptr<CL_MainWindow> w;
    hexx::XClient x;

    CL_SubWin3DView *viewDock() const { return w->findChild<CL_SubWin3DView *>(); }
    QWindow *view() const { return viewDock()->view3D; }
    CL_SubWin_Sequence *sequenceDock() const { return w->findChild<CL_SubWin_Sequence *>(); }
    QWidget *named(const QString &name) const
    {
        if (name == "Menu")
            return w->findChild<CL_Menu *>();
        if (name == "table")
            return sequenceDock()->findChild<QTableView *>();
        return w->findChild<QWidget *>(name);
    }

    // Where the keys go now, by the name of the control that takes them.
    QString keyboardAt() const
    {
        QWindow *window = QGuiApplication::focusWindow();
        if (window == nullptr)
            return QStringLiteral("nowhere");
        if (window == view())
            return kView;
        QWidget *focus = QApplication::focusWidget();
        if (focus == nullptr || focus->window()->windowHandle() != window)
            return QStringLiteral("no control");
        if (qobject_cast<CL_Menu *>(focus))
            return QStringLiteral("Menu");
        if (qobject_cast<QTableView *>(focus))
            return QStringLiteral("table");
        if (focus->inherits("QWindowContainer"))
            return QStringLiteral("view container");
        // A spin box's own line edit carries no name.
        while (focus->objectName().isEmpty() && focus->parentWidget() != nullptr)
            focus = focus->parentWidget();
        return focus->objectName();
    }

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
    void walk(const QStringList &expected, bool backwards)
    {
        for (const QString &stop : expected) {
            if (backwards)
                press(Qt::Key_Backtab, Qt::ShiftModifier);
            else
                press(Qt::Key_Tab);
            QTRY_COMPARE(keyboardAt(), stop);
        }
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
        QVERIFY(hexInstallDemo());
        CL_PopUpManager::pb_fn_SetPopUpHook([](const ST_POPUP_RECORD &box) {
            qWarning("unexpected message box: %s", qPrintable(box.text));
            return QMessageBox::No;
        });
        initConfig();
        CL_Generic::pb_fn_InitGenericTexts();
        w = std::make_unique<CL_MainWindow>(nullptr);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        CL_SceneModifier *scene = w->pb_fn_GetSceneModifier();
        QSignalSpy loaded(scene, &CL_SceneModifier::pb_sg_ModelLoaded);
        QVERIFY(scene->modelLoaded || loaded.wait(120000));
        QVERIFY(QTest::qWaitForWindowExposed(view()));
    }

    void cleanupTestCase()
    {
        w.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CL_PopUpManager::pb_fn_SetPopUpHook({});
    }

    void init() { showPage("toolButton_cmd"); }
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
        const QStringList chain = kHead + page + kTail;
        focusOn("Menu");
        walk(chain.mid(1) + QStringList{"Menu"}, false);
        if (QTest::currentTestFailed())
            return;
        QStringList back = chain.mid(1);
        std::reverse(back.begin(), back.end());
        walk(back + QStringList{"Menu"}, true);
        if (!mounting.isEmpty()) {
            focusOn("radioButton_ver");
            press(Qt::Key_Space);
        }
    }

    // Tab reaches the Sequence button and Space opens the dock, which takes
    // the keyboard; its controls read from the file buttons over the table
    // and the row buttons beside it to the run settings, Tab leaves the
    // table, and Space on the button closes the dock again.
    void openAndWalkTheSequenceDock()
    {
        CL_SubWin_Sequence *dock = sequenceDock();
        QVERIFY(dock && !dock->isVisible());
        focusOn("toolButton_pivot");
        walk({"toolButton_project", "toolButton_cmd", "toolButton_sequence"}, false);
        press(Qt::Key_Space);
        QTRY_VERIFY(dock->isVisible());
        QTRY_COMPARE(QGuiApplication::focusWindow(), dock->windowHandle());

        const QStringList chain = {"pushButton_New",        "pushButton_Open",
                                   "pushButton_Save",       "table",
                                   "toolButton_AddLine",    "toolButton_DeleteLine",
                                   "toolButton_Up",         "toolButton_Down",
                                   "toolButton_Duplicate",  "doubleSpinBox_PauseDuration",
                                   "spinBox_NumberOfCycle", "pushButton_Validate",
                                   "pushButton_Start"};
        focusOn(chain.first());
        walk(chain.mid(1) + chain.mid(0, 1), false);
        if (QTest::currentTestFailed())
            return;
        QStringList back = chain.mid(1);
        std::reverse(back.begin(), back.end());
        walk(back + chain.mid(0, 1), true);

        focusOn("toolButton_sequence");
        press(Qt::Key_Space);
        QTRY_VERIFY(!dock->isVisible());
    }
};

HEX_TEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
