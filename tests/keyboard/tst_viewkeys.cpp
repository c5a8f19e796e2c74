// The 3D view of the real main window and the keyboard leaving it, through
// the X server as a keyboard, a mouse and a window manager would drive it: a
// key held in the view while the keyboard goes to another window counts as
// released there, and the frame around the view shows when it has the
// keyboard.
#include "app/cl_mainwindow.h"
#include "core/appconfig.h"
#include "gui/cl_generic.h"
#include "gui/cl_popupmanager.h"
#include "hexdemo.h"
#include "hextest.h"
#include "scene3d/cl_cameracontroller.h"
#include "scene3d/cl_scenemodifier.h"
#include "scene3d/cl_subwin3dview.h"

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

class TestViewKeys : public QObject
{
    Q_OBJECT

    std::unique_ptr<CL_MainWindow> w;
    std::unique_ptr<QLineEdit> second; // another top-level window of the program
    hexx::XClient x;

    CL_SubWin3DView *dock() const { return w->findChild<CL_SubWin3DView *>(); }
    QWindow *view() const { return dock()->view3D; }
    CL_CameraController *controller() const { return dock()->cameraController; }
    Window viewId() const { return static_cast<Window>(view()->winId()); }
    Window mainId() const { return static_cast<Window>(w->winId()); }
    QPoint middle() const { return QPoint(view()->width() / 2, view()->height() / 2); }

    QWidget *field(const char *name) const { return w->findChild<QWidget *>(name); }

    // Gives the keyboard to a field of the main window, as a click would.
    void focusOnField(const char *name)
    {
        QWidget *control = field(name);
        QVERIFY2(control, name);
        x.focus(mainId());
        QTRY_COMPARE(QGuiApplication::focusWindow(), w->windowHandle());
        control->setFocus(Qt::MouseFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), control);
    }

    // The camera's frame steps so far: the controller signals one a frame.
    int frames = 0;

    // Waits until the camera has stepped through a few frames, so that the
    // input layer has read every event delivered before.
    void letFramesPass()
    {
        const int from = frames;
        QTRY_VERIFY(frames >= from + 3);
    }

    // The view gets the keyboard by a click, from a field of the main window
    // as a user's click would; the click itself is over before the next step.
    void clickIntoView()
    {
        focusOnField("lineEdit_tx_val");
        x.leftClick(viewId(), middle());
        QTRY_COMPARE(QGuiApplication::focusWindow(), view());
        letFramesPass();
    }

    // The wheel and Page Up, one after the other, each ask for a zoom in.
    void checkZoomComesBack()
    {
        QSignalSpy zoom(controller(), &CL_CameraController::pb_sg_ZoomChanged);
        x.wheel(viewId(), middle(), true);
        QTRY_VERIFY2(!zoom.isEmpty(), "the wheel does not zoom");
        QVERIFY(zoom.first().first().toBool());
        letFramesPass();

        zoom.clear();
        x.keyDown(viewId(), XK_Page_Up);
        QTRY_VERIFY2(!zoom.isEmpty(), "Page Up does not zoom");
        x.keyUp(viewId(), XK_Page_Up);
        QVERIFY(zoom.first().first().toBool());
        letFramesPass();
    }

    // Moves the keyboard out of the view while a key is down, the given way,
    // and returns the window that gets the key's release.
    Window leaveView(Away away, unsigned int held, Window other)
    {
        switch (away) {
        case Away::ShiftTab:
            x.keyStroke(viewId(), XK_Tab, held | ShiftMask);
            [&] {
                QTRY_COMPARE(QGuiApplication::focusWindow(), w->windowHandle());
                QTRY_COMPARE(QApplication::focusWidget(), field("lineEdit_rz_max"));
            }();
            return mainId();
        case Away::OwnWindow: {
            const Window own = static_cast<Window>(second->winId());
            x.focus(own);
            [&] { QTRY_COMPARE(QGuiApplication::focusWindow(), second->windowHandle()); }();
            return own;
        }
        case Away::OtherProgram:
            x.focus(other);
            [&] {
                QTRY_COMPARE(QGuiApplication::focusWindow(), static_cast<QWindow *>(nullptr));
            }();
            return other;
        }
        return 0;
    }

    // The frame drawn around the 3D window, as the screen shows it.
    QColor frameColour() const
    {
        QWidget *frame = dock()->pb_fn_ViewContainer()->parentWidget();
        const QImage image = frame->grab().toImage();
        return image.pixelColor(0, image.height() / 2);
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
        connect(controller(), &CL_CameraController::pb_sg_PositionChanged, this,
                [this] { ++frames; });

        second = std::make_unique<QLineEdit>();
        second->setWindowTitle(QStringLiteral("Second window"));
        second->setGeometry(40, 40, 300, 40);
        second->show();
        QVERIFY(QTest::qWaitForWindowExposed(second.get()));

        // The positioning page, whose last field comes before the view.
        focusOnField("toolButton_cmd");
        qobject_cast<QAbstractButton *>(field("toolButton_cmd"))->click();
    }

    void cleanupTestCase()
    {
        second.reset();
        w.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CL_PopUpManager::pb_fn_SetPopUpHook({});
    }

    // What the rows below count on: in the view as it starts, the wheel and
    // Page Up zoom.
    void wheelAndPageUpZoom()
    {
        clickIntoView();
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

        clickIntoView();
        KeyLog log;
        view()->installEventFilter(&log);
        const auto unlog = qScopeGuard([&] { view()->removeEventFilter(&log); });
        x.keyDown(viewId(), key);
        const int qtKey = key == XK_Alt_L ? Qt::Key_Alt : Qt::Key_Shift;
        QTRY_VERIFY(log.keys.contains(qMakePair(qtKey, true)));
        letFramesPass();

        const Window releasedIn = leaveView(away, mask, other);
        QVERIFY(!QTest::currentTestFailed());
        x.keyUp(releasedIn, key, mask);
        letFramesPass();
        // The release went elsewhere: the view never saw it.
        view()->removeEventFilter(&log);
        QVERIFY(!log.keys.contains(qMakePair(qtKey, false)));

        clickIntoView();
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
        const QColor highlight = dock()->palette().color(QPalette::Highlight);
        const QColor background = dock()->view3D->defaultFrameGraph()->clearColor();
        QVERIFY(highlight != background);

        focusOnField("lineEdit_rz_max");
        QVERIFY(!dock()->pb_fn_ShowsKeyboardFrame());
        QCOMPARE(frameColour(), background);
        if (byClick)
            x.leftClick(viewId(), middle());
        else
            x.keyStroke(mainId(), XK_Tab);
        QTRY_COMPARE(QGuiApplication::focusWindow(), view());
        QTRY_VERIFY(dock()->pb_fn_ShowsKeyboardFrame());
        QCOMPARE(frameColour(), highlight);

        leaveView(away, 0, other);
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY(!dock()->pb_fn_ShowsKeyboardFrame());
        QCOMPARE(frameColour(), background);
    }
};

HEX_TEST_MAIN(TestViewKeys)
#include "tst_viewkeys.moc"
