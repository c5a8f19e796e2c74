// The 3D view of the real main window and the keyboard leaving it and coming
// back, through the X server as a keyboard, a mouse and a window manager
// would drive it: a key held in the view while the keyboard goes to another
// window counts as released there, the frame around the view shows when it
// has the keyboard, and back in the window (Alt+Tab) the keyboard is where
// it was, unless a click on a control brought the window back. Each step
// that goes wrong fails within seconds, named, with where the keyboard is.
#include "gui/cl_guimanager.h"
#include "hexkeyboardwindow.h"
#include "hextest.h"
#include "scene3d/cl_cameracontroller.h"
#include "scene3d/cl_subwin3dview.h"
#include "sequence/cl_subwin_sequence.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <QWindow>
#include <Qt3DExtras/QForwardRenderer>
#include <Qt3DExtras/Qt3DWindow>

namespace {

// The ways the keyboard leaves the 3D view.
enum class Away
{
    ShiftTab,     // Shift+Tab, to the last field of the page
    OwnWindow,    // another window of the program activated
    OtherProgram, // another program's window given the keyboard (Alt+Tab)
};

// Records the keys that reach a window from the window system (here, where
// Xlib's event names are not defined yet).
class KeyLog : public QObject
{
public:
    QList<QPair<int, bool>> keys; // key, pressed

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
            event->spontaneous())
            keys << qMakePair(static_cast<QKeyEvent *>(event)->key(),
                              event->type() == QEvent::KeyPress);
        return false;
    }
};

} // namespace

Q_DECLARE_METATYPE(Away)

// Xlib's macros after every Qt header.
#include "hexxclient.h"

#include <memory>

