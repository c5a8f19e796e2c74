// Frame step of the camera controller, driven through its input record so no
// real mouse or keyboard is needed. Expected camera positions are worked out
// by hand: camera at (0, -10, 0) looking at the origin with Z up, so its own
// X axis is world +X and its own Y axis is world +Z.
#include "core/projectrecord.h"
#include "hexmanualclock.h"
#include "hextest.h"
#include "scene3d/cl_cameracontroller.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWindow>
#include <Qt3DCore/QEntity>
#include <Qt3DInput/QAction>
#include <Qt3DInput/QActionInput>
#include <Qt3DInput/QAnalogAxisInput>
#include <Qt3DInput/QAxis>
#include <Qt3DInput/QButtonAxisInput>
#include <Qt3DInput/QKeyboardDevice>
#include <Qt3DInput/QLogicalDevice>
#include <Qt3DInput/QMouseDevice>
#include <Qt3DLogic/QFrameAction>
#include <Qt3DRender/QCamera>
#include <QtMath>

// Lets the frame-input record be stored in a QTest data column and read back with QFETCH, both of
// which go through the meta-type system.
Q_DECLARE_METATYPE(CL_CameraController::ST_FRAME_INPUT)

namespace {

// Names for the keys the steps can press, looked up both ways: by name to build events, and by key
// code to name a release the log sees.
const QMap<QString, int> kKeys = {
    {"Alt", Qt::Key_Alt},      {"Shift", Qt::Key_Shift},     {"Left", Qt::Key_Left},
    {"Right", Qt::Key_Right},  {"Up", Qt::Key_Up},           {"Down", Qt::Key_Down},
    {"PgUp", Qt::Key_PageUp},  {"PgDown", Qt::Key_PageDown}, {"A", Qt::Key_A},
    {"Ctrl", Qt::Key_Control}, {"Tab", Qt::Key_Tab}};

// The releases a window receives, by name: "Alt", "PgUp", "left" and so
// on; a button release that leaves another button down ends in '+'.
class ReleaseLog : public QObject
{
public:
    // Kept in arrival order; the test sorts them before comparing, so only each entry's name has
    // to carry ordering facts.
    QStringList releases;

protected:
    // Watches a window only after the test's own presses and releases have been sent, so what it
    // records is what the controller itself sends on losing focus.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyRelease) {
            // A key missing from kKeys is logged as "?", so an unexpected release of any other key
            // makes the comparison fail rather than vanish.
            releases << kKeys.key(static_cast<QKeyEvent *>(event)->key(), "?");
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // Any button other than left is logged as "right"; the tests press only these two.
            QString name = mouse->button() == Qt::LeftButton ? "left" : "right";
            // On a release, buttons() holds the state after it: with left and right down,
            // releasing left gives "left+", and releasing right afterwards gives "right".
            if (mouse->buttons() != Qt::NoButton)
                name += "+";
            releases << name;
        }
        // Returning false lets each release go on to the window and the input layer as usual.
        return false;
    }
};

} // namespace

// The frame-step rows use look speed -300 and linear speed 12, set in step(), not the controller's
// defaults checked in settersAndDefaults().
class TST_CameraController : public QObject
{
    Q_OBJECT

private:
    // Argument order matches the rows: the two buttons, Alt, Shift, the mouse axes rx and ry, then
    // the key axes tx, ty and tz.
    static CL_CameraController::ST_FRAME_INPUT input(bool left, bool right, bool alt, bool shift,
                                                     float rx, float ry, float tx, float ty,
                                                     float tz)
    {
        CL_CameraController::ST_FRAME_INPUT in;
        in.leftButton = left;
        in.rightButton = right;
        in.alt = alt;
        in.shift = shift;
        in.rx = rx;
        in.ry = ry;
        in.tx = tx;
        in.ty = ty;
        in.tz = tz;
        return in;
    }

    // Sets the start pose that every row's expected position is worked from; position and view
    // centre are 10 apart along world +Y.
    static void resetCamera(Qt3DRender::QCamera *camera)
    {
        camera->setUpVector(QVector3D(0, 0, 1));
        camera->setPosition(QVector3D(0, -10, 0));
        camera->setViewCenter(QVector3D(0, 0, 0));
    }

