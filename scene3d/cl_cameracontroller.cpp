/*
 * Drives a Qt3D camera from mouse and keyboard. Four actions and five axes feed a logical device,
 * and a frame action calls pb_sl_onTriggered each frame, which samples them into one input record
 * for pb_fn_Step. The step translates, orbits or tilts the camera directly, but leaves zooming to
 * listeners of pb_sg_ZoomChanged. An event filter on a watched window tracks held camera keys and
 * mouse buttons, so that matching releases can be sent back when the window loses focus.
 */
#include "scene3d/cl_cameracontroller.h"

#include "core/hexclock.h"
#include "core/projectrecord.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>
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
#include <QtGlobal>

namespace {
float clampUnit(float v)
{
    // Keeps the combined mouse and key input within -1 to 1; for example 0.8 plus 1 gives 1.
    return qBound(-1.0f, v, 1.0f);
}

// The keys the actions and axes read.
bool isCameraKey(int key)
{
    // Only these keys are recorded by the event filter for release on focus loss.
    switch (key) {
    case Qt::Key_Alt:
    case Qt::Key_Shift:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}
} // namespace

CL_CameraController::CL_CameraController(Qt3DCore::QNode *parent)
    : Qt3DCore::QEntity(parent),
      leftMouseButtonAction(new Qt3DInput::QAction()),
      rightMouseButtonAction(new Qt3DInput::QAction()),
      altButtonAction(new Qt3DInput::QAction()),
      shiftButtonAction(new Qt3DInput::QAction()),
      rxAxis(new Qt3DInput::QAxis()),
      ryAxis(new Qt3DInput::QAxis()),
      txAxis(new Qt3DInput::QAxis()),
      tyAxis(new Qt3DInput::QAxis()),
      tzAxis(new Qt3DInput::QAxis()),
      leftMouseButtonInput(new Qt3DInput::QActionInput()),
      rightMouseButtonInput(new Qt3DInput::QActionInput()),
      altButtonInput(new Qt3DInput::QActionInput()),
      shiftButtonInput(new Qt3DInput::QActionInput()),
      mouseRxInput(new Qt3DInput::QAnalogAxisInput()),
      mouseRyInput(new Qt3DInput::QAnalogAxisInput()),
      mouseTzYInput(new Qt3DInput::QAnalogAxisInput()),
      keyboardTxPosInput(new Qt3DInput::QButtonAxisInput()),
      keyboardTxNegInput(new Qt3DInput::QButtonAxisInput()),
      keyboardTyPosInput(new Qt3DInput::QButtonAxisInput()),
      keyboardTyNegInput(new Qt3DInput::QButtonAxisInput()),
      keyboardTzPosInput(new Qt3DInput::QButtonAxisInput()),
      keyboardTzNegInput(new Qt3DInput::QButtonAxisInput()),
      keyboardDevice(new Qt3DInput::QKeyboardDevice(this)),
      mouseDevice(new Qt3DInput::QMouseDevice(this)),
      logicalDevice(new Qt3DInput::QLogicalDevice()),
      frameAction(new Qt3DLogic::QFrameAction())
{
    // Actions: mouse buttons and modifier keys.
    leftMouseButtonInput->setButtons(QVector<int>() << Qt::LeftButton);
    leftMouseButtonInput->setSourceDevice(mouseDevice);
    leftMouseButtonAction->addInput(leftMouseButtonInput);

    rightMouseButtonInput->setButtons(QVector<int>() << Qt::RightButton);
    rightMouseButtonInput->setSourceDevice(mouseDevice);
    rightMouseButtonAction->addInput(rightMouseButtonInput);

    // Key codes go in the same buttons list as mouse buttons; the source device decides how each
    // number is read.
    altButtonInput->setButtons(QVector<int>() << Qt::Key_Alt);
    altButtonInput->setSourceDevice(keyboardDevice);
    altButtonAction->addInput(altButtonInput);

    shiftButtonInput->setButtons(QVector<int>() << Qt::Key_Shift);
    shiftButtonInput->setSourceDevice(keyboardDevice);
    shiftButtonAction->addInput(shiftButtonInput);

    // Analog axes: mouse motion and the vertical wheel. The horizontal wheel
    // feeds nothing.
    mouseRxInput->setAxis(Qt3DInput::QMouseDevice::X);
    mouseRxInput->setSourceDevice(mouseDevice);
    rxAxis->addInput(mouseRxInput);

    mouseRyInput->setAxis(Qt3DInput::QMouseDevice::Y);
    mouseRyInput->setSourceDevice(mouseDevice);
    ryAxis->addInput(mouseRyInput);

    mouseTzYInput->setAxis(Qt3DInput::QMouseDevice::WheelY);
    mouseTzYInput->setSourceDevice(mouseDevice);
    tzAxis->addInput(mouseTzYInput);

    // Button axes: arrows and Page Up/Down.
    const struct
    {
        Qt3DInput::QButtonAxisInput *input;
        int key;
        float scale;
        Qt3DInput::QAxis *axis;
    } keys[] = {
        {keyboardTxPosInput, Qt::Key_Right, 1.0f, txAxis},
        {keyboardTxNegInput, Qt::Key_Left, -1.0f, txAxis},
        {keyboardTyPosInput, Qt::Key_Up, 1.0f, tyAxis},
        {keyboardTyNegInput, Qt::Key_Down, -1.0f, tyAxis},
        {keyboardTzPosInput, Qt::Key_PageUp, 1.0f, tzAxis},
        {keyboardTzNegInput, Qt::Key_PageDown, -1.0f, tzAxis},
    };
    // Each pair of inputs on one axis has opposite signs: Right gives +1 on tx and Left gives -1.
    for (const auto &k : keys) {
        k.input->setButtons(QVector<int>() << k.key);
        k.input->setScale(k.scale);
        k.input->setSourceDevice(keyboardDevice);
        k.axis->addInput(k.input);
    }

    logicalDevice->addAction(leftMouseButtonAction);
    logicalDevice->addAction(rightMouseButtonAction);
    logicalDevice->addAction(altButtonAction);
    logicalDevice->addAction(shiftButtonAction);
    logicalDevice->addAxis(rxAxis);
    logicalDevice->addAxis(ryAxis);
    logicalDevice->addAxis(txAxis);
    logicalDevice->addAxis(tyAxis);
    logicalDevice->addAxis(tzAxis);

    // The frame time dt carried by this signal scales every camera move.
    connect(frameAction, &Qt3DLogic::QFrameAction::triggered, this,
            &CL_CameraController::pb_sl_onTriggered);
    // Disabling the controller entity also disables its logical device, so the actions and axes
    // stop reading input.
    connect(this, &Qt3DCore::QEntity::enabledChanged, logicalDevice,
            &Qt3DInput::QLogicalDevice::setEnabled);

    addComponent(frameAction);
    addComponent(logicalDevice);
    // Starts the zoom timer, so the first mouse zoom waits out the 30 ms gap counted from
    // construction.
    zoomStartMs = HexClock::current().nowMs();
}

CL_CameraController::~CL_CameraController() = default;

Qt3DRender::QCamera *CL_CameraController::pb_fn_GetCamera() const
{
    return camera;
}
float CL_CameraController::pb_fn_GetLinearSpeed() const
{
    return linearSpeed;
}
float CL_CameraController::pb_fn_GetWheelSpeed() const
{
    return wheelSpeed;
}
float CL_CameraController::pb_fn_GetLookSpeed() const
{
    return lookSpeed;
}
float CL_CameraController::pb_fn_GetZoomInLimit() const
{
    return zoomInLimit;
}

void CL_CameraController::pb_fn_SetCamera(Qt3DRender::QCamera *newCamera)
{
    if (camera == newCamera)
        return;
    // A camera with no parent becomes a child of this controller; a camera that already has a
    // parent keeps it.
    if (newCamera && !newCamera->parent())
        newCamera->setParent(this);
    camera = newCamera;
    emit pb_sg_CameraChanged();
}

void CL_CameraController::pb_fn_SetLinearSpeed(float value)
{
    // qFuzzyCompare judges equality relative to the values' size, so when compared against 0 only
    // an exact 0 counts as unchanged.
    if (qFuzzyCompare(linearSpeed, value))
        return;
    linearSpeed = value;
    emit pb_sg_LinearSpeedChanged();
}

void CL_CameraController::pb_fn_SetWheelSpeed(float value)
{
    if (qFuzzyCompare(wheelSpeed, value))
        return;
    wheelSpeed = value;
    emit pb_sg_WheelSpeedChanged();
}

void CL_CameraController::pb_fn_SetLookSpeed(float value)
{
    if (qFuzzyCompare(lookSpeed, value))
        return;
    lookSpeed = value;
    emit pb_sg_LookSpeedChanged();
}

void CL_CameraController::pb_fn_SetZoomInLimit(float value)
{
    if (qFuzzyCompare(zoomInLimit, value))
        return;
    zoomInLimit = value;
    emit pb_sg_ZoomInLimitChanged();
}

void CL_CameraController::pb_sl_onTriggered(float dt)
{
    ST_FRAME_INPUT in;
    in.leftButton = leftMouseButtonAction->isActive();
    in.rightButton = rightMouseButtonAction->isActive();
    in.alt = altButtonAction->isActive();
    in.shift = shiftButtonAction->isActive();
    in.rx = rxAxis->value();
    in.ry = ryAxis->value();
    in.tx = txAxis->value();
    in.ty = tyAxis->value();
    in.tz = tzAxis->value();
    pb_fn_Step(in, dt);
}

void CL_CameraController::pb_fn_Step(const ST_FRAME_INPUT &in, float dt, qint64 elapsedSinceZoomMs)
{
    // Without a camera nothing moves and no signal is sent, not even pb_sg_PositionChanged.
    if (!camera)
        return;

    if (in.rightButton) {
        if (in.leftButton) {
            // A negative argument means the gap is measured with the clock; a value of 0 or more
            // is used as given.
            const qint64 elapsed = elapsedSinceZoomMs >= 0
                                       ? elapsedSinceZoomMs
                                       : HexClock::current().nowMs() - zoomStartMs;
            // With both buttons held, vertical mouse motion zooms at most once per 30 ms: ry =
            // -0.4 after 50 ms emits false with 0.4 and restarts the timer.
            if (in.ry != 0.0f && elapsed > 30) {
                emit pb_sg_ZoomChanged(in.ry > 0.0f, qAbs(in.ry));
                zoomStartMs = HexClock::current().nowMs();
            }
        } else {
            // The right button alone pans the view centre, faster as the project zoom grows: a
            // linear speed of 10 at zoom 2 gives 10 × 1.3 = 13.
            const float speed = linearSpeed * (1.0f + 0.15f * G_Project._3D_Zoom);
            // Mouse and key inputs are added before clamping, so using both together never exceeds
            // full speed.
            camera->translate(QVector3D(-speed * clampUnit(in.rx + in.tx) * dt,
                                        -speed * clampUnit(in.ry + in.ty) * dt, 0.0f),
                              Qt3DRender::QCamera::TranslateViewCenter);
        }
    } else {
        if (in.leftButton) {
            // The left button alone orbits: horizontal motion pans about orbitAxis and vertical
            // motion tilts, both scaled by lookSpeed and dt.
            camera->panAboutViewCenter(in.rx * lookSpeed * dt, orbitAxis);
            camera->tiltAboutViewCenter(in.ry * lookSpeed * dt);
        }
        // Alt turns the arrow keys into orbit controls; this check runs even while the left button
        // orbits, so both add up in the same frame.
        if (in.alt) {
            camera->panAboutViewCenter(in.tx * lookSpeed * dt, orbitAxis);
            camera->tiltAboutViewCenter(in.ty * lookSpeed * dt);
        } else if (in.shift) {
            // Shift blocks the keyboard and wheel zoom.
        } else if (in.tz >= 1.0f) {
            // Reached only when tz is at least 1; values between -1 and 1 zoom neither way, and
            // the strength here is always 1.
            emit pb_sg_ZoomChanged(true, 1.0f);
        } else if (in.tz <= -1.0f) {
            emit pb_sg_ZoomChanged(false, 1.0f);
        }
    }

    // Sent on every frame that has a camera, even when nothing moved.
    emit pb_sg_PositionChanged();
}

void CL_CameraController::pb_fn_WatchWindow(QWindow *window)
{
    // Switching windows drops the old filter and forgets the held state, so releases recorded for
    // one window are never sent to another.
    if (watchedWindow != nullptr)
        watchedWindow->removeEventFilter(this);
    heldKeys.clear();
    heldButtons = Qt::NoButton;
    watchedWindow = window;
    if (window != nullptr)
        window->installEventFilter(this);
}

bool CL_CameraController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != watchedWindow)
        return Qt3DCore::QEntity::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Auto-repeat events are skipped, so a held key is recorded once and its repeated releases
        // do not drop it.
        if (key->isAutoRepeat() || !isCameraKey(key->key()))
            break;
        // Removing before appending keeps each key in the list at most once; a release only
        // removes it.
        heldKeys.removeAll(key->key());
        if (event->type() == QEvent::KeyPress)
            heldKeys.append(key->key());
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // buttons() holds every button still down after the event, so releasing left while right
        // is held leaves only right.
        heldButtons = static_cast<QMouseEvent *>(event)->buttons();
        break;
    case QEvent::FocusOut:
        // Alt+Tab, Shift+Tab out of the view, a box shown over it: the
        // releases go to another window, or nowhere.
        pv_fn_ReleaseHeld();
        break;
    default:
        break;
    }
    // For the watched window's events this returns false on every path, so each event still
    // reaches the window.
    return false;
}

void CL_CameraController::pv_fn_ReleaseHeld()
{
    QWindow *window = watchedWindow;
    // State is copied and cleared before sending, so the releases passing back through this filter
    // find nothing left to replay.
    const QVector<int> keys = heldKeys;
    Qt::MouseButtons buttons = heldButtons;
    heldKeys.clear();
    heldButtons = Qt::NoButton;
    if (window == nullptr)
        return;
    for (int key : keys) {
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &release);
    }
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        if (!(buttons & button))
            continue;
        // Each synthetic release reports the buttons still held after it: with left and right
        // held, left goes first with right still down, then right with none.
        buttons &= ~button;
        // Off the view, so that no object in the scene takes it for a click.
        const QPoint off(-1, -1);
        QMouseEvent release(QEvent::MouseButtonRelease, off, window->mapToGlobal(off), button,
                            buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &release);
    }
}

float CL_CameraController::pb_fn_SquaredDistance(const QVector3D &a, const QVector3D &b)
{
    // Skips the square root; compare the result against a squared distance.
    return (a - b).lengthSquared();
}