// A helper's failed step ends the test function that called it.
#define HEX_STEPS(call)                                                                            \
    do {                                                                                           \
        call;                                                                                      \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

class TestViewKeys : public QObject
{
    Q_OBJECT

    HexKeyboardWindow kb;
    std::unique_ptr<QLineEdit> second; // another top-level window of the program
    hexx::XClient x;

    CL_SubWin3DView *dock() const { return kb.viewDock(); }
    QWindow *view() const { return kb.view(); }
    CL_CameraController *controller() const { return dock()->cameraController; }
    Window viewId() const { return static_cast<Window>(view()->winId()); }
    Window mainId() const { return static_cast<Window>(kb.window()->winId()); }
    QPoint middle() const { return QPoint(view()->width() / 2, view()->height() / 2); }

    // The keyboard is at the control and the X server sends the keys to its
    // window: no request for the keyboard is on its way any more.
    bool settledAt(const QString &name)
    {
        return kb.keyboardAt() == name &&
               x.focused() == (name == HexKeyboardWindow::kView ? viewId() : mainId());
    }

    // A left click in the middle of a control of the main window, sent
    // through the X server; only where the control is shown there, as a
    // click elsewhere could open a menu that waits for the user.
    void clickOn(QWidget *control)
    {
        const QPoint at = control->mapTo(kb.window(), control->rect().center());
        QWidget *hit = kb.window()->childAt(at);
        QVERIFY2(hit == control || control->isAncestorOf(hit),
                 qPrintable(control->objectName() + " is not shown at its place"));
        x.leftClick(mainId(), at);
    }

    // Gives the keyboard to a control of the main window as a user does: the
    // window first, as a window manager gives it, then a click on the
    // control; one that a click does not focus (a tool button) gets it as
    // Tab gives it.
    void focusOnField(const QString &name)
    {
        QWidget *control = kb.named(name);
        QVERIFY2(control, qPrintable(name));
        x.focus(mainId());
        HEX_KEYBOARD_STEP(kb,
                          QGuiApplication::focusWindow() == kb.window()->windowHandle() ||
                              QGuiApplication::focusWindow() == view(),
                          "the main window gets the keyboard");
        if (control->focusPolicy() & Qt::ClickFocus)
            HEX_STEPS(clickOn(control));
        else
            control->setFocus(Qt::TabFocusReason);
        HEX_KEYBOARD_STEP(kb, settledAt(name), "the keyboard given to " + name);
    }

    // The camera's frame steps so far: the controller signals one a frame.
    int frames = 0;

    // Waits until the camera has stepped through a few frames, so that the
    // input layer has read every event delivered before.
    void letFramesPass()
    {
        const int from = frames;
        HEX_KEYBOARD_STEP(kb, frames >= from + 3, "three frames of the camera");
    }

    // The view gets the keyboard by a click, from a field of the main window
    // as a user's click would; the click itself is over before the next step.
    void clickIntoView()
    {
        HEX_STEPS(focusOnField("lineEdit_tx_val"));
        x.leftClick(viewId(), middle());
        HEX_KEYBOARD_STEP(kb, settledAt(HexKeyboardWindow::kView), "a click into the view");
        letFramesPass();
    }

    // The view gets the keyboard by Tab from the page's last field.
    void tabIntoView()
    {
        HEX_STEPS(focusOnField("lineEdit_rz_max"));
        x.keyStroke(mainId(), XK_Tab);
        HEX_KEYBOARD_STEP(kb, settledAt(HexKeyboardWindow::kView), "Tab into the view");
    }

    // Page Up in the view asks for a zoom in, and holds no key after.
    void pageUpZooms()
    {
        QSignalSpy zoom(controller(), &CL_CameraController::pb_sg_ZoomChanged);
        x.keyDown(x.focused(), XK_Page_Up);
        HEX_KEYBOARD_STEP(kb, !zoom.isEmpty(), "Page Up zooms");
        x.keyUp(x.focused(), XK_Page_Up);
        QVERIFY(zoom.first().first().toBool());
        letFramesPass();
    }

    // The wheel and Page Up, one after the other, each ask for a zoom in.
    void checkZoomComesBack()
    {
        QSignalSpy zoom(controller(), &CL_CameraController::pb_sg_ZoomChanged);
        x.wheel(viewId(), middle(), true);
        HEX_KEYBOARD_STEP(kb, !zoom.isEmpty(), "the wheel zooms");
        QVERIFY(zoom.first().first().toBool());
        HEX_STEPS(letFramesPass());
        pageUpZooms();
    }

    // The window that gets the keys once the keyboard has left the view.
    Window windowAway(Away away, Window other) const
    {
        switch (away) {
        case Away::ShiftTab:
            return mainId();
        case Away::OwnWindow:
            return static_cast<Window>(second->winId());
        case Away::OtherProgram:
            return other;
        }
        return 0;
    }

    // Moves the keyboard out of the view the given way, with the modifiers
    // of a key held down.
    void leaveView(Away away, unsigned int held, Window other)
    {
        switch (away) {
        case Away::ShiftTab:
            x.keyStroke(viewId(), XK_Tab, held | ShiftMask);
            HEX_KEYBOARD_STEP(kb, settledAt("lineEdit_rz_max"), "Shift+Tab out of the view");
            return;
        case Away::OwnWindow:
            x.focus(windowAway(away, other));
            HEX_KEYBOARD_STEP(kb, QGuiApplication::focusWindow() == second->windowHandle(),
                              "the keyboard to another window of the program");
            return;
        case Away::OtherProgram:
            x.focus(other);
            HEX_KEYBOARD_STEP(kb, QGuiApplication::focusWindow() == nullptr,
                              "the keyboard to another program's window");
            return;
        }
    }

    // The frame drawn around the 3D window, as the screen shows it.
    QColor frameColour() const
    {
        QWidget *frame = dock()->pb_fn_ViewContainer()->parentWidget();
        const QImage image = frame->grab().toImage();
        return image.pixelColor(0, image.height() / 2);
    }
    QColor highlight() const { return dock()->palette().color(QPalette::Highlight); }
    QColor background() const { return dock()->view3D->defaultFrameGraph()->clearColor(); }

private slots:
    void initTestCase()
    {
        QVERIFY(x.ok());
        const QString failed = kb.open();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        connect(controller(), &CL_CameraController::pb_sg_PositionChanged, this,
                [this] { ++frames; });
        QVERIFY(highlight() != background());

        second = std::make_unique<QLineEdit>();
        second->setWindowTitle(QStringLiteral("Second window"));
        second->setGeometry(40, 40, 300, 40);
        second->show();
        QVERIFY(QTest::qWaitForWindowExposed(second.get()));

        // The positioning page, whose last field comes before the view.
        HEX_STEPS(focusOnField("toolButton_cmd"));
        qobject_cast<QAbstractButton *>(kb.named("toolButton_cmd"))->click();
    }

    void cleanupTestCase()
    {
        second.reset();
        kb.close();
    }

    // What the rows below count on: in the view as it starts, the wheel and
    // Page Up zoom.
    void wheelAndPageUpZoom()
    {
        HEX_STEPS(clickIntoView());
        checkZoomComesBack();
    }

    // Alt or Shift pressed in the view, the keyboard moved to another window
    // while it is down and the key released there: back in the view by a
    // click, the wheel and Page Up zoom again, which either key held would
    // block.
    void heldKeyReleasedElsewhere_data()
    {
        QTest::addColumn<KeySym>("key");
        QTest::addColumn<unsigned int>("mask");
        QTest::addColumn<Away>("away");
        QTest::newRow("Alt, another program's window")
            << KeySym(XK_Alt_L) << unsigned(Mod1Mask) << Away::OtherProgram;
        QTest::newRow("Alt, another window of the program")
            << KeySym(XK_Alt_L) << unsigned(Mod1Mask) << Away::OwnWindow;
        QTest::newRow("Shift, Shift+Tab")
            << KeySym(XK_Shift_L) << unsigned(ShiftMask) << Away::ShiftTab;
        QTest::newRow("Shift, another program's window")
            << KeySym(XK_Shift_L) << unsigned(ShiftMask) << Away::OtherProgram;
    }
    void heldKeyReleasedElsewhere()
    {
        QFETCH(KeySym, key);
        QFETCH(unsigned int, mask);
        QFETCH(Away, away);
        const Window other = x.createWindow(QRect(400, 40, 200, 100));
        QVERIFY(other != 0);
        const auto cleanup = qScopeGuard([&] { x.destroyWindow(other); });

        HEX_STEPS(clickIntoView());
        KeyLog log;
        view()->installEventFilter(&log);
        const auto unlog = qScopeGuard([&] { view()->removeEventFilter(&log); });
        x.keyDown(viewId(), key);
        const int qtKey = key == XK_Alt_L ? Qt::Key_Alt : Qt::Key_Shift;
        HEX_KEYBOARD_STEP(kb, log.keys.contains(qMakePair(qtKey, true)),
                          "the key pressed in the view");
        HEX_STEPS(letFramesPass());

        HEX_STEPS(leaveView(away, mask, other));
        x.keyUp(windowAway(away, other), key, mask);
        HEX_STEPS(letFramesPass());
        // The release went elsewhere: the view never saw it.
        view()->removeEventFilter(&log);
        QVERIFY(!log.keys.contains(qMakePair(qtKey, false)));

        HEX_STEPS(clickIntoView());
        checkZoomComesBack();
    }

    // The frame around the view shows while the view has the keyboard,
    // whether Tab or a click brought it there, and goes with it.
    void frameShowsTheKeyboard_data()
    {
        QTest::addColumn<bool>("byClick");
        QTest::addColumn<Away>("away");
        QTest::newRow("Tab in, Shift+Tab out") << false << Away::ShiftTab;
        QTest::newRow("click in, Shift+Tab out") << true << Away::ShiftTab;
        QTest::newRow("Tab in, another program's window") << false << Away::OtherProgram;
        QTest::newRow("click in, another window of the program") << true << Away::OwnWindow;
    }
    void frameShowsTheKeyboard()
    {
        QFETCH(bool, byClick);
        QFETCH(Away, away);
        const Window other = x.createWindow(QRect(400, 40, 200, 100));
        QVERIFY(other != 0);
        const auto cleanup = qScopeGuard([&] { x.destroyWindow(other); });

        HEX_STEPS(focusOnField("lineEdit_rz_max"));
        QVERIFY(!dock()->pb_fn_ShowsKeyboardFrame());
        QCOMPARE(frameColour(), background());
        if (byClick)
            x.leftClick(viewId(), middle());
        else
            x.keyStroke(mainId(), XK_Tab);
        HEX_KEYBOARD_STEP(kb, settledAt(HexKeyboardWindow::kView), "into the view");
        HEX_KEYBOARD_STEP(kb, dock()->pb_fn_ShowsKeyboardFrame(), "the frame shows");
        QCOMPARE(frameColour(), highlight());

        HEX_STEPS(leaveView(away, 0, other));
        HEX_KEYBOARD_STEP(kb, !dock()->pb_fn_ShowsKeyboardFrame(), "the frame goes");
        QCOMPARE(frameColour(), background());
    }

    // The keyboard goes to another window from the view and comes back to
    // the main window, as a window manager gives it on Alt+Tab: the view
    // has it again, with its frame; Page Up zooms and Tab goes on to the
    // control after the view. Its window's widgets had no focus widget left
    // while the view had the keyboard, so the window gave it to its first
    // control, unmarked.
    void keyboardBackInView_data()
    {
        QTest::addColumn<bool>("byClick");
        QTest::addColumn<Away>("away");
        QTest::newRow("Tab in, another program's window") << false << Away::OtherProgram;
        QTest::newRow("click in, another program's window") << true << Away::OtherProgram;
        QTest::newRow("Tab in, another window of the program") << false << Away::OwnWindow;
        QTest::newRow("click in, another window of the program") << true << Away::OwnWindow;
    }
    void keyboardBackInView()
    {
        QFETCH(bool, byClick);
        QFETCH(Away, away);
        const Window other = x.createWindow(QRect(400, 40, 200, 100));
        QVERIFY(other != 0);
        const auto cleanup = qScopeGuard([&] { x.destroyWindow(other); });

        HEX_STEPS(byClick ? clickIntoView() : tabIntoView());
        HEX_STEPS(leaveView(away, 0, other));
        HEX_KEYBOARD_STEP(kb, !dock()->pb_fn_ShowsKeyboardFrame(), "the frame goes");

        x.focus(mainId());
        HEX_KEYBOARD_STEP(kb, settledAt(HexKeyboardWindow::kView),
                          "back in the main window, the keyboard in the view");
        HEX_KEYBOARD_STEP(kb, dock()->pb_fn_ShowsKeyboardFrame(), "the frame shows again");
        QCOMPARE(frameColour(), highlight());
        HEX_STEPS(pageUpZooms());
        x.keyStroke(x.focused(), XK_Tab);
        HEX_KEYBOARD_STEP(kb, settledAt("tbtn_CubeMiddle"), "Tab from the view");
    }

    // The sequence dock docked with the view and its tab brought to the
    // front while the view has the keyboard: the keyboard goes on to the
    // next control shown, the dock's first, and stays there when the window
    // is left and active again, never in the view behind the tab.
    void keyboardBackBehindDockTab()
    {
        const Window other = x.createWindow(QRect(400, 40, 200, 100));
        QVERIFY(other != 0);
        const auto cleanup = qScopeGuard([&] { x.destroyWindow(other); });
        CL_SubWin_Sequence *sequence = kb.sequenceDock();
        auto *sequenceButton = qobject_cast<QAbstractButton *>(kb.named("toolButton_sequence"));
        QVERIFY(sequence && sequenceButton);
        const auto floatAgain = qScopeGuard([&] {
            sequence->setFloating(true);
            sequenceButton->setChecked(false);
            dock()->raise();
        });
        sequenceButton->click();
        HEX_KEYBOARD_STEP(kb, sequence->isVisible(), "the sequence dock opened");
        sequence->setFloating(false);
        dock()->raise();
        HEX_KEYBOARD_STEP(kb, CL_GuiManager::pb_fn_IsShownToUser(dock()->pb_fn_ViewContainer()),
                          "the view in front of the docked sequence dock");

        HEX_STEPS(tabIntoView());
        sequence->raise();
        HEX_KEYBOARD_STEP(kb,
                          !CL_GuiManager::pb_fn_IsShownToUser(dock()->pb_fn_ViewContainer()) &&
                              CL_GuiManager::pb_fn_IsShownToUser(sequence),
                          "the sequence dock in front of the view");
        HEX_KEYBOARD_STEP(kb, settledAt("pushButton_New"),
                          "the view behind the dock's tab, the keyboard on the dock's first "
                          "control");
        HEX_STEPS(leaveView(Away::OtherProgram, 0, other));

        x.focus(mainId());
        HEX_KEYBOARD_STEP(kb, settledAt("pushButton_New"),
                          "back in the main window, the keyboard on the dock's first control");
        QVERIFY(!dock()->pb_fn_ShowsKeyboardFrame());
    }

    // Back in the main window by a click on a field, as a window manager
    // gives the window the keyboard and passes the click on: the window's
    // activation asks for the view, whose answer comes after the click; the
    // field keeps the keyboard and the view does not take it.
    void clickedFieldKeepsKeyboard_data()
    {
        QTest::addColumn<bool>("byClick");
        QTest::addColumn<Away>("away");
        QTest::newRow("Tab in, another program's window") << false << Away::OtherProgram;
        QTest::newRow("click in, another window of the program") << true << Away::OwnWindow;
    }
    void clickedFieldKeepsKeyboard()
    {
        QFETCH(bool, byClick);
        QFETCH(Away, away);
        const Window other = x.createWindow(QRect(400, 40, 200, 100));
        QVERIFY(other != 0);
        const auto cleanup = qScopeGuard([&] { x.destroyWindow(other); });
        QWidget *tx = kb.named("lineEdit_tx");
        QVERIFY(tx);

        HEX_STEPS(byClick ? clickIntoView() : tabIntoView());
        HEX_STEPS(leaveView(away, 0, other));

        x.focus(mainId());
        HEX_STEPS(clickOn(tx));
        HEX_KEYBOARD_STEP(kb, settledAt("lineEdit_tx"), "a click on Tx");
        QVERIFY(!dock()->pb_fn_ShowsKeyboardFrame());
        // Nothing takes it from the field a moment later either.
        HEX_STEPS(letFramesPass());
        QVERIFY2(settledAt("lineEdit_tx"), qPrintable("the keyboard is at " + kb.keyboardAt()));
        QVERIFY(!dock()->pb_fn_ShowsKeyboardFrame());
    }
};

HEX_TEST_MAIN(TestViewKeys)
#include "tst_viewkeys.moc"