    // Expected values are given to two decimals, e.g. 1.38 or 0.87; these come out exact from the
    // speed formula, so 1e-3 is enough.
    static bool near(const QVector3D &a, const QVector3D &b) { return (a - b).length() < 1e-3f; }

private slots:
    void step_data()
    {
        QTest::addColumn<CL_CameraController::ST_FRAME_INPUT>("in");
        // Frame time in seconds, multiplied into every move and turn.
        QTest::addColumn<float>("dt");
        // Milliseconds since the two-button zoom last fired, passed to the step in place of the
        // controller's own timer.
        QTest::addColumn<qint64>("elapsed");
        // Written to G_Project._3D_Zoom, which scales the pan speed.
        QTest::addColumn<float>("zoom");
        QTest::addColumn<int>("zoomRequests");
        // First and second arguments of the one zoom request a row expects.
        QTest::addColumn<bool>("zoomIn");
        QTest::addColumn<float>("zoomValue");
        QTest::addColumn<QVector3D>("position");
        QTest::addColumn<QVector3D>("viewCenter");

        // Rows that expect no motion compare against these unchanged start values.
        const QVector3D start(0, -10, 0);
        const QVector3D origin(0, 0, 0);
        // Orbit about Z by a: position (10 sin a, -10 cos a, 0).
        auto orbit = [](double deg) {
            // orbit(-15) gives (-2.588, -9.659, 0): sin 15° is 0.2588 and cos 15° is 0.9659.
            const double a = qDegreesToRadians(deg);
            return QVector3D(float(10 * std::sin(a)), float(-10 * std::cos(a)), 0.0f);
        };
        // Tilt by a (camera rises for a > 0): (0, -10 cos a, 10 sin a).
        auto tilt = [](double deg) {
            // tilt(-6) gives (0, -9.945, -1.045), so the camera drops below the XY plane while
            // still looking at the origin.
            const double a = qDegreesToRadians(deg);
            return QVector3D(0.0f, float(-10 * std::cos(a)), float(10 * std::sin(a)));
        };

        // Two-button drag: zoom, at most one request per 30 ms.
        QTest::newRow("both buttons, no vertical motion")
            << input(true, true, false, false, 0.3f, 0, 0, 0, 0) << 0.1f << qint64(100) << 1.0f << 0
            << false << 0.0f << start << origin;
        // Exactly 30 ms is not enough: the gap must be over 30 ms, as the next row shows.
        QTest::newRow("both buttons, 30 ms is too soon")
            << input(true, true, false, false, 0, 0.4f, 0, 0, 0) << 0.1f << qint64(30) << 1.0f << 0
            << false << 0.0f << start << origin;
        // Upward drag (ry > 0) zooms in, and the value sent is ry itself, 0.4.
        QTest::newRow("both buttons, 31 ms, up")
            << input(true, true, false, false, 0, 0.4f, 0, 0, 0) << 0.1f << qint64(31) << 1.0f << 1
            << true << 0.4f << start << origin;
        // A downward drag zooms out; the value is the size of ry, 0.7, not its sign.
        QTest::newRow("both buttons, down")
            << input(true, true, false, false, 0, -0.7f, 0, 0, 0) << 0.1f << qint64(500) << 1.0f
            << 1 << false << 0.7f << start << origin;

        // Right button: pan, speed 12 x (1 + 0.15 z), opposite to the input.
        QTest::newRow("pan X at zoom 1")
            << input(false, true, false, false, 1.0f, 0, 0, 0, 0) << 0.1f << qint64(0) << 1.0f << 0
            << false << 0.0f << QVector3D(-1.38f, -10, 0) << QVector3D(-1.38f, 0, 0);
        // 12 × (1 + 0.15 × 3) × 0.5 × 0.1 = 0.87; positive ry moves along the camera's Y axis,
        // which is world +Z, so both points go to -Z.
        QTest::newRow("pan Y at zoom 3")
            << input(false, true, false, false, 0, 0.5f, 0, 0, 0) << 0.1f << qint64(0) << 3.0f << 0
            << false << 0.0f << QVector3D(0, -10, -0.87f) << QVector3D(0, 0, -0.87f);
        // rx 0.5 plus tx 1.0 gives 1.5, clamped to 1, so the move is 12 × 1.15 × 1 × 0.1 = 1.38,
        // the same as the zoom-1 row.
        QTest::newRow("pan arrows add, clamped to 1")
            << input(false, true, false, false, 0.5f, 0, 1.0f, 0, 0) << 0.1f << qint64(0) << 1.0f
            << 0 << false << 0.0f << QVector3D(-1.38f, -10, 0) << QVector3D(-1.38f, 0, 0);
        // With only the right button, Alt does not orbit and Page Up does not zoom, even 500 ms
        // after the last zoom.
        QTest::newRow("pan ignores Page Up and Alt")
            << input(false, true, true, false, 0, 0, 0, 0, 1.0f) << 0.1f << qint64(500) << 1.0f << 0
            << false << 0.0f << start << origin;

        // Left button: orbit with look speed -300.
        QTest::newRow("orbit about Z")
            << input(true, false, false, false, 0.5f, 0, 0, 0, 0) << 0.1f << qint64(0) << 1.0f << 0
            << false << 0.0f << orbit(-15) << origin;
        // Look speed -300 × ry 0.2 × dt 0.1 = -6 degrees of tilt.
        QTest::newRow("tilt") << input(true, false, false, false, 0, 0.2f, 0, 0, 0) << 0.1f
                              << qint64(0) << 1.0f << 0 << false << 0.0f << tilt(-6) << origin;
        // rx 0.5 plus Alt-held tx 1.0 gives 1.5, and -300 × 1.5 × 0.1 = -45 degrees; the orbit sum
        // is not clamped the way the pan sum is.
        QTest::newRow("mouse and Alt orbit add up")
            << input(true, false, true, false, 0.5f, 0, 1.0f, 0, 0) << 0.1f << qint64(0) << 1.0f
            << 0 << false << 0.0f << orbit(-45) << origin;

        // Keyboard alone.
        QTest::newRow("arrows alone move nothing")
            << input(false, false, false, false, 0, 0, 1.0f, 1.0f, 0) << 0.1f << qint64(0) << 1.0f
            << 0 << false << 0.0f << start << origin;
        // -300 × tx -1 × dt 0.05 = +15 degrees, so Alt-arrows orbit the opposite way from a
        // positive mouse rx.
        QTest::newRow("Alt arrows orbit")
            << input(false, false, true, false, 0, 0, -1.0f, 0, 0) << 0.05f << qint64(0) << 1.0f
            << 0 << false << 0.0f << orbit(15) << origin;
        QTest::newRow("Alt wins over Shift")
            << input(false, false, true, true, 0, 0, -1.0f, 0, 0) << 0.05f << qint64(0) << 1.0f << 0
            << false << 0.0f << orbit(15) << origin;
        // Keyboard zoom needs no wait: elapsed is 0 and the request still goes out, with value 1.
        QTest::newRow("Page Up zooms in")
            << input(false, false, false, false, 0, 0, 0, 0, 1.0f) << 0.1f << qint64(0) << 1.0f << 1
            << true << 1.0f << start << origin;
        // A wheel step of -2.5 still sends value 1: only its sign is used, and it picks zoom out.
        QTest::newRow("wheel down zooms out")
            << input(false, false, false, false, 0, 0, 0, 0, -2.5f) << 0.1f << qint64(0) << 1.0f
            << 1 << false << 1.0f << start << origin;
        // A tz of 0.5 is below what it takes to send a request, while 1.0 and -2.5 each send one.
        QTest::newRow("half a wheel step does nothing")
            << input(false, false, false, false, 0, 0, 0, 0, 0.5f) << 0.1f << qint64(0) << 1.0f << 0
            << false << 0.0f << start << origin;
        QTest::newRow("Shift blocks zoom")
            << input(false, false, false, true, 0, 0, 0, 0, 1.0f) << 0.1f << qint64(0) << 1.0f << 0
            << false << 0.0f << start << origin;
        QTest::newRow("Alt blocks zoom")
            << input(false, false, true, false, 0, 0, 0, 0, 1.0f) << 0.1f << qint64(0) << 1.0f << 0
            << false << 0.0f << start << origin;
    }

    void step()
    {
        QFETCH(CL_CameraController::ST_FRAME_INPUT, in);
        QFETCH(float, dt);
        QFETCH(qint64, elapsed);
        QFETCH(float, zoom);
        QFETCH(int, zoomRequests);
        QFETCH(bool, zoomIn);
        QFETCH(float, zoomValue);
        QFETCH(QVector3D, position);
        QFETCH(QVector3D, viewCenter);

        G_Project._3D_Zoom = zoom;
        Qt3DCore::QEntity root;
        // Controller and camera are both children of root, so both go when root leaves scope at
        // the end of the row.
        auto *controller = new CL_CameraController(&root);
        auto *camera = new Qt3DRender::QCamera(&root);
        resetCamera(camera);
        controller->pb_fn_SetCamera(camera);
        controller->pb_fn_SetLookSpeed(-300.0f);
        controller->pb_fn_SetLinearSpeed(12.0f);

        QSignalSpy zoomSpy(controller, &CL_CameraController::pb_sg_ZoomChanged);
        QSignalSpy moved(controller, &CL_CameraController::pb_sg_PositionChanged);
        // The third argument makes the two-button wait depend only on the row's elapsed value.
        controller->pb_fn_Step(in, dt, elapsed);

        // The position signal fires once per step with a camera, even in rows where nothing moves.
        QCOMPARE(moved.count(), 1);
        QCOMPARE(zoomSpy.count(), zoomRequests);
        if (zoomRequests) {
            QCOMPARE(zoomSpy.at(0).at(0).toBool(), zoomIn);
            QCOMPARE(zoomSpy.at(0).at(1).toFloat(), zoomValue);
        }
        QVERIFY2(near(camera->position(), position), qPrintable(QStringLiteral("position %1 %2 %3")
                                                                    .arg(camera->position().x())
                                                                    .arg(camera->position().y())
                                                                    .arg(camera->position().z())));
        QVERIFY(near(camera->viewCenter(), viewCenter));
        // Puts the global zoom back to 1 for the tests that follow.
        G_Project._3D_Zoom = 1.0f;
    }

    void noCameraNoSignal()
    {
        CL_CameraController controller;
        QSignalSpy zoomSpy(&controller, &CL_CameraController::pb_sg_ZoomChanged);
        QSignalSpy moved(&controller, &CL_CameraController::pb_sg_PositionChanged);
        // Page Up input with 100 ms elapsed would zoom if a camera were set; without one, neither
        // the step nor the frame slot emits anything.
        controller.pb_fn_Step(input(false, false, false, false, 0, 0, 0, 0, 1.0f), 0.1f, 100);
        controller.pb_sl_onTriggered(0.016f);
        QCOMPARE(zoomSpy.count(), 0);
        QCOMPARE(moved.count(), 0);
    }

    void twoButtonZoomRestartsTimer()
    {
        HexManualClock clock;
        Qt3DCore::QEntity root;
        auto *controller = new CL_CameraController(&root);
        auto *camera = new Qt3DRender::QCamera(&root);
        resetCamera(camera);
        controller->pb_fn_SetCamera(camera);
        QSignalSpy zoomSpy(controller, &CL_CameraController::pb_sg_ZoomChanged);
        const auto drag = input(true, true, false, false, 0, 0.3f, 0, 0, 0);
        // The controller's own timer: the first request needs 31 ms after
        // construction, the next another 31 ms after that.
        clock.advance(30);
        // Only 30 ms since construction, so no request yet.
        controller->pb_fn_Step(drag, 0.016f);
        QCOMPARE(zoomSpy.count(), 0);
        clock.advance(1);
        controller->pb_fn_Step(drag, 0.016f);
        // The request at 31 ms restarts the timer, so this second step at the same instant sends
        // nothing; the count stays 1.
        controller->pb_fn_Step(drag, 0.016f);
        QCOMPARE(zoomSpy.count(), 1);
        clock.advance(30);
        controller->pb_fn_Step(drag, 0.016f);
        QCOMPARE(zoomSpy.count(), 1);
        clock.advance(1);
        controller->pb_fn_Step(drag, 0.016f);
        QCOMPARE(zoomSpy.count(), 2);
    }

    // Keyboard zoom has no 30 ms wait: three steps with no time between them give three requests.
    void heldPageUpZoomsEveryFrame()
    {
        Qt3DCore::QEntity root;
        auto *controller = new CL_CameraController(&root);
        auto *camera = new Qt3DRender::QCamera(&root);
        controller->pb_fn_SetCamera(camera);
        QSignalSpy zoomSpy(controller, &CL_CameraController::pb_sg_ZoomChanged);
        for (int i = 0; i < 3; ++i)
            controller->pb_fn_Step(input(false, false, false, false, 0, 0, 0, 0, 1.0f), 0.016f);
        QCOMPARE(zoomSpy.count(), 3);
    }

    void settersAndDefaults()
    {
        CL_CameraController controller;
        // Defaults: linear 10, wheel 60, look -180, zoom-in limit 1.5.
        QCOMPARE(controller.pb_fn_GetLinearSpeed(), 10.0f);
        QCOMPARE(controller.pb_fn_GetWheelSpeed(), 60.0f);
        QCOMPARE(controller.pb_fn_GetLookSpeed(), -180.0f);
        QCOMPARE(controller.pb_fn_GetZoomInLimit(), 1.5f);

        QSignalSpy look(&controller, &CL_CameraController::pb_sg_LookSpeedChanged);
        // 0.0001 / 180 is about 5.6e-7, inside the 1e-5 relative band, so no change is signalled.
        controller.pb_fn_SetLookSpeed(-180.0001f); // within 1e-5 relative: same value
        QCOMPARE(look.count(), 0);
        controller.pb_fn_SetLookSpeed(-181.0f);
        QCOMPARE(look.count(), 1);
        // The value is also reachable as the Qt property "LookSpeed", read here through the
        // meta-object.
        QCOMPARE(controller.property("LookSpeed").toFloat(), -181.0f);

        QSignalSpy linear(&controller, &CL_CameraController::pb_sg_LinearSpeedChanged);
        QVERIFY(controller.setProperty("LinearSpeed", 12.0f));
        QCOMPARE(linear.count(), 1);
        QCOMPARE(controller.pb_fn_GetLinearSpeed(), 12.0f);

        QSignalSpy limit(&controller, &CL_CameraController::pb_sg_ZoomInLimitChanged);
        // Equal to the default, so no signal.
        controller.pb_fn_SetZoomInLimit(1.5f);
        QCOMPARE(limit.count(), 0);
        QSignalSpy wheel(&controller, &CL_CameraController::pb_sg_WheelSpeedChanged);
        controller.pb_fn_SetWheelSpeed(30.0f);
        QCOMPARE(wheel.count(), 1);
    }

    // The frame step is tested on its input record; this checks that the
    // record is fed by the buttons, keys and mouse axes it names.
    void inputWiring()
    {
        CL_CameraController controller;
        // Exactly one logical device and one frame action must be attached as components.
        const auto devices = controller.componentsOfType<Qt3DInput::QLogicalDevice>();
        QCOMPARE(devices.size(), 1);
        QCOMPARE(controller.componentsOfType<Qt3DLogic::QFrameAction>().size(), 1);
        Qt3DInput::QLogicalDevice *logical = devices.first();

        // The mouse device is taken from the left-button action's input; every later check expects
        // that same device object.
        const auto mouse = qobject_cast<Qt3DInput::QMouseDevice *>(
            qobject_cast<Qt3DInput::QActionInput *>(logical->actions().value(0)->inputs().value(0))
                ->sourceDevice());
        QVERIFY(mouse);
        // Found as a child object, since no action exposes it the way the left-button action
        // exposes the mouse.
        auto *keyboard = controller.findChild<Qt3DInput::QKeyboardDevice *>();
        QVERIFY(keyboard);

        // Actions in order: left button, right button, Alt, Shift.
        const QVector<QPair<int, Qt3DInput::QAbstractPhysicalDevice *>> actions = {
            {Qt::LeftButton, mouse},
            {Qt::RightButton, mouse},
            {Qt::Key_Alt, keyboard},
            {Qt::Key_Shift, keyboard}};
        // Index order matters: action i must read exactly the one button listed at i.
        QCOMPARE(logical->actions().size(), actions.size());
        for (int i = 0; i < actions.size(); ++i) {
            const auto inputs = logical->actions().at(i)->inputs();
            QCOMPARE(inputs.size(), 1);
            auto *in = qobject_cast<Qt3DInput::QActionInput *>(inputs.first());
            QVERIFY(in);
            QCOMPARE(in->buttons(), QVector<int>{actions.at(i).first});
            QCOMPARE(in->sourceDevice(), actions.at(i).second);
        }

        // Axes in order rx, ry, tx, ty, tz: mouse axes, then keys with their signs.
        struct Expected
        {
            int mouseAxis;
            QVector<QPair<int, float>> keys;
        };
        const QVector<Expected> axes = {
            {Qt3DInput::QMouseDevice::X, {}},
            {Qt3DInput::QMouseDevice::Y, {}},
            {-1, {{Qt::Key_Right, 1.0f}, {Qt::Key_Left, -1.0f}}},
            {-1, {{Qt::Key_Up, 1.0f}, {Qt::Key_Down, -1.0f}}},
            {Qt3DInput::QMouseDevice::WheelY, {{Qt::Key_PageUp, 1.0f}, {Qt::Key_PageDown, -1.0f}}},
        };
        QCOMPARE(logical->axes().size(), axes.size());
        for (int a = 0; a < axes.size(); ++a) {
            int analog = 0;
            QVector<QPair<int, float>> keys;
            for (Qt3DInput::QAbstractAxisInput *input : logical->axes().at(a)->inputs()) {
                if (auto *m = qobject_cast<Qt3DInput::QAnalogAxisInput *>(input)) {
                    ++analog;
                    QCOMPARE(m->axis(), axes.at(a).mouseAxis);
                    QCOMPARE(m->sourceDevice(),
                             static_cast<Qt3DInput::QAbstractPhysicalDevice *>(mouse));
                } else if (auto *b = qobject_cast<Qt3DInput::QButtonAxisInput *>(input)) {
                    QCOMPARE(b->buttons().size(), 1);
                    QCOMPARE(b->sourceDevice(),
                             static_cast<Qt3DInput::QAbstractPhysicalDevice *>(keyboard));
                    // Keys are compared in order, so Right must come before Left, Up before Down
                    // and PgUp before PgDown, each with its scale of 1 or -1.
                    keys << qMakePair(b->buttons().first(), b->scale());
                }
            }
            QCOMPARE(analog, axes.at(a).mouseAxis < 0 ? 0 : 1);
            QCOMPARE(keys, axes.at(a).keys);
        }

        // Disabling the controller disables its input.
        controller.setEnabled(false);
        // Disabling the controller entity must turn off its logical device as well, so no input
        // reaches it.
        QVERIFY(!logical->isEnabled());
        controller.setEnabled(true);
        QVERIFY(logical->isEnabled());
    }

    // What the watched window has down when it loses the keyboard is
    // released there, where the input layer reads it, and only that: a key
    // or button already released, or one the camera does not read, is not.
    // "+X" presses X in the window, "-X" releases it, "~X" is the release
    // and press of an auto-repeat; the expected releases are sorted.
    void heldInputReleasedOnFocusOut_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("released");
        QTest::newRow("nothing held") << QStringList{} << QStringList{};
        QTest::newRow("Alt") << QStringList{"+Alt"} << QStringList{"Alt"};
        QTest::newRow("Shift and Page Up")
            << QStringList{"+Shift", "+PgUp"} << QStringList{"PgUp", "Shift"};
        QTest::newRow("the arrows and Page Down")
            << QStringList{"+Left", "+Right", "+Up", "+Down", "+PgDown"}
            << QStringList{"Down", "Left", "PgDown", "Right", "Up"};
        QTest::newRow("released in the window") << QStringList{"+Alt", "-Alt"} << QStringList{};
        QTest::newRow("one of two released")
            << QStringList{"+Alt", "+Shift", "-Alt"} << QStringList{"Shift"};
        QTest::newRow("auto-repeat keeps a key down")
            << QStringList{"+PgUp", "~PgUp", "~PgUp"} << QStringList{"PgUp"};
        QTest::newRow("keys the camera does not read")
            << QStringList{"+A", "+Ctrl", "+Tab"} << QStringList{};
        QTest::newRow("left button") << QStringList{"+left"} << QStringList{"left"};
        QTest::newRow("both buttons")
            << QStringList{"+left", "+right"} << QStringList{"left+", "right"};
        QTest::newRow("button released in the window")
            << QStringList{"+right", "-right"} << QStringList{};
        QTest::newRow("a key and a button")
            << QStringList{"+Shift", "+left"} << QStringList{"Shift", "left"};
    }
    void heldInputReleasedOnFocusOut()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, released);
        // The window is never shown; every event is delivered directly with sendEvent.
        QWindow window;
        Qt3DCore::QEntity root;
        auto *controller = new CL_CameraController(&root);
        // Watching the window is what lets the controller see its presses, releases and focus
        // loss.
        controller->pb_fn_WatchWindow(&window);

        // Each mouse event carries the button state after it, as a real one does; e.g. "+left"
        // then "+right" sends the right press with both buttons down.
        Qt::MouseButtons buttons;
        for (const QString &step : steps) {
            const QString name = step.mid(1);
            if (name == "left" || name == "right") {
                const Qt::MouseButton button = name == "left" ? Qt::LeftButton : Qt::RightButton;
                const bool press = step.startsWith('+');
                buttons = press ? buttons | button : buttons & ~button;
                QMouseEvent event(press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease,
                                  QPointF(5, 5), QPointF(5, 5), button, buttons, Qt::NoModifier);
                QCoreApplication::sendEvent(&window, &event);
                continue;
            }
            QVERIFY2(kKeys.contains(name), qPrintable(name));
            const int key = kKeys.value(name);
            if (step.startsWith('~')) {
                // Auto-repeat arrives as a release and a press, both flagged as auto-repeat; the
                // key must still count as held afterwards.
                QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, QString(), true);
                QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
                QCoreApplication::sendEvent(&window, &up);
                QCoreApplication::sendEvent(&window, &down);
            } else {
                QKeyEvent event(step.startsWith('+') ? QEvent::KeyPress : QEvent::KeyRelease, key,
                                Qt::NoModifier);
                QCoreApplication::sendEvent(&window, &event);
            }
        }

        ReleaseLog log;
        // Installed only now, so releases sent by the steps themselves ("-Alt", "-right") are not
        // logged.
        window.installEventFilter(&log);
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(&window, &out);
        // In any order: which buttons each release leaves down is in its name.
        QStringList got = log.releases;
        // The controller's release order is not fixed; sorting still keeps "left+" apart from
        // "left", so the names still show which button went first.
        std::sort(got.begin(), got.end());
        QCOMPARE(got, released);

        // Once released, nothing is held: a second loss releases nothing.
        log.releases.clear();
        // Sending the same focus-out again must find nothing held.
        QCoreApplication::sendEvent(&window, &out);
        QCOMPARE(log.releases, QStringList{});
    }

    void cameraOwnership()
    {
        Qt3DCore::QEntity owner;
        CL_CameraController controller;
        QSignalSpy changed(&controller, &CL_CameraController::pb_sg_CameraChanged);

        auto *orphan = new Qt3DRender::QCamera();
        // A camera with no parent is taken over by the controller as its child.
        controller.pb_fn_SetCamera(orphan);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(orphan->parent(), &controller);
        // Setting the same camera again emits nothing.
        controller.pb_fn_SetCamera(orphan);
        QCOMPARE(changed.count(), 1);

        auto *owned = new Qt3DRender::QCamera(&owner);
        controller.pb_fn_SetCamera(owned);
        // A camera that already has a parent keeps it; the controller just uses it.
        QCOMPARE(owned->parent(), &owner);
        QCOMPARE(controller.pb_fn_GetCamera(), owned);

        controller.pb_fn_SetCamera(nullptr);
        // Clearing the camera counts as a change: the orphan, the owned camera and null make
        // three.
        QCOMPARE(changed.count(), 3);
        QCOMPARE(controller.pb_fn_GetCamera(), static_cast<Qt3DRender::QCamera *>(nullptr));
    }
};

HEX_TEST_MAIN(TST_CameraController)
#include "tst_cameracontroller.moc"
